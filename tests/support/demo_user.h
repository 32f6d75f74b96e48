#pragma once

// The signed-in manager of the local service's demo project 1001 (its key,
// its CRM token, extension 101), and an API client whose back-off does not
// wait, so a test sees retries at once.

#include "api/api_client.h"
#include "base/json_helpers.h"
#include "models/user/user.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace softdesk::test {

// The demo user's record as the sign-in stores it.
inline Json signedInUserJson() {
    return Json{{"id", 1001},
                {"kongAuthKey", "demo-key-1001"},
                {"qvdProductEnabled", true},
                {"employeeFio", "Demo Manager"},
                {"extensionNumber", "101"},
                {"staffId", 3101},
                {"userId", 7001},
                {"server", "softdesk.local"},
                {"registrationServer", "127.0.0.1"},
                {"host", "sales.softdesk.local"},
                {"departments", Json::array()},
                {"sipForQvd", Json::array({"101"})},
                {"apiToken", "demo-crm-token-1001"},
                {"username", "demouser"},
                {"password", "h"},
                {"qvdPassword", "q"},
                {"qvdSip", "101"},
                {"loginType", "credentials"}};
}

// The demo user with `changes` merged over the record: a value replaces the
// field, a null drops it (e.g. {{"apiToken", nullptr}} for a user without CRM).
inline User signedInUser(const Json& changes = Json::object()) {
    Json record = signedInUserJson();
    record.merge_patch(changes);
    return User::fromJson(record);
}

inline std::unique_ptr<ApiClient> quickApiClient() {
    auto client = std::make_unique<ApiClient>();
    client->setBackoff([](int lo, int) { return lo; },
                       [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    return client;
}

}  // namespace softdesk::test
