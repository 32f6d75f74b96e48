// One user's settings on two machines against the local service: each
// machine is its own store, session and shell controller; what one uploads
// the other reads at its next sign-in or upload.
#include "support/auth_fixture.h"

#include "base/app_version.h"
#include "bloc/core/core_bloc.h"
#include "env/env.h"
#include "support/log_capture.h"
#include "support/settle.h"
#include "support/shell_stores.h"
#include "support/test_main.h"

#include <QTest>

namespace softdesk {

using test::await;
using Json = LocalServiceProcess::Json;

namespace {

const QString kLogin = QStringLiteral("demouser");
const QString kPassword = QStringLiteral("Softdesk-demo-1");

// One machine: its own store, signed in through the login page's steps, and
// the shell controller over it with short upload pauses.
struct Machine : test::ShellStores {
    std::unique_ptr<CoreBloc> core;

    explicit Machine(std::chrono::milliseconds retryFirst = std::chrono::milliseconds(100))
        : ShellStores(std::nullopt) {
        test::signInWithPassword(*authenticationRepository, kLogin, kPassword, 1001);
        CoreRepositories r;
        r.settings = settingsRepository.get();
        r.user = userRepository.get();
        r.authentication = authenticationRepository.get();
        CoreTimings timings;
        timings.uploadRetryFirst = retryFirst;
        timings.uploadRetryLongest = retryFirst * 4;
        CoreCollaborators c;
        c.isOnline = []() -> QCoro::Task<bool> { co_return true; };
        c.isResumed = [] { return true; };
        core = std::make_unique<CoreBloc>(r, c, timings);
    }
    ~Machine() {
        if (core && !core->isClosed()) await(core->close());
    }
    Settings stored() { return settingsRepository->getSettings(); }
    // A change made on a settings page.
    void change(const std::function<void(Settings&)>& edit, SettingsWrite write = SettingsWrite::user) {
        Settings s = stored();
        edit(s);
        await(settingsRepository->setSettings(s, write));
    }
    std::optional<bool> upload() { return await(settingsRepository->saveSettingsToCloud()); }
};

// The user's cloud copy as the service holds it now.
Settings cloudCopy() {
    AuthenticationAPIDataProvider signIn;
    const QList<Account> accounts = await(signIn.login(kLogin, kPassword, LoginType::credentials));
    for (const Account& a : accounts) {
        if (a.id == 1001) return a.cloudSettings();
    }
    throw std::runtime_error("project 1001 not offered");
}

}  // namespace

class SettingsSyncTest : public QObject {
    Q_OBJECT
    LocalServiceProcess _service;

    std::size_t uploads() { return _service.requests("saveSettings").size(); }

private slots:
    void initTestCase() {
        await(appVersion().ensureInitialized());
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QCOMPARE(Env::qvdBackendApi(), QString("http://127.0.0.1:18080/api/softdesk"));
    }
    void init() { QVERIFY(_service.reset()); }

    // An upload still waiting for its turn when the user signs out is not
    // sent: neither the defaults left after the sign-out nor the next
    // user's record go up as the old user's cloud copy.
    void anUploadDiesWithItsSession_data() {
        QTest::addColumn<bool>("nextUser");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed out, another user in") << true;
    }
    void anUploadDiesWithItsSession() {
        QFETCH(bool, nextUser);
        Machine a;
        a.change([](Settings& s) { s.applicationSettings.lang = "bg"; });
        QCOMPARE(a.upload(), std::optional<bool>(true));
        a.change([](Settings& s) { s.callHistorySettings.callsLimit = "100"; });
        // The first upload holds the turn on a slow answer; the second waits.
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"delayMs", 5000}}));
        const std::size_t before = uploads();
        std::optional<std::optional<bool>> first, second;
        std::exception_ptr error;
        bool firstDone = false, secondDone = false;
        QCoro::Task<> one =
            test::detail::capture(a.settingsRepository->saveSettingsToCloud(), first, error, firstDone);
        QTRY_COMPARE(uploads(), before + 1);
        QCoro::Task<> two =
            test::detail::capture(a.settingsRepository->saveSettingsToCloud(), second, error, secondDone);
        QVERIFY(!firstDone && !secondDone);

        try {
            await(a.authenticationRepository->logout());
        } catch (...) {
        }
        if (nextUser)
            test::signInWithPassword(*a.authenticationRepository, "testuser", "Softdesk-test-1", 1003);
        QVERIFY2(!firstDone, "the slow upload ended before the sign-out");
        QTRY_VERIFY_WITH_TIMEOUT(firstDone && secondDone, 10000);
        QVERIFY(!error);
        QVERIFY(test::settle(a.authenticationRepository.get()));
        // The first was sent in its session; the second never was.
        QCOMPARE(uploads(), before + 1);
        QCOMPARE(*second, std::optional<bool>(false));
        const Settings cloud = cloudCopy();
        QCOMPARE(cloud.applicationSettings.lang, QString("bg"));
        QCOMPARE(cloud.callHistorySettings.callsLimit, QString("100"));
        // Nor is anything of the ended session kept in the store.
        if (!nextUser) {
            QVERIFY(!a.settingsStore.knownCloudCopy());
            QVERIFY(!a.settingsStore.changeMark());
        }
    }

    // Machine B, signed in before A's change, opens and leaves a settings
    // page without changing anything, or uploads after its window was
    // resized: A's newer values stay in the cloud and B takes them.
    void anUploadSendsOnlyThisMachinesChanges_data() {
        QTest::addColumn<QString>("onB");
        QTest::addColumn<double>("width");  // the cloud's window width afterwards
        QTest::newRow("page left unchanged") << "nothing" << 400.0;
        QTest::newRow("window resized") << "resize" << 520.0;
        QTest::newRow("another field changed") << "scout" << 400.0;
    }
    void anUploadSendsOnlyThisMachinesChanges() {
        QFETCH(QString, onB);
        QFETCH(double, width);
        Machine a;
        a.change([](Settings& s) {
            s.applicationSettings.lang = "bg";
            s.callHistorySettings.callsLimit = "100";
            s.callHistorySettings.periodInDays = "3";
        });
        QCOMPARE(a.upload(), std::optional<bool>(true));
        Machine b;
        QCOMPARE(b.stored().callHistorySettings.callsLimit, QString("100"));
        a.change([](Settings& s) {
            s.applicationSettings.lang = "ru";
            s.callHistorySettings.callsLimit = "25";
            s.callHistorySettings.periodInDays = "7";
        });
        QCOMPARE(a.upload(), std::optional<bool>(true));
        const std::size_t before = uploads();

        if (onB == "resize") {
            b.change([](Settings& s) { s.applicationSettings.appWidth = 520; }, SettingsWrite::automatic);
        } else if (onB == "scout") {
            b.change([](Settings& s) { s.scoutSettings.sessionsLimit = "20"; });
        }
        // What leaving a page (or the resize timer) asks of the shell.
        b.core->add(CoreSaveSettingsToCloudEvent{onB == "nothing", false});
        if (onB == "nothing") {
            QTRY_COMPARE(b.core->state().isSaveSettingsToCloudSuccess, std::optional<bool>(true));
            QCOMPARE(uploads(), before);
        } else {
            QTRY_COMPARE(uploads(), before + 1);
            QTRY_VERIFY(!b.settingsStore.changeMark());
        }
        const Settings cloud = cloudCopy();
        QCOMPARE(cloud.applicationSettings.lang, QString("ru"));
        QCOMPARE(cloud.callHistorySettings.callsLimit, QString("25"));
        QCOMPARE(cloud.callHistorySettings.periodInDays, QString("7"));
        QCOMPARE(cloud.applicationSettings.appWidth, width);
        QCOMPARE(cloud.scoutSettings.sessionsLimit, QString(onB == "scout" ? "20" : "10"));
        if (onB != "nothing") {
            // B took A's values with the upload, and shows A's language.
            QCOMPARE(b.stored().callHistorySettings.periodInDays, QString("7"));
            QTRY_COMPARE(b.core->state().lang, QString("ru"));
        }
    }

    // A change whose upload failed goes up by itself: after a pause that
    // grows with each failure, or at once when connectivity returns. The
    // failure is shown once.
    void aFailedUploadIsTriedAgain_data() {
        QTest::addColumn<bool>("online");  // connectivity returns before the pause ends
        QTest::addColumn<bool>("known");   // a cloud copy is known (an upload went before)
        QTest::newRow("after the pauses") << false << true;
        QTest::newRow("when connectivity returns") << true << true;
        QTest::newRow("the first upload of the record") << false << false;
    }
    void aFailedUploadIsTriedAgain() {
        QFETCH(bool, online);
        QFETCH(bool, known);
        test::LogCapture logs;
        Machine a(online ? std::chrono::milliseconds(3'600'000) : std::chrono::milliseconds(100));
        if (known) {
            QCOMPARE(a.upload(), std::optional<bool>(true));
            a.change([](Settings& s) { s.applicationSettings.lang = "pl"; });
        }
        // Else the record as the sign-in left it is still to go up whole.
        const int failures = online ? 1 : 2;
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"httpStatus", 500}, {"times", failures}}));
        const std::size_t before = uploads();
        int shown = 0;
        QObject::connect(a.core.get(), &BlocBase::stateChanged, [&] {
            if (a.core->state().isSaveSettingsToCloudSuccess == false) {
                ++shown;
                a.core->add(CoreResetSaveSettingsToCloudSuccessEvent{});
            }
        });
        a.core->add(CoreSaveSettingsToCloudEvent{true, false});
        QTRY_COMPARE(shown, 1);
        QVERIFY(a.settingsRepository->hasChangesToUpload());
        if (online) {
            QTRY_VERIFY(a.core->hasUploadRetryPending());
            a.core->onInternetOnline();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!a.settingsRepository->hasChangesToUpload(), 10000);
        QCOMPARE(uploads(), before + failures + 1);
        QCOMPARE(cloudCopy().applicationSettings.lang, QString(known ? "pl" : "en"));
        QCOMPARE(shown, 1);
        QVERIFY(!a.core->hasUploadRetryPending());
        if (!online) {
            QCOMPARE(logs.linesMatching("CoreBloc:_armUploadRetry in 100 ms").size(), 1);
            QCOMPARE(logs.linesMatching("CoreBloc:_armUploadRetry in 200 ms").size(), 1);
        }
    }

    // A failed upload stops trying when its session ends.
    void retriesEndWithTheSession() {
        Machine a;
        a.change([](Settings& s) { s.applicationSettings.lang = "pl"; });
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"httpStatus", 500}}));
        a.core->add(CoreSaveSettingsToCloudEvent{false, false});
        QTRY_VERIFY(a.core->hasUploadRetryPending());
        const std::size_t before = uploads();
        await(a.core->close());
        QVERIFY(!a.core->hasUploadRetryPending());
        QTest::qWait(300);
        QCOMPARE(uploads(), before);
    }

    // The background sign-in takes the language another machine chose: the
    // shell shows it at once, not at the next start.
    void aLanguageTakenAtSignInIsShownAtOnce() {
        Machine a;
        QCOMPARE(a.upload(), std::optional<bool>(true));
        Machine b;
        b.change([](Settings& s) { s.applicationSettings.lang = "uk"; });
        QCOMPARE(b.upload(), std::optional<bool>(true));
        QCOMPARE(a.core->state().lang, QString("en"));
        await(a.authenticationRepository->refreshUser());
        QCOMPARE(a.stored().applicationSettings.lang, QString("uk"));
        QTRY_COMPARE(a.core->state().lang, QString("uk"));
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::SettingsSyncTest)
#include "settings_sync_test.moc"
