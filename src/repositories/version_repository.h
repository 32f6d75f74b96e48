#pragma once

#include "data_providers/api_data_providers/qvd_version_api_data_provider.h"

#include <QCoroTask>

#include <memory>

namespace softdesk {

class AppInfoDataProvider;

// Whether a newer version of this build exists.
class VersionRepository {
public:
    VersionRepository(std::unique_ptr<AppInfoDataProvider> appInfoDataProvider,
                      std::unique_ptr<QVDVersionAPIDataProvider> versionDataProvider);
    ~VersionRepository();

    // The severity name for the stored app-info record ("none" when up to
    // date); throws when no record is stored or the check fails.
    QCoro::Task<QString> checkVersion();

private:
    std::unique_ptr<AppInfoDataProvider> _appInfo;
    std::unique_ptr<QVDVersionAPIDataProvider> _version;
};

}  // namespace softdesk
