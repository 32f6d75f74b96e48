/*
 * Turns the state of a call into the texts a view shows: names, organizations, duration, status
 * and the reason it ended. callEndReason returns an untranslated source text, while
 * getExtendedStatusText translates the call's endReason each time it is asked, so the text follows
 * the translation installed at that moment. The free functions that take a call accept null and
 * then return an empty text.
 */
#include "models/extended_call.h"

#include "models/call_text_helpers.h"
#include "services/helpers/transformer_helper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <cmath>

namespace softdesk {

QString extendedStatusName(ExtendedCallStatuses status) {
    switch (status) {
    case ExtendedCallStatuses::init: return QStringLiteral("init");
    case ExtendedCallStatuses::connecting: return QStringLiteral("connecting");
    case ExtendedCallStatuses::progress: return QStringLiteral("progress");
    case ExtendedCallStatuses::busy: return QStringLiteral("busy");
    case ExtendedCallStatuses::ended: return QStringLiteral("ended");
    case ExtendedCallStatuses::declined: return QStringLiteral("declined");
    }
    // Reached only for a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new status is not handled.
    return {};
}

QString extendedTypeName(ExtendedCallTypes type) {
    switch (type) {
    case ExtendedCallTypes::outgoing: return QStringLiteral("outgoing");
    case ExtendedCallTypes::incoming: return QStringLiteral("incoming");
    case ExtendedCallTypes::powerDialer: return QStringLiteral("powerDialer");
    case ExtendedCallTypes::deepLink: return QStringLiteral("deepLink");
    case ExtendedCallTypes::deepLinkSpy: return QStringLiteral("deepLinkSpy");
    }
    return {};
}

QString ExtendedCall::duration(qint64 nowMs) const {
    // A start of 0 means that no start time is set; without this check the duration would be
    // counted from the epoch.
    if (callStart == 0) return call_text::prettyDuration(0);
    // A negative time asks for the current clock. Passing one nowMs for several calls measures
    // them at the same moment.
    if (nowMs < 0) nowMs = QDateTime::currentMSecsSinceEpoch();
    // Rounds to the nearest second: 1499 ms counts as 1 and 1500 ms as 2.
    return call_text::prettyDuration(std::llround(double(nowMs - callStart) / 1000.0));
}

QString ExtendedCall::getName(const QString& fallback) const {
    QString name = fallback;
    // A set clientName wins even when it is empty, and the card is then not consulted. A card
    // whose names are all empty leaves the fallback in place.
    if (clientName) {
        name = *clientName;
    } else if (crmCallData) {
        if (auto n = crmCallData->getClientName()) name = *n;
    }
    return TransformerHelper::prettyDirectionTransformer(name);
}

QString ExtendedCall::getOrganizations(const QString& fallback) const {
    if (crmCallData) {
        const QString names = crmCallData->getOrganizationsNames();
        // A card without organization names gives an empty text, so it is treated like no card.
        if (!names.isEmpty()) return names;
    }
    return fallback;
}

QString ExtendedCall::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The checks run from specific to general and the first match wins, by code or by cause. Code 486
// gives "Declined" when the originator is local and "Busy" otherwise. A remote 603 with the cause
// "Busy" gives "Busy", because that check comes before the one for 603.
QString callEndReason(std::optional<int> code, const QString& cause, const QString& originator) {
    // A missing code becomes 0, which matches none of the codes below, so the cause alone decides.
    const int c = code.value_or(0);
    const bool local = originator == QLatin1String("local");
    // Our own refusal of a ringing call is sent as 486 or 603.
    if (local &&
        (c == 486 || c == 603 || cause == QLatin1String("Busy") || cause == QLatin1String("Rejected")))
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Declined"));
    if (c == 486 || c == 600 || cause == QLatin1String("Busy"))
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Busy"));
    if (c == 404 || c == 410 || c == 484 || c == 604 || cause == QLatin1String("Not Found") ||
        cause == QLatin1String("Address Incomplete"))
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Not found"));
    if (c == 403 || c == 603 || cause == QLatin1String("Rejected"))
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Declined"));
    if (c == 408 || c == 480 || cause == QLatin1String("Request Timeout") ||
        cause == QLatin1String("Unavailable"))
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "No answer"));
    if (c == 488 || c == 606 || cause == QLatin1String("WebRTC Error") ||
        cause == QLatin1String("Incompatible SDP") || cause == QLatin1String("Bad Media Description"))
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "No media"));
    if (cause == QLatin1String("Connection Error"))
        return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "No connection"));
    // Catches the remaining error codes, so it must stay last: 500 with no known cause gives
    // "Failed", while 200 or no code gives an empty text.
    if (c >= 400) return QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Failed"));
    return {};
}

// The order of the checks inside a state sets their priority. During a conversation hold comes
// before a transfer refusal, and a refusal before mute, so a muted call with a refused transfer
// shows the refusal.
QString getExtendedStatusText(const ExtendedCall* call) {
    if (!call) return {};
    switch (call->extendedStatus) {
    case ExtendedCallStatuses::init: return QCoreApplication::translate("softdesk", "Connecting");
    case ExtendedCallStatuses::connecting:
        // An answered call waits for its confirmation, not for the user.
        if (call->isAnswering) return QCoreApplication::translate("softdesk", "Connecting");
        return call->isIncomingType() ? QCoreApplication::translate("softdesk", "Incoming call")
                                      : QCoreApplication::translate("softdesk", "Ringing");
    case ExtendedCallStatuses::progress:
        // A held call stays "On hold": the refusal is told beside it.
        if (call->isHold()) return QCoreApplication::translate("softdesk", "On hold");
        if (!call->transferRefusal.isEmpty()) return getTransferRefusalText(call);
        if (call->isMuted) return QCoreApplication::translate("softdesk", "Muted");
        return QCoreApplication::translate("softdesk", "Talking");
    case ExtendedCallStatuses::busy: return QCoreApplication::translate("softdesk", "Busy");
    case ExtendedCallStatuses::declined: return QCoreApplication::translate("softdesk", "Declined");
    case ExtendedCallStatuses::ended:
        // A transfer target takes precedence over an end reason. The target is appended as it
        // stands, without translation.
        if (!call->transferredTo.isEmpty())
            return QCoreApplication::translate("softdesk", "Transferred to") + ' ' + call->transferredTo;
        // The stored reason serves as the translation key, so it must be the English source text,
        // as callEndReason returns it. With no translation for it, Qt returns the key itself.
        if (!call->endReason.isEmpty())
            return QCoreApplication::translate("softdesk", call->endReason.toUtf8().constData());
        return QCoreApplication::translate("softdesk", "Ended");
    }
    return {};
}

QString getTransferRefusalText(const ExtendedCall* call) {
    if (!call || call->transferRefusal.isEmpty()) return {};
    // This text is shown alone, without the "Transfer refused" prefix that goes before the other
    // reasons.
    if (call->transferRefusal == QLatin1String(kTransferConsultedHungUp))
        return QCoreApplication::translate("softdesk", kTransferConsultedHungUp);
    return QCoreApplication::translate("softdesk", "Transfer refused") + QStringLiteral(": ") +
           QCoreApplication::translate("softdesk", call->transferRefusal.toUtf8().constData());
}

QString getDurationText(const ExtendedCall* call, qint64 nowMs) {
    if (!call) return {};
    // A call that rings or is being dialled counts from its creation.
    return call->duration(nowMs);
}

}  // namespace softdesk
