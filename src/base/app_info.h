#pragma once

#include "base/json_helpers.h"

#include <QString>

namespace softdesk {

// What build is running: stored under "app_info" and sent by the version check.
struct AppInfo {
    QString name;
    QString version;
    QString branch;
    QString commit;
    QString platform;

    bool operator==(const AppInfo&) const = default;

    static AppInfo fromJson(const Json& j);
    Json toJson() const;
};

}  // namespace softdesk
