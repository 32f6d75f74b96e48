#pragma once

#include <QMap>
#include <QString>

#include <memory>

namespace softdesk {

// The configuration stage of the process. Production is the only stage of
// this build.
class AppStage {
public:
    virtual ~AppStage() = default;
    virtual QString toString() const = 0;
    // The parameters of Google sign-in: "clientId", "redirectUri", "scope",
    // "responseType", "prompt".
    virtual QMap<QString, QString> googleOauthWebAppCredentials() const = 0;
};

class ProdStage : public AppStage {
public:
    QString toString() const override { return "ProdStage"; }
    QMap<QString, QString> googleOauthWebAppCredentials() const override;
};

class AppConfig {
public:
    // Stores the stage; set exactly once, by main.
    void ensureInitialized(std::unique_ptr<AppStage> stage);
    bool isInitialized() const { return _stage != nullptr; }
    // Throws std::logic_error before ensureInitialized.
    const AppStage& stage() const;

private:
    std::unique_ptr<AppStage> _stage;
};

AppConfig& appConfig();

}  // namespace softdesk
