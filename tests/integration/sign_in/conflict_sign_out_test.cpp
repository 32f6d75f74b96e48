// The forced sign-out of a SIP account registered elsewhere, through the
// root view over the application's registry: a scripted registrar answers
// the REGISTER with 409, the session ends at once and the login page
// replaces the shell (whose scope is deleted then) while the server's
// logout call is still under way; its late failure or its time-out must
// find nothing of the shell's scope. Private network namespace: the local
// service on its demo ports and the registrar on the SIP server's port.

#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "base/app_version.h"
#include "bloc/authentication/authentication_bloc.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/authentication_repository.h"
#include "repositories/sipua_repository.h"
#include "root/core_scope.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "services/storage/preferences_local_storage.h"
#include "support/auth_fixture.h"
#include "support/await.h"
#include "support/fake_media.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/sanitized_run.h"
#include "support/scripted_registrar.h"
#include "support/test_main.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace softdesk {

using Json = LocalServiceProcess::Json;

class ConflictSignOutTest : public QObject {
    Q_OBJECT
    LocalServiceProcess _service;

private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        test::await(appTranslations().ensureInitialized());
        appTranslations().setLanguage("en");
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        // The demo ports of the env file; this test has its own network namespace.
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        test::await(appWindowManager().ensureInitialized());
    }

    // The logout call fails 2 s after the conflict, or never answers (the
    // sign-out's own bound ends the wait): both long after the login page
    // has replaced the shell and its scope is gone.
    void lateLogoutOutcomeAfterTheShellIsGone_data() {
        QTest::addColumn<bool>("neverAnswers");
        QTest::newRow("logout fails after 2 s") << false;
        QTest::newRow("logout never answers") << true;
    }
    void lateLogoutOutcomeAfterTheShellIsGone() {
        QFETCH(bool, neverAnswers);
        QVERIFY(_service.reset());
        test::ScriptedRegistrar registrar;
        registrar.script = {409};
        QVERIFY(registrar.listen());
        test::LogCapture logs;

        test::AuthFixture f;
        {
            auto repository = f.makeRepository();
            f.signIn(*repository);
        }
        QVERIFY(f.storage->flush());
        auto registry = getRepositoryProviders(f.storage.get());
        // No media in this test: the agent only registers.
        registry->add<SIPUARepository>("SIPUARepository", [&f] {
            return std::make_unique<SIPUARepository>(f.settings.get(), f.users.get(),
                                                     std::make_unique<sip::test::FakeMediaFactory>());
        });
        // The service's bound, shortened, still ends after the login page.
        registry->get<AuthenticationRepository>().setLogoutServerWait(std::chrono::milliseconds(2000));
        if (neverAnswers) {
            QVERIFY(_service.failNext({{"method", "qvdApplicationLogout"}, {"timeout", true}}));
        } else {
            QVERIFY(_service.failNext(
                {{"method", "qvdApplicationLogout"}, {"delayMs", 2000}, {"httpStatus", 500}}));
        }

        auto app = std::make_unique<QvdApp>(registry.get());
        app->resize(400, 710);
        app->show();
        QTRY_COMPARE_WITH_TIMEOUT(app->navigator()->currentRouteName(), QString("/core"), 10000);
        QPointer<CoreScope> scope = app->coreScope();
        QVERIFY(scope);
        // The conflict: the session ends, the login page comes, the scope goes.
        QTRY_COMPARE_WITH_TIMEOUT(toString(app->authenticationBloc()->state().status),
                                  toString(AuthenticationStatus::conflictUnauthenticated), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(app->navigator()->currentRouteName(), QString("/login"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!scope, 2000);
        QVERIFY2(logs.matching("VoIPBloc:registrationStateChanged: logout").isEmpty(),
                 "the logout call ended before the shell was gone: the test shows nothing");
        // Then the logout call's outcome reaches the engine's sign-out.
        QTRY_VERIFY_WITH_TIMEOUT(!logs.matching("VoIPBloc:registrationStateChanged: logout").isEmpty(),
                                 sanitizedWait(8000));
        QTest::qWait(200);
        QCOMPARE(registrar.registers, 1);
        QCOMPARE(_service.requests("qvdApplicationLogout").size(), std::size_t(1));
        QVERIFY(!f.users->getUser());
        QCOMPARE(app->navigator()->currentPage()->objectName(), QString("LoginView"));
        app.reset();
        registry.reset();
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::ConflictSignOutTest)
#include "conflict_sign_out_test.moc"
