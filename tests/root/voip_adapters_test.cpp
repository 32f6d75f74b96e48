// The call engine's platform collaborators: the sound player over the media
// engine's AudioPlayer, the forced sign-out through the session repository,
// and the hints that send the SIP agent back to its server at once.

#include "app/internet/app_internet_connection_checker.h"
#include "base/app_version.h"
#include "base/service_availability.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "media/audio_player.h"
#include "media/gst_support.h"
#include "repositories/authentication_repository.h"
#include "repositories/sipua_repository.h"
#include "root/voip_platform_adapters.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/test_main.h"

#include <gst/gst.h>

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocketServer>

namespace softdesk {

// Tests the adapters with real collaborators: files in temporary folders, a GStreamer pipeline
// without sound, and local ports that are closed or opened on purpose. No test needs a sound card
// or an outside server.
class VoipAdaptersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // GStreamer has to be initialised before playsAndStops() makes an element.
        media::ensureGstInitialized();
        test::await(appVersion().ensureInitialized());
    }

    // Only a plain file name of the documents folder is played; anything
    // else falls back to the built-in ring-tone.
    void ringtoneFileNames() {
        // The files on both sides of the folder's border really exist, so a refused name is
        // refused for its form and not because nothing is there. An empty string as the answer
        // stands for the built-in tone.
        QTemporaryDir docs;
        QFile own(docs.filePath("mine.wav"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        QTemporaryDir outside;
        QFile secret(outside.filePath("secret.wav"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.close();
        GeneralPlayer player(std::make_unique<media::AudioPlayer>(), docs.path());
        QCOMPARE(player.ringtonePath("mine.wav"), docs.filePath("mine.wav"));
        QCOMPARE(player.ringtonePath("ringtone.mp3"), QString());  // not there: the asset
        // Temporary folders normally lie side by side, so this climbs out of docs and reaches the
        // existing file in the other one.
        QCOMPARE(player.ringtonePath("../" + QDir(outside.path()).dirName() + "/secret.wav"), QString());
        // An absolute path to an existing file is refused as well.
        QCOMPARE(player.ringtonePath(outside.filePath("secret.wav")), QString());
        // This exists too, but is a folder and lies above docs.
        QCOMPARE(player.ringtonePath(".."), QString());
        QCOMPARE(player.ringtonePath(""), QString());
        QCOMPARE(player.ringtonePath("a\nb"), QString());
    }

    void playsAndStops() {
        QTemporaryDir docs;
        // A fakesink takes the sound without a device. Its sync is off by default and would let a
        // file run through at once; with TRUE it keeps to the clock, so isPlaying() can still be
        // seen as true.
        auto audio = std::make_unique<media::AudioPlayer>(nullptr, [] {
            GstElement* sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", TRUE, nullptr);
            return sink;
        });
        // Taken before the move, to look at the engine behind the adapter. It is valid as long as
        // `player` lives, which owns the object from then on.
        media::AudioPlayer* raw = audio.get();
        GeneralPlayer player(std::move(audio), docs.path());
        // Volumes are percentages, and 150 is cut to 100.
        player.setRingtoneVolume(150);
        QCOMPARE(player.volume(), 100.0);
        player.setRingtoneVolume(40);
        player.play("missing.mp3", true);  // the built-in ring-tone, looped
        QVERIFY(raw->isPlaying());
        // The engine counts from 0 to 1, so 40 percent arrives as 0.4; it was set before play()
        // and has to be applied to the new playback.
        QCOMPARE(raw->volume(), 0.4);
        player.stop();
        QVERIFY(!raw->isPlaying());
        // Still playing after the await: the task ends when playback has started, not when the
        // file is over.
        test::await(player.playAsset("busy.wav", false));
        QVERIFY(raw->isPlaying());
        player.stop();
        QVERIFY(!raw->isPlaying());
    }

    // A 409 sign-out ends the session here even when the server's logout
    // call fails: user and settings are gone and the conflict status is told.
    void conflictSignOutWithoutServer() {
        // Walks through the two steps of a forced sign-out: the call to the server, which fails
        // here, then the local part, which has to do its work regardless.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // Listening once yields a free port; closed again, it refuses connections, so the logout
        // call fails fast without a timeout.
        closed.close();
        QTemporaryDir dir;
        PreferencesLocalStorage storage(dir.filePath("preferences.json"));
        test::await(storage.init());
        UserDataProvider users(&storage);
        SettingsDataProvider settings(&storage);
        // A stored user is what checkUser() needs to return true; user and settings must be there
        // first for their removal to mean something.
        User user;
        user.id = 1001;
        user.qvdSip = "101";
        users.setUser(user);
        settings.setSettings(Settings{});
        // The repository takes over the two API providers but borrows settings and users, which
        // are declared earlier and so outlive it.
        AuthenticationRepository repository(
            std::make_unique<AuthenticationAPIDataProvider>(
                nullptr, QString("http://127.0.0.1:%1/api/softdesk").arg(port)),
            &settings, &users, std::make_unique<GoogleSignInDataProvider>());
        QSignalSpy statuses(&repository, &AuthenticationRepository::statusChanged);
        QVERIFY(repository.checkUser());
        // The status of the signed-in user is awaited first, so that the one from the sign-out is
        // surely the second, at index 1.
        QTRY_COMPARE(statuses.count(), 1);
        AuthenticationSignOut signOut(&repository);
        bool threw = false;
        try {
            // The failure is passed on to the caller and not swallowed. Its type does not matter
            // here, hence the catch-all.
            test::await(signOut.conflictLogout());
        } catch (...) {
            threw = true;
        }
        QVERIFY(threw);
        signOut.conflictLogoutLocally();
        QVERIFY(!users.getUser());
        QVERIFY(!settings.getSettings());
        // One more status and no further one: the failed server call must not have told a status
        // of its own.
        QTRY_COMPARE(statuses.count(), 2);
        QVERIFY(statuses.at(1).at(0).value<AuthenticationStatus>() ==
                AuthenticationStatus::conflictUnauthenticated);
    }

    // What the application learns of the way to the servers reaches the SIP
    // agent: one waiting out a long reconnect back-off tries at once.
    void reconnectHintsReachTheAgent_data() {
        QTest::addColumn<QString>("hint");
        // clang-format off
        QTest::newRow("the service answered again") << "service";
        QTest::newRow("the network changed") << "network";
        QTest::newRow("the internet came back") << "online";
        // clang-format on
    }
    // Lets the agent's first connection fail, opens the server while the agent waits, and gives
    // one hint. With a back-off of 30 s, a connection within 3 s can only come from the hint.
    void reconnectHintsReachTheAgent() {
        QFETCH(QString, hint);
        QWebSocketServer sipServer("sip", QWebSocketServer::NonSecureMode);
        sipServer.setSupportedSubprotocols({"sip"});
        QVERIFY(sipServer.listen(QHostAddress::LocalHost));
        const quint16 port = sipServer.serverPort();
        // The port is known but refuses connections until the server listens again below.
        sipServer.close();
        QTemporaryDir dir;
        PreferencesLocalStorage storage(dir.filePath("preferences.json"));
        test::await(storage.init());
        UserDataProvider users(&storage);
        SettingsDataProvider settings(&storage);
        User user;
        user.registrationServer = "127.0.0.1";
        user.qvdSip = "101";
        user.qvdPassword = "Demo-101-pass";
        users.setUser(user);
        // No call is made in this test, so a factory without sessions is enough.
        struct NoMedia : sip::MediaSessionFactory {
            std::unique_ptr<sip::MediaSession> createSession(const sip::MediaSessionConfig&) override {
                return nullptr;
            }
        };
        SIPUARepository sipua(&settings, &users, std::make_unique<NoMedia>(), [port](sip::UaSettings& s) {
            s.webSocketUrl = QString("ws://127.0.0.1:%1").arg(port);
            // Minimum and maximum are equal, so the first wait is already the full 30 s.
            s.timers.reconnectMinMs = 30000;
            s.timers.reconnectMaxMs = 30000;
        });
        // Keeps the transport states in a list, so a state that passes quickly is still found
        // later.
        struct Transports : SIPUAListener {
            void registrationStateChanged(const SIPUARegistrationReport&) override {}
            void transportStateChanged(const SIPUATransportReport& r) override { states << r.state; }
            void callStateChanged(const SIPUACallReport&) override {}
            void onNewMessage(const SIPUAMessageReport&) override {}
            bool hasCallRecord(const QString&) const override { return false; }
            QList<SIPUATransportStates> states;
        } listener;
        // Exists before the hint is given and lives to the end of the test; it is what ties the
        // three sources to the agent.
        SipReconnectHints hints(&sipua);
        sipua.connect(&listener);
        // The agent must have failed once and be waiting before the server opens; otherwise its
        // first attempt could succeed without a hint.
        QTRY_VERIFY(listener.states.contains(SIPUATransportStates::disconnected));
        QVERIFY(sipServer.listen(QHostAddress::LocalHost, port));
        if (hint == "service") emit serviceAvailability().returned();
        if (hint == "network") appInternetChecker().notifyNetworkChanged();
        if (hint == "online") appInternetChecker().notifyOnline();
        QTRY_VERIFY_WITH_TIMEOUT(listener.states.contains(SIPUATransportStates::connected), 3000);
        // Locals are destroyed in reverse order, so the listener goes before the repository and
        // has to be taken off first.
        sipua.dispose(&listener);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::VoipAdaptersTest)
#include "voip_adapters_test.moc"
