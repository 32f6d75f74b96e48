/*
 * Holds the single configuration stage of the process and builds the sign-in parameters of the
 * production stage.
 */
#include "base/app_config.h"

#include "base/app_logs.h"
#include "env/env.h"

#include <stdexcept>

namespace softdesk {

// The two scope values are joined by a space, the separator OAuth uses within one scope parameter.
QMap<QString, QString> ProdStage::googleOauthWebAppCredentials() const {
    return {
        {"clientId", Env::googleClientId()},
        {"redirectUri", Env::appVexmoor()},
        {"scope", Env::googleScopeEmail() + " " + Env::googleScopeProfile()},
        {"responseType", "code"},
        {"prompt", "select_account consent"},
    };
}

void AppConfig::ensureInitialized(std::unique_ptr<AppStage> stage) {
    if (!stage) throw std::invalid_argument("AppConfig: no stage");
    log.d("appConfig:ensureInitialized " + stage->toString());
    if (_stage) throw std::logic_error("AppConfig: the stage is set once");
    _stage = std::move(stage);
    // Reached only once the stage is stored, so a null or second stage throws before this.
    Env::markStageReady();
}

const AppStage& AppConfig::stage() const {
    if (!_stage) throw std::logic_error("AppConfig: the configuration stage is not set");
    return *_stage;
}

AppConfig& appConfig() {
    static AppConfig instance;
    return instance;
}

}  // namespace softdesk
