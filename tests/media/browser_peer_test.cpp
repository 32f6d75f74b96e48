// Our media session against an independent WebRTC peer: headless Chromium
// (testing/browser/peer.mjs). The SDP goes straight between the two, as
// the SIP agent would carry it. Audio is checked in both directions at the
// right frequency, DTMF from the browser, and hold from either side.
// Skipped when chromium is missing. SOFTDESK_NODE picks the Node.js that
// runs the driver (default: node on the PATH).

#include "media/gst_support.h"
#include "media/sdp_text.h"
#include "media/webrtc_session.h"
#include "media/webrtc_session_factory.h"
#include "support/audio_probe.h"
#include "support/await.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace softdesk;
using namespace softdesk::media;
using sip::MediaDirection;

namespace {

// The two tones lie far apart compared with the tolerances of the hearing checks (12 and 20 Hz),
// so a side that picks up its own tone cannot pass for one that hears the other.
constexpr int kOurTone = 440;
constexpr int kBrowserTone = 1200;

using softdesk::test::await;

// Needs SOFTDESK_SOURCE_DIR in the environment: without it the path becomes /testing/browser at
// the root of the file system.
QString browserDir() {
    return qEnvironmentVariable("SOFTDESK_SOURCE_DIR") + QStringLiteral("/testing/browser");
}

QString node() {
    const QString chosen = qEnvironmentVariable("SOFTDESK_NODE");
    return chosen.isEmpty() ? QStringLiteral("node") : chosen;
}

// The driver process; requests keep the event loop running.
class Browser {
public:
    // The first line the driver prints is its ready report. It is consumed here, so that the first
    // request() reads its own answer and not this one. A timeout gives an empty object, which
    // counts as not ready.
    bool start(const QString& wav) {
        _process.setWorkingDirectory(browserDir());
        // Standard error stays out of the JSON lines on standard output; read() prints it when an
        // answer is missing.
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.start(node(), {QStringLiteral("peer.mjs"), wav});
        if (!_process.waitForStarted(5000)) return false;
        const QJsonObject r = read(30000);
        if (!r.value(QStringLiteral("ready")).toBool())
            qWarning("browser: %s", qPrintable(r.value(QStringLiteral("error")).toString()));
        return r.value(QStringLiteral("ready")).toBool();
    }

    // Asks the driver to quit, and kills it only if it is still running 10 seconds later. The last
    // wait lets a killed process be collected before QProcess is destroyed.
    ~Browser() {
        if (_process.state() == QProcess::NotRunning) return;
        request({{QStringLiteral("cmd"), QStringLiteral("quit")}}, 5000);
        if (!_process.waitForFinished(10000)) _process.kill();
        _process.waitForFinished(2000);
    }

    // Answers carry no id and are matched to requests by order alone, so requests must not
    // overlap, not even from a slot that runs while read() spins the event loop. Compact JSON
    // matters: line breaks inside an SDP are escaped, so the only real one ends the message.
    QJsonObject request(const QJsonObject& message, int timeoutMs = 15000) {
        _process.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        return read(timeoutMs);
    }

    // Empty arguments are left out of the message. A refusal or a timeout is logged and comes back
    // as an empty string, which callers have to check where it matters.
    QString sdp(const QString& cmd, const QString& sdp = {}, const QString& direction = {}) {
        QJsonObject m{{QStringLiteral("cmd"), cmd}};
        if (!sdp.isEmpty()) m[QStringLiteral("sdp")] = sdp;
        if (!direction.isEmpty()) m[QStringLiteral("direction")] = direction;
        const QJsonObject r = request(m);
        if (!r.value(QStringLiteral("ok")).toBool())
            qWarning("browser %s: %s", qPrintable(cmd),
                     qPrintable(r.value(QStringLiteral("error")).toString()));
        return r.value(QStringLiteral("sdp")).toString();
    }

    // A level of 100 or less counts as silence whatever the frequency: level 80 at 440 Hz gives 0.
    // A missing answer gives 0 too.
    int hearsFrequency() {
        const QJsonObject r = request({{QStringLiteral("cmd"), QStringLiteral("hears")}});
        return r.value(QStringLiteral("level")).toInt() > 100 ? r.value(QStringLiteral("frequency")).toInt()
                                                              : 0;
    }

    // For 440 Hz, 428 to 452 pass, and the 0 of silence does not. Each poll is a full round trip
    // to the driver, so a slow answer can stretch the wait beyond timeoutMs.
    bool hears(int frequency, int timeoutMs = 8000) {
        return QTest::qWaitFor([&] { return std::abs(hearsFrequency() - frequency) <= 12; }, timeoutMs);
    }

    QString connection() {
        return request({{QStringLiteral("cmd"), QStringLiteral("state")}}).value("connection").toString();
    }

private:
    QJsonObject read(int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        // Polls with qWait instead of a blocking wait, because events must still be delivered
        // meanwhile, both to the process and to the session under test. The loop also ends when
        // the driver exits.
        while (!_process.canReadLine() && clock.elapsed() < timeoutMs &&
               _process.state() == QProcess::Running)
            QTest::qWait(5);
        // Looks at the buffer again instead of the loop's reason for ending: a line written just
        // before the driver exited is still returned.
        if (!_process.canReadLine()) {
            qWarning("browser: no answer: %s", _process.readAllStandardError().constData());
            return {};
        }
        return QJsonDocument::fromJson(_process.readLine()).object();
    }

    QProcess _process;
};

// Our end of the call: a session that sends a generated tone and plays what it receives into a
// probe.
struct Ours {
    // Declared before the session so that it is destroyed after it: the session's output callback
    // uses this probe. The callback captures this, so the object must also stay at its address.
    media::test::AudioProbe heard;
    std::unique_ptr<WebRtcSession> session;
    Ours() {
        WebRtcSessionOptions options;
        options.makeInput = [] { return media::test::makeTone(kOurTone); };
        options.makeOutput = [this] { return heard.makeSink(); };
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        sip::MediaSessionConfig config;
        config.iceGatheringTimeoutMs = 1500;
        session = std::make_unique<WebRtcSession>(config, options);
    }
    bool hears(int frequency, int timeoutMs = 8000) {
        return QTest::qWaitFor([&] { return std::abs(heard.dominant().first - frequency) <= 20; }, timeoutMs);
    }
    // A dominant frequency of 0 means no tone. The first silent poll is enough; the silence is not
    // watched any further.
    bool silent(int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return heard.dominant().first == 0; }, timeoutMs);
    }
};

}  // namespace

class BrowserPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The file lies in _dir, which is declared before _browser and so is removed only after the
    // driver is gone.
    QString _wav;
    // One browser for all cases (it takes seconds to start); each case has
    // its own peer connection.
    std::unique_ptr<Browser> _browser;

    // The spy is set up before isConnected() is asked, so a connection made in between is not
    // missed. Both ends are awaited, as each reports its state by itself. A failed check returns
    // only from this helper, so callers must test currentTestFailed() afterwards.
    void waitConnected(Ours& ours, Browser& browser) {
        QSignalSpy connected(ours.session.get(), &sip::MediaSession::connected);
        QVERIFY(ours.session->isConnected() || connected.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(browser.connection(), QStringLiteral("connected"), 10000);
    }

private slots:
    void initTestCase() {
        if (!QFile::exists(QStringLiteral("/usr/bin/chromium"))) QSKIP("chromium is not installed");
        QProcess version;
        version.start(node(), {QStringLiteral("--version")});
        // A default node that cannot be started fails the run; it does not skip it.
        QVERIFY2(version.waitForFinished(30000), qPrintable(node()));
        // 127: a chosen Node.js (SOFTDESK_NODE) this machine does not have.
        if (version.exitCode() == 127 && !qEnvironmentVariableIsEmpty("SOFTDESK_NODE"))
            QSKIP(version.readAllStandardError().trimmed().constData());
        QCOMPARE(version.exitCode(), 0);
        qInfo("driver on Node.js %s", version.readAllStandardOutput().trimmed().constData());
        ensureGstInitialized();
        WebRtcSessionFactory::warmUp();
        _wav = _dir.filePath(QStringLiteral("tone.wav"));
        QFile f(_wav);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(media::test::toneWav(kBrowserTone, 2.0, 48000));
        // Closing flushes the tone to disk before the driver is given its path.
        f.close();
        _browser = std::make_unique<Browser>();
        QVERIFY(_browser->start(_wav));
    }

    void init() {
        if (_browser) _browser->request({{QStringLiteral("cmd"), QStringLiteral("reset")}});
    }

    void cleanupTestCase() { _browser.reset(); }

    void browserCallsUs() {
        Browser& browser = *_browser;
        Ours ours;
        const QString offer = browser.sdp(QStringLiteral("offer"));
        QVERIFY(!offer.isEmpty());
        const QString answer = await(ours.session->createAnswer(offer, MediaDirection::SendRecv));
        // The browser's telephone-event payload type, kept in our answer.
        const auto dtmf = sdp::payloadType(offer, QStringLiteral("telephone-event"), 48000);
        // Without this check, a type missing from both offer and answer would compare as equal
        // below.
        QVERIFY(dtmf);
        QCOMPARE(sdp::payloadType(answer, QStringLiteral("telephone-event"), 48000), dtmf);
        browser.sdp(QStringLiteral("accept"), answer);
        waitConnected(ours, browser);
        if (QTest::currentTestFailed()) return;

        QVERIFY2(ours.hears(kBrowserTone), qPrintable(QString::number(ours.heard.dominant().first)));
        QVERIFY2(browser.hears(kOurTone), qPrintable(QString::number(browser.hearsFrequency())));

        // Set up before the command, since request() runs the event loop and digits may arrive
        // before it returns.
        QSignalSpy digits(ours.session.get(), &WebRtcSession::dtmfReceived);
        QVERIFY(browser.request({{"cmd", "dtmf"}, {"tones", "19#*"}}).value("ok").toBool());
        // Joins the digits in order of arrival, so a lost or swapped one does not match.
        auto received = [&] {
            QString s;
            for (const auto& args : digits)
                s += args.at(0).toChar();
            return s;
        };
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("19#*"), 8000);
        QVERIFY(ours.session->sendDtmf(QStringLiteral("42")));

        // The browser holds and resumes.
        const QString hold = browser.sdp(QStringLiteral("offer"), {}, QStringLiteral("sendonly"));
        const QString held = await(ours.session->createAnswer(hold, MediaDirection::SendRecv));
        // The browser's sendonly is mirrored in our answer, although SendRecv was asked for: we go
        // on receiving but stop sending.
        QCOMPARE(sdp::direction(held), MediaDirection::RecvOnly);
        browser.sdp(QStringLiteral("accept"), held);
        QVERIFY(!ours.session->isSending());
        QVERIFY(ours.hears(kBrowserTone));
        QVERIFY(QTest::qWaitFor([&] { return browser.hearsFrequency() != kOurTone; }, 8000));
        const QString resume = browser.sdp(QStringLiteral("offer"), {}, QStringLiteral("sendrecv"));
        browser.sdp(QStringLiteral("accept"),
                    await(ours.session->createAnswer(resume, MediaDirection::SendRecv)));
        QVERIFY(browser.hears(kOurTone));
    }

    void weCallTheBrowser() {
        Browser& browser = *_browser;
        Ours ours;
        const QString offer = await(ours.session->createOffer(MediaDirection::SendRecv));
        const QString answer = browser.sdp(QStringLiteral("answer"), offer);
        QVERIFY2(!answer.isEmpty(), qPrintable(offer));
        await(ours.session->setRemoteAnswer(answer));
        waitConnected(ours, browser);
        if (QTest::currentTestFailed()) return;
        QVERIFY(ours.session->isDtmfNegotiated());
        QVERIFY(ours.hears(kBrowserTone));
        QVERIFY(browser.hears(kOurTone));

        // We hold: the browser stops sending to us.
        const QString hold = await(ours.session->createOffer(MediaDirection::SendOnly));
        const QString held = browser.sdp(QStringLiteral("answer"), hold);
        QCOMPARE(sdp::direction(held), MediaDirection::RecvOnly);
        await(ours.session->setRemoteAnswer(held));
        // The probe must fall silent while the browser still hears us, which shows that the hold
        // works in one direction only.
        QVERIFY(ours.silent());
        QVERIFY(browser.hears(kOurTone));

        // The browser re-offers (here: resume by the browser) after we were
        // the first offerer: our answer keeps our DTLS role, or Chromium
        // fails to set its SSL role.
        const QString reoffer = browser.sdp(QStringLiteral("offer"), {}, QStringLiteral("sendrecv"));
        const QString reanswer = await(ours.session->createAnswer(reoffer, MediaDirection::SendRecv));
        QCOMPARE(sdp::setupRole(reanswer), QStringLiteral("passive"));
        // Sent with request() because sdp() would only log a refusal, and here the ok flag is the
        // point of the check.
        QVERIFY(browser.request({{"cmd", "accept"}, {"sdp", reanswer}}).value("ok").toBool());
        QVERIFY(ours.hears(kBrowserTone));
        QVERIFY(browser.hears(kOurTone));
        QCOMPARE(browser.connection(), QStringLiteral("connected"));
    }
};

QTEST_GUILESS_MAIN(BrowserPeerTest)
#include "browser_peer_test.moc"
