/*
 * Checks that the user, settings and app info providers give back what was stored through them,
 * and give nothing for an absent or incomplete record. Each test builds its own store in a
 * temporary folder and puts one provider over it. Good records go in through the provider; damaged
 * ones are written straight to the storage under the provider's key, then read back through the
 * provider.
 */
#include "data_providers/store_data_providers/app_info_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

using softdesk::AppInfo;
using softdesk::AppInfoDataProvider;
using softdesk::Json;
using softdesk::Settings;
using softdesk::SettingsDataProvider;
using softdesk::User;
using softdesk::UserDataProvider;
namespace test = softdesk::test;

namespace {

struct Store {
    // Must stay declared before storage, whose initializer takes its path from it. Members are
    // destroyed in reverse, so the folder outlives the storage.
    QTemporaryDir dir;
    softdesk::PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    Store() { test::await(storage.init()); }
};

User sampleUser() {
    return User::fromJson(Json::parse(R"({
        "id": 42, "kongAuthKey": "k", "qvdProductEnabled": true, "employeeFio": "Ann Lee",
        "extensionNumber": "101", "staffId": 7, "userId": 9, "server": "s1", "registrationServer": "127.0.0.1",
        "host": "h", "departments": [], "sipForQvd": ["sip100"], "username": "ann", "password": "p",
        "qvdPassword": "q", "qvdSip": "sip100", "loginType": "credentials"
    })"));
}

}  // namespace

class StoreDataProvidersTest : public QObject {
    Q_OBJECT
private slots:
    void user() {
        Store s;
        UserDataProvider users(&s.storage);
        QVERIFY(!users.getUser());
        users.setUser(sampleUser());
        QCOMPARE(users.getUser(), std::optional<User>(sampleUser()));
        users.clear();
        QVERIFY(!users.getUser());

        // A record that cannot be read counts as absent (signed out).
        Json broken = sampleUser().toJson();
        broken["loginType"] = "password";
        // Written past the provider, whose setter takes only a typed User and so could not store
        // this login type.
        s.storage.set("_user", broken);
        // Capturing starts only here, so the earlier getUser() calls do not add to the count of
        // two.
        test::LogCapture logs;
        QVERIFY(!users.getUser());
        QCOMPARE(logs.matching("UserDataProvider:getUser").size(), 2);  // the debug line and the error
    }

    void settings() {
        Store s;
        SettingsDataProvider provider(&s.storage);
        QVERIFY(!provider.getSettings());
        provider.setDefaultSettings();
        QCOMPARE(provider.getSettings(), std::optional<Settings>(Settings::defaultState()));
        Settings changed;
        changed.applicationSettings.appWidth = 420.5;
        provider.setSettings(changed);
        QCOMPARE(provider.getSettings()->applicationSettings.appWidth, 420.5);

        // An older record with an integer width keeps all other settings.
        Json j = changed.toJson();
        // Replaces 420.5 with a JSON integer, so the read fails if the width is accepted only as a
        // floating-point number.
        j["applicationSettings"]["appWidth"] = 400;
        j["voIPSettings"]["userSTUNServer"] = "stun:127.0.0.1";
        s.storage.set("settings", j);
        QCOMPARE(provider.getSettings()->voIPSettings.userSTUNServer, QString("stun:127.0.0.1"));

        // A whole missing section, unlike the integer width, makes the entire record unreadable.
        j.erase("voIPSettings");
        s.storage.set("settings", j);
        QVERIFY(!provider.getSettings());
        provider.clear();
        // Asks the storage itself: the provider already returned nothing for this record before
        // clear(), so asking it would prove nothing.
        QVERIFY(!s.storage.get("settings"));
    }

    void appInfo() {
        Store s;
        AppInfoDataProvider provider(&s.storage);
        const AppInfo info{"Vexmoor Softdesk", "1.0.0", "main", "abc123", "linux"};
        provider.setAppInfo(info);
        QCOMPARE(provider.getAppInfo(), std::optional<AppInfo>(info));
        Json j = info.toJson();
        // One missing field is enough to make the whole record count as absent.
        j.erase("commit");
        s.storage.set("app_info", j);
        QVERIFY(!provider.getAppInfo());
    }
};

SOFTDESK_TEST_MAIN(StoreDataProvidersTest)
#include "store_data_providers_test.moc"
