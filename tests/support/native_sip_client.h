#pragma once

// Debian's native SIP clients (baresip, linphonec) as far ends of a test:
// each runs as it ships, configured only through its own files in a scratch
// HOME and driven through its console on standard input. It runs in a
// network of its own (FarNetwork: a veth pair between the test's namespace
// and the client's), as a peer on another machine of the LAN would: its
// address is 10.99.0.2, ours (the test's second interface) 10.99.0.1,
// where the project's Kamailio listens on UDP 5060 too and relays requests
// for the user "far<port>" to the client's port. It sends a steady tone and
// records what it hears to a WAV file, which the test reads while the call
// runs.

#include "support/audio_probe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace softdesk::media::test {

// The samples of a 16-bit PCM WAV file that another process is still
// writing (its header's sizes are not final yet): the first channel, and
// the file's rate. A writer that leaves the header's 44 bytes blank until
// it closes the file (linphonec's) writes mono at `blankHeaderRate`.
struct WavTail {
    std::vector<double> samples;
    int rate = 0;
};

inline WavTail readGrowingWav(const QString& path, int blankHeaderRate = 0) {
    WavTail out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray all = f.readAll();
    if (all.size() < 44) return out;
    auto u16 = [&](qsizetype at) { return quint16(quint8(all[at]) | quint8(all[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    if (blankHeaderRate > 0 && all.startsWith(QByteArray(4, '\0'))) {
        out.rate = blankHeaderRate;
        for (qsizetype p = 44; p + 2 <= all.size(); p += 2)
            out.samples.push_back(double(qint16(u16(p))));
        return out;
    }
    if (!all.startsWith("RIFF")) return out;
    int channels = 1;
    qsizetype at = 12;
    while (at + 8 <= all.size()) {
        const QByteArray id = all.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (id == "fmt ") {
            channels = std::max<int>(1, u16(at + 10));
            out.rate = int(u32(at + 12));
        } else if (id == "data") {
            // The writer fills the size in at the end: read what is there.
            const qsizetype begin = at + 8;
            const int frame = 2 * channels;
            for (qsizetype p = begin; p + frame <= all.size(); p += frame)
                out.samples.push_back(double(qint16(u16(p))));
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// Strongest frequency (10 Hz steps, 100-2000 Hz) of a stretch of samples;
// 0 when it is silent.
inline int dominantFrequency(const double* x, size_t n, int rate) {
    if (n == 0 || rate <= 0) return 0;
    double energy = 0;
    for (size_t i = 0; i < n; ++i)
        energy += x[i] * x[i];
    if (std::sqrt(energy / double(n)) < 100) return 0;
    return strongestFrequency(x, n, rate, 2000);
}

// The far ends' network: a namespace held by a sleeping process, joined to
// the test's own (itself private) by a veth pair. Made once per test run.
class FarNetwork {
public:
    static constexpr const char* ourAddress = "10.99.0.1";
    static constexpr const char* farAddress = "10.99.0.2";

    ~FarNetwork() { stop(); }

    bool start() {
        _holder.start(QStringLiteral("unshare"),
                      {QStringLiteral("-n"), QStringLiteral("sleep"), QStringLiteral("infinity")});
        if (!_holder.waitForStarted(5000)) return false;
        const QString pid = QString::number(_holder.processId());
        // The namespace exists once unshare has exec'd sleep.
        if (!QTest::qWaitFor(
                [&] {
                    return readLink("/proc/" + pid + "/ns/net") !=
                           readLink(QStringLiteral("/proc/self/ns/net"));
                },
                5000))
            return false;
        ip(QStringLiteral("link del softdesk0"));
        return ip(QStringLiteral("link add softdesk0 type veth peer name softdesk1")) == 0 &&
               ip(QStringLiteral("link set softdesk1 netns ") + pid) == 0 &&
               ip(QStringLiteral("addr add %1/24 dev softdesk0").arg(QLatin1String(ourAddress))) == 0 &&
               ip(QStringLiteral("link set softdesk0 up")) == 0 &&
               inside({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                       QStringLiteral("%1/24").arg(QLatin1String(farAddress)), QStringLiteral("dev"),
                       QStringLiteral("softdesk1")}) == 0 &&
               inside({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                       QStringLiteral("softdesk1"), QStringLiteral("up")}) == 0 &&
               inside({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                       QStringLiteral("lo"), QStringLiteral("up")}) == 0;
    }

    void stop() {
        if (_holder.state() == QProcess::NotRunning) return;
        _holder.kill();
        _holder.waitForFinished(2000);
        ip(QStringLiteral("link del softdesk0"));
    }

    // The command line that runs a program in the far network.
    QStringList enter(const QString& program) const {
        return {QStringLiteral("-t"), QString::number(_holder.processId()), QStringLiteral("-n"),
                QStringLiteral("--"), program};
    }

private:
    static QByteArray readLink(const QString& path) {
        char target[128] = {};
        const ssize_t n = ::readlink(path.toLocal8Bit().constData(), target, sizeof target - 1);
        return n > 0 ? QByteArray(target, int(n)) : QByteArray();
    }
    static int ip(const QString& args) {
        return QProcess::execute(QStringLiteral("ip"), args.split(QLatin1Char(' ')));
    }
    int inside(const QStringList& command) const {
        return QProcess::execute(QStringLiteral("nsenter"), enter(command.first()) + command.mid(1));
    }

    QProcess _holder;
};

class NativeSipClient {
public:
    enum class Kind { Baresip, Linphonec };

    // Where it runs: in the far network, or beside us on loopback (our
    // second interface, the veth, still up), as a client on the same
    // machine would.
    enum class Place { FarNetwork, Loopback };

    NativeSipClient(const FarNetwork& network, Kind kind, int port, int tone, Place place = Place::FarNetwork)
        : _network(network), _kind(kind), _port(port), _tone(tone), _place(place) {}
    ~NativeSipClient() { stop(); }

    QString name() const {
        return _kind == Kind::Baresip ? QStringLiteral("baresip") : QStringLiteral("linphonec");
    }
    // The user Kamailio relays to this client.
    QString user() const {
        return _place == Place::Loopback ? QStringLiteral("sipp%1").arg(_port)
                                         : QStringLiteral("far%1").arg(_port);
    }
    // Its own address.
    QByteArray address() const {
        return _place == Place::Loopback ? QByteArray("127.0.0.1") : QByteArray(FarNetwork::farAddress);
    }
    // How it reaches one of ours: through Kamailio's address in its network.
    static QString uriOf(const QString& login) {
        return QStringLiteral("sip:%1@%2:5060").arg(login, QLatin1String(FarNetwork::ourAddress));
    }

    bool start() {
        if (!_home.isValid()) return false;
        QDir(_home.path()).mkpath(QStringLiteral("heard"));
        _kind == Kind::Baresip ? writeBaresipConfig() : writeLinphonecConfig();
        _process.setWorkingDirectory(_home.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _home.path());
        // Files stand in for its sound card, not the test's sound server.
        env.remove(QStringLiteral("PULSE_SERVER"));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&_process, &QProcess::readyRead,
                         [this] { _log += QString::fromUtf8(_process.readAll()); });
        if (_kind == Kind::Baresip && _place == Place::Loopback) {
            _process.start(QStringLiteral("baresip"),
                           QStringList{QStringLiteral("-f"), _home.path() + QStringLiteral("/.baresip")});
        } else if (_kind == Kind::Baresip) {
            _process.start(QStringLiteral("nsenter"),
                           _network.enter(QStringLiteral("baresip")) +
                               QStringList{QStringLiteral("-f"), _home.path() + QStringLiteral("/.baresip")});
        } else {
            _process.start(
                QStringLiteral("nsenter"),
                _network.enter(QStringLiteral("linphonec")) +
                    QStringList{QStringLiteral("-c"), _home.path() + QStringLiteral("/linphonerc"),
                                QStringLiteral("-d"),
                                qEnvironmentVariable("SOFTDESK_LINPHONEC_DEBUG", QStringLiteral("4")),
                                QStringLiteral("-l"), _home.path() + QStringLiteral("/linphonec.log")});
        }
        if (!_process.waitForStarted(5000)) return false;
        const QString ready =
            _kind == Kind::Baresip ? QStringLiteral("baresip is ready") : QStringLiteral("linphonec> ");
        if (!QTest::qWaitFor([&] { return _log.contains(ready); }, 15000)) return false;
        if (_kind == Kind::Linphonec) {
            // Files stand in for the sound card: the tone in, what it hears out.
            command(QStringLiteral("soundcard use files"));
            command(QStringLiteral("play ") + _home.path() + QStringLiteral("/tone.wav"));
            command(QStringLiteral("record ") + heardPath());
        }
        return true;
    }

    void stop() {
        if (_process.state() == QProcess::NotRunning) return;
        command(_kind == Kind::Baresip ? QStringLiteral("/quit") : QStringLiteral("quit"));
        if (!_process.waitForFinished(3000)) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }

    void dial(const QString& uri) {
        command(_kind == Kind::Baresip ? QStringLiteral("/dial ") + uri : QStringLiteral("call ") + uri);
    }
    void answer() { command(_kind == Kind::Baresip ? QStringLiteral("/accept") : QStringLiteral("answer")); }
    void hangup() {
        command(_kind == Kind::Baresip ? QStringLiteral("/hangup") : QStringLiteral("terminate"));
    }
    void hold() {
        ++_holds;
        command(_kind == Kind::Baresip ? QStringLiteral("/hold") : QStringLiteral("pause"));
    }
    // Its own holds whose re-offer has been answered: linphonec refuses to
    // resume before that, while baresip queues a resume behind a re-offer in
    // flight, so for baresip each hold counts at once.
    int settledHolds() { return _kind == Kind::Baresip ? _holds : count(QStringLiteral("is now paused")); }
    void resume() { command(_kind == Kind::Baresip ? QStringLiteral("/resume") : QStringLiteral("resume")); }
    // RFC 4733 events: a digit typed into either console during a call.
    void sendDtmf(QChar digit) { command(QString(digit)); }

    // What it printed (and, for linphonec, logged) so far.
    QString log() {
        _log += QString::fromUtf8(_process.readAll());
        QString all = _log;
        QFile file(_home.path() + QStringLiteral("/linphonec.log"));
        if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        return all;
    }
    int count(const QString& pattern) { return int(log().count(QRegularExpression(pattern))); }

    // Digits it reports as received, in order.
    QString receivedDtmf() {
        // baresip reports each event as it starts and as it ends.
        static const QRegularExpression baresipDigit(QStringLiteral("received event: '(.)' \\(end=0\\)"));
        static const QRegularExpression linphoneDigit(QStringLiteral("Receiving tone (.) from"));
        QString digits;
        auto it = (_kind == Kind::Baresip ? baresipDigit : linphoneDigit)
                      .globalMatch(_log + QString::fromUtf8(_process.readAll()));
        while (it.hasNext())
            digits += it.next().captured(1);
        return digits;
    }

    bool established() {
        return count(_kind == Kind::Baresip ? QStringLiteral("Call established")
                                            : QStringLiteral("Call \\d+ with .* connected")) > 0;
    }
    bool ended() {
        // baresip tells a BYE it took as a session closed "by peer".
        return count(_kind == Kind::Baresip ? QStringLiteral("Call with .* terminated|session closed")
                                            : QStringLiteral("Call \\d+ with .* ended")) > 0;
    }
    bool ringing() {
        return count(_kind == Kind::Baresip ? QStringLiteral("Incoming call from")
                                            : QStringLiteral("Receiving new incoming call")) > 0;
    }

    // The recording of what it hears: every sample so far.
    WavTail heard() const {
        if (_kind == Kind::Linphonec) return readGrowingWav(heardPath(), 48000);
        // baresip's sndfile filter writes one file per stream and way:
        // "...-dec.wav" holds what it decoded.
        const QStringList files = QDir(_home.path() + QStringLiteral("/heard"))
                                      .entryList({QStringLiteral("*dec.wav")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? WavTail{}
                               : readGrowingWav(_home.path() + QStringLiteral("/heard/") + files.first());
    }
    // Strongest frequency of the last 100 ms it recorded; 0 when that was
    // silent, or when nothing new came since the recording held `*since`
    // samples (which it then holds).
    int hearsNow(size_t* since = nullptr) const {
        const WavTail tail = heard();
        const size_t n = size_t(tail.rate / 10);
        if (tail.rate == 0 || tail.samples.size() < n) return 0;
        if (since) {
            const bool grew = tail.samples.size() > *since;
            *since = tail.samples.size();
            if (!grew) return 0;
        }
        return dominantFrequency(tail.samples.data() + tail.samples.size() - n, n, tail.rate);
    }

    void command(const QString& line) { _process.write(line.toUtf8() + '\n'); }

    QString home() const { return _home.path(); }

private:
    QString heardPath() const { return _home.path() + QStringLiteral("/heard/heard.wav"); }

    static void write(const QString& path, const QByteArray& text) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
    }

    void writeBaresipConfig() {
        const QString dir = _home.path() + QStringLiteral("/.baresip");
        QDir().mkpath(dir);
        // Debian's baresip-core has no PulseAudio module: a sine source and
        // a bridge device with nothing behind it stand in for the sound
        // card, and the sndfile filter records the decoded audio.
        const QByteArray config =
            "poll_method epoll\n"
            // Our offers mux RTCP (webrtcbin needs it).
            "rtcp_mux yes\n"
            "sip_listen " +
            address() + ":" + QByteArray::number(_port) +
            "\n"
            "audio_player aubridge,far\n"
            "audio_alert aubridge,far\n"
            "audio_source ausine," +
            QByteArray::number(_tone) +
            "\n"
            "module_path /usr/lib/baresip/modules\n"
            "module stdio.so\n"
            "module opus.so\n"
            "module ausine.so\n"
            "module aubridge.so\n"
            "module sndfile.so\n"
            "module ice.so\n"
            "module dtls_srtp.so\n"
            "module_app account.so\n"
            "module_app menu.so\n"
            "snd_path " +
            _home.path().toUtf8() + "/heard\n";
        write(dir + QStringLiteral("/config"), config);
        write(dir + QStringLiteral("/accounts"), "<sip:" + user().toUtf8() + "@" + address() +
                                                     ">;regint=0;medianat=ice;mediaenc=dtls_srtp;"
                                                     "audio_codecs=opus/48000/2\n");
    }

    void writeLinphonecConfig() {
        const QByteArray port = QByteArray::number(_port);
        const QByteArray config =
            "[sip]\n"
            "sip_port=" +
            port +
            "\n"
            "sip_tcp_port=0\n"
            "sip_tls_port=0\n"
            "media_encryption=dtls\n"
            "media_encryption_mandatory=1\n"
            "default_proxy=-1\n"
            "contact=sip:" +
            user().toUtf8() + "@" + FarNetwork::farAddress +
            "\n"
            "guess_hostname=0\n"
            "register_only_when_network_is_up=0\n"
            "[net]\n"
            "nat_policy_ref=softdesk\n"
            "[nat_policy_0]\n"
            "ref=softdesk\n"
            "protocols=ice\n"
            "[rtp]\n"
            // Our offers mux RTCP (webrtcbin needs it).
            "rtcp_mux=1\n"
            "audio_rtp_port=" +
            QByteArray::number(_port + 10) +
            "\n"
            "[sound]\n"
            "echocancellation=0\n"
            // It plays music to a call it holds: silence here.
            "hold_music=" +
            _home.path().toUtf8() +
            "/silence.wav\n"
            "[audio_codec_0]\nmime=opus\nrate=48000\nchannels=2\nenabled=1\n"
            "[audio_codec_1]\nmime=speex\nrate=16000\nchannels=1\nenabled=0\n"
            "[audio_codec_2]\nmime=speex\nrate=8000\nchannels=1\nenabled=0\n"
            "[audio_codec_3]\nmime=PCMU\nrate=8000\nchannels=1\nenabled=0\n"
            "[audio_codec_4]\nmime=PCMA\nrate=8000\nchannels=1\nenabled=0\n"
            "[video]\nenabled=0\ncapture=0\ndisplay=0\n";
        write(_home.path() + QStringLiteral("/linphonerc"), config);
        QDir().mkpath(_home.path() + QStringLiteral("/.local/share/linphone"));
        // linphonec plays its file once: long enough for any call here.
        write(_home.path() + QStringLiteral("/tone.wav"), toneWav(_tone, 60, 48000));
        write(_home.path() + QStringLiteral("/silence.wav"),
              toneWav(_tone, 1, 48000).left(44) + QByteArray(96000, '\0'));
    }

    const FarNetwork& _network;
    Kind _kind;
    int _port;
    int _tone;
    Place _place;
    QTemporaryDir _home;
    QProcess _process;
    QString _log;
    int _holds = 0;
};

}  // namespace softdesk::media::test
