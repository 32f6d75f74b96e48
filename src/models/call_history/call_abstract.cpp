/*
 * Fills the members common to both call lists from JSON and derives from them what a row shows.
 * The getters work on the stored texts at each call and cache nothing, so readCommon has to run
 * first. The direction found by getCallType decides which number getCallerNumber picks, and the
 * cleared and the formatted number both start from that one.
 */
#include "models/call_history/call_abstract.h"

#include "services/helpers/transformer_helper.h"

#include <QTimeZone>

namespace softdesk {

bool CallAbstract::operator==(const CallAbstract& other) const {
    return clientId == other.clientId && calldate == other.calldate && caller == other.caller &&
           dst == other.dst && callType == other.callType && disposition == other.disposition &&
           clientName == other.clientName;
}

QString CallAbstract::getCallType() const {
    if (callType == QLatin1String("in") || callType == QLatin1String("transitin")) return "incoming";
    if (callType == QLatin1String("out") || callType == QLatin1String("transitout")) return "outgoing";
    if (callType == QLatin1String("callback")) return "callback";
    // An empty type lands here too, and getCallerNumber then gives the caller.
    return "internal";
}

QString CallAbstract::getCallerNumber() const {
    return getCallType() == QLatin1String("outgoing") ? dst : caller;
}

QString CallAbstract::getClearedPhoneNumber() const {
    return TransformerHelper::clearedPhoneNumber(getCallerNumber());
}

QString CallAbstract::getFormattedCallerNumber() const {
    return TransformerHelper::prettyDirectionTransformer(getCallerNumber());
}

QDateTime CallAbstract::parseCallDate(const QString& text) {
    QString iso = text.trimmed();
    // "2026-12-16 10:15:00" is the server's usual form.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime::fromString(iso, Qt::ISODate);
    return when;
}

QString CallAbstract::getCallTime(const QDateTime& now) const {
    const QDateTime when = parseCallDate(calldate);
    if (!when.isValid()) return calldate;
    // Both dates are compared in local time, since a zone can move the day: "2026-12-16T23:30:00Z"
    // is 01:30 on the 17th at UTC+2.
    const QDateTime local = when.toLocalTime();
    if (local.date() == now.toLocalTime().date()) return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString CallAbstract::textOf(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    // No type is refused here: 42 gives "42" and true gives "true".
    return QString::fromStdString(it->dump());
}

void CallAbstract::readCommon(CallAbstract& call, const Json& j, const char* record, const char* callerKey) {
    if (!j.is_object()) throw ModelError(std::string(record) + ": not a JSON object");
    call.clientId = textOf(j, "client_id");
    // The only member read through requireString; the others go through textOf, which accepts
    // absence and null.
    call.calldate = json::requireString(j, record, "calldate");
    call.caller = textOf(j, callerKey);
    call.dst = textOf(j, "dst");
    call.callType = textOf(j, "call_type");
    call.disposition = textOf(j, "disposition");
    call.clientName = textOf(j, "client_name");
}

}  // namespace softdesk
