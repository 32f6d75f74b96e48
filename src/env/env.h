#pragma once

#include <QString>
#include <QStringList>

namespace softdesk {

// Build-time settings. Every value is readable only once the configuration
// stage is set (AppConfig::ensureInitialized); reading one earlier is a
// programming error and throws.
class Env {
public:
    static QString value(const char* key);
    // Called by AppConfig once it holds its stage.
    static void markStageReady();

    static QString qvdBackendApi() { return value("qvdBackendApi"); }
    static QString api() { return value("api"); }
    static QString reportsApi() { return value("reportsApi"); }
    static QString apiV3() { return value("apiV3"); }
    static QString platformIntegration() { return value("platformIntegration"); }
    static QString analyticsApi() { return value("analyticsApi"); }
    static QString miniCRM() { return value("miniCRM"); }
    static QString powerDialer() { return value("powerDialer"); }
    static QString tarn() { return value("tarn"); }
    static QString wss() { return value("wss"); }
    static QString wssMessageNotify() { return value("wssMessageNotify"); }
    static QString wssMessageChat() { return value("wssMessageChat"); }
    static QString sipRealm() { return value("sipRealm"); }
    static QString appVexmoor() { return value("appVexmoor"); }
    static QString sentryWindows() { return value("sentryWindows"); }
    static QString support() { return value("support"); }
    static QString forgotPassword() { return value("forgotPassword"); }
    static QString privacyPolicy() { return value("privacyPolicy"); }
    static QString termsOfUse() { return value("termsOfUse"); }
    static QString downloadNewVersionUrl() { return value("downloadNewVersionUrl"); }
    static QString reports() { return value("reports"); }
    static QString telegramIntegration() { return value("telegramIntegration"); }
    static QString viberIntegration() { return value("viberIntegration"); }
    static QString messengerIntegration() { return value("messengerIntegration"); }

    // Settings of ours.
    static QString googleClientId() { return value("googleClientId"); }
    static QString googleAuthUrl() { return value("googleAuthUrl"); }
    static QString googleScopeEmail() { return value("googleScopeEmail"); }
    static QString googleScopeProfile() { return value("googleScopeProfile"); }
    // "host:port" entries the reachability check connects to.
    static QStringList internetProbeTargets() { return list("internetProbeTargets"); }
    // The six built-in STUN servers as "host:port", the service's own first.
    static QStringList stunServers() { return list("stunServers"); }
    // The SIP domain named in Referred-By of attended transfers.
    static QString sipDomain() { return value("sipDomain"); }
    // An extra CA certificate (PEM) trusted for the SIP WebSocket; empty for none.
    static QString sipTrustedCaFile() { return value("sipTrustedCaFile"); }

private:
    static QStringList list(const char* key);
};

}  // namespace softdesk
