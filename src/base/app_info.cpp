/*
 * Converts the build details field by field between the struct and JSON.
 */
#include "base/app_info.h"

namespace softdesk {

AppInfo AppInfo::fromJson(const Json& j) {
    AppInfo info;
    info.name = json::requireString(j, "AppInfo", "name");
    info.version = json::requireString(j, "AppInfo", "version");
    info.branch = json::requireString(j, "AppInfo", "branch");
    info.commit = json::requireString(j, "AppInfo", "commit");
    info.platform = json::requireString(j, "AppInfo", "platform");
    return info;
}

// The keys must stay in step with fromJson, which asks for each of them by the same name.
Json AppInfo::toJson() const {
    Json j;
    j["name"] = json::str(name);
    j["version"] = json::str(version);
    j["branch"] = json::str(branch);
    j["commit"] = json::str(commit);
    j["platform"] = json::str(platform);
    return j;
}

}  // namespace softdesk
