// Benchmark of the media engine on loopback (not a test): time to a
// connected call and to the first decoded audio, the tone's path delay from
// the sender's capture to the far side's playback, and CPU and memory per
// call with several calls at once.
//
//   media_benchmark [calls=5] [seconds=5]

#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "support/audio_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace softdesk;
using namespace softdesk::media;
using sip::MediaDirection;

namespace {

using Clock = std::chrono::steady_clock;

// Turns a coroutine's result into a plain return value by running a nested event loop until the
// coroutine has finished. There is no time limit: a task that does not finish keeps the caller
// here.
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::optional<T> result;
    bool done = false;
    QEventLoop loop;
    // The task is taken by value so that it lives in the coroutine's frame while that is
    // suspended. The captured locals and the lambda itself stay alive because this function does
    // not return before `done` is set.
    auto run = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        result = co_await std::move(t);
        done = true;
        loop.quit();
    };
    auto running = run(std::move(task));
    // QCoro starts a coroutine at once, so the task may already be finished here. Its quit() then
    // came before exec() and would have no effect, and exec() would wait for good.
    if (!done) loop.exec();
    return std::move(*result);
}

// std::optional cannot hold void, so the task is wrapped in one that yields true and goes through
// the template above with T = bool.
void await(QCoro::Task<>&& task) {
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    await(wrap(std::move(task)));
}

// Waits with the event loop running, so queued signals and timers of the sessions are still
// delivered; a plain sleep would hold them up.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        waitMs(2);
    // Asked once more, so a condition met during the last 2 ms slice counts although the time is
    // up.
    return done();
}

// User plus system time of the whole process, the streaming threads included. The value means
// something as a difference between two readings.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double rssMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    statm.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages, taken here as 4096 bytes each:
    // 25600 pages give 100 MiB. A file that could not be read gives 0.
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024 * 1024) : 0;
}

// A tone source whose level the benchmark switches: the moment of the
// switch is "mouth", the first loud buffer at the far sink is "ear".
struct KeyedTone {
    // Borrowed: the bin made below owns the element, so the pointer is good after make() and while
    // the session keeps that bin.
    GstElement* volume = nullptr;
    GstElement* make() {
        GstElement* bin = gst_bin_new(nullptr);
        GstElement* src = test::makeTone(1000);
        volume = gst_element_factory_make("volume", nullptr);
        g_object_set(volume, "volume", 0.0, nullptr);
        gst_bin_add_many(GST_BIN(bin), src, volume, nullptr);
        gst_element_link(src, volume);
        GstPad* pad = gst_element_get_static_pad(volume, "src");
        gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
        gst_object_unref(pad);
        return bin;
    }
};

// The handoff handler runs on a streaming thread while the benchmark's thread polls and resets the
// fields, hence the atomics.
struct Ear {
    std::atomic<long long> loudAt{0};  // steady clock, ns
    std::atomic<bool> armed{false};
    GstElement* make() {
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        // With sync on, the sink holds each buffer until its playback time, so buffering on the
        // way counts towards the delay. The handoff signal is off unless asked for.
        g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(sink, "handoff",
                         G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                             auto* ear = static_cast<Ear*>(data);
                             // The first loud buffer after arming settles the time; later ones
                             // must not overwrite it, so a non-zero `loudAt` ends the search until
                             // it is reset.
                             if (!ear->armed || ear->loudAt) return;
                             GstMapInfo map;
                             if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
                             const auto* s = reinterpret_cast<const int16_t*>(map.data);
                             int peak = 0;
                             for (size_t i = 0; i < map.size / 2; ++i)
                                 peak = std::max(peak, std::abs(int(s[i])));
                             gst_buffer_unmap(buffer, &map);
                             // The peak is of 16-bit samples, so 3000 is about 9 % of full scale.
                             if (peak > 3000) ear->loudAt = Clock::now().time_since_epoch().count();
                         }),
                         this);
        return sink;
    }
};

// Members are destroyed from the last to the first: the sessions go before `ear` and `tone`, whose
// addresses their elements and callbacks use.
struct Call {
    KeyedTone tone;
    Ear ear;
    std::unique_ptr<WebRtcSession> caller, callee;
    double connectedMs = 0, firstAudioMs = 0;
};

std::unique_ptr<Call> startCall(bool withProcessing) {
    auto call = std::make_unique<Call>();
    WebRtcSessionOptions callerOptions;
    callerOptions.localAddresses = {QStringLiteral("127.0.0.1")};
    callerOptions.audioProcessing = withProcessing;
    // The raw pointer stays right when the unique_ptr is moved into a vector, since the Call
    // itself does not move.
    callerOptions.makeInput = [c = call.get()] { return c->tone.make(); };
    callerOptions.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
    WebRtcSessionOptions calleeOptions = callerOptions;
    calleeOptions.makeInput = [] { return test::makeTone(500); };
    calleeOptions.makeOutput = [c = call.get()] { return c->ear.make(); };
    sip::MediaSessionConfig config;
    config.iceGatheringTimeoutMs = 1000;
    call->caller = std::make_unique<WebRtcSession>(config, callerOptions);
    call->callee = std::make_unique<WebRtcSession>(config, calleeOptions);

    QElapsedTimer clock;
    clock.start();
    bool connected = false, firstAudio = false;
    // Connected before the offer is made, so no signal is missed. The handlers refer to locals of
    // this function.
    QObject::connect(call->callee.get(), &sip::MediaSession::connected, [&] {
        connected = true;
        call->connectedMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QObject::connect(call->callee.get(), &WebRtcSession::firstAudioDecoded, [&] {
        firstAudio = true;
        call->firstAudioMs = double(clock.nsecsElapsed()) / 1e6;
    });
    const QString offer = await(call->caller->createOffer(MediaDirection::SendRecv));
    const QString answer = await(call->callee->createAnswer(offer, MediaDirection::SendRecv));
    await(call->caller->setRemoteAnswer(answer));
    // After 5 s the call is returned as it is; a figure whose signal did not come stays 0.
    waitFor([&] { return connected && firstAudio; }, 5000);
    // Both handlers write to locals that end with this function, so they must be gone before it
    // returns.
    QObject::disconnect(call->callee.get(), nullptr, nullptr, nullptr);
    return call;
}

double mouthToEarMs(Call& call) {
    waitMs(500);  // settled
    call.ear.loudAt = 0;
    call.ear.armed = true;
    // Taken before the volume changes, so the time the switch itself needs is part of the delay.
    const long long mouth = Clock::now().time_since_epoch().count();
    g_object_set(call.tone.volume, "volume", 1.0, nullptr);
    waitFor([&] { return call.ear.loudAt != 0; }, 3000);
    g_object_set(call.tone.volume, "volume", 0.0, nullptr);
    call.ear.armed = false;
    // Nanoseconds to milliseconds: a difference of 45000000 gives 45.0. If no loud buffer came
    // within 3 s the result is -1.
    return call.ear.loudAt ? double(call.ear.loudAt - mouth) / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    ensureGstInitialized();
    QElapsedTimer warm;
    warm.start();
    // Done ahead of the first call, so that its cost is reported by itself and not in the first
    // round's set-up time.
    WebRtcSessionFactory::warmUp();
    std::printf("DTLS certificate warm-up: %.0f ms\n", double(warm.nsecsElapsed()) / 1e6);

    for (bool processing : {true, false}) {
        std::printf("\n-- echo cancellation and noise suppression %s --\n", processing ? "on" : "off");
        // One call at a time: set-up figures and the path delay.
        double connected = 0, firstAudio = 0, delay = 0;
        const int rounds = 5;
        for (int i = 0; i < rounds; ++i) {
            auto call = startCall(processing);
            connected += call->connectedMs;
            firstAudio += call->firstAudioMs;
            delay += mouthToEarMs(*call);
        }
        std::printf("offer to connected (callee):      %6.1f ms (mean of %d)\n", connected / rounds, rounds);
        std::printf("offer to first decoded audio:     %6.1f ms\n", firstAudio / rounds);
        std::printf("capture to far playback (tone):   %6.1f ms\n", delay / rounds);

        // Several calls at once: CPU and memory per call (two sessions, one
        // at each end, both in this process).
        waitMs(300);
        const double rssBefore = rssMiB();
        std::vector<std::unique_ptr<Call>> running;
        for (int i = 0; i < calls; ++i)
            running.push_back(startCall(processing));
        waitMs(500);
        // Read after the calls have started and settled, so set-up work is left out of the CPU
        // figure.
        const double cpuStart = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        waitMs(seconds * 1000);
        const double cpu = cpuSeconds() - cpuStart;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        const double rssDuring = rssMiB();
        // With 5 calls over 5 s and 2.5 s of CPU time, 100 * 2.5 / 5 / 5 is 10 % per call; a call
        // has two sessions, so the factor 50 gives 5 % for each.
        std::printf("%d calls for %.1f s: CPU %.1f%% of one core per call (both ends), %.1f%% per session\n",
                    calls, elapsed, 100.0 * cpu / elapsed / calls, 50.0 * cpu / elapsed / calls);
        std::printf("memory: %.1f MiB per call (both ends), %.1f MiB per session\n",
                    (rssDuring - rssBefore) / calls, (rssDuring - rssBefore) / calls / 2);
        running.clear();
        waitMs(500);
        std::printf("memory after hang-up: %+.1f MiB against before\n", rssMiB() - rssBefore);
        // The same batch again: memory that grows per batch would be a leak.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < calls; ++i)
                running.push_back(startCall(processing));
            waitMs(1000);
            running.clear();
            waitMs(500);
            std::printf("after another %d calls: %+.1f MiB against before\n", calls, rssMiB() - rssBefore);
        }
    }
    // With GST_TRACERS=leaks, the objects still alive are listed here.
    gst_deinit();
    return 0;
}
