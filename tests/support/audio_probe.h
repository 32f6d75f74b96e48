#pragma once

// A playback stand-in for tests: an appsink that keeps the last second of
// 48 kHz mono audio and finds its strongest frequency.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace softdesk::media::test {

// The strongest frequency in 10 Hz steps from 100 Hz up to `top` (Goertzel
// over the whole stretch).
inline int strongestFrequency(const double* x, size_t n, int rate, int top) {
    int best = 0;
    double bestPower = 0;
    for (int f = 100; f <= top; f += 10) {
        const double coeff = 2 * std::cos(2 * M_PI * f / rate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = x[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

class AudioProbe {
public:
    GstElement* makeSink() {
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        GstCaps* caps =
            gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
        g_object_set(sink, "caps", caps, "sync", TRUE, "emit-signals", FALSE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
            GstSample* sample = gst_app_sink_pull_sample(appsink);
            if (!sample) return GST_FLOW_OK;
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                static_cast<AudioProbe*>(data)->append(reinterpret_cast<const int16_t*>(map.data),
                                                       map.size / 2);
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        return sink;
    }

    void clear() {
        std::lock_guard lock(_mutex);
        _samples.clear();
        _total = 0;
    }

    // Every sample received since the start or clear().
    size_t totalSamples() const {
        std::lock_guard lock(_mutex);
        return _total;
    }

    size_t sampleCount() const {
        std::lock_guard lock(_mutex);
        return _samples.size();
    }

    // Strongest frequency (10 Hz steps, 100-4000 Hz) of the last 100 ms and
    // its RMS level; 0 Hz when the window is silent or nothing arrived in
    // the last 100 ms (a stream that stopped plays nothing).
    std::pair<int, double> dominant(std::chrono::milliseconds maxAge = std::chrono::milliseconds(100)) const {
        std::vector<double> window;
        {
            std::lock_guard lock(_mutex);
            if (std::chrono::steady_clock::now() - _lastSample > maxAge) return {0, 0.0};
            const size_t n = std::min<size_t>(_samples.size(), 4800);
            window.assign(_samples.end() - long(n), _samples.end());
        }
        if (window.size() < 4800) return {0, 0.0};
        double energy = 0;
        for (double s : window)
            energy += s * s;
        const double rms = std::sqrt(energy / double(window.size()));
        if (rms < 100) return {0, rms};
        return {strongestFrequency(window.data(), window.size(), 48000, 4000), rms};
    }

    // For a failure message: what the last 100 ms and the last second held,
    // and how long ago the last sample came (a stalled stream from a silent one).
    QString describe() const {
        const auto [recentHz, recentRms] = dominant();
        const auto [anyHz, anyRms] = dominant(std::chrono::hours(1));
        qint64 ageMs = -1;
        size_t total = 0;
        {
            std::lock_guard lock(_mutex);
            total = _total;
            if (total > 0)
                ageMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - _lastSample)
                            .count();
        }
        return QStringLiteral(
                   "%1 Hz at RMS %2 now, %3 Hz at RMS %4 in the last samples, %5 samples, the last %6 ms ago")
            .arg(recentHz)
            .arg(recentRms)
            .arg(anyHz)
            .arg(anyRms)
            .arg(total)
            .arg(ageMs);
    }

private:
    void append(const int16_t* data, size_t count) {
        std::lock_guard lock(_mutex);
        _samples.insert(_samples.end(), data, data + count);
        _lastSample = std::chrono::steady_clock::now();
        _total += count;
        if (_samples.size() > 48000)
            _samples.erase(_samples.begin(), _samples.begin() + long(_samples.size() - 48000));
    }

    mutable std::mutex _mutex;
    std::deque<int16_t> _samples;
    size_t _total = 0;
    std::chrono::steady_clock::time_point _lastSample;
};

// A mono 16-bit WAV of a steady tone.
inline QByteArray toneWav(int frequency, double seconds, int rate = 16000) {
    const int n = int(rate * seconds);
    QByteArray pcm;
    pcm.resize(n * 2);
    for (int i = 0; i < n; ++i) {
        const auto v = qint16(std::lround(16000 * std::sin(2 * M_PI * frequency * i / rate)));
        pcm[2 * i] = char(v & 0xff);
        pcm[2 * i + 1] = char((v >> 8) & 0xff);
    }
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    return "RIFF" + u32(36 + pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32(pcm.size()) + pcm;
}

inline GstElement* makeTone(int frequency) {
    GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
    g_object_set(src, "is-live", TRUE, "freq", double(frequency), "volume", 0.3, "samplesperbuffer", 480,
                 nullptr);
    return src;
}

// A test tone whose blocks are dropped while *stalled: a capture device
// that delivers nothing, late, or with a gap.
inline GstElement* makeStallableTone(int frequency, std::atomic<bool>* stalled) {
    GstElement* tone = makeTone(frequency);
    GstPad* pad = gst_element_get_static_pad(tone, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
            return *static_cast<std::atomic<bool>*>(data) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        stalled, nullptr);
    gst_object_unref(pad);
    return tone;
}

}  // namespace softdesk::media::test
