/*
 * Builds the visitor record from the service's JSON, top down: the outer record reads its own
 * members, then hands each list item to the reader of the nested type. Project id, client id and
 * reports base travel through the levels unchanged, because only the innermost event needs them
 * for its call-log link. Nothing here catches an error, so one bad nested item fails the whole
 * record. Members read through the small helpers may be absent; those read with the require
 * functions may not.
 */
#include "models/scout_info.h"

#include <QUrl>

namespace softdesk {

namespace {

// Folds an absent member into an empty string, so the two can't be told apart afterwards;
// isEmptyData() relies on this.
QString text(const Json& j, const char* record, const char* key) {
    return json::optionalString(j, record, key).value_or(QString());
}

// The caller picks the fallback: 0 for the visitor's counters, -1 for an event's duration and
// time.
long long integer(const Json& j, const char* record, const char* key, long long fallback) {
    return json::optionalInt(j, record, key).value_or(fallback);
}

// Returns a reference into `j`, which must outlive its use. For an absent or null list it refers
// to a shared static array, since a reference to a local one would dangle. Any other type is an
// error and not an empty list.
const Json& list(const Json& j, const char* record, const char* key) {
    static const Json empty = Json::array();
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return empty;
    if (!it->is_array()) json::fail(record, key, "is not a list");
    return *it;
}

}  // namespace

SessionData SessionData::fromJson(const Json& j, const QString& projectId, const QString& clientId,
                                  const QString& reportsBase) {
    constexpr const char* r = "SessionData";
    SessionData d;
    d.callee = text(j, r, "callee");
    d.caller = text(j, r, "caller");
    d.date = json::requireInt(j, r, "date");
    // -1 marks a missing duration, which keeps it apart from a real one of 0.
    d.duration = integer(j, r, "duration", -1);
    d.status = text(j, r, "status");
    d.title = text(j, r, "title");
    d.time = integer(j, r, "time", -1);
    d.type = json::requireString(j, r, "type");
    d.path = text(j, r, "path");
    // An event without the key keeps an empty link, while one with a null id still gets a link.
    if (j.contains("callId")) {
        // A null id is written as "null", as the service's call log expects it.
        // The ids are the server's and the visitor's text: each is encoded,
        // so none can add a path step or a query parameter of its own.
        auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
        // Encoding turns an id such as "a b&c" into "a%20b%26c", so the ampersand stays part of
        // the value.
        const QString callId = encoded(json::optionalString(j, r, "callId").value_or("null"));
        // The base must bring its own trailing slash, as none is added before "call_log/". The one
        // call id fills both uniqueId and linkedId.
        d.callLogLink = reportsBase + "call_log/" + encoded(projectId) + "/client-card?uniqueId=" + callId +
                        "&linkedId=" + callId + "&clientId=" + encoded(clientId);
    }
    return d;
}

SummarySession SummarySession::fromJson(const Json& j) {
    constexpr const char* r = "SummarySession";
    SummarySession s;
    s.browser = text(j, r, "browser");
    s.dateOfSession = json::requireInt(j, r, "dateOfSession");
    s.device = text(j, r, "device");
    s.geostation = json::requireString(j, r, "geostation");
    s.operatingSystem = text(j, r, "operatingSystem");
    s.city = text(j, r, "city");
    s.countryIso = text(j, r, "countryIso");
    return s;
}

UTMSession UTMSession::fromJson(const Json& j) {
    constexpr const char* r = "UTMSession";
    UTMSession u;
    u.campaign = json::requireString(j, r, "campaign");
    u.content = json::requireString(j, r, "content");
    u.medium = json::requireString(j, r, "medium");
    u.referral = json::requireString(j, r, "referral");
    u.source = json::requireString(j, r, "source");
    u.term = json::requireString(j, r, "term");
    return u;
}

Session Session::fromJson(const Json& j, const QString& projectId, const QString& clientId,
                          const QString& reportsBase) {
    constexpr const char* r = "Session";
    Session s;
    // The list must be present here, unlike the visitor's own lists, though it may be empty.
    // Events keep the order in which the service sent them.
    for (const Json& item : json::requireArray(j, r, "sessionData")) {
        s.sessionData.push_back(SessionData::fromJson(item, projectId, clientId, reportsBase));
    }
    s.summarySession = SummarySession::fromJson(json::requireObject(j, r, "summarySession"));
    s.utmSession = UTMSession::fromJson(json::requireObject(j, r, "utmSession"));
    return s;
}

PageView PageView::fromJson(const Json& j) {
    constexpr const char* r = "PageView";
    PageView p;
    p.count = json::requireInt(j, r, "count");
    p.lastIner = json::requireInt(j, r, "lastIner");
    p.path = json::requireString(j, r, "path");
    p.time = json::requireInt(j, r, "time");
    p.title = json::requireString(j, r, "title");
    return p;
}

ScoutInfo ScoutInfo::fromJson(const Json& j, const QString& projectId, const QString& clientId,
                              const QString& reportsBase) {
    constexpr const char* r = "ScoutInfo";
    // Checked first because the helpers below search `j` by key and expect an object.
    if (!j.is_object()) throw ModelError("ScoutInfo: not a JSON object");
    ScoutInfo s;
    s.device = text(j, r, "device");
    s.browser = text(j, r, "browser");
    s.city = text(j, r, "city");
    s.countryIso = text(j, r, "countryIso");
    s.source = text(j, r, "source");
    s.medium = text(j, r, "medium");
    s.campaign = text(j, r, "campaign");
    s.content = text(j, r, "content");
    s.term = text(j, r, "term");
    s.operatingSystem = text(j, r, "operatingSystem");
    // Counters fall back to 0, the value isEmptyData() takes as no data.
    s.countOfPagesViews = integer(j, r, "countOfPagesViews", 0);
    s.totalCalls = integer(j, r, "totalCalls", 0);
    s.referral = text(j, r, "referral");
    s.geostation = text(j, r, "geostation");
    s.sessionsForPeriod = integer(j, r, "sessionsForPeriod", 0);
    s.forPeriodCalls = integer(j, r, "forPeriodCalls", 0);
    s.daysFromLastSession = integer(j, r, "daysFromLastSession", 0);
    s.daysFromFirstSession = integer(j, r, "daysFromFirstSession", 0);
    for (const Json& item : list(j, r, "topPageviews"))
        s.topPageviews.push_back(PageView::fromJson(item));
    for (const Json& item : list(j, r, "allSessions")) {
        s.allSessions.push_back(Session::fromJson(item, projectId, clientId, reportsBase));
    }
    return s;
}

// True when each member still has its empty value, as after reading "{}". One nonzero counter,
// such as totalCalls 1, or one list item is enough to make it false. A new member has to be added
// to these checks by hand, or data held only there would go unseen.
bool ScoutInfo::isEmptyData() const {
    const QString* texts[] = {&device,   &browser, &city, &countryIso,      &source,   &medium,
                              &campaign, &content, &term, &operatingSystem, &referral, &geostation};
    for (const QString* t : texts) {
        if (!t->isEmpty()) return false;
    }
    const long long numbers[] = {countOfPagesViews, totalCalls,          sessionsForPeriod,
                                 forPeriodCalls,    daysFromLastSession, daysFromFirstSession};
    for (long long n : numbers) {
        if (n != 0) return false;
    }
    return allSessions.empty() && topPageviews.empty();
}

}  // namespace softdesk
