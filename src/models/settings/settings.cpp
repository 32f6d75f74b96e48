/*
 * Converts the settings record to and from JSON, and that JSON to and from Base64 text. Each
 * section reads and writes its own object, and the whole record joins them under fixed keys.
 * Readers throw at the first member that breaks its rule; the exception is caught only in
 * readBase64(), which logs it and returns nothing. Keys in a toJson() and its fromJson() have to
 * stay paired, or a saved record would no longer load.
 */
#include "models/settings/settings.h"

#include "models/model_log.h"

#include <QByteArray>

namespace softdesk {

namespace {

// An absent key and a null both mean that no device is chosen. Anything else must be an object, so
// a damaged entry raises an error and isn't taken for "no device".
std::optional<AudioDevice> readDevice(const Json& j, const char* record, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_object()) json::fail(record, key, "is not an object");
    return AudioDevice::fromJson(*it);
}

// A number written by an older build may lack its fraction ("appWidth":400);
// it is read as the float it stands for instead of discarding the record.
double readDouble(const Json& j, const char* record, const char* key, std::optional<double> missing) {
    // A given `missing` makes the member optional with that fallback; std::nullopt makes it
    // required.
    if (missing) return json::optionalDouble(j, record, key).value_or(*missing);
    return json::requireDouble(j, record, key);
}

// Always written with a fraction, so 400 goes out as 400.0.
Json floatJson(double v) { return Json(v); }

}  // namespace

// Accounts are appended in stored order, with duplicates kept. One unreadable account fails the
// whole section.
AccountsSettings AccountsSettings::fromJson(const Json& j) {
    AccountsSettings s;
    for (const Json& a : json::requireArray(j, "AccountsSettings", "accounts")) {
        if (!a.is_object()) json::fail("AccountsSettings", "accounts", "holds an item that is not an object");
        s.accounts << Account::fromJson(a);
    }
    return s;
}

Json AccountsSettings::toJson() const {
    Json list = Json::array();
    for (const Account& a : accounts)
        list.push_back(a.toJson());
    Json j = Json::object();
    j["accounts"] = list;
    return j;
}

ApplicationSettings ApplicationSettings::fromJson(const Json& j) {
    constexpr const char* r = "ApplicationSettings";
    ApplicationSettings s;
    s.alwaysOnTop = json::requireBool(j, r, "alwaysOnTop");
    s.lang = json::requireString(j, r, "lang");
    // The size may be absent, unlike the two members above. The fallbacks repeat the initial
    // values in the struct, so a change to one has to be made in both places.
    s.appWidth = readDouble(j, r, "appWidth", 400.0);
    s.appHeight = readDouble(j, r, "appHeight", 710.0);
    return s;
}

Json ApplicationSettings::toJson() const {
    Json j = Json::object();
    j["alwaysOnTop"] = alwaysOnTop;
    j["lang"] = json::str(lang);
    j["appWidth"] = floatJson(appWidth);
    j["appHeight"] = floatJson(appHeight);
    return j;
}

NotificationsAndSoundsSettings NotificationsAndSoundsSettings::fromJson(const Json& j) {
    constexpr const char* r = "NotificationsAndSoundsSettings";
    NotificationsAndSoundsSettings s;
    // Passing std::nullopt makes the volume required: a record without it is rejected, not set to
    // 100.
    s.ringtoneVolumeLevel = readDouble(j, r, "ringtoneVolumeLevel", std::nullopt);
    s.isMessengerPushNotificationEnabled = json::requireBool(j, r, "isMessengerPushNotificationEnabled");
    s.isMessengerSoundNotificationOnDialogueEnabled =
        json::requireBool(j, r, "isMessengerSoundNotificationOnDialogueEnabled");
    s.isMessengerSoundNotificationOnMessageEnabled =
        json::requireBool(j, r, "isMessengerSoundNotificationOnMessageEnabled");
    s.ringtoneFileName = json::requireString(j, r, "ringtoneFileName");
    s.audioInput = readDevice(j, r, "audioInput");
    s.audioOutput = readDevice(j, r, "audioOutput");
    return s;
}

Json NotificationsAndSoundsSettings::toJson() const {
    Json j = Json::object();
    j["ringtoneVolumeLevel"] = floatJson(ringtoneVolumeLevel);
    j["ringtoneFileName"] = json::str(ringtoneFileName);
    j["isMessengerPushNotificationEnabled"] = isMessengerPushNotificationEnabled;
    j["isMessengerSoundNotificationOnDialogueEnabled"] = isMessengerSoundNotificationOnDialogueEnabled;
    j["isMessengerSoundNotificationOnMessageEnabled"] = isMessengerSoundNotificationOnMessageEnabled;
    // A missing device is written as null, so the key is present in each written record. The
    // field-by-field comparison in the settings merge needs it there to notice a device being
    // chosen or cleared.
    j["audioInput"] = audioInput ? audioInput->toJson() : Json(nullptr);
    j["audioOutput"] = audioOutput ? audioOutput->toJson() : Json(nullptr);
    return j;
}

ScoutSettings ScoutSettings::fromJson(const Json& j) {
    constexpr const char* r = "ScoutSettings";
    ScoutSettings s;
    // Period and limit are carried as text and not parsed here, so whoever needs a number has to
    // convert them.
    s.periodInDays = json::requireString(j, r, "periodInDays");
    s.sessionsLimit = json::requireString(j, r, "sessionsLimit");
    s.enabledGeneralInfo = json::requireBool(j, r, "enabledGeneralInfo");
    s.enabledTopPagesForPeriod = json::requireBool(j, r, "enabledTopPagesForPeriod");
    s.enabledAllSessionsForPeriod = json::requireBool(j, r, "enabledAllSessionsForPeriod");
    return s;
}

Json ScoutSettings::toJson() const {
    Json j = Json::object();
    j["periodInDays"] = json::str(periodInDays);
    j["sessionsLimit"] = json::str(sessionsLimit);
    j["enabledGeneralInfo"] = enabledGeneralInfo;
    j["enabledTopPagesForPeriod"] = enabledTopPagesForPeriod;
    j["enabledAllSessionsForPeriod"] = enabledAllSessionsForPeriod;
    return j;
}

CallHistorySettings CallHistorySettings::fromJson(const Json& j) {
    CallHistorySettings s;
    s.periodInDays = json::requireString(j, "CallHistorySettings", "periodInDays");
    s.callsLimit = json::requireString(j, "CallHistorySettings", "callsLimit");
    return s;
}

Json CallHistorySettings::toJson() const {
    Json j = Json::object();
    j["periodInDays"] = json::str(periodInDays);
    j["callsLimit"] = json::str(callsLimit);
    return j;
}

// Both members are required although the struct gives them initial values; those values serve a
// record made in code, not one being read.
VoIPSettings VoIPSettings::fromJson(const Json& j) {
    VoIPSettings s;
    s.declineInbound = json::requireBool(j, "VoIPSettings", "declineInbound");
    s.userSTUNServer = json::requireString(j, "VoIPSettings", "userSTUNServer");
    return s;
}

Json VoIPSettings::toJson() const {
    Json j = Json::object();
    j["declineInbound"] = declineInbound;
    j["userSTUNServer"] = json::str(userSTUNServer);
    return j;
}

// Each member may be absent on its own: a section holding only "dialingDuration": "45" gives 60,
// 45 and false. The fallbacks match the struct's initial values and must be kept equal to them.
PowerDialerSettings PowerDialerSettings::fromJson(const Json& j) {
    constexpr const char* r = "PowerDialerSettings";
    PowerDialerSettings s;
    s.timeoutBetweenCalls = json::optionalString(j, r, "timeoutBetweenCalls").value_or("60");
    s.dialingDuration = json::optionalString(j, r, "dialingDuration").value_or("30");
    s.isPriority = json::optionalBool(j, r, "isPriority").value_or(false);
    return s;
}

Json PowerDialerSettings::toJson() const {
    Json j = Json::object();
    j["timeoutBetweenCalls"] = json::str(timeoutBetweenCalls);
    j["dialingDuration"] = json::str(dialingDuration);
    j["isPriority"] = isPriority;
    return j;
}

// Six sections are required and the power dialer's alone is optional. The result is all or
// nothing: an error in one section leaves the caller with no record, even if the others were
// readable.
Settings Settings::fromJson(const Json& j) {
    constexpr const char* r = "Settings";
    Settings s;
    s.accountsSettings = AccountsSettings::fromJson(json::requireObject(j, r, "accountsSettings"));
    s.applicationSettings = ApplicationSettings::fromJson(json::requireObject(j, r, "applicationSettings"));
    s.notificationsAndSoundsSettings =
        NotificationsAndSoundsSettings::fromJson(json::requireObject(j, r, "notificationsAndSoundsSettings"));
    s.scoutSettings = ScoutSettings::fromJson(json::requireObject(j, r, "scoutSettings"));
    s.callHistorySettings = CallHistorySettings::fromJson(json::requireObject(j, r, "callHistorySettings"));
    s.voIPSettings = VoIPSettings::fromJson(json::requireObject(j, r, "voIPSettings"));
    auto pd = j.find("powerDialerSettings");
    // With the section absent or null, the defaults already in `s` stand. A value of another type
    // is still an error.
    if (pd != j.end() && !pd->is_null()) {
        if (!pd->is_object()) json::fail(r, "powerDialerSettings", "is not an object");
        s.powerDialerSettings = PowerDialerSettings::fromJson(*pd);
    }
    return s;
}

// Writes all seven sections, so a record read without the power dialer's gains it at the next
// write. The section keys also form the first half of the field names used in the settings merge,
// as in "applicationSettings.lang"; renaming one affects both stored records and recorded changes.
Json Settings::toJson() const {
    Json j = Json::object();
    j["accountsSettings"] = accountsSettings.toJson();
    j["applicationSettings"] = applicationSettings.toJson();
    j["notificationsAndSoundsSettings"] = notificationsAndSoundsSettings.toJson();
    j["scoutSettings"] = scoutSettings.toJson();
    j["callHistorySettings"] = callHistorySettings.toJson();
    j["voIPSettings"] = voIPSettings.toJson();
    j["powerDialerSettings"] = powerDialerSettings.toJson();
    return j;
}

// Base64 output is plain ASCII, so the Latin-1 conversion loses nothing.
QString Settings::toBase64() const { return QString::fromLatin1(json::dump(toJson()).toBase64()); }

// Callers that must tell an unreadable text from real default settings need readBase64(), as the
// two look the same here.
Settings Settings::fromBase64(const std::optional<QString>& text) {
    return readBase64(text).value_or(defaultState());
}

std::optional<Settings> Settings::readBase64(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    try {
        // Strict decoding stops at a character outside the Base64 alphabet. The lenient mode would
        // skip it and hand altered bytes to the parser.
        const auto decoded =
            QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Thrown inside the try block so that a decoding failure takes the same path as a parse or
        // member error: logged, then absent.
        if (!decoded) throw ModelError("the cloud settings are not Base64");
        return fromJson(json::parse(*decoded));
    } catch (const std::exception& e) {
        modelLogError("Settings:fromBase64", QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

}  // namespace softdesk
