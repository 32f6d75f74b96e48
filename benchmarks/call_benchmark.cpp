// Side-by-side call benchmark through the project's Kamailio (not a test):
//
//   call_benchmark [calls=5] [kinds=ab]
//   call_benchmark --memory [calls=1000] [kinds=ab]
//   call_benchmark --steady [seconds=20] [kind=a]
//   call_benchmark --rounds [rounds=5] [calls=5]
//   call_benchmark --wake-cost
//   call_benchmark --invite [calls=5]
//
// (a) our agent 101 calls our agent 102;
// (b) headless Chromium calls our agent 102. The browser peer has no SIP
//     library, so its signalling is our agent 103: 103's media session is a
//     proxy that hands the SDP to Chromium (testing/browser/peer.mjs) and
//     back; the INVITE, its answer and the media are the browser's WebRTC.
// Per call: call() to Confirmed at the caller, call() to first decoded audio
// at our answering agent 102 (and at the caller), CPU and memory of the
// far end, and mouth-to-ear from 102's capture (a tone burst switched on)
// to the caller's playback. Medians over the calls.
// --memory: short calls back to back (up, first audio both ways, hang up),
// one kind after the other, with this process's PSS and RSS after call 1,
// 10 and at steps up to the last; the figure that counts is the growth from
// call 10 on, when the process's pools and caches have settled.
// --steady: one call held up, its CPU per second, for a profiler.
// --rounds: rounds of calls at once (101 -> 102, all up together, audio
//   both ways, all hung up), with the anonymous memory, glibc's heap in use
//   and free, threads and file handles before the first round and after each.
// --wake-cost: the CPU a thread's sleep and wake-up costs this machine, and
//   three threads handing on 20 ms frames as a call end's do, with no work.
// --invite: call() (what the dial pad's Enter runs) to the INVITE reaching
//   agent 102, for the caller's STUN list: none, the list the application
//   ships (env/local.env: 127.0.0.1:3478-3483, which Kamailio answers), and
//   a server that never answers, first in that list; then the shipped list
//   again with a second interface up (a veth pair) and the caller on every
//   interface. Each call is cancelled once its INVITE has arrived.
//
// Re-runs itself in a private network namespace (testing/netns-run), where
// it starts Kamailio on its fixed ports.

#include "bench_namespace.h"
#include "media/gst_support.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "sip/user_agent.h"
#include "support/demo_accounts.h"
#include "support/kamailio_rig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sip = softdesk::sip;
namespace media = softdesk::media;

namespace {

double wallMs() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

// An event loop that sleeps until its timer: QTest::qWait wakes every
// 10 ms, which would count as the process's CPU per call.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

double median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime+stime (s) and PSS (MiB) of a process and all its descendants.
struct Usage {
    double cpu = 0, pssMiB = 0;
};

QList<int> descendants(int root) {
    QMap<int, QList<int>> children;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 2) children[f[1].toInt()].append(pid);
    }
    QList<int> all{root};
    for (int i = 0; i < all.size(); ++i)
        all += children.value(all[i]);
    return all;
}

Usage treeUsage(int root) {
    Usage u;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (int pid : descendants(root)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 13) u.cpu += (f[11].toDouble() + f[12].toDouble()) / tick;
        }
        QFile smaps(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (smaps.open(QIODevice::ReadOnly))
            for (const QByteArray& l : smaps.readAll().split('\n'))
                if (l.startsWith("Pss:")) u.pssMiB += l.simplified().split(' ').value(1).toDouble() / 1024.0;
    }
    return u;
}

// This process alone (the browser driver is its child).
Usage selfUsage() {
    Usage u;
    QFile smaps(QStringLiteral("/proc/self/smaps_rollup"));
    if (smaps.open(QIODevice::ReadOnly))
        for (const QByteArray& l : smaps.readAll().split('\n'))
            if (l.startsWith("Pss:")) u.pssMiB += l.simplified().split(' ').value(1).toDouble() / 1024.0;
    return u;
}

// The capture device's block: 20 ms at 48 kHz, as the session asks of the
// microphone.
constexpr int kBlock = 960;

// A live tone in blocks of kBlock from the source's table of one period:
// audiotestsrc's plain sine calls sin() for every sample, which made the
// microphone's stand-in a few percent of the process's CPU.
GstElement* makeToneSource(double frequency, double volume) {
    GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
    g_object_set(src, "is-live", TRUE, "freq", frequency, "volume", volume, "samplesperbuffer", kBlock,
                 nullptr);
    gst_util_set_object_arg(G_OBJECT(src), "wave", "sine-table");
    return src;
}

// 102's capture: a tone at a low level, switched to full level for a burst
// ("mouth"). The low level keeps audio audible for the first-audio stamps.
constexpr double kQuiet = 0.02;
struct KeyedTone {
    GstElement* volume = nullptr;
    std::atomic<double> keyedAt{0};
    GstElement* make() {
        GstElement* bin = gst_bin_new(nullptr);
        GstElement* src = makeToneSource(1000.0, 0.3);
        volume = gst_element_factory_make("volume", nullptr);
        g_object_set(volume, "volume", kQuiet, nullptr);
        gst_bin_add_many(GST_BIN(bin), src, volume, nullptr);
        gst_element_link(src, volume);
        GstPad* pad = gst_element_get_static_pad(volume, "src");
        gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
        gst_object_unref(pad);
        return bin;
    }
    void set(double level) {
        if (volume) g_object_set(volume, "volume", level, nullptr);
    }
};

// 101's playback ("ear"): a synchronised fakesink that stamps the first
// loud buffer after arming.
struct Ear {
    std::atomic<double> loudAt{0};
    std::atomic<bool> armed{false};
    GstElement* make() {
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "sync", TRUE, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(sink, "handoff",
                         G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                             auto* ear = static_cast<Ear*>(data);
                             if (!ear->armed || ear->loudAt != 0) return;
                             GstMapInfo map;
                             if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
                             const auto* s = reinterpret_cast<const int16_t*>(map.data);
                             int peak = 0;
                             for (size_t i = 0; i < map.size / 2; ++i)
                                 peak = std::max(peak, std::abs(int(s[i])));
                             gst_buffer_unmap(buffer, &map);
                             if (peak > 3000) ear->loudAt = wallMs();
                         }),
                         this);
        return sink;
    }
};

// The Chromium driver (testing/browser/peer.mjs).
class Browser {
public:
    bool start(const QString& wav) {
        _process.setWorkingDirectory(QStringLiteral(SOFTDESK_BENCH_SOURCE_DIR "/testing/browser"));
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.start(QStringLiteral("node"), {QStringLiteral("peer.mjs"), wav});
        return _process.waitForStarted(5000) && read(60000).value(QStringLiteral("ready")).toBool();
    }
    ~Browser() {
        if (_process.state() == QProcess::NotRunning) return;
        request({{QStringLiteral("cmd"), QStringLiteral("quit")}}, 5000);
        if (!_process.waitForFinished(10000)) _process.kill();
        _process.waitForFinished(2000);
    }
    int pid() const { return int(_process.processId()); }
    QJsonObject request(const QJsonObject& message, int timeoutMs = 20000) {
        _process.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        return read(timeoutMs);
    }
    QJsonObject cmd(const char* name, const QString& sdp = {}) {
        QJsonObject m{{QStringLiteral("cmd"), QString::fromLatin1(name)}};
        if (!sdp.isEmpty()) m[QStringLiteral("sdp")] = sdp;
        const QJsonObject r = request(m);
        if (!r.value(QStringLiteral("ok")).toBool())
            std::fprintf(stderr, "browser %s: %s\n", name,
                         qPrintable(r.value(QStringLiteral("error")).toString()));
        return r;
    }

private:
    QJsonObject read(int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!_process.canReadLine() && clock.elapsed() < timeoutMs &&
               _process.state() == QProcess::Running)
            QTest::qWait(1);
        if (!_process.canReadLine()) {
            std::fprintf(stderr, "browser: no answer: %s\n", _process.readAllStandardError().constData());
            return {};
        }
        return QJsonDocument::fromJson(_process.readLine()).object();
    }
    QProcess _process;
};

// Agent 103's "media": the browser's peer connection, SDP handed through.
class BrowserSession : public sip::MediaSession {
public:
    explicit BrowserSession(Browser& browser) : _browser(browser) {}
    QCoro::Task<QString> createOffer(sip::MediaDirection) override {
        _browser.cmd("reset");
        const double start = wallMs();
        const QString sdp = _browser.cmd("offer").value(QStringLiteral("sdp")).toString();
        lastOfferMs = wallMs() - start;
        co_return sdp;
    }
    static inline double lastOfferMs = -1;
    QCoro::Task<QString> createAnswer(QString remoteOffer, sip::MediaDirection) override {
        _browser.cmd("reset");
        co_return _browser.cmd("answer", remoteOffer).value(QStringLiteral("sdp")).toString();
    }
    QCoro::Task<> setRemoteAnswer(QString remoteAnswer) override {
        _browser.cmd("accept", remoteAnswer);
        co_return;
    }
    void setMuted(bool muted) override { _muted = muted; }
    bool isMuted() const override { return _muted; }
    void setHold(bool) override {}  // the benchmark never holds
    bool sendDtmf(QString, int, int) override { return false; }
    void setInputDevice(QString) override {}
    void setOutputDevice(QString) override {}
    void close() override {
        if (!_closed) _browser.cmd("reset");
        _closed = true;
    }

private:
    Browser& _browser;
    bool _muted = false, _closed = false;
};

class BrowserFactory : public sip::MediaSessionFactory {
public:
    explicit BrowserFactory(Browser& browser) : _browser(browser) {}
    std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig&) override {
        return std::make_unique<BrowserSession>(_browser);
    }

private:
    Browser& _browser;
};

// Stamps of one call, shared with the sessions' element factories.
// One for the whole run (reset per call): the benchmark's own bookkeeping
// does not grow with the calls.
struct Probe {
    KeyedTone tone;
    Ear ear;
    double start = 0, confirmed = -1, calleeAudio = -1, callerAudio = -1;
    // The first-audio budget: steady-clock ms of each end's 200 OK (sent by
    // the callee, received by the caller) and the sessions' own stamps.
    qint64 callerOk = 0, calleeOk = 0;
    QPointer<media::WebRtcSession> callerSession, calleeSession;
    void reset() {
        callerOk = calleeOk = 0;
        callerSession = calleeSession = nullptr;
        tone.volume = nullptr;
        tone.keyedAt = 0;
        ear.loudAt = 0;
        ear.armed = false;
        start = 0;
        confirmed = calleeAudio = callerAudio = -1;
    }
};

class MediaFactory : public media::WebRtcSessionFactory {
public:
    MediaFactory(media::WebRtcSessionOptions options, Probe** probe, bool callee)
        : WebRtcSessionFactory(std::move(options)), _probe(probe), _callee(callee) {}
    std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig& config) override {
        auto session = WebRtcSessionFactory::createSession(config);
        auto* s = static_cast<media::WebRtcSession*>(session.get());
        Probe* p = *_probe;
        (_callee ? p->calleeSession : p->callerSession) = s;
        QObject::connect(s, &media::WebRtcSession::firstAudioDecoded, s, [p, this] {
            double& at = _callee ? p->calleeAudio : p->callerAudio;
            if (at < 0) at = wallMs() - p->start;
        });
        return session;
    }

private:
    Probe** _probe;
    bool _callee;
};

sip::UaSettings accountSettings(const QString& login, const QList<sip::IceServer>& iceServers = {}) {
    sip::UaSettings s = softdesk::test::demoAccount(login, QStringLiteral("Softdesk call benchmark"));
    s.iceServers = iceServers;
    return s;
}

// Counts what the benchmark waits for and keeps nothing else.
class CountingListener : public sip::UaListener {
public:
    void registrationStateChanged(const sip::RegistrationState& state) override {
        registered += state.state == sip::RegistrationStateKind::Registered;
    }
    void transportStateChanged(const sip::TransportState&) override {}
    void callStateChanged(sip::Call* call, const sip::CallState& state) override {
        ended += state.state == sip::CallStateKind::Ended || state.state == sip::CallStateKind::Failed;
        if (onCall) onCall(call, state);
    }
    void onNewMessage(const sip::SipMessage&) override {}
    int registered = 0, ended = 0;
    std::function<void(sip::Call*, const sip::CallState&)> onCall;
};

struct Agent {
    Agent(const QString& login, sip::MediaSessionFactory& factory,
          const QList<sip::IceServer>& iceServers = {})
        : ua(factory, [](sip::LogLevel, const QString&) {}) {
        ua.setListener(&listener);
        ok = ua.start(accountSettings(login, iceServers)) &&
             waitFor([this] { return listener.registered >= 1; }, 10000);
    }
    CountingListener listener;
    sip::UserAgent ua;
    bool ok = false;
};

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One end's steps after its 200 OK, in ms (-1: not seen).
struct Budget {
    std::vector<double> described, ice, dtls, rtp, decoded;
    void add(const QPointer<media::WebRtcSession>& session, qint64 ok) {
        if (!session || ok == 0) return;
        const auto t = session->timeline();
        auto since = [ok](qint64 at) { return at > 0 ? double(at - ok) : -1e9; };
        described.push_back(since(t.described));
        ice.push_back(since(t.iceConnected));
        dtls.push_back(since(t.connected));
        rtp.push_back(since(t.firstRtp));
        decoded.push_back(since(t.firstDecoded));
    }
};

// Medians of values that may be negative (a step before the 200 OK).
double medianOf(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x <= -1e8; }), v.end());
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printBudget(const char* who, const Budget& b) {
    std::printf("%-34s %8.0f %8.0f %8.0f %8.0f %8.0f\n", who, medianOf(b.described), medianOf(b.ice),
                medianOf(b.dtls), medianOf(b.rtp), medianOf(b.decoded));
}

struct Figures {
    Budget callerBudget, calleeBudget;
    std::vector<double> farIdleCpu, offer, confirmed, calleeAudio, callerAudio, mouthToEar, farCpu, farMem,
        ourCpu, ourMem;
};

constexpr int kWindowMs = 3000;
constexpr int kBursts = 3;

void print(const char* title, const Figures& f, int calls) {
    std::printf("\n== %s (medians of %d calls, %d bursts each) ==\n", title, calls, kBursts);
    std::printf("call() -> Confirmed at the caller:            %7.1f ms\n", median(f.confirmed));
    if (!f.offer.empty())
        std::printf("of which Chromium's offer (ICE gathering incl.): %5.1f ms\n", median(f.offer));
    std::printf("call() -> first decoded audio at our callee:  %7.1f ms\n", median(f.calleeAudio));
    std::printf("call() -> first audio at the caller:          %7.1f ms\n", median(f.callerAudio));
    std::printf("mouth-to-ear, our callee's capture -> caller: %7.1f ms\n", median(f.mouthToEar));
    std::printf("caller end: CPU %.1f%% of a core, memory %+.1f MiB PSS per call\n", median(f.farCpu),
                median(f.farMem));
    if (!f.farIdleCpu.empty())
        std::printf("caller end with no call (2 s after each hang-up): CPU %.1f%% of a core\n",
                    median(f.farIdleCpu));
    std::printf("our callee: CPU %.1f%% of a core, memory %+.1f MiB PSS per call\n", median(f.ourCpu),
                median(f.ourMem));
    std::printf("first-audio budget, ms after the end's 200 OK (medians):\n");
    std::printf("%-34s %8s %8s %8s %8s %8s\n", "", "answer", "ICE", "DTLS", "1st RTP", "decoded");
    if (!f.callerBudget.ice.empty()) printBudget("our caller (200 OK received)", f.callerBudget);
    printBudget("our callee (200 OK sent)", f.calleeBudget);
    std::fflush(stdout);
}

// PSS moves when other processes that share our libraries come and go;
// the anonymous resident memory (heap, stacks) is this process's own.
struct Memory {
    double pssMiB = 0, rssMiB = 0, anonMiB = 0;
    // glibc's heaps: bytes handed out, and free bytes the heaps still hold
    // (growth in use is real growth; growth in free is fragmentation).
    double heapUsedMiB = 0, heapFreeMiB = 0;
    int arenas = 0;  // glibc's heaps (arenas): the main one and the threads'
};

Memory selfMemory() {
    Memory m;
    QFile smaps(QStringLiteral("/proc/self/smaps_rollup"));
    if (smaps.open(QIODevice::ReadOnly))
        for (const QByteArray& l : smaps.readAll().split('\n')) {
            const double kib = l.simplified().split(' ').value(1).toDouble();
            if (l.startsWith("Pss:")) m.pssMiB = kib / 1024.0;
            if (l.startsWith("Rss:")) m.rssMiB = kib / 1024.0;
            if (l.startsWith("Anonymous:")) m.anonMiB = kib / 1024.0;
        }
#ifdef __GLIBC__
    const struct mallinfo2 heap = mallinfo2();
    m.heapUsedMiB = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    m.heapFreeMiB = double(heap.fordblks) / (1024.0 * 1024.0);
    char* info = nullptr;
    size_t infoSize = 0;
    if (FILE* out = open_memstream(&info, &infoSize)) {
        malloc_info(0, out);
        std::fclose(out);
        for (const char* at = info; (at = std::strstr(at, "<heap nr=")); ++at)
            ++m.arenas;
        std::free(info);
    }
#endif
    return m;
}

void printLoad() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average %.1f %.1f %.1f", load[0], load[1], load[2]);
}

// Short calls back to back, one kind after the other; memory after each
// call once both ends reported the end and the agents let it go.
int memoryRun(int calls, const QByteArray& kinds, Probe& probe, Probe*& current, Agent& ours, Agent& callee,
              Agent& relay, Browser& browser) {
    std::printf("memory run: %d calls of each kind (%s); ", calls, kinds.constData());
    printLoad();
    std::printf("\n");
    int failures = 0;
    for (int kind = 0; kind < 2; ++kind) {
        const bool viaBrowser = kind == 1;
        if (!kinds.contains(viaBrowser ? 'b' : 'a')) continue;
        Agent& caller = viaBrowser ? relay : ours;
        const char* name = viaBrowser ? "(b) Chromium -> our 102" : "(a) our 101 -> our 102";
        Memory at10;
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= calls; ++i) {
            probe.reset();
            current = &probe;
            const int calleeEnded = callee.listener.ended, callerEnded = caller.listener.ended;
            caller.listener.onCall = [&probe](sip::Call*, const sip::CallState& state) {
                if (state.state == sip::CallStateKind::Confirmed && probe.confirmed < 0)
                    probe.confirmed = wallMs() - probe.start;
            };
            probe.start = wallMs();
            QPointer<sip::Call> call = caller.ua.call(QStringLiteral("102"), caller.ua.callOptions());
            const bool up = call &&
                            waitFor([&] { return probe.confirmed >= 0 && probe.calleeAudio >= 0; }, 15000) &&
                            (viaBrowser || waitFor([&] { return probe.callerAudio >= 0; }, 10000));
            if (!up) {
                ++failures;
                std::fprintf(stderr, "%s: call %d did not come up\n", name, i);
            }
            waitMs(200);
            if (call) call->hangup();
            waitFor(
                [&] { return callee.listener.ended > calleeEnded && caller.listener.ended > callerEnded; },
                8000);
            caller.listener.onCall = nullptr;
            current = nullptr;
            // The deferred deletions of the call's objects.
            waitMs(100);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (i == 1 || i % (i <= 100 ? 10 : 50) == 0 || i == calls) {
                const Memory m = selfMemory();
                if (i == 10) at10 = m;
                std::printf("%s call %4d: anonymous %6.1f MiB, RSS %6.1f MiB, PSS %6.1f MiB", name, i,
                            m.anonMiB, m.rssMiB, m.pssMiB);
                if (i > 10)
                    std::printf(" (since call 10: %+.2f / %+.2f / %+.2f MiB)", m.anonMiB - at10.anonMiB,
                                m.rssMiB - at10.rssMiB, m.pssMiB - at10.pssMiB);
                std::printf(", heap in use %.2f MiB, free in the heaps %.2f MiB", m.heapUsedMiB,
                            m.heapFreeMiB);
                // The agents keep a bounded number of ended calls.
                std::printf(", calls held %lld/%lld", qlonglong(caller.ua.findChildren<sip::Call*>().size()),
                            qlonglong(callee.ua.findChildren<sip::Call*>().size()));
                std::printf(", %.1f s; ", double(clock.elapsed()) / 1000.0);
                printLoad();
                std::printf("\n");
                std::fflush(stdout);
            }
        }
        if (viaBrowser) browser.cmd("reset");
    }
    std::printf("calls that did not come up: %d\n", failures);
    return failures == 0 ? 0 : 1;
}

int countEntries(const char* path) {
    DIR* dir = opendir(path);
    if (!dir) return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

void printRoundMemory(const char* what, const Memory& m, const Memory& start) {
    std::printf(
        "%-16s anonymous %6.1f MiB (%+5.1f), heap in use %6.2f MiB (%+5.2f), free in the heaps "
        "%6.2f MiB, heaps %d, threads %d, file handles %d\n",
        what, m.anonMiB, m.anonMiB - start.anonMiB, m.heapUsedMiB, m.heapUsedMiB - start.heapUsedMiB,
        m.heapFreeMiB, m.arenas, countEntries("/proc/self/task"), countEntries("/proc/self/fd"));
    std::fflush(stdout);
}

// Rounds of calls at once: every call of a round up with audio both ways,
// then all hung up; memory once both agents let the round go.
int roundsRun(int rounds, int calls, Probe& probe, Probe*& current, Agent& caller, Agent& callee) {
    std::printf("rounds: %d of %d calls at once; ", rounds, calls);
    printLoad();
    std::printf("\n");
    probe.reset();
    current = &probe;
    int failures = 0;
    waitMs(500);
    const Memory start = selfMemory();
    printRoundMemory("before", start, start);
    Memory previous = start;
    for (int r = 1; r <= rounds; ++r) {
        int confirmed = 0;
        caller.listener.onCall = [&confirmed](sip::Call*, const sip::CallState& state) {
            confirmed += state.state == sip::CallStateKind::Confirmed;
        };
        const int calleeEnded = callee.listener.ended, callerEnded = caller.listener.ended;
        std::vector<QPointer<sip::Call>> up;
        for (int i = 0; i < calls; ++i)
            up.emplace_back(caller.ua.call(QStringLiteral("102"), caller.ua.callOptions()));
        if (!waitFor([&] { return confirmed >= calls; }, 20000)) {
            ++failures;
            std::fprintf(stderr, "round %d: %d of %d calls came up\n", r, confirmed, calls);
        }
        // Audio both ways for a while.
        waitMs(2000);
        if (r == 1) printRoundMemory("calls up", selfMemory(), start);
        for (auto& call : up)
            if (call) call->hangup();
        waitFor(
            [&] {
                return callee.listener.ended - calleeEnded >= calls &&
                       caller.listener.ended - callerEnded >= calls;
            },
            10000);
        caller.listener.onCall = nullptr;
        waitMs(300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitMs(200);
        const Memory m = selfMemory();
        char what[32];
        std::snprintf(what, sizeof what, "after round %d", r);
        printRoundMemory(what, m, start);
        std::printf("%-16s round's growth %+.2f MiB anonymous, %+.2f MiB heap in use\n", "",
                    m.anonMiB - previous.anonMiB, m.heapUsedMiB - previous.heapUsedMiB);
        previous = m;
    }
    current = nullptr;
    std::printf("rounds that did not come up in full: %d\n", failures);
    return failures == 0 ? 0 : 1;
}

// One call held up for a while, for a profiler attached from outside
// (perf record -p PID): prints the process id when the call is steady and
// the process CPU per call end over each second.
int steadyRun(int seconds, bool viaBrowser, Probe& probe, Probe*& current, Agent& ours, Agent& relay) {
    Agent& caller = viaBrowser ? relay : ours;
    probe.reset();
    current = &probe;
    caller.listener.onCall = [&probe](sip::Call*, const sip::CallState& state) {
        if (state.state == sip::CallStateKind::Confirmed && probe.confirmed < 0)
            probe.confirmed = wallMs() - probe.start;
    };
    probe.start = wallMs();
    QPointer<sip::Call> call = caller.ua.call(QStringLiteral("102"), caller.ua.callOptions());
    if (!call || !waitFor([&] { return probe.confirmed >= 0 && probe.calleeAudio >= 0; }, 15000)) {
        std::fprintf(stderr, "the call did not come up\n");
        return 1;
    }
    waitMs(1000);
    std::printf("steady call, pid %lld, %d s\n", qlonglong(getpid()), seconds);
    std::fflush(stdout);
    // In (a) both ends are in this process: half each.
    const double ends = viaBrowser ? 1.0 : 2.0;
    std::vector<double> perSecond;
    for (int s = 0; s < seconds; ++s) {
        const double cpu0 = selfCpuSeconds();
        QElapsedTimer window;
        window.start();
        waitMs(1000);
        perSecond.push_back(100.0 * (selfCpuSeconds() - cpu0) / (double(window.elapsed()) / 1000.0) / ends);
    }
    std::printf("CPU per call end: median %.2f%% of a core over %d s (", median(perSecond), seconds);
    for (double v : perSecond)
        std::printf(" %.1f", v);
    std::printf(" )\n");
    call->hangup();
    waitFor([&] { return !call || call->isEnded(); }, 5000);
    caller.listener.onCall = nullptr;
    current = nullptr;
    return 0;
}

}  // namespace

// What a thread's sleep and wake-up costs this machine in CPU time: every
// streaming thread of a call sleeps and wakes 50 times a second, so this
// sets a floor under the CPU per call.
int wakeCost() {
    auto threadCpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    for (const int ms : {1, 20}) {
        const int rounds = ms == 1 ? 2000 : 250;
        const qint64 cpu0 = threadCpuNs();
        for (int i = 0; i < rounds; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        std::printf("sleeping %2d ms and waking: %.1f us of CPU a wake-up\n", ms,
                    double(threadCpuNs() - cpu0) / rounds / 1000.0);
    }
    // A call end's streaming threads with no work in them: a capture thread
    // woken every 20 ms sends a datagram over loopback, a receiving thread
    // woken by it hands the frame to a playout thread, which waits 1 ms as
    // a synchronised sink does. What the hand-offs alone cost a call end.
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM, 0, sockets) != 0) return 1;
    constexpr int kFrames = 500;
    std::mutex lock;
    std::condition_variable handed;
    int pending = 0;
    const double cpu0 = selfCpuSeconds();
    std::thread playout([&] {
        for (int i = 0; i < kFrames; ++i) {
            std::unique_lock<std::mutex> held(lock);
            handed.wait(held, [&] { return pending > 0; });
            --pending;
            held.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread network([&] {
        char frame[200];
        for (int i = 0; i < kFrames; ++i) {
            pollfd readable{sockets[1], POLLIN, 0};
            poll(&readable, 1, -1);
            if (recv(sockets[1], frame, sizeof frame, 0) < 0) break;
            std::lock_guard<std::mutex> held(lock);
            ++pending;
            handed.notify_one();
        }
    });
    std::thread capture([&] {
        const char frame[160] = {};
        auto due = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            due += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(due);
            if (send(sockets[0], frame, sizeof frame, 0) < 0) break;
        }
    });
    capture.join();
    network.join();
    playout.join();
    ::close(sockets[0]);
    ::close(sockets[1]);
    const double handOffCpu = selfCpuSeconds() - cpu0;
    std::printf("three streaming threads handing on 20 ms frames: %.2f%% of a core (%.0f us a frame)\n",
                100.0 * handOffCpu / (kFrames * 0.02), 1e6 * handOffCpu / kFrames);
    return 0;
}

// --invite: see the top of the file.
int inviteRun(int calls) {
    media::WebRtcSessionOptions options;
    options.localAddresses = {QStringLiteral("127.0.0.1")};
    options.makeInput = [] { return makeToneSource(440.0, 0.02); };
    options.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
    media::WebRtcSessionFactory callerMedia(options);
    media::WebRtcSessionFactory calleeMedia(options);
    Agent callee(QStringLiteral("102"), calleeMedia);
    if (!callee.ok) {
        std::fprintf(stderr, "102 did not register\n");
        return 1;
    }
    QList<sip::IceServer> shipped;
    for (int port = 3478; port <= 3483; ++port)
        shipped << sip::IceServer{QStringLiteral("stun:127.0.0.1:%1").arg(port), {}, {}};
    // Nothing listens on 3499 in this namespace.
    const QList<sip::IceServer> silentFirst =
        QList<sip::IceServer>{sip::IceServer{QStringLiteral("stun:127.0.0.1:3499"), {}, {}}} + shipped;
    const struct {
        const char* name;
        QList<sip::IceServer> servers;
    } lists[] = {{"no STUN server", {}},
                 {"STUN servers that answer (the shipped list)", shipped},
                 {"a silent STUN server first, then the shipped list", silentFirst}};
    std::printf("call() -> INVITE at the far end, ms, %d calls each:\n", calls);
    // The caller on every interface, a second one (a veth pair, in this
    // private namespace) up beside loopback: each of its bases asks the STUN
    // server.
    media::WebRtcSessionOptions everyInterface = options;
    everyInterface.localAddresses.clear();
    media::WebRtcSessionFactory everyInterfaceMedia(everyInterface);
    const auto ip = [](const QString& args) {
        return QProcess::execute(QStringLiteral("ip"), args.split(QLatin1Char(' ')));
    };
    struct Run {
        const char* name;
        QList<sip::IceServer> servers;
        media::WebRtcSessionFactory* media;
        bool secondInterface;
    };
    std::vector<Run> runs;
    for (const auto& list : lists)
        runs.push_back({list.name, list.servers, &callerMedia, false});
    runs.push_back({"the shipped list, a second interface up", shipped, &everyInterfaceMedia, true});
    for (const auto& list : runs) {
        if (list.secondInterface &&
            (ip(QStringLiteral("link add sdbench0 type veth peer name sdbench1")) != 0 ||
             ip(QStringLiteral("addr add 10.96.0.1/24 dev sdbench0")) != 0 ||
             ip(QStringLiteral("link set sdbench0 up")) != 0 ||
             ip(QStringLiteral("link set sdbench1 up")) != 0)) {
            std::fprintf(stderr, "no second interface\n");
            return 1;
        }
        Agent caller(QStringLiteral("101"), *list.media, list.servers);
        if (!caller.ok) {
            std::fprintf(stderr, "101 did not register\n");
            return 1;
        }
        std::vector<double> took;
        for (int i = 0; i < calls; ++i) {
            double start = 0;
            double arrived = -1;
            callee.listener.onCall = [&](sip::Call* call, const sip::CallState& state) {
                if (state.state == sip::CallStateKind::CallInitiation &&
                    call->direction() == sip::Call::Direction::Incoming && arrived < 0)
                    arrived = wallMs() - start;
            };
            const int endedBefore = callee.listener.ended;
            start = wallMs();
            QPointer<sip::Call> call = caller.ua.call(QStringLiteral("102"), caller.ua.callOptions());
            if (!call || !waitFor([&] { return arrived >= 0; }, 15000)) {
                std::fprintf(stderr, "call %d: no INVITE at the far end\n", i + 1);
                took.push_back(-1);
                continue;
            }
            took.push_back(arrived);
            if (call) call->hangup();
            waitFor([&] { return callee.listener.ended > endedBefore; }, 8000);
            callee.listener.onCall = nullptr;
            waitMs(200);
        }
        std::printf("%-52s median %7.1f, calls:", list.name, median(took));
        for (double t : took)
            std::printf(" %.0f", t);
        std::printf("\n");
        std::fflush(stdout);
        caller.ua.stop();
        waitMs(300);
        if (list.secondInterface) ip(QStringLiteral("link del sdbench0"));
    }
    callee.ua.stop();
    waitMs(300);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--wake-cost") return wakeCost();
    // Kamailio binds fixed ports: run in a private network namespace.
    if (!softdesk::bench::inPrivateNamespace() && getuid() == 0)
        return softdesk::bench::runInPrivateNamespace(argc, argv);
    softdesk::bench::useTheBuildsFolders();
    QCoreApplication app(argc, argv);
    const bool memoryMode = argc > 1 && QByteArray(argv[1]) == "--memory";
    const bool steadyMode = argc > 1 && QByteArray(argv[1]) == "--steady";
    const bool roundsMode = argc > 1 && QByteArray(argv[1]) == "--rounds";
    const int first = memoryMode || steadyMode || roundsMode ? 2 : 1;
    const int calls = argc > first ? std::max(1, atoi(argv[first])) : memoryMode ? 1000 : steadyMode ? 20 : 5;
    const QByteArray kinds = argc > first + 1 ? QByteArray(argv[first + 1]) : QByteArray("ab");

    const QString certs = softdesk::sip::test::certDir();
    if (!QFile::exists(certs + QStringLiteral("/ca.crt")) &&
        QProcess::execute(QStringLiteral(SOFTDESK_BENCH_SOURCE_DIR "/testing/make-test-certs.sh"), {certs}) !=
            0) {
        std::fprintf(stderr, "could not make the test certificates\n");
        return 1;
    }
    softdesk::sip::test::KamailioRig kamailio;
    if (!kamailio.start()) {
        std::fprintf(stderr, "Kamailio did not start\n");
        return 1;
    }
    // --rounds: threads that allocate before the media library's first use,
    // as the application's toolkit threads do long before its first call.
    std::mutex earlyLock;
    std::condition_variable earlyDone;
    bool quitEarly = false;
    std::vector<std::thread> early;
    for (int i = 0; roundsMode && i < 12; ++i)
        early.emplace_back([&] {
            std::vector<char> block(4096, 1);
            std::unique_lock<std::mutex> held(earlyLock);
            earlyDone.wait(held, [&] { return quitEarly; });
        });
    struct JoinEarly {
        std::function<void()> join;
        ~JoinEarly() { join(); }
    } joinEarly{[&] {
        {
            std::lock_guard<std::mutex> held(earlyLock);
            quitEarly = true;
        }
        earlyDone.notify_all();
        for (auto& t : early)
            t.join();
    }};
    waitMs(100);
    softdesk::media::ensureGstInitialized();
    media::WebRtcSessionFactory::warmUp();
    if (argc > 1 && QByteArray(argv[1]) == "--invite")
        return inviteRun(argc > 2 ? std::max(1, atoi(argv[2])) : 5);

    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    Browser browser;
    {
        // The browser's microphone: a steady 1200 Hz tone.
        QByteArray pcm;
        const int n = 48000 * 2;
        pcm.resize(n * 2);
        for (int i = 0; i < n; ++i) {
            const auto v = qint16(std::lround(8000 * std::sin(2 * M_PI * 1200 * i / 48000.0)));
            pcm[2 * i] = char(v & 0xff);
            pcm[2 * i + 1] = char((v >> 8) & 0xff);
        }
        auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
        QFile f(wav);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("RIFF" + u32(36 + pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(48000) +
                u32(96000) + u16(2) + u16(16) + "data" + u32(pcm.size()) + pcm);
    }
    if (!browser.start(wav)) {
        std::fprintf(stderr, "the browser peer did not start\n");
        return 1;
    }

    Probe probe;
    Probe* current = nullptr;
    media::WebRtcSessionOptions callerOptions;
    callerOptions.localAddresses = {QStringLiteral("127.0.0.1")};
    media::WebRtcSessionOptions calleeOptions = callerOptions;
    // CALL_BENCHMARK_DEVICES=1: the sessions' own PulseAudio elements (the
    // server from PULSE_SERVER, e.g. testing/pulseaudio/pulse-daemon), as in
    // the application; the tone and ear stand-ins otherwise.
    if (qEnvironmentVariable("CALL_BENCHMARK_DEVICES") != QLatin1String("1")) {
        callerOptions.makeInput = [] { return makeToneSource(440.0, 0.02); };
        callerOptions.makeOutput = [&current] { return current->ear.make(); };
        calleeOptions.makeInput = [&current] { return current->tone.make(); };
        calleeOptions.makeOutput = [] { return gst_element_factory_make("fakesink", nullptr); };
    }
    MediaFactory callerMedia(callerOptions, &current, false);
    MediaFactory calleeMedia(calleeOptions, &current, true);
    BrowserFactory browserMedia(browser);

    Agent ours(QStringLiteral("101"), callerMedia);
    Agent callee(QStringLiteral("102"), calleeMedia);
    Agent relay(QStringLiteral("103"), browserMedia);
    if (!ours.ok || !callee.ok || !relay.ok) {
        std::fprintf(stderr, "an agent did not register\n");
        return 1;
    }
    callee.listener.onCall = [&callee, &current](sip::Call* call, const sip::CallState& state) {
        if (state.state == sip::CallStateKind::Accepted && current && current->calleeOk == 0)
            current->calleeOk = steadyMs();
        if (state.state == sip::CallStateKind::Progress &&
            call->direction() == sip::Call::Direction::Incoming)
            QTimer::singleShot(0, call, [&callee, call] { call->answer(callee.ua.callOptions()); });
    };

    if (steadyMode) {
        const int code = steadyRun(calls, kinds == "b", probe, current, ours, relay);
        ours.ua.stop();
        callee.ua.stop();
        relay.ua.stop();
        waitMs(300);
        return code;
    }
    if (roundsMode) {
        const int perRound = argc > first + 1 ? std::max(1, atoi(argv[first + 1])) : 5;
        const int code = roundsRun(argc > first ? calls : 5, perRound, probe, current, ours, callee);
        ours.ua.stop();
        callee.ua.stop();
        relay.ua.stop();
        waitMs(300);
        return code;
    }
    if (memoryMode) {
        const int code = memoryRun(calls, kinds, probe, current, ours, callee, relay, browser);
        // For a heap profiler: what is alive after the last call, before any
        // teardown frees it.
        if (qEnvironmentVariableIsSet("CALL_BENCHMARK_EXIT_AFTER_RUN")) {
            std::fflush(stdout);
            _exit(code);
        }
        ours.ua.stop();
        callee.ua.stop();
        relay.ua.stop();
        waitMs(300);
        return code;
    }

    // Browser's and our own idle CPU, to read the per-call figures against.
    const Usage idle0 = treeUsage(browser.pid());
    const double selfIdle0 = selfCpuSeconds();
    waitMs(kWindowMs);
    const double selfIdleCpu = 100.0 * (selfCpuSeconds() - selfIdle0) / (kWindowMs / 1000.0);
    const Usage idle1 = treeUsage(browser.pid());
    const double browserIdleCpu = 100.0 * (idle1.cpu - idle0.cpu) / (kWindowMs / 1000.0);

    Figures fig[2];
    for (int i = 0; i < calls; ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            if (!kinds.contains(kind == 1 ? 'b' : 'a')) continue;
            const bool viaBrowser = kind == 1;
            Agent& caller = viaBrowser ? relay : ours;
            Probe& p = probe;
            p.reset();
            current = &p;
            const int endedBefore = callee.listener.ended;
            waitMs(300);
            const Usage farBefore = viaBrowser ? treeUsage(browser.pid()) : Usage{};
            const Usage selfBefore = selfUsage();

            caller.listener.onCall = [&p](sip::Call*, const sip::CallState& state) {
                if (state.state == sip::CallStateKind::Accepted && p.callerOk == 0) p.callerOk = steadyMs();
                if (state.state == sip::CallStateKind::Confirmed && p.confirmed < 0)
                    p.confirmed = wallMs() - p.start;
            };
            p.start = wallMs();
            QPointer<sip::Call> call = caller.ua.call(QStringLiteral("102"), caller.ua.callOptions());
            if (!call) {
                std::fprintf(stderr, "call() failed\n");
                continue;
            }
            const bool up = waitFor([&] { return p.confirmed >= 0; }, 15000) &&
                            waitFor([&] { return p.calleeAudio >= 0; }, 10000);
            if (viaBrowser) {
                waitFor([&] { return browser.cmd("probe").value("firstAudioAt").toDouble() > 0; }, 10000);
                const double at = browser.cmd("probe").value("firstAudioAt").toDouble();
                p.callerAudio = at > 0 ? at - p.start : -1;
            } else {
                waitFor([&] { return p.callerAudio >= 0; }, 10000);
            }
            if (!up)
                std::fprintf(stderr, "call %d (%s) did not come up\n", i, viaBrowser ? "browser" : "ours");
            if (!viaBrowser) fig[kind].callerBudget.add(p.callerSession, p.callerOk);
            fig[kind].calleeBudget.add(p.calleeSession, p.calleeOk);

            // Steady state: CPU over a window, memory while the call is up.
            // Reading the browser's processes costs this process CPU: it
            // stays outside the window.
            waitMs(500);
            const Usage far0 = viaBrowser ? treeUsage(browser.pid()) : Usage{};
            const double selfCpu0 = selfCpuSeconds();
            QElapsedTimer window;
            window.start();
            waitMs(kWindowMs);
            const double secs = double(window.elapsed()) / 1000.0;
            const double selfCpu = selfCpuSeconds() - selfCpu0;
            const Usage far1 = viaBrowser ? treeUsage(browser.pid()) : Usage{};
            const Usage selfDuring = selfUsage();
            if (viaBrowser) {
                // Our process holds only the callee's session (103 has none).
                fig[kind].ourCpu.push_back(100.0 * selfCpu / secs);
                fig[kind].ourMem.push_back(selfDuring.pssMiB - selfBefore.pssMiB);
                fig[kind].farCpu.push_back(100.0 * (far1.cpu - far0.cpu) / secs);
                fig[kind].farMem.push_back(far1.pssMiB - farBefore.pssMiB);
            } else {
                // Both ends in this process: half each.
                fig[kind].ourCpu.push_back(50.0 * selfCpu / secs);
                fig[kind].ourMem.push_back((selfDuring.pssMiB - selfBefore.pssMiB) / 2);
                fig[kind].farCpu.push_back(50.0 * selfCpu / secs);
                fig[kind].farMem.push_back((selfDuring.pssMiB - selfBefore.pssMiB) / 2);
            }

            // Mouth-to-ear: 102's capture goes loud; the caller's playback
            // stamps the first loud block.
            for (int b = 0; b < kBursts && up; ++b) {
                double loud = 0;
                if (viaBrowser)
                    browser.cmd("arm");
                else {
                    p.ear.loudAt = 0;
                    p.ear.armed = true;
                }
                const double mouth = wallMs();
                p.tone.set(1.0);
                if (viaBrowser) {
                    waitFor([&] { return (loud = browser.cmd("probe").value("loudAt").toDouble()) > 0; },
                            3000);
                } else {
                    waitFor([&] { return (loud = p.ear.loudAt) > 0; }, 3000);
                    p.ear.armed = false;
                }
                waitMs(200);
                p.tone.set(kQuiet);
                fig[kind].mouthToEar.push_back(loud > 0 ? loud - mouth : -1);
                waitMs(600);
            }
            fig[kind].confirmed.push_back(p.confirmed);
            if (viaBrowser) fig[kind].offer.push_back(BrowserSession::lastOfferMs);
            fig[kind].calleeAudio.push_back(p.calleeAudio);
            fig[kind].callerAudio.push_back(p.callerAudio);
            std::printf(
                "%s call %d: confirmed %.0f ms, callee audio %.0f ms, caller audio %.0f ms, "
                "mouth-to-ear %.1f ms\n",
                viaBrowser ? "browser" : "ours   ", i + 1, p.confirmed, p.calleeAudio, p.callerAudio,
                fig[kind].mouthToEar.back());
            std::fflush(stdout);

            if (call) call->hangup();
            waitFor([&] { return callee.listener.ended > endedBefore; }, 8000);
            caller.listener.onCall = nullptr;
            current = nullptr;
            waitMs(500);
            if (viaBrowser) {
                // The browser's own CPU with no call, between calls.
                const Usage idle0 = treeUsage(browser.pid());
                QElapsedTimer idle;
                idle.start();
                waitMs(2000);
                fig[kind].farIdleCpu.push_back(100.0 * (treeUsage(browser.pid()).cpu - idle0.cpu) /
                                               (double(idle.elapsed()) / 1000.0));
            }
        }
    }

    std::printf("\nmachine: %ld CPUs online", sysconf(_SC_NPROCESSORS_ONLN));
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf(", load average %.1f %.1f %.1f", load[0], load[1], load[2]);
    std::printf(
        "\nbrowser before the first call: CPU %.1f%% of a core, %.0f MiB PSS (all Chromium processes)\n",
        browserIdleCpu, idle1.pssMiB);
    // Our figures are this process's CPU in the call's window (halved in
    // (a), which has both ends); with no call it spends this much.
    std::printf("this process before the first call: CPU %.2f%% of a core\n", selfIdleCpu);
    if (kinds.contains('a')) print("(a) our agent 101 calls our agent 102", fig[0], calls);
    if (kinds.contains('b'))
        print("(b) Chromium (signalled by our agent 103) calls our agent 102", fig[1], calls);
    ours.ua.stop();
    callee.ua.stop();
    relay.ua.stop();
    waitMs(300);
    return 0;
}
