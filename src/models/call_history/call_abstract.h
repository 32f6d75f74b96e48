#pragma once

#include "base/json_helpers.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace softdesk {

// What a row of either call list has: the two lists name the calling party
// differently ("caller" / "client"), the rest is common. Two records are
// equal over the seven texts; the contact id takes no part.
struct CallAbstract {
    QString clientId;
    QString calldate;
    QString caller;
    QString dst;
    QString callType;
    QString disposition;
    QString clientName;
    std::optional<long long> vxmrContactId;

    bool operator==(const CallAbstract& other) const;

    // "incoming", "outgoing", "callback" or "internal" (any other server type).
    QString getCallType() const;
    // The far party: the called one of an outgoing call, else the caller.
    QString getCallerNumber() const;
    QString getClearedPhoneNumber() const;
    QString getFormattedCallerNumber() const;
    // "HH:MM" for a call of today (local time), else "YYYY-MM-DD HH:MM";
    // a date that cannot be read is shown as the server wrote it.
    QString getCallTime(const QDateTime& now = QDateTime::currentDateTime()) const;

    // "calldate" as the server writes it: ISO 8601, a blank allowed for the
    // "T"; without a zone it is local time. Invalid when unreadable.
    static QDateTime parseCallDate(const QString& text);

protected:
    // The common members; `callerKey` names the calling party's member.
    static void readCommon(CallAbstract& call, const Json& j, const char* record, const char* callerKey);
    // A text member: absent or null is empty, a number its decimal text.
    static QString textOf(const Json& j, const char* key);
};

}  // namespace softdesk
