/*
 * Asks the version service about the build described by the stored app-info record and returns its
 * answer unchanged. The record is read anew on each check, so a refreshed one counts from the next
 * call.
 */
#include "repositories/version_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/app_info_data_provider.h"

#include <stdexcept>

namespace softdesk {

// Only the version provider has a default; a null app-info provider stays null and checkVersion
// then treats it as having no record.
VersionRepository::VersionRepository(std::unique_ptr<AppInfoDataProvider> appInfoDataProvider,
                                     std::unique_ptr<QVDVersionAPIDataProvider> versionDataProvider)
    : _appInfo(std::move(appInfoDataProvider)),
      _version(versionDataProvider ? std::move(versionDataProvider)
                                   : std::make_unique<QVDVersionAPIDataProvider>()) {}

// Defined here because the header only forward-declares AppInfoDataProvider, and deleting it needs
// the full type.
VersionRepository::~VersionRepository() = default;

QCoro::Task<QString> VersionRepository::checkVersion() {
    log.d("VersionRepository:checkVersion");
    const std::optional<AppInfo> info = _appInfo ? _appInfo->getAppInfo() : std::nullopt;
    if (!info) throw std::runtime_error("VersionRepository:checkVersion: no app-info record is stored");
    auto checkQVDVersionTask =
        _version->checkQVDVersion(info->name, info->branch, info->version, info->commit, info->platform);
    co_return co_await std::move(checkQVDVersionTask);
}

}  // namespace softdesk
