// The "/core" scope built from the root's registry and a stored user: the
// shell's controller beside the call engine, the messenger figures read
// from the wire, the server events reaching the engine, and the close path
// with live calls through Kamailio.

#include "root/core_scope.h"
#include "app/notifications/notification_taskbar.h"
#include "app/notifications/notifications_manager.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_close_app_dialog_view.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/settings/application_settings_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "root/repository_providers.h"
#include "services/storage/preferences_local_storage.h"
#include "sip/sip_call.h"
#include "support/await.h"
#include "support/desktop_notifications.h"
#include "support/local_service_process.h"
#include "support/pulse_fixture.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "ui/buttons/custom_button.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace softdesk {
namespace {

using Json = ::LocalServiceProcess::Json;
using sip::CallStateKind;

// Records what the window is told, in order.
class FakeWindow : public CoreWindow {
public:
    QStringList journal;
    void setPreventClose(bool flag) override { journal << (flag ? "prevent" : "release"); }
    std::optional<QSize> getSize() const override { return QSize(400, 710); }
    QCoro::Task<> setupWindowSize(Settings) override {
        journal << "setup";
        co_return;
    }
    void close() override { journal << "close"; }
    void terminate() override { journal << "terminate"; }
};

User shellUser(std::optional<QString> tarnId = QStringLiteral("9101")) {
    User u = test::demoUser("101");
    u.username = QStringLiteral("demouser");
    u.staffId = 3101;
    u.tarnId = std::move(tarnId);
    return u;
}

Json dialog(const std::string& id, Json direction, const std::string& lastMessage = "hello") {
    Json d{{"id", id},
           {"external_chat_id", "x-" + id},
           {"userName", "Client " + id},
           {"integrationName", "telegram"},
           {"googleClientId", "g-" + id},
           {"fio", ""},
           {"phone", ""},
           {"lastMessage", lastMessage}};
    if (!direction.is_null()) d["direction"] = direction;
    return d;
}

// The root's registry over a fresh store, with the launcher badge recorded.
// `fakeMedia` gives the SIP agent stand-in media, so calls with the test's
// far ends can be answered.
struct ScopeRig {
    test::VersionReady version;
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    SettingsDataProvider settings{&storage};
    std::optional<int> badge;
    ::test::RecordedNotifications notifications;
    FakeWindow window;
    std::unique_ptr<RepositoryProviders> registry;

    explicit ScopeRig(std::optional<User> user = shellUser(), bool fakeMedia = false,
                      Settings stored = Settings::defaultState()) {
        test::await(storage.init());
        if (user) users.setUser(*user);
        settings.setSettings(stored);
        registry = getRepositoryProviders(&storage);
        registry->add<NotificationTaskbarRepository>("NotificationTaskbarRepository", [this] {
            return std::make_unique<NotificationTaskbarRepository>(
                std::make_unique<::test::RecordedTaskbar>(&badge));
        });
        if (fakeMedia) {
            registry->add<SIPUARepository>("SIPUARepository", [this] {
                return std::make_unique<SIPUARepository>(&settings, &users,
                                                         std::make_unique<sip::test::FakeMediaFactory>());
            });
        }
    }

    std::unique_ptr<CoreScope> open(bool online = true) {
        CoreScopeOptions o;
        o.window = &window;
        o.notifications = &notifications;
        o.isOnline = [online]() -> QCoro::Task<bool> { co_return online; };
        o.isResumed = [] { return true; };
        return std::make_unique<CoreScope>(registry.get(), nullptr, o);
    }
};

int badgeOf(const CoreBloc& bloc) { return bloc.state().navigationMenuNotifyValues.value(0, 0); }

}  // namespace

class CoreScopeTest : public QObject {
    Q_OBJECT

    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;
    // Without an audio server the shell finds no microphone and turns to
    // do-not-disturb, which declines every call.
    media::test::PulseFixture _pulse;

    bool setFigures(long long queued, const Json& dialogs) {
        return _service
            .control("POST", "/control/messenger",
                     Json{{"managerId", "9101"}, {"queued", queued}, {"dialogs", dialogs}})
            .ok();
    }
    int pushEvent(const char* channel, const char* id, const Json& message) {
        return _service
            .control("POST", "/control/events", Json{{"channel", channel}, {"id", id}, {"message", message}})
            .json()
            .value("delivered", -1);
    }

private slots:
    void initTestCase() {
        QVERIFY(_pulse.start());
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
    }
    void cleanupTestCase() { _pulse.stop(); }
    void init() {
        QVERIFY(_service.reset());
        if (_kamailio.running()) return;
        qWarning("Kamailio had stopped; its log ends:\n%s", qPrintable(_kamailio.logTail()));
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    // The provider keeps the server's records, newest first, and decodes
    // the direction from whatever JSON type it comes in.
    void messengerRepositoryReadsTheWire() {
        ScopeRig rig;
        QVERIFY(setFigures(4, Json::array({dialog("A", 0), dialog("B", "0", ""), dialog("C", Json())})));
        auto& repository = rig.registry->get<MessengerAPIRepository>();
        QCOMPARE(test::await(repository.getDialogsWithoutManager()), 4);
        const std::vector<MessengerDialog> dialogs = test::await(repository.getOpenedDialogsByManager());
        QCOMPARE(dialogs.size(), std::size_t(3));
        QCOMPARE(dialogs[0].id, QString("C"));
        QCOMPARE(dialogs[1].id, QString("B"));
        QCOMPARE(dialogs[2].id, QString("A"));
        QVERIFY(dialogs[0].direction == MessengerDialogChatMessageDirection::fromClient);   // absent
        QVERIFY(dialogs[1].direction == MessengerDialogChatMessageDirection::fromManager);  // "0"
        QVERIFY(dialogs[2].direction == MessengerDialogChatMessageDirection::fromManager);  // 0
        QCOMPARE(dialogs[1].lastMessage, QString("This is not text message"));
        QCOMPARE(dialogs[2].externalChatId, QString("x-A"));
        const auto sent = _service.requests("getDialogsWithOutManager");
        QCOMPARE(sent.size(), 1u);
        const QByteArray body = LocalServiceProcess::bodyOf(sent.at(0));
        QVERIFY(Json::parse(body.begin(), body.end()).at("params") == (Json{{"managerId", "9101"}}));
        QVERIFY(_service.requests("getOpenedDialogsByManager")[0].at("path") == Json("/api/tarn"));

        // A count that a badge cannot hold is a broken answer, not a figure
        // to wrap around.
        for (const long long broken : {3000000000LL, -1LL}) {
            QVERIFY(setFigures(broken, Json::array()));
            bool refused = false;
            try {
                test::await(repository.getDialogsWithoutManager());
            } catch (const std::exception&) {
                refused = true;
            }
            QVERIFY2(refused, qPrintable(QString::number(broken)));
        }
        QCOMPARE(_service.requests("getDialogsWithOutManager").size(), 3u);

        // A user without a messenger id fails before anything is sent.
        rig.users.setUser(shellUser(std::nullopt));
        bool failed = false;
        try {
            test::await(repository.getDialogsWithoutManager());
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(_service.requests("getDialogsWithOutManager").size(), 3u);
    }

    // The scope's shell reads the figures at opening and after each dialog
    // event; the navigation badge and the launcher badge move together.
    void badgeFollowsTheDialogEvents() {
        ScopeRig rig;
        QVERIFY(setFigures(0, Json::array()));
        auto scope = rig.open();
        CoreBloc* core = scope->coreBloc();
        QVERIFY(core);
        QVERIFY(scope->voipBloc());
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("getOpenedDialogsByManager").size() >= 1, 10000);
        QVERIFY(!core->state().navigationMenuNotifyValues.contains(0));
        QVERIFY(!rig.badge);
        QVERIFY(_service.waitForSockets(2, 10000));

        // 2 queued + 1 open waiting for the manager (the other one is answered).
        QVERIFY(setFigures(2, Json::array({dialog("d1", 1), dialog("d2", 0)})));
        QCOMPARE(pushEvent("chat", "9101", Json{{"eventid", "new_dialog_tarn"}, {"text", Json::object()}}),
                 1);
        QTRY_COMPARE_WITH_TIMEOUT(badgeOf(*core), 3, 10000);
        QCOMPARE(rig.badge, std::optional<int>(3));

        QVERIFY(setFigures(0, Json::array({dialog("d2", 0)})));
        QCOMPARE(pushEvent("chat", "9101", Json{{"eventid", "dialog_closed_tarn"}, {"text", Json::object()}}),
                 1);
        QTRY_VERIFY_WITH_TIMEOUT(!core->state().navigationMenuNotifyValues.contains(0), 10000);
        QVERIFY(!rig.badge);
    }

    // The scope's power dialer hears the server events of its SIP login and
    // has the scope's engine dial its rows.
    void powerDialerDialsThroughTheScope() {
        User user = shellUser();
        user.kongAuthKey = QStringLiteral("demo-key-1001");
        ScopeRig rig(user, true);
        test::FarEnd far("102");
        auto scope = rig.open();
        PowerDialerBloc* dialer = scope->powerDialerBloc();
        VoIPBloc* voip = scope->voipBloc();
        QVERIFY(dialer && voip);
        QTRY_COMPARE_WITH_TIMEOUT(voip->state().kamailioRegistrationStatus,
                                  KamailioRegistrationStatus::registered, 10000);
        QVERIFY(far.waitRegistered());
        QVERIFY(_service.waitForSockets(2, 10000));
        const Json rows = Json::array({Json{{"id", 1}, {"phone_number", "102"}, {"fio", ""}}});
        const Json control{{"projectId", 1001},
                           {"staffId", 3101},
                           {"rows", rows},
                           {"event", "staffWasAddedToPowerDialer"},
                           {"sipname", "101"}};
        QVERIFY(_service.control("POST", "/control/power-dialer", control).ok());
        QTRY_VERIFY_WITH_TIMEOUT(dialer->loaded() && dialer->loaded()->hasAccessToPowerDialer &&
                                     dialer->loaded()->campaignsHasNumbersForPowerDialer,
                                 10000);

        // The engine's own restart path: the scope's engine dials the row.
        static_cast<VoIPPowerDialer*>(dialer)->start();
        QTRY_VERIFY_WITH_TIMEOUT(voip->state().calls->size() == 1, 10000);
        const CallPtr call = voip->state().calls->entries().front().second;
        QCOMPARE(call->number, QString("102"));
        QCOMPARE(call->extendedType, ExtendedCallTypes::powerDialer);
        voip->add(EndCallControlVoIPEvent{call->id, false});
        QTRY_VERIFY_WITH_TIMEOUT(voip->state().calls->isEmpty(), 10000);
    }

    // The route's own app-wide settings controller takes the shell's
    // resizes into the stored record and closes with the route.
    void theRouteOwnsTheAppWideSettings() {
        Settings stored = Settings::defaultState();
        stored.applicationSettings.appWidth = 333;
        stored.applicationSettings.appHeight = 600;
        ScopeRig rig(shellUser(), true, stored);
        auto scope = rig.open();
        ApplicationSettingsBloc* appWide = scope->applicationSettingsBloc();
        QVERIFY(appWide && scope->coreBloc());
        scope->coreBloc()->onWindowResized();
        QTRY_COMPARE(appWide->state().appWidth, 400.0);
        QCOMPARE(appWide->state().appHeight, 710.0);
        QCOMPARE(rig.settings.getSettings()->applicationSettings.appWidth, 400.0);
        scope->close();
        QTRY_VERIFY(appWide->isClosed());
        QVERIFY(scope->coreBloc()->isClosed());
    }

    // Without a stored user there is no call engine and the shell's
    // controller stands as signed out; closing the scope is quiet.
    void noStoredUserIsSignedOut() {
        ScopeRig rig(std::nullopt);
        auto scope = rig.open();
        QVERIFY(!scope->voipBloc());
        QVERIFY(scope->coreBloc());
        QCOMPARE(scope->coreBloc()->state().appStatus, AppStatus::online);
        QCOMPARE(scope->coreBloc()->state().username, QString("Unknown"));
        // The close path runs without an engine.
        CoreCloseAppDialogView watcher(CorePageContext{scope->coreBloc(), nullptr, nullptr, nullptr});
        scope->coreBloc()->add(CloseAppEvent{});
        QTRY_VERIFY(scope->coreBloc()->state().closeWindows);
        scope->coreBloc()->add(ConfirmCloseAppEvent{});
        QTRY_VERIFY(watcher.hasEnded());
        QCOMPARE(rig.window.journal.mid(rig.window.journal.size() - 3),
                 (QStringList{"release", "terminate", "close"}));
        // Nobody to ask the messenger figures for.
        QVERIFY(_service.requests("getOpenedDialogsByManager").empty());
        scope.reset();
    }

    // The scope's server events reach the engine: caller data of an inbound
    // and an outbound call, and the number of a transferred active call.
    void serverEventsReachTheEngine() {
        ScopeRig rig(shellUser(), true);
        test::FarEnd far("102");
        QVERIFY(far.waitRegistered());
        auto scope = rig.open();
        VoIPBloc* voip = scope->voipBloc();
        QVERIFY(voip);
        QTRY_COMPARE_WITH_TIMEOUT(voip->state().kamailioRegistrationStatus,
                                  KamailioRegistrationStatus::registered, 8000);
        QVERIFY(_service.waitForSockets(2, 10000));
        auto& telephony = rig.registry->get<TelephonyDataStoreRepository>();

        QCOMPARE(
            pushEvent("notify", "1001",
                      Json{{"eventid", "call"},
                           {"text", {{"clientId", "GA1.2.77"}, {"caller", "380501234567"}, {"to", "101"}}}}),
            1);
        QTRY_COMPARE_WITH_TIMEOUT(telephony.getTelephonyData("380501234567").clientId, QString("GA1.2.77"),
                                  5000);
        QCOMPARE(telephony.getTelephonyData("380501234567").to, QString("101"));
        QCOMPARE(
            pushEvent("notify", "1001",
                      Json{{"eventid", "outboundCall"}, {"text", {{"to", "380671112233"}, {"from", "101"}}}}),
            1);
        QTRY_COMPARE_WITH_TIMEOUT(telephony.getTelephonyData("380671112233").from, QString("101"), 5000);

        far.dial("101");
        QTRY_COMPARE_WITH_TIMEOUT(voip->state().calls->size(), 1, 8000);
        const QString id = voip->state().calls->entries().at(0).first;
        voip->add(AcceptCallControlVoIPEvent{id, true});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Confirmed), 1, 8000);
        QTRY_VERIFY(voip->state().activeCall && voip->state().activeCall->number == QString("102"));
        QCOMPARE(pushEvent("notify", "1001",
                           Json{{"eventid", "transferCall"},
                                {"text", {{"originClid", "380509998877"}, {"caller", "102"}}}}),
                 1);
        QTRY_COMPARE_WITH_TIMEOUT(voip->state().activeCall->number, QString("380509998877"), 5000);
        scope->shutdown(2000);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::Ended), 1, 4000);
    }

    // "Yes" in the close dialog with two talking calls: both far ends get
    // their BYE, and the window is told to end once no call is left, well
    // within the guard.
    void confirmedCloseEndsBothCallsThenQuits() {
        Settings waiting = Settings::defaultState();
        waiting.voIPSettings.declineInbound = false;  // a second call may ring during the first
        ScopeRig rig(shellUser(), true, waiting);
        test::FarEnd first("102");
        test::FarEnd second("103");
        QVERIFY(first.waitRegistered() && second.waitRegistered());
        auto scope = rig.open();
        VoIPBloc* voip = scope->voipBloc();
        CoreBloc* core = scope->coreBloc();
        CoreCloseAppDialogView watcher(CorePageContext{core, voip, nullptr, nullptr});
        watcher.resize(600, 800);
        watcher.show();
        QTRY_COMPARE_WITH_TIMEOUT(voip->state().kamailioRegistrationStatus,
                                  KamailioRegistrationStatus::registered, 8000);
        QCOMPARE(rig.window.journal.first(), QString("prevent"));
        for (test::FarEnd* far : {&first, &second}) {
            const int before = voip->state().calls->size();
            far->dial("101");
            QTRY_COMPARE_WITH_TIMEOUT(voip->state().calls->size(), before + 1, 8000);
            voip->add(AcceptCallControlVoIPEvent{voip->state().calls->entries().back().first, true});
            QTRY_COMPARE_WITH_TIMEOUT(far->count(CallStateKind::Confirmed), 1, 8000);
        }
        QCOMPARE(voip->state().calls->size(), 2);

        // The close button asks first; nothing ends yet.
        core->onWindowClose();
        QTRY_VERIFY(core->state().closeWindows);
        QTRY_VERIFY(watcher.yesButton());
        QVERIFY(!core->state().confirmedCloseWindows);
        QVERIFY(!watcher.hasEnded());

        QElapsedTimer clock;
        clock.start();
        watcher.yesButton()->click();
        QTRY_VERIFY(core->state().confirmedCloseWindows);
        QTRY_COMPARE_WITH_TIMEOUT(first.count(CallStateKind::Ended), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(second.count(CallStateKind::Ended), 1, 5000);
        QCOMPARE(first.listener.last(CallStateKind::Ended)->originator, QString("remote"));
        QCOMPARE(second.listener.last(CallStateKind::Ended)->originator, QString("remote"));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.hasEnded(), 5000);
        QVERIFY(voip->state().calls->isEmpty());
        QVERIFY2(clock.elapsed() < 5000, "the application ended only by the guard");
        QCOMPARE(rig.window.journal.mid(rig.window.journal.size() - 3),
                 (QStringList{"release", "terminate", "close"}));
        scope->shutdown(2000);
    }

    // A call record that never leaves the state does not keep the
    // application alive after a confirmed close: the guard ends it
    // (shortened here).
    void confirmedCloseQuitsByTheGuard() {
        ScopeRig rig(shellUser(), true);
        test::FarEnd far("102");
        QVERIFY(far.waitRegistered());
        CoreScopeOptions o;
        o.window = &rig.window;
        o.notifications = &rig.notifications;
        o.isOnline = []() -> QCoro::Task<bool> { co_return false; };
        o.isResumed = [] { return true; };
        CoreScope scope(rig.registry.get(), nullptr, o);
        VoIPBloc* voip = scope.voipBloc();
        CoreCloseAppDialogView watcher(CorePageContext{scope.coreBloc(), voip, nullptr, nullptr});
        watcher.setGuardInterval(300);
        QTRY_COMPARE_WITH_TIMEOUT(voip->state().kamailioRegistrationStatus,
                                  KamailioRegistrationStatus::registered, 8000);
        far.dial("101");
        QTRY_COMPARE_WITH_TIMEOUT(voip->state().calls->size(), 1, 8000);
        // No EndAllCalls: the ringing call stays in the state.
        scope.coreBloc()->add(ConfirmCloseAppEvent{});
        QTRY_VERIFY(scope.coreBloc()->state().confirmedCloseWindows);
        QVERIFY(!watcher.hasEnded());
        QTRY_VERIFY_WITH_TIMEOUT(watcher.hasEnded(), 3000);
        QCOMPARE(voip->state().calls->size(), 1);
        QCOMPARE(rig.window.journal.mid(rig.window.journal.size() - 3),
                 (QStringList{"release", "terminate", "close"}));
        scope.shutdown(2000);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::CoreScopeTest)
#include "core_scope_test.moc"
