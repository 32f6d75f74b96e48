// Sign-in, the session controller, the root view's routes, Google sign-in
// and the project-status check against the local service.
#include "support/auth_fixture.h"

#include "app/deep_linking/app_deep_linking.h"
#include "base/app_version.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bloc/login/login_bloc.h"
#include "env/env.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/settings_repository.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "support/log_capture.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUrlQuery>

namespace softdesk {

using test::await;
using Json = LocalServiceProcess::Json;

namespace {
// Rebuilds the password field the server expects: MD5 of the input as 32 lowercase hex characters,
// the stamp's text appended to that hex, then SHA-256 of the whole, again as hex. The stamp must
// be the one read out of the captured request, since each request carries its own and the hash
// changes with it.
QByteArray timedHash(const QByteArray& md5Input, const std::string& stamp) {
    const QByteArray md5 = QCryptographicHash::hash(md5Input, QCryptographicHash::Md5).toHex();
    return QCryptographicHash::hash(md5 + QByteArray::fromStdString(stamp), QCryptographicHash::Sha256)
        .toHex();
}
// Statuses compared by name.
QString st(AuthenticationStatus s) { return toString(s); }
// Keeps the order of the list, so a comparison with {1002, 1001} checks the sorting as well as
// which accounts are present.
QList<long long> ids(const QList<Account>& accounts) {
    QList<long long> out;
    for (const Account& a : accounts)
        out << a.id;
    return out;
}
}  // namespace

// One service process serves the whole class, while QtTest runs init and cleanup around each test
// function and each data row. Request counts, injected faults and cloud copies live in the process
// and stored records live in the fixture, so a test that needs a clean count in its middle has to
// reset the service itself or take a baseline first.
class AuthSignInTest : public QObject {
    Q_OBJECT
    LocalServiceProcess _service;
    // Holds the stores and the browser hook the repositories work on. Tests keep repositories and
    // blocs as locals, so these are gone before cleanup drops the fixture they point into.
    std::unique_ptr<test::AuthFixture> _f;

private slots:
    void initTestCase() {
        // The demo ports of the env file; this test has its own network namespace.
        // The API client sends the version's user agent.
        await(appVersion().ensureInitialized());
        // The ports are fixed because the env file names them; the comparison that follows catches
        // an env whose backend address no longer matches the first port.
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QCOMPARE(Env::qvdBackendApi(), QString("http://127.0.0.1:18080/api/softdesk"));
    }
    void init() {
        // Forgets the recorded requests and the cloud copies of the previous row, so the counts in
        // a test start from zero.
        QVERIFY(_service.reset());
        _f = std::make_unique<test::AuthFixture>();
    }
    // QtTest calls this after a failed row too, so a fixture is not carried into the next one.
    void cleanup() { _f.reset(); }

    // The form of the login decides what is hashed: a SIP login goes in together with the realm,
    // an e-mail does not.
    void hashFormsOnTheWire_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("sipForm");
        // clang-format off
        QTest::newRow("SIP login") << "demouser" << true;
        QTest::newRow("e-mail") << "demo@softdesk.local" << false;
        // clang-format on
    }
    // Runs both server calls of a sign-in, the account check and the SIP authorization, and
    // compares the complete parameters of each with ones rebuilt here.
    void hashFormsOnTheWire() {
        QFETCH(QString, login);
        QFETCH(bool, sipForm);
        auto repository = _f->makeRepository();
        const QList<Account> accounts =
            await(repository->login(login, "Softdesk-demo-1", LoginType::credentials));
        // The server lists sales (1001) then support (1002); support sorts after sales and moves forward.
        QCOMPARE(ids(accounts), (QList<long long>{1002, 1001}));
        QVERIFY(_f->settings->getSettings().has_value());  // the defaults, stored after the check

        // The second step sends the password again under its own timestamp, so the hash is rebuilt
        // separately for each of the two requests below.
        const QString sipPassword =
            await(repository->authSips(login, "Softdesk-demo-1", {"101"}, LoginType::credentials));
        QVERIFY(!sipPassword.isEmpty());

        // For the SIP login the MD5 input is "demouser:<realm>:Softdesk-demo-1"; for the e-mail it
        // is the bare password. Using the wrong one of the two gives a hash of the right length
        // that the comparison still rejects.
        const QByteArray md5Input = sipForm ? ("demouser:" + Env::sipRealm() + ":Softdesk-demo-1").toUtf8()
                                            : QByteArray("Softdesk-demo-1");
        const Json getSips = _service.requests("qvdApplicationGetSips");
        QCOMPARE(getSips.size(), std::size_t(1));
        const Json p = test::paramsOf(getSips[0]);
        const std::string stamp = p.at("timestamp").get<std::string>();
        // Only the stamp is copied from the request; everything else is stated here. The two are
        // compared as dumped text, so an additional key fails the test just as a missing or
        // changed one does.
        const Json expected = {
            {"timestamp", stamp},
            {"loginType", "credentials"},
            {"data",
             {{"login", login.toStdString()}, {"password", timedHash(md5Input, stamp).toStdString()}}},
            {"platform", kPlatformName}};
        QCOMPARE(QString::fromStdString(p.dump()), QString::fromStdString(expected.dump()));

        const Json authSips = _service.requests("qvdApplicationAuthSips");
        QCOMPARE(authSips.size(), std::size_t(1));
        const Json q = test::paramsOf(authSips[0]);
        const std::string stamp2 = q.at("timestamp").get<std::string>();
        // A braced list becomes an object only when its elements are key and value pairs, so
        // {"101"} turns into the one-element array ["101"], which is how the chosen SIP logins are
        // sent.
        const Json expected2 = {
            {"timestamp", stamp2},
            {"loginType", "credentials"},
            {"sips", {"101"}},
            {"platform", kPlatformName},
            {"data",
             {{"login", login.toStdString()}, {"password", timedHash(md5Input, stamp2).toStdString()}}}};
        QCOMPARE(QString::fromStdString(q.dump()), QString::fromStdString(expected2.dump()));
    }

    // Covers two ways a submit can fail: the form's own validation, which stops before the
    // network, and the server's refusal, which must leave both stores empty.
    void loginBlocWrongPasswordAndInvalidInput() {
        auto repository = _f->makeRepository();
        LoginBloc bloc(repository.get());
        bloc.add(LoginUsernameChanged{"demouser"});
        bloc.add(LoginPasswordChanged{"short"});
        bloc.add(LoginSubmitted{});  // invalid password: nothing is sent
        // There is no change to poll for when nothing should happen, so a fixed wait gives an
        // unwanted request time to arrive before the count is read.
        QTest::qWait(100);
        QCOMPARE(bloc.state().formStatus, SubmissionStatus::initial);
        QVERIFY(_service.requests("qvdApplicationGetSips").empty());

        bloc.add(LoginPasswordChanged{"Wrong-password-1"});
        bloc.add(LoginSubmitted{});
        QVERIFY(test::settle(&bloc));
        // This is a passing state, so it is compared directly and not polled for; the next line
        // then waits for the server's refusal.
        QCOMPARE(bloc.state().formStatus, SubmissionStatus::inProgress);
        QTRY_COMPARE(bloc.state().formStatus, SubmissionStatus::failure);
        // A refused password keeps the user on the form; the account list is shown only after a
        // good check.
        QCOMPARE(bloc.state().status, LoginStatus::form);
        QCOMPARE(bloc.state().error.value_or(""), QString("Invalid login or password"));
        QVERIFY(!_f->settings->getSettings());  // nothing stored after a failed check
        QVERIFY(!_f->users->getUser());
        // The bloc works on the repository through a plain pointer, so its closing is awaited
        // while the repository is still alive.
        await(bloc.close());
    }

    // Walks the whole login page: name and password lead to the account list, the choice of an
    // account and SIP login leads to the stored user. Nothing is stored as the user until the
    // second step has succeeded.
    void loginBlocSignsIn() {
        auto repository = _f->makeRepository();
        // The spy is attached before any event is added, so it also records a status emitted
        // early.
        QSignalSpy statuses(repository.get(), &AuthenticationRepository::statusChanged);
        LoginBloc bloc(repository.get());
        bloc.add(LoginUsernameChanged{"demouser"});
        bloc.add(LoginPasswordChanged{"Softdesk-demo-1"});
        bloc.add(LoginSubmitted{});
        QTRY_COMPARE(bloc.state().status, LoginStatus::accounts);
        QCOMPARE(bloc.state().formStatus, SubmissionStatus::success);
        QCOMPARE(ids(bloc.state().accounts.value()), (QList<long long>{1002, 1001}));

        // A SIP login the user does not own: the choice is refused and cleared.
        bloc.add(LoginAccountSelectChanged{{1001, "999"}});
        bloc.add(LoginAccountSelectSubmit{});
        QTRY_COMPARE(bloc.state().formStatus, SubmissionStatus::failure);
        QCOMPARE(bloc.state().error.value_or(""), QString("Please provide correct account"));
        QVERIFY(!bloc.state().loginAccountOption);
        QVERIFY(!_f->users->getUser());

        bloc.add(LoginAccountSelectChanged{{1001, "102"}});
        bloc.add(LoginAccountSelectSubmit{});
        // The stored user is the visible end of the second step, which asks the server for the SIP
        // password first; hence the poll.
        QTRY_VERIFY(_f->users->getUser().has_value());
        const User user = *_f->users->getUser();
        // The chosen pair {1001, "102"} ends up as the id and the SIP login, while the username
        // stays what was typed. In the Google test below nothing is typed, and the username
        // becomes the chosen SIP login.
        QCOMPARE(user.id, 1001);
        QCOMPARE(user.qvdSip, QString("102"));
        QVERIFY(!user.qvdPassword.isEmpty());
        QCOMPARE(user.username, QString("demouser"));
        QCOMPARE(user.loginType, LoginType::credentials);
        // Both accounts of the login are kept in the settings, not just the chosen one.
        QCOMPARE(_f->settings->getSettings()->accountsSettings.accounts.size(), 2);
        // Nobody listens yet: the status waits for the one listener.
        QVERIFY(repository->checkUser());
        // The same call answers false the second time, so it is not a plain query that can be
        // repeated at will.
        QVERIFY(!repository->checkUser());
        QTRY_VERIFY(!statuses.isEmpty());
        QCOMPARE(st(statuses.takeFirst().at(0).value<AuthenticationStatus>()),
                 st(AuthenticationStatus::authenticated));
        await(bloc.close());
    }

    // Each row is the service's reply to the next account check. Only an error the server itself
    // states about the request ends the session. A 503, an empty account list and an answer of the
    // wrong shape do not show that the credentials are bad, so the user stays signed in.
    void backgroundSignIn_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("signedOut");
        // clang-format off
        QTest::newRow("server error signs out")
            << R"({"method":"qvdApplicationGetSips","rpcError":{"code":-32000,"message":"Invalid login or password"}})"
            << true;
        QTest::newRow("HTTP 503 keeps the session") << R"({"method":"qvdApplicationGetSips","httpStatus":503})"
                                                    << false;
        QTest::newRow("project gone keeps the session") << R"({"method":"qvdApplicationGetSips","result":[]})"
                                                        << false;
        QTest::newRow("answer of the wrong shape keeps the session")
            << R"({"method":"qvdApplicationGetSips","result":{"x":1}})" << false;
        // clang-format on
    }
    void backgroundSignIn() {
        QFETCH(QString, failure);
        QFETCH(bool, signedOut);
        {
            // This repository is destroyed at the closing brace. What the next one finds comes
            // from the store alone, as after a restart of the application.
            auto first = _f->makeRepository();
            _f->signIn(*first);
        }
        _f->reopenStore();
        // Clears the requests of the sign-in above, so that the background check is counted as the
        // first one. The fault is set after it and before the bloc exists, because creating the
        // bloc is what starts that check.
        QVERIFY(_service.reset());
        QVERIFY(_service.failNext(Json::parse(failure.toStdString())));
        auto repository = _f->makeRepository();
        QSignalSpy statuses(repository.get(), &AuthenticationRepository::statusChanged);
        // No event is added here: construction alone takes up the stored session and starts the
        // background sign-in. The status is still unknown right after it because the work runs on
        // the event loop.
        AuthenticationBloc bloc(repository.get());
        QCOMPARE(st(bloc.state().status), st(AuthenticationStatus::unknown));
        // The stored session is taken up first, whatever the background
        // sign-in then says (its answer may come before a poll would look).
        QTRY_VERIFY(!statuses.isEmpty());
        QCOMPARE(st(statuses.first().at(0).value<AuthenticationStatus>()),
                 st(AuthenticationStatus::authenticated));
        // Waits until the server has been asked, otherwise the checks below could pass merely
        // because the background sign-in had not begun.
        QTRY_COMPARE(_service.requests("qvdApplicationGetSips").size(), std::size_t(1));
        if (signedOut) {
            QTRY_COMPARE(st(bloc.state().status), st(AuthenticationStatus::unauthenticated));
            QVERIFY(!_f->users->getUser());
            QVERIFY(!_f->settings->getSettings());
            // The session ends before the server is told.
            QTRY_COMPARE(_service.requests("qvdApplicationLogout").size(), std::size_t(1));
        } else {
            // The status is already authenticated and should stay so, which leaves nothing to poll
            // for. The wait gives a mistaken sign-out time to show.
            QTest::qWait(300);
            QCOMPARE(st(bloc.state().status), st(AuthenticationStatus::authenticated));
            QVERIFY(_f->users->getUser().has_value());
            QVERIFY(_service.requests("qvdApplicationLogout").empty());
        }
        if (!signedOut) {
            // Connectivity returns: the background sign-in runs again, now answered.
            bloc.onInternetOnline();
            // The injected fault was used up by the first request, so the second gets the normal
            // answer: one failed check plus one repeated check makes 2.
            QTRY_COMPARE(_service.requests("qvdApplicationGetSips").size(), std::size_t(2));
            QTest::qWait(100);
            QCOMPARE(st(bloc.state().status), st(AuthenticationStatus::authenticated));
        }
        await(bloc.close());
    }

    // A good background sign-in takes the project's cloud copy of the
    // settings (with the fresh account list) over what this device had, and
    // the account's token; the presence and its end stay as the user set them.
    void backgroundSignInTakesTheCloudSettings() {
        {
            auto first = _f->makeRepository();
            _f->signIn(*first);
        }
        // This record is changed in three places and uploaded, so each of the three can later be
        // told apart from what the device holds.
        Settings cloud = *_f->settings->getSettings();
        cloud.voIPSettings.declineInbound = !cloud.voIPSettings.declineInbound;
        cloud.notificationsAndSoundsSettings.ringtoneVolumeLevel = 25.0;
        cloud.powerDialerSettings.dialingDuration = "45";
        _f->settings->setSettings(cloud);
        // The uploader takes the stores' pointers as they are at this moment, and it is not used
        // again once the store has been reopened.
        SettingsRepository uploader(_f->settings.get(), _f->users.get(),
                                    std::make_unique<CloudSettingsDataProvider>());
        QCOMPARE(await(uploader.saveSettingsToCloud()), std::optional<bool>(true));

        // Since the upload this device changed its settings and presence.
        Settings local = cloud;
        // Every field differs from the uploaded copy on purpose: the flag is flipped back, the
        // volume is 90 against 25, and the account list is empty so that a refilled one is
        // noticed. The record goes straight into the store, not through SettingsRepository as in
        // the tests below, and the cloud copy is expected to win as a whole.
        local.voIPSettings.declineInbound = !cloud.voIPSettings.declineInbound;
        local.notificationsAndSoundsSettings.ringtoneVolumeLevel = 90.0;
        local.accountsSettings.accounts.clear();
        _f->settings->setSettings(local);
        const QDateTime until = QDateTime::fromString("2031-05-04T10:20:30Z", Qt::ISODate);
        // The presence fields must survive the background sign-in, while the old miniCrmAccess
        // value is planted so that its removal can be seen.
        const User before = _f->users->getUser()->copyWith(
            {.appStatus = AppStatus::dnd1h, .dndUntil = until, .miniCrmAccess = MiniCrmAccess{"old", "x"}});
        User stored = before;
        // A wrong token is stored so that the correct one at the end can only have come from the
        // background sign-in.
        stored.apiToken = "stale-token";
        _f->users->setUser(stored);
        _f->reopenStore();
        // The count is taken as a baseline because the service cannot be reset here: a reset would
        // also forget the cloud copy this test depends on.
        const std::size_t signIns = _service.requests("qvdApplicationGetSips").size();

        auto repository = _f->makeRepository();
        AuthenticationBloc bloc(repository.get());
        QTRY_COMPARE(st(bloc.state().status), st(AuthenticationStatus::authenticated));
        // The authenticated status comes from the stored session and says nothing about the
        // server's answer. The settings turning different from the local record is the sign that
        // the answer has been applied.
        QTRY_VERIFY(_f->settings->getSettings() && _f->settings->getSettings() != local);
        QCOMPARE(_service.requests("qvdApplicationGetSips").size(), signIns + 1);

        const Settings after = *_f->settings->getSettings();
        QCOMPARE(ids(after.accountsSettings.accounts), (QList<long long>{1002, 1001}));
        // The account list is fresh from the sign-in and need not equal the uploaded one, so its
        // ids are checked separately and it is copied over before the whole records are compared.
        Settings expected = cloud;
        expected.accountsSettings.accounts = after.accountsSettings.accounts;
        QVERIFY(after == expected);

        const User user = *_f->users->getUser();
        QCOMPARE(user.appStatus, AppStatus::dnd1h);
        QCOMPARE(user.dndUntil, std::optional<QDateTime>(until));
        QCOMPARE(user.apiToken, std::optional<QString>("demo-crm-token-1001"));
        QVERIFY(!user.miniCrmAccess);
        QCOMPARE(user.username, before.username);
        QCOMPARE(user.qvdSip, before.qvdSip);
        QCOMPARE(user.qvdPassword, before.qvdPassword);
        QCOMPARE(user.loginType, before.loginType);
        QCOMPARE(st(bloc.state().status), st(AuthenticationStatus::authenticated));
        await(bloc.close());
    }

    // The device's settings survive a sign-in that brings no cloud copy (the
    // service forgot it) and one that brings an older copy than a change not
    // yet uploaded; the kept record goes up as the new cloud copy.
    void signInKeepsNewerLocalSettings_data() {
        QTest::addColumn<bool>("cloudCopy");   // a cloud copy older than the local record exists
        QTest::addColumn<bool>("background");  // the background sign-in at start, else the login page's
        QTest::newRow("no cloud copy, background") << false << true;
        QTest::newRow("no cloud copy, login page") << false << false;
        QTest::newRow("change not yet uploaded") << true << true;
    }
    void signInKeepsNewerLocalSettings() {
        QFETCH(bool, cloudCopy);
        QFETCH(bool, background);
        {
            auto first = _f->makeRepository();
            _f->signIn(*first);
        }
        SettingsRepository settings(_f->settings.get(), _f->users.get(),
                                    std::make_unique<CloudSettingsDataProvider>());
        // Uploading before the change below makes the cloud copy older than the local record. In
        // the other rows the upload comes after the change and the service is then reset, so no
        // copy exists.
        if (cloudCopy) QCOMPARE(await(settings.saveSettingsToCloud()), std::optional<bool>(true));
        Settings local = settings.getSettings();
        local.applicationSettings.lang = "ru";
        local.applicationSettings.alwaysOnTop = false;
        await(settings.setSettings(local));
        if (!cloudCopy) {
            // Uploaded, then the service restarted and forgot its copies.
            QCOMPARE(await(settings.saveSettingsToCloud()), std::optional<bool>(true));
            // With the mark gone nothing counts as pending. The local record must therefore
            // survive because the cloud has no copy, not because of an unsent change.
            QVERIFY(!_f->settings->changeMark());
            QVERIFY(_service.reset());
        }
        if (!background) {
            // The stored session is gone, the settings are not.
            _f->users->clear();
            // Confirms the starting point of the login page row: clearing the user leaves the
            // settings in place for the coming sign-in to find.
            QVERIFY(_f->settings->getSettings().has_value());
        }
        _f->reopenStore();
        // The baseline differs by row. With a cloud copy one upload is already recorded, so the
        // test waits for 2; without one the service was reset, and it waits for 1.
        const std::size_t uploads = _service.requests("saveSettings").size();

        auto repository = _f->makeRepository();
        if (background) {
            AuthenticationBloc bloc(repository.get());
            // The upload is the last step of the background sign-in, so once it is seen the status
            // and the merged record can be checked. The long limit covers a slow machine and does
            // not delay a passing run.
            QTRY_COMPARE_WITH_TIMEOUT(_service.requests("saveSettings").size(), uploads + 1, 20000);
            QCOMPARE(st(bloc.state().status), st(AuthenticationStatus::authenticated));
            await(bloc.close());
        } else {
            _f->signIn(*repository);
        }
        const Settings after = *_f->settings->getSettings();
        QCOMPARE(after.applicationSettings.lang, QString("ru"));
        QCOMPARE(after.applicationSettings.alwaysOnTop, false);
        QCOMPARE(ids(after.accountsSettings.accounts), (QList<long long>{1002, 1001}));
        if (background) {
            // Uploaded: the change is no longer pending and the cloud has it.
            QTRY_VERIFY(!_f->settings->changeMark());
            // Login doubles as a way to read the cloud: the returned accounts carry their cloud
            // settings. Index 1 is account 1001, the one signed in, because the list is ordered
            // 1002, 1001.
            const QList<Account> accounts =
                await(repository->login("demouser", "Softdesk-demo-1", LoginType::credentials));
            QCOMPARE(ids(accounts), (QList<long long>{1002, 1001}));
            QVERIFY(accounts[1].settings);
            QCOMPARE(accounts[1].settings->applicationSettings.lang, QString("ru"));
        }
    }

    // Settings changed on another machine: the background sign-in takes the
    // cloud copy but keeps what the user changed here and has not uploaded;
    // writes of the application's own (the window's size, a device plugged
    // in) are not kept. When both changed one field, the later change wins.
    void backgroundSignInMergesTheSettings_data() {
        // The other machine sets the language to "pl" in every row. The last three columns say
        // what must result: the merged language and volume, and whether a change kept from this
        // device makes a new upload necessary. In the last row "ru" is set here before "pl" is set
        // there, so "pl" wins and nothing is left to send.
        QTest::addColumn<QString>("here");  // what this device did since its upload
        QTest::addColumn<QString>("lang");  // the language after the sign-in
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("uploads");
        // clang-format off
        QTest::newRow("only the application's own writes") << "automatic" << "pl" << 100.0 << false;
        QTest::newRow("another field changed by the user") << "volume" << "pl" << 55.0 << true;
        QTest::newRow("the same field, changed here later") << "langLater" << "ru" << 100.0 << true;
        QTest::newRow("the same field, changed there later") << "langEarlier" << "pl" << 100.0 << false;
        // clang-format on
    }
    // Both sides start from one uploaded record, then each changes it in the order the row asks
    // for, and one awaited background sign-in merges them.
    void backgroundSignInMergesTheSettings() {
        QFETCH(QString, here);
        QFETCH(QString, lang);
        QFETCH(double, volume);
        QFETCH(bool, uploads);
        qint64 tick = 1000;
        // Each reading of this clock is one higher than the last (1001, 1002, ...), so two changes
        // made within the same millisecond still have an order. The counter is captured by
        // reference and is declared before the repository, so it outlives it.
        _f->settings->setClock([&tick] { return ++tick; });
        auto repository = _f->makeRepository();
        _f->signIn(*repository);
        SettingsRepository settings(_f->settings.get(), _f->users.get(),
                                    std::make_unique<CloudSettingsDataProvider>());
        // Gives this device and the cloud a common starting record, without which a later
        // difference could not be assigned to either side.
        QCOMPARE(await(settings.saveSettingsToCloud()), std::optional<bool>(true));
        // Reads the current record, changes one part and writes it back through the repository
        // together with the kind of write. That kind decides whether the change is kept in the
        // merge.
        auto changeHere = [&](auto change, SettingsWrite write) {
            Settings s = settings.getSettings();
            change(s);
            await(settings.setSettings(s, write));
        };
        // Saves under the same login through a provider of its own, past this device's store, so
        // the store learns of the change only from the next sign-in.
        auto changeElsewhere = [&] {
            Settings elsewhere = settings.getSettings();
            elsewhere.applicationSettings.lang = "pl";
            CloudSettingsDataProvider otherMachine;
            QVERIFY(await(otherMachine.saveSettingsToCloud("demouser", elsewhere)));
        };
        // Has to run before the change made elsewhere, because the order of the two decides which
        // language wins.
        if (here == "langEarlier") {
            changeHere([](Settings& s) { s.applicationSettings.lang = "ru"; }, SettingsWrite::user);
            // A background sign-in sees the cloud copy unchanged, but its
            // upload of the change fails: the change stays pending.
            QVERIFY(_service.failNext({{"method", "saveSettings"}, {"httpStatus", 500}}));
            const std::size_t uploads = _service.requests("saveSettings").size();
            await(repository->refreshUser());
            // The service records a request even when it is told to fail it, so the failed upload
            // still raises the count by one.
            QTRY_COMPARE(_service.requests("saveSettings").size(), uploads + 1);
            // Lets the repository finish handling the failed upload before the mark is read;
            // otherwise the mark might be there only because the failure had not been dealt with
            // yet.
            QVERIFY(test::settle(repository.get()));
            QVERIFY(_f->settings->changeMark());
        }
        changeElsewhere();
        if (here == "automatic") {
            // Two different writes of the automatic kind. Neither may survive the merge, so the
            // width has to be 400 again and the audio device empty at the end.
            changeHere([](Settings& s) { s.applicationSettings.appWidth = 520.0; }, SettingsWrite::automatic);
            changeHere(
                [](Settings& s) {
                    s.notificationsAndSoundsSettings.audioOutput =
                        AudioDevice{"plugged", "USB headset", AudioDeviceType::output};
                },
                SettingsWrite::automatic);
        } else if (here == "volume") {
            changeHere([](Settings& s) { s.notificationsAndSoundsSettings.ringtoneVolumeLevel = 55.0; },
                       SettingsWrite::user);
        } else if (here == "langLater") {
            changeHere([](Settings& s) { s.applicationSettings.lang = "ru"; }, SettingsWrite::user);
        }
        // Taken after all the preparation, since the first upload, the failed one and the other
        // machine's have already been counted.
        const std::size_t uploadsBefore = _service.requests("saveSettings").size();

        // Runs the same background sign-in that a bloc starts, but awaited, so the merged record
        // can be read directly afterwards without polling.
        await(repository->refreshUser());
        const Settings after = settings.getSettings();
        QCOMPARE(after.applicationSettings.lang, lang);
        QCOMPARE(after.notificationsAndSoundsSettings.ringtoneVolumeLevel, volume);
        // In the "automatic" row this shows that 520 was replaced by the cloud's value; in the
        // others, that the merge left the width alone.
        QCOMPARE(after.applicationSettings.appWidth, 400.0);
        QVERIFY(!after.notificationsAndSoundsSettings.audioOutput);
        QCOMPARE(ids(after.accountsSettings.accounts), (QList<long long>{1002, 1001}));
        // When a change from here is kept, the merged record differs from the cloud copy and has
        // to go up, after which the mark is cleared. Otherwise the cloud copy was taken over, and
        // there must be neither a mark nor a request.
        if (uploads) {
            QTRY_COMPARE(_service.requests("saveSettings").size(), uploadsBefore + 1);
            QTRY_VERIFY(!_f->settings->changeMark());
            const QList<Account> accounts =
                await(repository->login("demouser", "Softdesk-demo-1", LoginType::credentials));
            QVERIFY(accounts[1].settings);
            QCOMPARE(accounts[1].settings->applicationSettings.lang, lang);
            QCOMPARE(accounts[1].settings->notificationsAndSoundsSettings.ringtoneVolumeLevel, volume);
        } else {
            QVERIFY(!_f->settings->changeMark());
            // Waits for the repository's remaining work before the count is compared, so a late
            // upload would still be noticed.
            QVERIFY(test::settle(repository.get()));
            QCOMPARE(_service.requests("saveSettings").size(), uploadsBefore);
        }
    }

    // The settings page's upload is slow; the background sign-in's upload
    // follows it, and a change made after both have ended stays marked:
    // whenever the mark is gone, the cloud copy is the record here.
    void uploadsTakeTurnsAndMarksNeverRepeat() {
        // Runs two uploads that overlap and then makes one more change. The mark must not be
        // cleared by an upload that did not contain that last change.
        auto repository = _f->makeRepository();
        _f->signIn(*repository);
        SettingsRepository settings(_f->settings.get(), _f->users.get(),
                                    std::make_unique<CloudSettingsDataProvider>());
        auto setLang = [&](const QString& lang) {
            Settings s = settings.getSettings();
            s.applicationSettings.lang = lang;
            await(settings.setSettings(s));
        };
        setLang("ru");
        const std::size_t before = _service.requests("saveSettings").size();
        // Holds the next upload for 3 seconds, long enough for the background sign-in to start its
        // own while the first is still open.
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"delayMs", 3000}}));
        bool slowDone = false;
        std::exception_ptr error;
        // The outer optional tells whether the task has delivered a result at all; the inner one
        // is the value saveSettingsToCloud itself returns.
        std::optional<std::optional<bool>> slowSaved;
        // Starts the upload without waiting for it. The result, the error and the done flag are
        // filled in later, so they are declared before the task and have to live until it ends.
        QCoro::Task<> slow =
            test::detail::capture(settings.saveSettingsToCloud(), slowSaved, error, slowDone);
        // Once the server has the slow request, whatever the sign-in uploads is certain to come
        // second.
        QTRY_COMPARE(_service.requests("saveSettings").size(), before + 1);
        await(repository->refreshUser());
        // Awaiting refreshUser does not mean that its upload is finished, so the mark is polled,
        // with a limit well above the 3 seconds of the delay.
        QTRY_VERIFY_WITH_TIMEOUT(!_f->settings->changeMark(), 15000);
        setLang("pl");
        QVERIFY(_f->settings->changeMark());
        QTRY_VERIFY_WITH_TIMEOUT(slowDone, 15000);
        QCOMPARE(slowSaved, std::optional<std::optional<bool>>(std::optional<bool>(true)));
        QVERIFY(test::settle(repository.get()));
        const QList<Account> accounts =
            await(repository->login("demouser", "Softdesk-demo-1", LoginType::credentials));
        QVERIFY(accounts[1].settings);
        const QString cloudLang = accounts[1].settings->applicationSettings.lang;
        // States the general rule first: a missing mark is allowed only if the cloud holds the
        // last value. The two lines after it pin down what happens here, with "ru" in the cloud,
        // "pl" on the device and the mark set.
        QVERIFY2(_f->settings->changeMark() || cloudLang == "pl", qPrintable(cloudLang));
        // Nothing uploaded the last change yet: it stays marked.
        QCOMPARE(cloudLang, QString("ru"));
        QVERIFY(_f->settings->changeMark());
    }

    // A background sign-in whose answer comes after the session moved on:
    // it writes onto the record as it is then, or, when that session ended,
    // nothing at all (not even the sign-out of the old credentials).
    void backgroundSignInMeetsALaterSession_data() {
        // The first column is what happens to the session while the old account check is still
        // open, the second whether that check is finally refused. A refusal that arrives for a
        // session already replaced must not sign the new user out.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("refused");
        // clang-format off
        QTest::newRow("presence and project check changed") << "presence" << false;
        QTest::newRow("signed out") << "signOut" << false;
        QTest::newRow("signed out, then another user in") << "otherUser" << false;
        QTest::newRow("another user in, the old credentials refused") << "otherUser" << true;
        // clang-format on
    }
    void backgroundSignInMeetsALaterSession() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, refused);
        {
            auto first = _f->makeRepository();
            _f->signIn(*first);
        }
        User stale = *_f->users->getUser();
        // Shows later whether the late answer was written: in the "presence" row this token has to
        // be replaced by the real one.
        stale.apiToken = "stale-token";
        _f->users->setUser(stale);
        auto repository = _f->makeRepository();
        // The other user's sign-in up to its last, local step.
        QList<Account> otherAccounts;
        QString otherSipPassword;
        if (meanwhile == "otherUser") {
            // The other user is checked before the fault is set, because that check calls the same
            // method and would otherwise receive the delayed answer. The reset after it also
            // removes its requests from the count.
            otherAccounts = await(repository->login("testuser", "Softdesk-test-1", LoginType::credentials));
            otherSipPassword =
                await(repository->authSips("testuser", "Softdesk-test-1", {"104"}, LoginType::credentials));
        }
        QVERIFY(_service.reset());
        // Three seconds leave time to change the session while the answer is outstanding. For the
        // refused row the error goes into the same fault, so the refusal arrives late as well.
        Json slow = {{"method", "qvdApplicationGetSips"}, {"delayMs", 3000}};
        if (refused) slow["rpcError"] = {{"code", -32000}, {"message", "Invalid login or password"}};
        QVERIFY(_service.failNext(slow));

        bool done = false;
        std::exception_ptr error;
        // The refresh is started but not awaited, so that the session can be changed underneath
        // it.
        QCoro::Task<> refresh = test::detail::capture(repository->refreshUser(), error, done);
        // When the server has the request, the refresh has already gone out with the old
        // credentials; changing the session any sooner could make it use the new ones.
        QTRY_COMPARE(_service.requests("qvdApplicationGetSips").size(), std::size_t(1));
        const QDateTime until = QDateTime::fromString("2031-05-04T10:20:30Z", Qt::ISODate);
        const QDateTime checked = QDateTime::fromString("2031-05-04T09:00:00Z", Qt::ISODate);
        std::optional<User> other;
        if (meanwhile == "presence") {
            _f->users->setUser(stale.copyWith(
                {.appStatus = AppStatus::dnd1d, .dndUntil = until, .projectStatusTime = checked}));
        } else {
            await(repository->logout());
        }
        if (meanwhile == "otherUser") {
            const Account& chosen = otherAccounts.at(0);
            // Built by hand from the account and SIP password fetched earlier, so that taking up
            // the new session needs no further server call that might meet the fault.
            other = User::fromAccount(chosen, AppStatus::online, "testuser", "Softdesk-test-1",
                                      otherSipPassword, "104", std::nullopt, std::nullopt, chosen.apiToken,
                                      chosen.crmIntegrationExists, chosen.crmIntegrationEnabled, std::nullopt,
                                      LoginType::credentials);
            repository->authorization(*other, otherAccounts);
        }
        // Guards the test itself: had the answer come first, the checks below would pass without
        // any overlap having taken place.
        QVERIFY2(!done, "the answer came before the session moved on");
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        // An answer that is no longer wanted is dropped quietly; whoever called the refresh gets
        // no exception for it, even when the server refused.
        QVERIFY(!error);

        const std::optional<User> user = _f->users->getUser();
        if (meanwhile == "presence") {
            QVERIFY(user);
            QCOMPARE(user->appStatus, AppStatus::dnd1d);
            QCOMPARE(user->dndUntil, std::optional<QDateTime>(until));
            QCOMPARE(user->projectStatusTime, std::optional<QDateTime>(checked));
            // Both writers have to show in one record: the presence and check time set meanwhile,
            // and the token from the late answer.
            QCOMPARE(user->apiToken, std::optional<QString>("demo-crm-token-1001"));
        } else if (meanwhile == "signOut") {
            QVERIFY(!user);
            QVERIFY(!_f->settings->getSettings());
        } else {
            QVERIFY(user);
            // The whole user is compared, so a single field written from the old session's answer
            // would fail the test.
            QVERIFY(*user == *other);
            QCOMPARE(ids(_f->settings->getSettings()->accountsSettings.accounts), (QList<long long>{1003}));
        }
        // Only the sign-out made meanwhile reached the server.
        QCOMPARE(_service.requests("qvdApplicationLogout").size(),
                 std::size_t(meanwhile == "presence" ? 0 : 1));
    }

    // With an empty store the bloc has to reach the signed-out status by itself, with no sign-in
    // or sign-out sent to the server.
    void noStoredUserSignsOutWithoutServerCall() {
        auto repository = _f->makeRepository();
        AuthenticationBloc bloc(repository.get());
        QTRY_COMPARE(st(bloc.state().status), st(AuthenticationStatus::unauthenticated));
        QTest::qWait(100);
        QVERIFY(_service.requests().empty());
        await(bloc.close());
        // Closing the bloc also disposes of the repository it was given, so a repository cannot
        // serve a second bloc after the first has closed.
        QVERIFY(repository->isDisposed());
    }

    void storedUserReachesCoreAtOnce() {
        {
            auto first = _f->makeRepository();
            _f->signIn(*first);
        }
        _f->reopenStore();
        // Declared before the application because the application keeps a pointer to it and must
        // be destroyed first. The factory builds the repository on the fixture's stores, which
        // already hold the signed-in user.
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository",
                                                [this] { return _f->makeRepository(); });
        QvdApp app(&providers);
        app.setLoginDelayMs(1000);
        QVERIFY(app.authenticationBloc());
        QCOMPARE(app.navigator()->currentRouteName(), QString("/"));
        // Well inside the 1 s a sign-out waits.
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/core"), 500);
        // Stays a little longer to see that the background sign-in does not move the user away
        // from this route again.
        QTest::qWait(200);
        QCOMPARE(app.navigator()->currentRouteName(), QString("/core"));
    }

    // The expected message stops where the link begins, trailing space included, because the link
    // and its text travel as separate arguments.
    void forcedSignOutReachesLogin_data() {
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("signed in elsewhere")
            << true << "Your SIP account is logged in from another device. If it wasn’t you, contact ";
        QTest::newRow("project inactive") << false
                                          << "You cannot make or receive calls. The project is inactive. To "
                                             "activate, contact the project administrator or ";
        // clang-format on
    }
    void forcedSignOutReachesLogin() {
        QFETCH(bool, conflict);
        QFETCH(QString, message);
        {
            auto first = _f->makeRepository();
            _f->signIn(*first);
        }
        _f->reopenStore();
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository",
                                                [this] { return _f->makeRepository(); });
        QvdApp app(&providers);
        // The sign-out waits this long before it shows the login route; a short delay keeps the
        // poll below quick.
        app.setLoginDelayMs(50);
        QTRY_COMPARE(app.navigator()->currentRouteName(), QString("/core"));
        // Drops the requests made at start-up, so the single recorded sign-out below belongs to
        // the call made here.
        QVERIFY(_service.reset());
        auto& repository = providers.get<AuthenticationRepository>();
        // Exactly one of the two flags is true in each row. The first leads to
        // conflictUnauthenticated, the second to projectNoActive, and the message shown follows
        // from that status.
        await(repository.logout(conflict, !conflict));
        QVERIFY(!_f->users->getUser());
        QTRY_COMPARE(app.navigator()->currentRouteName(), QString("/login"));
        QCOMPARE(st(app.authenticationBloc()->state().status),
                 st(conflict ? AuthenticationStatus::conflictUnauthenticated
                             : AuthenticationStatus::projectNoActive));
        // The last history entry is the current route, so these are the arguments the login page
        // was opened with.
        const auto args = app.navigator()->history().back().arguments.value<LoginRoutesArguments>();
        QCOMPARE(args.message, message);
        QCOMPARE(args.link, Env::support());
        QCOMPARE(args.linkText, QString("support."));
        // The server heard of it: the SIP login and the project id as a number.
        const Json sent = _service.requests("qvdApplicationLogout");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(test::paramsOf(sent[0]).dump()),
                 QString(R"({"sips":["101"],"projectId":1001})"));
    }

    // A failing server must not keep the user signed in: the caller gets the exception, but user
    // and settings are cleared and the status is sent all the same.
    void signOutClearsTheSessionWhenTheServerFails() {
        auto repository = _f->makeRepository();
        _f->signIn(*repository);
        QSignalSpy statuses(repository.get(), &AuthenticationRepository::statusChanged);
        QVERIFY(repository->checkUser());
        QVERIFY(_service.failNext({{"method", "qvdApplicationLogout"}, {"httpStatus", 500}}));
        QVERIFY_THROWS_EXCEPTION(InternalServerError, await(repository->logout()));
        QVERIFY(!_f->users->getUser());
        QVERIFY(!_f->settings->getSettings());
        QTRY_COMPARE(statuses.size(), 3);  // authorization's and checkUser's, then the sign-out
        QCOMPARE(st(statuses.at(2).at(0).value<AuthenticationStatus>()),
                 st(AuthenticationStatus::unauthenticated));
    }

    // A server that takes the sign-out and never answers holds it up for
    // the sign-out's bound only; then the session ends here and the caller
    // hears of the time-out.
    void signOutEndsWithinItsBoundWhenTheServerHangs() {
        // Here the server does not answer with an error but stays silent, so the sign-out has to
        // end through its own time limit.
        auto repository = _f->makeRepository();
        _f->signIn(*repository);
        repository->setLogoutServerWait(std::chrono::milliseconds(500));
        QSignalSpy statuses(repository.get(), &AuthenticationRepository::statusChanged);
        QVERIFY(repository->checkUser());
        QVERIFY(_service.failNext({{"method", "qvdApplicationLogout"}, {"timeout", true}}));
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(ReceiveTimeout, await(repository->logout()));
        // The limit set above is 500 ms; 5 seconds leaves room for a slow machine and still shows
        // that the shortened limit was used.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // A timed-out sign-out is not sent a second time.
        QCOMPARE(_service.requests("qvdApplicationLogout").size(), std::size_t(1));
        QVERIFY(!_f->users->getUser());
        QVERIFY(!_f->settings->getSettings());
        QTRY_COMPARE(statuses.size(), 3);
        QCOMPARE(st(statuses.at(2).at(0).value<AuthenticationStatus>()),
                 st(AuthenticationStatus::unauthenticated));
    }

    // While the server is still being told of a sign-out, the session has
    // already ended on this device: a process closed or killed then starts
    // signed out, and the root view has its status.
    void signOutEndsHereBeforeTheServerAnswers_data() {
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<QString>("status");
        QTest::newRow("by request") << false << st(AuthenticationStatus::unauthenticated);
        QTest::newRow("signed in elsewhere") << true << st(AuthenticationStatus::conflictUnauthenticated);
    }
    // Holds the server call open and looks at the state in between: the status, the stores as read
    // from disk and the request already sent.
    void signOutEndsHereBeforeTheServerAnswers() {
        QFETCH(bool, conflict);
        QFETCH(QString, status);
        auto repository = _f->makeRepository();
        _f->signIn(*repository);
        // Long enough for the checks below to run while the call is open, short enough for the
        // test to see the time-out afterwards.
        repository->setLogoutServerWait(std::chrono::milliseconds(1500));
        QSignalSpy statuses(repository.get(), &AuthenticationRepository::statusChanged);
        QVERIFY(repository->checkUser());
        // Waiting for both earlier statuses first makes sure that the third one belongs to the
        // sign-out.
        QTRY_COMPARE(statuses.size(), 2);  // authorization's and checkUser's
        QVERIFY(_service.failNext({{"method", "qvdApplicationLogout"}, {"timeout", true}}));
        bool done = false;
        std::exception_ptr error;
        QCoro::Task<> signOut = test::detail::capture(repository->logout(conflict), error, done);
        QTRY_COMPARE(_service.requests("qvdApplicationLogout").size(), std::size_t(1));
        QTRY_COMPARE(statuses.size(), 3);
        QVERIFY2(!done, "the server call ended early");
        QCOMPARE(st(statuses.at(2).at(0).value<AuthenticationStatus>()), status);
        // The file as a new process would read it, with nothing flushed.
        PreferencesLocalStorage restarted(_f->dir.filePath("preferences.json"));
        // A second storage object on the same file sees only what has reached the disk, not what
        // the running storage holds in memory.
        test::await(restarted.init());
        QVERIFY(!UserDataProvider(&restarted).getUser());
        QVERIFY(!SettingsDataProvider(&restarted).getSettings());
        // The request carried the ended session's SIP login and project.
        QCOMPARE(QString::fromStdString(test::paramsOf(_service.requests("qvdApplicationLogout")[0]).dump()),
                 QString(R"({"sips":["101"],"projectId":1001})"));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(error);
        // The stored exception is thrown again so that its type can be checked; the error flag
        // alone would also accept some other failure.
        QVERIFY_THROWS_EXCEPTION(ReceiveTimeout, std::rethrow_exception(error));
        // The time-out reports no status of its own, since the session's end was already announced
        // before the server call.
        QCOMPARE(statuses.size(), 3);
    }

    // The session ends here before the server hears of it, so a new
    // session may begin while the server is still being told: its own
    // sign-out is not taken for the one under way.
    void aNewSessionSignsOutWhileTheLastOneTellsTheServer() {
        // Signs in twice and out twice on one repository and one bloc, with the first server call
        // still hanging when the second session begins and ends.
        auto repository = _f->makeRepository();
        _f->signIn(*repository);
        // Keeps the first sign-out open while the second session is started and ended.
        repository->setLogoutServerWait(std::chrono::milliseconds(3000));
        AuthenticationBloc bloc(repository.get());
        QTRY_COMPARE(st(bloc.state().status), st(AuthenticationStatus::authenticated));
        QVERIFY(_service.failNext({{"method", "qvdApplicationLogout"}, {"timeout", true}}));
        bloc.add(AuthenticationLogoutRequested{});
        QTRY_COMPARE(st(bloc.state().status), st(AuthenticationStatus::unauthenticated));
        // The status already says signed out while the bloc still counts the sign-out as running,
        // so the two must not be taken for the same thing.
        QVERIFY(bloc.isSigningOut());
        _f->signIn(*repository);
        QTRY_COMPARE(st(bloc.state().status), st(AuthenticationStatus::authenticated));
        bloc.add(AuthenticationLogoutRequested{});
        QTRY_COMPARE(st(bloc.state().status), st(AuthenticationStatus::unauthenticated));
        QVERIFY(!_f->users->getUser());
        // The fault applied to the first request only. A count of 2 shows that the second
        // session's sign-out was sent and not swallowed by the one in progress.
        QTRY_COMPARE(_service.requests("qvdApplicationLogout").size(), std::size_t(2));
        await(bloc.close());
    }

    // Follows a Google sign-in from the opened page through the returned link to the stored user.
    // The nonce made for the page is never sent to the service in clear; it comes back only inside
    // the password hash.
    void googleRoundTrip() {
        auto repository = _f->makeRepository();
        LoginBloc bloc(repository.get());
        // Created before the attempt starts, so it covers all log lines from the request to the
        // account list.
        test::LogCapture logs;
        // A return before any request is pending is not taken.
        appDeepLinking().receiveLink("vexmoor-oauth://oauth?code=early-code&state=qvd-app");
        QTest::qWait(50);
        QCOMPARE(bloc.state().formStatus, SubmissionStatus::initial);
        bloc.add(RequestToGoogleSignIn{});
        QTRY_COMPARE(_f->opened.size(), 1);
        QVERIFY(bloc.hasPendingGoogleSignIn());
        const QUrl page = _f->opened.front();
        const QUrlQuery sent(page);
        const QString nonce = sent.queryItemValue("nonce");
        const QString state = sent.queryItemValue("state");
        QCOMPARE(nonce.size(), 32);
        QCOMPARE(state, QString("qvd-app"));
        // Opening the page alone sends no account check; that needs the code from the returned
        // link.
        QVERIFY(_service.requests("qvdApplicationGetSips").empty());

        // Obtains the return link for the opened page directly, so the test needs no browser; the
        // code inside it is then followed through the request and the log.
        const QString link = test::locationOf(page);
        QVERIFY2(link.startsWith("vexmoor-oauth://oauth?code="), qPrintable(link));
        const QString code = QUrlQuery(QUrl(link)).queryItemValue("code");
        QVERIFY(!code.isEmpty());

        appDeepLinking().receiveLink(link);
        // Checked without polling: the link uses up the pending attempt while it is being
        // received, before the bloc has handled the sign-in, so a second delivery finds nothing to
        // match.
        QVERIFY(!bloc.hasPendingGoogleSignIn());
        QTRY_COMPARE(bloc.state().status, LoginStatus::accounts);
        QCOMPARE(bloc.state().loginType, LoginType::googleOauth);
        const Json getSips = _service.requests("qvdApplicationGetSips");
        QCOMPARE(getSips.size(), std::size_t(1));
        const Json p = test::paramsOf(getSips[0]);
        QCOMPARE(p.at("loginType").get<std::string>(), std::string("googleOauth"));
        // For Google the code takes the place of the login and the nonce that of the password,
        // hashed with the same two steps as a typed password.
        QCOMPARE(QString::fromStdString(p.at("data").at("login").get<std::string>()), code);
        // The code is a credential: no log line carries it.
        QVERIFY(!logs.messages().isEmpty());
        QVERIFY2(logs.matching(code).isEmpty(), qPrintable(logs.matching(code).join('\n')));
        QCOMPARE(QByteArray::fromStdString(p.at("data").at("password").get<std::string>()),
                 timedHash(nonce.toUtf8(), p.at("timestamp").get<std::string>()));

        // The same link again: no attempt is pending, nothing happens.
        appDeepLinking().receiveLink(link);
        QTest::qWait(200);
        // The count remains at the one check made for the first delivery.
        QCOMPARE(_service.requests("qvdApplicationGetSips").size(), std::size_t(1));

        bloc.add(LoginAccountSelectChanged{{1001, "101"}});
        bloc.add(SocialNetworkLoginAccountSelectSubmit{LoginType::googleOauth});
        QTRY_VERIFY(_f->users->getUser().has_value());
        QCOMPARE(_f->users->getUser()->loginType, LoginType::googleOauth);
        // No login was typed in this flow, so the chosen SIP login is stored as the username.
        QCOMPARE(_f->users->getUser()->username, QString("101"));
        await(bloc.close());
    }

    // A Google return is taken only while its attempt waits for it: not
    // once the user went on with a password, nor after the attempt's time.
    void googleReturnOnlyWhilePending_data() {
        QTest::addColumn<bool>("passwordInstead");
        // clang-format off
        QTest::newRow("the user signed in with a password") << true;
        QTest::newRow("the attempt timed out") << false;
        // clang-format on
    }
    void googleReturnOnlyWhilePending() {
        QFETCH(bool, passwordInstead);
        auto repository = _f->makeRepository();
        LoginBloc bloc(repository.get());
        // In the password row the lifetime is a full minute, so only the password sign-in can have
        // ended the attempt. In the other row 200 ms lets it expire by itself.
        bloc.setGoogleSignInLifetime(std::chrono::milliseconds(passwordInstead ? 60000 : 200));
        bloc.add(RequestToGoogleSignIn{});
        QTRY_COMPARE(_f->opened.size(), 1);
        if (passwordInstead) {
            // Checked only in this row, since with 200 ms the attempt may already have expired by
            // the time the test gets here.
            QVERIFY(bloc.hasPendingGoogleSignIn());
            bloc.add(LoginUsernameChanged{"demouser"});
            bloc.add(LoginPasswordChanged{"Softdesk-demo-1"});
            bloc.add(LoginSubmitted{});
            QTRY_COMPARE(bloc.state().status, LoginStatus::accounts);
        }
        QTRY_VERIFY(!bloc.hasPendingGoogleSignIn());
        // The baseline is 1 after the password sign-in and 0 after the time-out; the stray link
        // must not raise either.
        const std::size_t checks = _service.requests("qvdApplicationGetSips").size();

        appDeepLinking().receiveLink("vexmoor-oauth://oauth?code=someone-elses-code&state=qvd-app");
        // Events run in order: once this one shows, a taken return would have, too.
        bloc.add(LoginPasswordChanged{"after-the-link"});
        QTRY_COMPARE(bloc.state().password.value(), QString("after-the-link"));
        // A return that was taken would have switched the login type to Google and replaced the
        // username, so both are checked along with the request count.
        QCOMPARE(bloc.state().loginType, LoginType::credentials);
        QCOMPARE(bloc.state().username.value(), QString(passwordInstead ? "demouser" : ""));
        QCOMPARE(_service.requests("qvdApplicationGetSips").size(), checks);
        await(bloc.close());
    }

    void googleBrowserCannotOpen() {
        // Makes the fixture's browser hook report failure, so the attempt ends before any page has
        // been opened.
        _f->browserOpens = false;
        auto repository = _f->makeRepository();
        LoginBloc bloc(repository.get());
        bloc.add(RequestToGoogleSignIn{});
        QTRY_COMPARE(bloc.state().formStatus, SubmissionStatus::failure);
        QCOMPARE(bloc.state().error.value_or(""), QString("Not found request error occurred"));
        // A failed opening leaves no attempt waiting, so a link that arrives later would not be
        // taken.
        QVERIFY(!bloc.hasPendingGoogleSignIn());
        await(bloc.close());
    }

    // Three answers and three outcomes: the service's normal reply gives true, newBilling false
    // gives false, and an error from the server reaches the caller as an exception and not as
    // false.
    void projectStatusCheck() {
        {
            auto first = _f->makeRepository();
            _f->signIn(*first);
        }
        QVERIFY(_service.reset());
        // The repository owns its provider but only points at the fixture's user store, from which
        // the SIP login and project id in the request are taken.
        CheckProjectStatusAndIsTbxEnabledRepository repository(
            std::make_unique<CheckProjectStatusAndIsTbxEnabledProvider>(), _f->users.get());
        QVERIFY(await(repository.getProjectStatusAndIsTbxEnabled()));
        const Json sent = _service.requests("checkProjectStatusAndIsTbxEnabled");
        QCOMPARE(sent.size(), std::size_t(1));
        // Here the project id is sent as the text "1001", whereas the sign-out request sends it as
        // a number.
        QCOMPARE(QString::fromStdString(test::paramsOf(sent[0]).dump()),
                 QString(R"({"sipName":"101","projectId":"1001"})"));
        QVERIFY(_service.failNext(
            {{"method", "checkProjectStatusAndIsTbxEnabled"}, {"result", {{"newBilling", false}}}}));
        QVERIFY(!await(repository.getProjectStatusAndIsTbxEnabled()));
        QVERIFY(_service.failNext({{"method", "checkProjectStatusAndIsTbxEnabled"},
                                   {"rpcError", {{"code", -32000}, {"message", "Project not found"}}}}));
        QVERIFY_THROWS_EXCEPTION(ErrorResponse, await(repository.getProjectStatusAndIsTbxEnabled()));
    }
};

}  // namespace softdesk

// Supplies the program's main function. The generated moc file is included after it because the
// Q_OBJECT class is declared in this source file and not in a header.
SOFTDESK_TEST_MAIN(softdesk::AuthSignInTest)
#include "auth_sign_in_test.moc"
