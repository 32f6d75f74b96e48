// What a call end's audio costs this machine without GStreamer between the
// devices and the network (not a test; run by hand):
//
//   media_floor_benchmark [seconds=10] [calls=1]
//
// Two call ends in one process, as in call_benchmark's kind (a), each on one
// thread of its own that does the whole call: every 20 ms a tone block goes
// through the echo canceller, noise suppression and digital gain control
// (webrtc-audio-processing, as our sessions set it up), Opus (64 kbit/s,
// in-band FEC, complexity 10), RTP and SRTP (AES-CM-128, HMAC-SHA1-80) and
// a loopback UDP socket; the same thread takes the far end's packets as they
// come, keeps them 60 ms, decodes one block per 20 ms (Opus concealment for
// a missing one) and gives it to the echo canceller as the far end's sound.
// No ICE, DTLS or RTCP: the per-packet work of a call, not its set-up.
// Prints the process's CPU per call end.

#include <opus.h>
#include <srtp2/srtp.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr int kBlock = kRate / 50;  // 20 ms
// The audio processing module takes exactly 10 ms per call, so a 960-sample block goes through it
// as two halves of 480.
constexpr int kHalf = kBlock / 2;   // the echo canceller's 10 ms
constexpr int kOpusPayloadType = 111;
constexpr auto kPlayoutDelay = std::chrono::milliseconds(60);

// Adds user and system time over all threads of the process, so a difference of two readings
// covers every call end at once.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes in network byte order, as RTP headers need; memcpy makes any alignment of the target
// acceptable.
void put32(uint8_t* at, uint32_t value) {
    const uint32_t big = htonl(value);
    std::memcpy(at, &big, 4);
}

struct ApmDeleter {
    void operator()(webrtc::AudioProcessing* apm) const { delete apm; }
};

// One side of a call, which takes ownership of a connected UDP socket. After construction a single
// thread runs it, so its members need no lock; the other side is reached only through the socket.
class CallEnd {
public:
    CallEnd(int socket, uint32_t ssrc, double frequency, const uint8_t* key) : _socket(socket), _ssrc(ssrc) {
        webrtc::Config config;
        // The config takes ownership of the new object.
        config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
        _apm.reset(webrtc::AudioProcessing::Create(config, nullptr));
        _apm->high_pass_filter()->Enable(true);
        _apm->echo_cancellation()->enable_drift_compensation(false);
        _apm->echo_cancellation()->Enable(true);
        _apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
        _apm->noise_suppression()->Enable(true);
        _apm->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
        _apm->gain_control()->set_target_level_dbfs(3);
        _apm->gain_control()->set_compression_gain_db(9);
        _apm->gain_control()->enable_limiter(true);
        _apm->gain_control()->Enable(true);
        int error = 0;
        _encoder = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
        opus_encoder_ctl(_encoder, OPUS_SET_BITRATE(64000));
        opus_encoder_ctl(_encoder, OPUS_SET_INBAND_FEC(1));
        opus_encoder_ctl(_encoder, OPUS_SET_COMPLEXITY(10));
        opus_encoder_ctl(_encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
        _decoder = opus_decoder_create(kRate, 1, &error);
        srtp_policy_t policy{};
        srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
        srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
        policy.key = const_cast<uint8_t*>(key);
        policy.window_size = 1024;
        // One policy serves both sessions, only the direction changing between the two srtp_create
        // calls. The wildcard types accept whatever SSRC appears, so an end need not be told its
        // peer's.
        policy.ssrc.type = ssrc_any_outbound;
        srtp_create(&_outbound, &policy);
        policy.ssrc.type = ssrc_any_inbound;
        srtp_create(&_inbound, &policy);
        // One second of tone: a whole number of hertz completes whole cycles in it, so the wrap
        // from the last sample to the first makes no click.
        _tone.resize(kRate);
        for (int i = 0; i < kRate; ++i)
            _tone[size_t(i)] = int16_t(std::lround(3000 * std::sin(2 * M_PI * frequency * i / kRate)));
        std::memset(_farEnd, 0, sizeof _farEnd);
    }

    ~CallEnd() {
        ::close(_socket);
        opus_encoder_destroy(_encoder);
        opus_decoder_destroy(_decoder);
        srtp_dealloc(_outbound);
        srtp_dealloc(_inbound);
    }

    // Handles packets as they arrive and, once per 20 ms tick, sends one block and plays one. The
    // end time is checked only between passes.
    void run(Clock::time_point until) {
        auto due = Clock::now();
        while (Clock::now() < until) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
            pollfd readable{_socket, POLLIN, 0};
            // The cast drops the fraction, so one millisecond is added to keep the loop from
            // spinning just before the tick: 4.7 ms left becomes a wait of 5. An overdue tick
            // gives at most a very short wait.
            if (poll(&readable, 1, std::max<int>(0, int(left.count()) + 1)) > 0) receive();
            if (Clock::now() < due) continue;
            // Counted from the previous due time, not from now, so a late pass is caught up and
            // the average stays at 50 blocks a second.
            due += std::chrono::milliseconds(20);
            // Sending comes first, so the echo canceller's reference is the block decoded on the
            // previous tick, or silence before playout starts.
            sendBlock();
            playBlock();
        }
    }

private:
    void sendBlock() {
        int16_t block[kBlock];
        for (int16_t& sample : block) {
            sample = _tone[_phase];
            _phase = (_phase + 1) % _tone.size();
        }
        webrtc::AudioFrame frame;
        frame.num_channels_ = 1;
        frame.sample_rate_hz_ = kRate;
        frame.samples_per_channel_ = kHalf;
        for (int half = 0; half < 2; ++half) {
            std::memcpy(frame.data_, _farEnd + half * kHalf, sizeof(int16_t) * kHalf);
            // The far end's half goes in before the microphone half it is to be cancelled from.
            _apm->AnalyzeReverseStream(&frame);
            std::memcpy(frame.data_, block + half * kHalf, sizeof(int16_t) * kHalf);
            // With echo cancellation on, the module expects the delay to be set anew before each
            // ProcessStream.
            _apm->set_stream_delay_ms(40);
            _apm->ProcessStream(&frame);
            std::memcpy(block + half * kHalf, frame.data_, sizeof(int16_t) * kHalf);
        }
        // RTP version 2 with no padding, extension or CSRC list, then the payload type with the
        // marker bit clear; the header is 12 bytes.
        uint8_t packet[1500] = {0x80, kOpusPayloadType};
        packet[2] = uint8_t(_sequence >> 8);
        packet[3] = uint8_t(_sequence & 0xff);
        // Sequence and timestamp advance before encoding, so a block that fails to encode still
        // leaves a gap the receiver conceals.
        ++_sequence;
        put32(packet + 4, _timestamp);
        _timestamp += kBlock;
        put32(packet + 8, _ssrc);
        // At most 1400 bytes after the 12 of the header leave room in the 1500 for the
        // authentication tag srtp_protect appends.
        const int encoded = opus_encode(_encoder, block, kBlock, packet + 12, 1400);
        if (encoded < 0) return;
        int length = 12 + encoded;
        if (srtp_protect(_outbound, packet, &length) == srtp_err_status_ok)
            (void)send(_socket, packet, size_t(length), 0);
    }

    // Drains the socket without blocking, until recv has nothing more and returns -1.
    void receive() {
        uint8_t packet[1500];
        for (;;) {
            const ssize_t got = recv(_socket, packet, sizeof packet, MSG_DONTWAIT);
            if (got <= 12) return;
            int length = int(got);
            // Unprotecting shortens length by the tag; packets that fail authentication or carry
            // no payload are skipped.
            if (srtp_unprotect(_inbound, packet, &length) != srtp_err_status_ok || length <= 12) continue;
            const uint16_t sequence = uint16_t(packet[2] << 8 | packet[3]);
            // The first valid packet fixes both where playout begins and when, about three blocks
            // behind arrival.
            if (!_playing) {
                _playing = true;
                _next = sequence;
                _playFrom = Clock::now() + kPlayoutDelay;
            }
            // The 16-bit difference survives wraparound: with _next at 65535, sequence 1 is 2
            // ahead and kept, while 65534 gives 65535 and is dropped.
            if (uint16_t(sequence - _next) < 0x8000)  // not late
                _buffered[sequence] = std::vector<uint8_t>(packet + 12, packet + length);
        }
    }

    void playBlock() {
        if (!_playing || Clock::now() < _playFrom) return;
        const auto found = _buffered.find(_next);
        int decoded = 0;
        if (found != _buffered.end()) {
            decoded =
                opus_decode(_decoder, found->second.data(), int(found->second.size()), _farEnd, kBlock, 0);
            _buffered.erase(found);
        } else {
            // Null data asks Opus to conceal one block of the given size.
            decoded = opus_decode(_decoder, nullptr, 0, _farEnd, kBlock, 0);
        }
        if (decoded != kBlock) std::memset(_farEnd, 0, sizeof _farEnd);
        // Advances even when the packet was missing; if it arrives afterwards it counts as late,
        // so no passed entry stays in the map.
        ++_next;
    }

    int _socket;
    uint32_t _ssrc;
    std::unique_ptr<webrtc::AudioProcessing, ApmDeleter> _apm;
    OpusEncoder* _encoder = nullptr;
    OpusDecoder* _decoder = nullptr;
    srtp_t _outbound = nullptr, _inbound = nullptr;
    std::vector<int16_t> _tone;
    size_t _phase = 0;
    uint16_t _sequence = 0;
    uint32_t _timestamp = 0;
    bool _playing = false;
    uint16_t _next = 0;
    Clock::time_point _playFrom;
    std::map<uint16_t, std::vector<uint8_t>> _buffered;
    // The last decoded block, written by playBlock and read by the next sendBlock.
    int16_t _farEnd[kBlock];
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const int calls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    // Must come before the CallEnd constructors create their SRTP sessions.
    srtp_init();
    // A 16-byte master key followed by a 14-byte salt. All ends share it, and the differing SSRCs
    // keep the two directions' keystreams apart.
    uint8_t key[30];
    for (int i = 0; i < 30; ++i)
        key[i] = uint8_t(i * 7 + 1);

    std::vector<std::unique_ptr<CallEnd>> ends;
    for (int c = 0; c < calls; ++c) {
        sockaddr_in a{}, b{};
        a.sin_family = b.sin_family = AF_INET;
        a.sin_addr.s_addr = b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int sa = socket(AF_INET, SOCK_DGRAM, 0), sb = socket(AF_INET, SOCK_DGRAM, 0);
        socklen_t length = sizeof a;
        // Port 0 lets the system choose, so both ports must be read back before either socket can
        // connect to the other.
        if (bind(sa, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            bind(sb, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0 ||
            getsockname(sa, reinterpret_cast<sockaddr*>(&a), &length) != 0 ||
            (length = sizeof b, getsockname(sb, reinterpret_cast<sockaddr*>(&b), &length)) != 0 ||
            connect(sa, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0 ||
            connect(sb, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            std::perror("loopback sockets");
            return 1;
        }
        ends.push_back(std::make_unique<CallEnd>(sa, 1000 + uint32_t(c), 440.0, key));
        ends.push_back(std::make_unique<CallEnd>(sb, 2000 + uint32_t(c), 880.0, key));
    }

    // The first second settles (the playout delay, the codecs' start);
    // the CPU counts over the rest.
    const auto start = Clock::now();
    // With seconds=10 the threads run for 11 and the CPU is counted over the last 10.
    const auto until = start + std::chrono::seconds(seconds + 1);
    std::vector<std::thread> threads;
    // The lambda refers to the vector's element, so ends must stay unchanged until the joins.
    for (auto& end : ends)
        threads.emplace_back([&end, until] { end->run(until); });
    std::this_thread::sleep_until(start + std::chrono::seconds(1));
    const double cpu0 = processCpuSeconds();
    std::this_thread::sleep_until(until);
    const double cpu = processCpuSeconds() - cpu0;
    for (auto& thread : threads)
        thread.join();
    // For example, 0.4 s of CPU over 10 s with two ends prints 2.00%.
    std::printf("%d call(s), %d s: CPU per call end %.2f%% of a core\n", calls, seconds,
                100.0 * cpu / seconds / double(ends.size()));
    return 0;
}
