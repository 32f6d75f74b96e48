#pragma once

#include "base/json_helpers.h"

#include <QString>

#include <vector>

namespace softdesk {

// One event of a visit: a page view, a call or another kind.
struct SessionData {
    QString callee;
    QString caller;
    long long date = 0;
    long long duration = -1;
    QString status;
    QString title;
    long long time = -1;
    QString type;
    QString path;
    QString callLogLink;

    // Title, time and the call-log link take no part.
    bool operator==(const SessionData& o) const {
        return callee == o.callee && caller == o.caller && date == o.date && duration == o.duration &&
               status == o.status && type == o.type && path == o.path;
    }

    // `reportsBase`: the call log's address prefix, joined as it stands.
    static SessionData fromJson(const Json& j, const QString& projectId, const QString& clientId,
                                const QString& reportsBase);
};

struct SummarySession {
    QString browser;
    long long dateOfSession = 0;
    QString device;
    QString geostation;
    QString operatingSystem;
    QString city;
    QString countryIso;

    bool operator==(const SummarySession&) const = default;
    static SummarySession fromJson(const Json& j);
};

struct UTMSession {
    QString campaign;
    QString content;
    QString medium;
    QString referral;
    QString source;
    QString term;

    bool operator==(const UTMSession&) const = default;
    static UTMSession fromJson(const Json& j);
};

struct Session {
    std::vector<SessionData> sessionData;
    SummarySession summarySession;
    UTMSession utmSession;

    bool operator==(const Session&) const = default;
    static Session fromJson(const Json& j, const QString& projectId, const QString& clientId,
                            const QString& reportsBase);
};

struct PageView {
    long long count = 0;
    long long lastIner = 0;
    QString path;
    long long time = 0;
    QString title;

    bool operator==(const PageView&) const = default;
    static PageView fromJson(const Json& j);
};

// What the service's analytics know about one web visitor over a period.
struct ScoutInfo {
    QString device;
    QString browser;
    QString city;
    QString countryIso;
    QString source;
    QString medium;
    QString campaign;
    QString content;
    QString term;
    QString operatingSystem;
    long long countOfPagesViews = 0;
    long long totalCalls = 0;
    QString referral;
    QString geostation;
    long long sessionsForPeriod = 0;
    long long forPeriodCalls = 0;
    long long daysFromLastSession = 0;
    long long daysFromFirstSession = 0;
    std::vector<PageView> topPageviews;
    std::vector<Session> allSessions;

    bool operator==(const ScoutInfo&) const = default;

    // `projectId` and `clientId` are those of the request; with `reportsBase`
    // they only make the events' call-log links. Throws ModelError.
    static ScoutInfo fromJson(const Json& j, const QString& projectId, const QString& clientId,
                              const QString& reportsBase);

    bool isEmptyData() const;
};

}  // namespace softdesk
