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
    if (callStart == 0) return call_text::prettyDuration(0);
    if (nowMs < 0) nowMs = QDateTime::currentMSecsSinceEpoch();
    return call_text::prettyDuration(std::llround(double(nowMs - callStart) / 1000.0));
}

QString ExtendedCall::getName(const QString& fallback) const {
    QString name = fallback;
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
        if (!names.isEmpty()) return names;
    }
    return fallback;
}

QString ExtendedCall::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString getExtendedStatusText(const ExtendedCall* call) {
    if (!call) return {};
    QString name = extendedStatusName(call->extendedStatus);
    name[0] = name[0].toUpper();
    return name == QLatin1String("Init") ? QStringLiteral("Connecting") : name;
}

QString getDurationText(const ExtendedCall* call, qint64 nowMs) {
    if (!call) return {};
    if (call->extendedStatus == ExtendedCallStatuses::progress ||
        call->extendedStatus == ExtendedCallStatuses::ended)
        return call->duration(nowMs);
    return QCoreApplication::translate("StrHelper", "Waiting") + QStringLiteral(" ... : ") +
           call->duration(nowMs);
}

}  // namespace softdesk
