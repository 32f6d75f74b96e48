#pragma once

#include "base/app.h"

#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace softdesk {

// Debug flags from the "debug.env" asset.
class AppDebug : public App {
public:
    bool debugMode() const { return _debugMode; }
    bool localStorageEncryption() const { return _localStorageEncryption; }
    std::optional<QString> debugProxy() const { return _debugProxy; }
    bool sipLogs() const { return _sipLogs; }
    // debugMode without the stage check, for the log's early path.
    bool debugModeIfReady() const { return _debugMode; }

    nlohmann::ordered_json toJson() const;

    // Applies the rules of the debug file to already parsed KEY=VALUE pairs.
    void apply(const QMap<QString, QString>& values);
    // The common ".env" form: KEY=VALUE lines, "#" comments, optional quotes,
    // optional "export ". Returns nothing when a line cannot be parsed.
    static std::optional<QMap<QString, QString>> parseEnv(const QByteArray& text);

    // Where initialization() reads the file; the application's asset by default.
    void setAssetPath(const QString& path) { _assetPath = path; }

    static AppDebug& instance();

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppDebug"; }

private:
    bool _debugMode = false;
    bool _localStorageEncryption = true;
    std::optional<QString> _debugProxy;
    bool _sipLogs = false;
    QString _assetPath = ":/assets/debug.env";
};

// Requires the configuration stage to be set.
AppDebug& appDebug();

}  // namespace softdesk
