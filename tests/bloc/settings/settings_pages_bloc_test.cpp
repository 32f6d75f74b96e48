// The four settings pages' controllers over a real settings store in memory:
// what each shows from the stored record, what each change writes, and that
// a change never undoes another writer's change to the same record.

#include "bloc/settings/call_history_settings_bloc.h"
#include "bloc/settings/power_dialer_settings_bloc.h"
#include "bloc/settings/scout_settings_bloc.h"
#include "bloc/settings/voip_settings_bloc.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/settings_repository.h"
#include "support/demo_user.h"
#include "support/memory_storage.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace softdesk {

// One change made through a page's controller: builds the controller over
// the repository and adds one event to it. The controller stays alive until
// the row's check has run.
using PageChange = std::function<std::shared_ptr<BlocBase>(SettingsRepository*)>;

}  // namespace softdesk
Q_DECLARE_METATYPE(softdesk::PageChange)

namespace softdesk {

namespace {

template <typename B, typename Event>
PageChange change(Event event) {
    return [event](SettingsRepository* repository) -> std::shared_ptr<BlocBase> {
        auto bloc = std::make_shared<B>(repository);
        bloc->add(event);
        return bloc;
    };
}

// The stored record as JSON text, the form it is uploaded in.
Json stored(test::MemoryStorage& storage) { return storage._records.value(SettingsDataProvider::kKey); }

}  // namespace

class SettingsPagesBlocTest : public QObject {
    Q_OBJECT

    test::MemoryStorage _storage;
    std::unique_ptr<SettingsDataProvider> _store;
    std::unique_ptr<SettingsRepository> _repository;

private slots:
    void init() {
        _storage._records.clear();
        _store = std::make_unique<SettingsDataProvider>(&_storage);
        _repository = std::make_unique<SettingsRepository>(_store.get());
    }

    void defaultsWithNothingStored() {
        const ScoutSettingsBloc scout(_repository.get());
        QCOMPARE(scout.state(), (ScoutSettingsState{"7", "10", true, true, true}));
        const CallHistorySettingsBloc history(_repository.get());
        QCOMPARE(history.state(), (CallHistorySettingsState{"7", "25"}));
        const PowerDialerSettingsBloc dialer(_repository.get());
        QCOMPARE(dialer.state(), (PowerDialerSettingsState{"60", "30", false}));
        const VoIPSettingsBloc voip(_repository.get());
        QCOMPARE(voip.state().declineInbound, true);
        QCOMPARE(voip.state().stunServer.value(), QString());
        QCOMPARE(voip.state().formStatus, VoIPSettingsFormStatus::initial);
        // Opening a page writes nothing.
        QVERIFY(!_storage._records.contains(SettingsDataProvider::kKey));
    }

    // Each change lands in its one field of the stored record at once (as
    // JSON text for a drop-down choice) and leaves every other field of the
    // record as it was.
    void changeWritesOneField_data() {
        QTest::addColumn<PageChange>("change");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");  // JSON text of the stored value
        // clang-format off
        QTest::newRow("scout days 28") << change<ScoutSettingsBloc>(ScoutSettingsUpdatePeriodInDaysEvent{"28"})
            << "scoutSettings" << "periodInDays" << "\"28\"";
        QTest::newRow("scout sessions 25") << change<ScoutSettingsBloc>(ScoutSettingsUpdateSessionsLimitEvent{"25"})
            << "scoutSettings" << "sessionsLimit" << "\"25\"";
        QTest::newRow("scout summary off") << change<ScoutSettingsBloc>(ScoutSettingsUpdateGeneralInfoLimitEvent{false})
            << "scoutSettings" << "enabledGeneralInfo" << "false";
        QTest::newRow("scout all sessions off")
            << change<ScoutSettingsBloc>(ScoutSettingsUpdateAllSessionsForPeriodEvent{false})
            << "scoutSettings" << "enabledAllSessionsForPeriod" << "false";
        QTest::newRow("scout top pages off")
            << change<ScoutSettingsBloc>(ScoutSettingsUpdateTopPagesForPeriodEvent{false})
            << "scoutSettings" << "enabledTopPagesForPeriod" << "false";
        QTest::newRow("history days 60")
            << change<CallHistorySettingsBloc>(CallHistorySettingsUpdatePeriodInDaysEvent{"60"})
            << "callHistorySettings" << "periodInDays" << "\"60\"";
        QTest::newRow("history limit 100")
            << change<CallHistorySettingsBloc>(CallHistorySettingsUpdateCallsLimitEvent{"100"})
            << "callHistorySettings" << "callsLimit" << "\"100\"";
        QTest::newRow("dialer timeout 300")
            << change<PowerDialerSettingsBloc>(PowerDialerSettingsUpdateTimeoutBetweenCallsEvent{"300"})
            << "powerDialerSettings" << "timeoutBetweenCalls" << "\"300\"";
        QTest::newRow("dialer duration 45")
            << change<PowerDialerSettingsBloc>(PowerDialerSettingsUpdateDialingDurationEvent{"45"})
            << "powerDialerSettings" << "dialingDuration" << "\"45\"";
        QTest::newRow("dialer priority on")
            << change<PowerDialerSettingsBloc>(PowerDialerSettingsUpdateIsPriorityEvent{true})
            << "powerDialerSettings" << "isPriority" << "true";
        QTest::newRow("voip decline off")
            << change<VoIPSettingsBloc>(VoIPSettingsUpdateDeclineInboundEvent{false})
            << "voIPSettings" << "declineInbound" << "false";
        QTest::newRow("voip stun valid")
            << change<VoIPSettingsBloc>(VoIPSettingsUpdateUserSTUNServerEvent{"stun.example.com:3478"})
            << "voIPSettings" << "userSTUNServer" << "\"stun.example.com:3478\"";
        // clang-format on
    }
    void changeWritesOneField() {
        QFETCH(PageChange, change);
        QFETCH(QString, section);
        QFETCH(QString, field);
        QFETCH(QString, value);
        Json expected = Settings::defaultState().toJson();
        const std::shared_ptr<BlocBase> bloc = change(_repository.get());
        QTRY_VERIFY(_storage._records.contains(SettingsDataProvider::kKey));
        expected[section.toStdString()][field.toStdString()] = Json::parse(value.toStdString());
        QCOMPARE(QString::fromStdString(stored(_storage).dump()), QString::fromStdString(expected.dump()));
    }

    // The page opened first, then another writer (here: a second page) changed
    // the record; the first page's change keeps that change.
    void changeKeepsAnotherWritersChange() {
        ScoutSettingsBloc scout(_repository.get());
        CallHistorySettingsBloc history(_repository.get());
        QSignalSpy historyStates(&history, &BlocBase::stateChanged);
        history.add(CallHistorySettingsUpdateCallsLimitEvent{"50"});
        QTRY_COMPARE(historyStates.size(), 1);
        QSignalSpy scoutStates(&scout, &BlocBase::stateChanged);
        scout.add(ScoutSettingsUpdateTopPagesForPeriodEvent{false});
        QTRY_COMPARE(scoutStates.size(), 1);
        const Settings now = _repository->getSettings();
        QCOMPARE(now.callHistorySettings.callsLimit, QString("50"));
        QCOMPARE(now.scoutSettings.enabledTopPagesForPeriod, false);
        QCOMPARE(scout.state(), (ScoutSettingsState{"7", "10", true, false, true}));
    }

    // A page left open after a sign-out writes nothing: the next sign-in
    // must not find the defaults plus that change, marked as the user's.
    void signedOutPageWritesNothing_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void signedOutPageWritesNothing() {
        QFETCH(bool, signedIn);
        UserDataProvider users(&_storage);
        if (signedIn) users.setUser(test::signedInUser());
        SettingsRepository repository(_store.get(), &users);
        ScoutSettingsBloc scout(&repository);
        QSignalSpy states(&scout, &BlocBase::stateChanged);
        scout.add(ScoutSettingsUpdatePeriodInDaysEvent{"28"});
        QTRY_COMPARE(states.size(), 1);
        QCOMPARE(_storage._records.contains(SettingsDataProvider::kKey), signedIn);
        QCOMPARE(_store->changeMark().has_value(), signedIn);
    }

    void stunText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");  // -1: none
        // clang-format off
        QTest::newRow("too short") << "ab" << false << int(VoIPSettingsFormStatus::canceled)
                                   << int(STUNServerValidationError::min);
        QTest::newRow("too long") << QString(254, 'a') << false << int(VoIPSettingsFormStatus::canceled)
                                  << int(STUNServerValidationError::max);
        QTest::newRow("no host.domain:port") << "stun server" << false << int(VoIPSettingsFormStatus::canceled)
                                             << int(STUNServerValidationError::invalid);
        QTest::newRow("host:port") << "stun.example.com:3478" << true << int(VoIPSettingsFormStatus::success) << -1;
        QTest::newRow("ipv4:port") << "10.20.30.40:3478" << true << int(VoIPSettingsFormStatus::success) << -1;
        QTest::newRow("cleared") << "" << true << int(VoIPSettingsFormStatus::success) << -1;
        // clang-format on
    }
    void stunText() {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        QFETCH(int, status);
        QFETCH(int, error);
        Settings settings;
        settings.voIPSettings.userSTUNServer = "old.example.com:1";
        _store->setSettings(settings);
        VoIPSettingsBloc bloc(_repository.get());
        QSignalSpy states(&bloc, &BlocBase::stateChanged);
        bloc.add(VoIPSettingsUpdateUserSTUNServerEvent{text});
        QTRY_COMPARE(states.size(), 1);
        QCOMPARE(int(bloc.state().formStatus), status);
        QCOMPARE(bloc.state().stunServer.value(), text);
        QCOMPARE(bloc.state().stunServer.error() ? int(*bloc.state().stunServer.error()) : -1, error);
        QCOMPARE(_repository->getSettings().voIPSettings.userSTUNServer,
                 stored ? text : QString("old.example.com:1"));
    }

    // After "Apply changes now" the form shows the stored server again with
    // no button, also when invalid text was typed after the valid one.
    void resetShowsStoredServer() {
        VoIPSettingsBloc bloc(_repository.get());
        QSignalSpy states(&bloc, &BlocBase::stateChanged);
        bloc.add(VoIPSettingsUpdateUserSTUNServerEvent{"stun.example.com:3478"});
        QTRY_COMPARE(states.size(), 1);
        bloc.add(VoIPSettingsUpdateUserSTUNServerEvent{"stun.example.com:"});
        QTRY_COMPARE(states.size(), 2);
        bloc.add(ResetUserSTUNServerFormEvent{});
        QTRY_COMPARE(states.size(), 3);
        QCOMPARE(bloc.state(), VoIPSettingsState::fromSettings(_repository->getSettings().voIPSettings));
        QCOMPARE(bloc.state().stunServer.value(), QString("stun.example.com:3478"));
        QCOMPARE(bloc.state().formStatus, VoIPSettingsFormStatus::initial);
    }

    // A stored server that came invalid from the server's copy opens with
    // its error.
    void invalidStoredServerOpensWithItsError() {
        Settings settings;
        settings.voIPSettings.userSTUNServer = "ab";
        _store->setSettings(settings);
        const VoIPSettingsBloc bloc(_repository.get());
        QCOMPARE(bloc.state().stunServer.error(), std::optional(STUNServerValidationError::min));
        QCOMPARE(bloc.state().formStatus, VoIPSettingsFormStatus::initial);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::SettingsPagesBlocTest)
#include "settings_pages_bloc_test.moc"
