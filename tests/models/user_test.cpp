/*
 * Checks how accounts and users are read from JSON, written back and copied. The user JSON is the
 * account JSON with login members added at the same level, and the tests change single members of
 * either to see what is refused, defaulted or dropped. The longest path reads an account, builds a
 * user from it together with the login data, writes that user out and reads it again. Member order
 * in the output is checked as well as content.
 */
#include "models/user/user.h"
#include "models/settings/settings.h"
#include "support/test_main.h"

#include <QTest>

using softdesk::Account;
using softdesk::AppStatus;
using softdesk::Json;
using softdesk::LoginType;
using softdesk::MiniCrmAccess;
using softdesk::Settings;
using softdesk::User;

namespace {

// Leaves out the CRM flags, power dialer flags, push tokens and settings, so reading it shows
// their defaults. The sipForQvd list mixes a text and a number, which the read test relies on.
Json accountJson() {
    return Json::parse(R"({
        "id": 42, "kongAuthKey": "kong-secret", "qvdProductEnabled": true, "employeeFio": "Ann Lee",
        "tarnId": "t-1", "extensionNumber": "101", "staffId": 7, "userId": 9, "server": "s1",
        "registrationServer": "127.0.0.1", "host": "host.example", "departments": [{"id": 3, "name": "Sales"}],
        "sipForQvd": ["sip100", 200], "apiToken": "api-secret"
    })");
}

// Has no appStatus, dndUntil or miniCrmAccess; the rows that expect a readable user therefore also
// show that these may be absent.
Json userJson() {
    Json j = accountJson();
    j["username"] = "ann@example.com";
    j["password"] = "hash";
    j["qvdPassword"] = "sip-secret";
    j["qvdSip"] = "sip100";
    j["loginType"] = "credentials";
    return j;
}

// Turns a ModelError into false, so the table can hold the expected outcome as a plain bool; other
// exceptions pass through.
bool userReadable(const Json& j) {
    try {
        User::fromJson(j);
        return true;
    } catch (const softdesk::ModelError&) {
        return false;
    }
}

}  // namespace

class UserTest : public QObject {
    Q_OBJECT
private slots:
    void accountReadRules() {
        const Account a = Account::fromJson(accountJson());
        // The number 200 in the list is read as the text "200".
        QCOMPARE(a.sipForQvd, QStringList({"sip100", "200"}));
        QCOMPARE(a.departments.size(), 1);
        QCOMPARE(a.crmIntegrationExists, false);
        QCOMPARE(a.hasAccessToPowerDialer, false);
        QVERIFY(!a.pushTokens);
        QVERIFY(!a.userSocialNetworkId);
        // With no settings in the JSON, cloudSettings() still gives a usable value, the default
        // state.
        QCOMPARE(a.cloudSettings(), Settings::defaultState());

        Json j = accountJson();
        Settings cloud;
        cloud.applicationSettings.lang = "pl";
        // Cloud settings travel inside the account JSON as base64 text, not as a nested object.
        j["settings"] = cloud.toBase64().toStdString();
        j["pushTokens"] = Json::parse(R"({"fcm":"abc","apns":null})");
        const Account withCloud = Account::fromJson(j);
        QCOMPARE(withCloud.cloudSettings().applicationSettings.lang, QString("pl"));
        QCOMPARE(withCloud.pushTokens->value("fcm"), std::optional<QString>("abc"));
        // Equality leaves the cloud settings out.
        QCOMPARE(withCloud.pushTokens.has_value(), true);
        Account same = withCloud;
        // Swaps the "pl" settings for default ones; the accounts must still compare equal. Code
        // that needs to notice changed settings has to compare cloudSettings() itself.
        same.settings = std::make_shared<const Settings>();
        QCOMPARE(same, withCloud);

        j["pushTokens"] = Json::parse(R"({"fcm":5})");
        // A token that is not text drops the whole pushTokens member but does not make the account
        // unreadable.
        QVERIFY(!Account::fromJson(j).pushTokens);
    }

    void accountToJsonOrder() {
        // Settings are put into the input so that their absence from the output proves they are
        // left out when writing, not merely missing from the start.
        Json j = accountJson();
        j["settings"] = Settings().toBase64().toStdString();
        const Json out = Account::fromJson(j).toJson();
        QVERIFY(!out.contains("settings"));
        QStringList keys;
        for (auto it = out.begin(); it != out.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The list fixes the order as well as the names. Members absent from the input, such as
        // userSocialNetworkId and pushTokens, are still written.
        QCOMPARE(keys, QStringList({"id",
                                    "kongAuthKey",
                                    "qvdProductEnabled",
                                    "employeeFio",
                                    "tarnId",
                                    "extensionNumber",
                                    "staffId",
                                    "userId",
                                    "server",
                                    "registrationServer",
                                    "host",
                                    "departments",
                                    "sipForQvd",
                                    "apiToken",
                                    "userSocialNetworkId",
                                    "crmIntegrationExists",
                                    "crmIntegrationEnabled",
                                    "hasAccessToPowerDialer",
                                    "campaignsHasNumbersForPowerDialer",
                                    "pushTokens"}));
        QCOMPARE(QByteArray::fromStdString(out["departments"].dump()),
                 QByteArray(R"([{"id":3,"name":"Sales"}])"));
    }

    // Each row replaces one member of a readable user, or removes it when the value is empty.
    // Values are JSON text, so a string carries its own quotes.
    void userReadRules_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");  // empty: removed
        QTest::addColumn<bool>("readable");
        // clang-format off
        QTest::newRow("no appStatus") << "appStatus" << "" << true;
        // 3 is accepted while 4 and -1 are refused, so the status number is checked at both ends
        // of its range.
        QTest::newRow("appStatus 3") << "appStatus" << "3" << true;
        QTest::newRow("appStatus 4") << "appStatus" << "4" << false;
        QTest::newRow("appStatus -1") << "appStatus" << "-1" << false;
        // An unknown login type is refused; no default takes its place.
        QTest::newRow("loginType password") << "loginType" << "\"password\"" << false;
        QTest::newRow("loginType googleOauth") << "loginType" << "\"googleOauth\"" << true;
        QTest::newRow("no qvdPassword") << "qvdPassword" << "" << false;
        // Fractions of three and of six digits are both accepted, whereas text that is no date
        // makes the user unreadable.
        QTest::newRow("dndUntil iso") << "dndUntil" << "\"2026-12-15T21:00:00.000\"" << true;
        QTest::newRow("dndUntil micro") << "dndUntil" << "\"2026-12-15T21:00:00.123456\"" << true;
        QTest::newRow("dndUntil garbage") << "dndUntil" << "\"tomorrow\"" << false;
        QTest::newRow("miniCrmAccess") << "miniCrmAccess" << R"({"token":"t","expired":"e"})" << true;
        // The member may be absent, but once present it must be complete: a token without its
        // expiry fails the whole user.
        QTest::newRow("miniCrmAccess broken") << "miniCrmAccess" << R"({"token":"t"})" << false;
        QTest::newRow("staffId text") << "staffId" << "\"7\"" << false;
        // clang-format on
    }
    void userReadRules() {
        QFETCH(QString, member);
        QFETCH(QString, value);
        QFETCH(bool, readable);
        Json j = userJson();
        if (value.isEmpty())
            j.erase(member.toStdString());
        else
            j[member.toStdString()] = Json::parse(value.toStdString());
        QCOMPARE(userReadable(j), readable);
    }

    void userRoundTripAndOrder() {
        Json j = accountJson();
        // The account gets both settings and push tokens here, so the empty members checked on the
        // user show that fromAccount does not carry them over.
        j["settings"] = Settings().toBase64().toStdString();
        j["pushTokens"] = Json::parse(R"({"fcm":"abc"})");
        const Account account = Account::fromJson(j);
        const User u = User::fromAccount(account, AppStatus::online, "ann", "hash", "sip-pw", "sip100",
                                         std::nullopt, std::nullopt, QString("api-2"), true, false,
                                         std::nullopt, LoginType::googleOauth);
        QVERIFY(!u.settings);
        QVERIFY(!u.pushTokens);
        // The token passed to fromAccount wins over "api-secret" from the account.
        QCOMPARE(u.apiToken, std::optional<QString>("api-2"));
        const Json out = u.toJson();
        QVERIFY(!out.contains("settings"));
        // Empty push tokens are written as null, while settings get no member at all.
        QVERIFY(out["pushTokens"].is_null());
        QStringList first;
        // Stops after 14 keys: the 13 members that a user writes first, then "id", where the
        // account's remaining members begin.
        for (auto it = out.begin(); it != out.end() && first.size() < 14; ++it)
            first << QString::fromStdString(it.key());
        QCOMPARE(first, QStringList({"appStatus", "username", "password", "qvdPassword", "qvdSip", "apiToken",
                                     "crmIntegrationExists", "loginType", "dndUntil", "projectStatusTime",
                                     "miniCrmAccess", "hasAccessToPowerDialer",
                                     "campaignsHasNumbersForPowerDialer", "id"}));
        QVERIFY(out["loginType"] == "googleOauth");
        QCOMPARE(User::fromJson(out), u);

        // Designated initializers must follow the declaration order of the fields, and fields not
        // named keep the values of u.
        User timed = u.copyWith({.appStatus = AppStatus::dnd1h,
                                 .dndUntil = QDateTime(QDate(2026, 12, 15), QTime(22, 30)),
                                 .miniCrmAccess = MiniCrmAccess{"tok", "2026-12-16"}});
        QCOMPARE(User::fromJson(timed.toJson()), timed);
        // The output puts expired before token, the reverse of the order in which MiniCrmAccess
        // was filled above.
        QCOMPARE(QByteArray::fromStdString(timed.toJson()["miniCrmAccess"].dump()),
                 QByteArray(R"({"expired":"2026-12-16","token":"tok"})"));
    }

    void copyWithKeepsUnsetFields() {
        User u = User::fromJson(userJson());
        // Set directly, so that there is a value for copyWith to keep.
        u.dndUntil = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
        const User dnd = u.copyWith({.appStatus = AppStatus::dnd});
        QCOMPARE(dnd.appStatus, AppStatus::dnd);
        QCOMPARE(dnd.dndUntil, u.dndUntil);
        // An explicit nullopt counts as not given, so 2 January 03:04 stays. copyWith can replace
        // dndUntil but cannot clear it.
        QCOMPARE(u.copyWith({.dndUntil = std::nullopt}).dndUntil, u.dndUntil);
        QCOMPARE(u.copyWith({.hasAccessToPowerDialer = true}).hasAccessToPowerDialer, true);
        // The two differ only in appStatus, so equality has to take the status into account.
        QVERIFY(!(dnd == u));
    }

    void appStatusTexts() {
        QCOMPARE(softdesk::appStatusText(AppStatus::dnd1d), QString("Do not disturb all day"));
        // The lookup returns an optional, so the expected value is wrapped in one: QCOMPARE wants
        // the same type on both sides.
        QCOMPARE(softdesk::loginTypeFromName("appleOauth"), std::optional<LoginType>(LoginType::appleOauth));
    }
};

SOFTDESK_TEST_MAIN(UserTest)
#include "user_test.moc"
