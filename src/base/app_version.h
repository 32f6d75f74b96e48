#pragma once

#include "base/app.h"
#include "base/app_info.h"

#include <optional>

namespace softdesk {

// Names the running build in the user-agent texts, the version check and the
// error reports.
class AppVersion : public App {
public:
    // Each requires initialization() to have run; earlier it throws.
    const AppInfo& appInfo() const;
    QString fullName() const;
    QString sipFullName() const;
    QString sipUserAgent() const;
    // The User-Agent of the application's HTTP requests.
    QString httpUserAgent() const;
    Json asJson() const { return appInfo().toJson(); }

    // For tests: where the branch and commit texts are read from.
    void setAssetDir(const QString& dir) { _assetDir = dir; }

    static AppVersion& instance();

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppVersion"; }

private:
    std::optional<AppInfo> _appInfo;
    QString _assetDir = ":/assets";
};

AppVersion& appVersion();

}  // namespace softdesk
