#pragma once

#include <QString>

namespace local_service::endpoints {

// The paths of the default env file's URLs, all on the one main port.
inline const QString softdesk = QStringLiteral("/api/softdesk");           // qvdBackendApi
inline const QString calls = QStringLiteral("/api/calls");                 // api
inline const QString reports = QStringLiteral("/api/reports");             // reportsApi
inline const QString apiV3 = QStringLiteral("/api/v3");                    // apiV3
inline const QString platform = QStringLiteral("/api/platform");           // platformIntegration
inline const QString analytics = QStringLiteral("/api/analytics");         // analyticsApi
inline const QString miniCrm = QStringLiteral("/minicrm");                 // miniCRM
inline const QString powerDialer = QStringLiteral("/api/power-dialer");    // powerDialer
inline const QString tarn = QStringLiteral("/api/tarn");                   // tarn
inline const QString wsNotify = QStringLiteral("/ws/notify");              // wssMessageNotify (+ project id)
inline const QString wsChat = QStringLiteral("/ws/chat");                  // wssMessageChat (+ messenger id)
inline const QString oauthAuthorize = QStringLiteral("/oauth/authorize");  // googleAuthUrl

}  // namespace local_service::endpoints
