#pragma once

// What a chat page hands back to its opener when it goes: true after the
// dialog was transferred, false after it was closed, nothing when the user
// went back.

#include <functional>
#include <optional>

namespace softdesk {

using ChatPageResult = std::function<void(std::optional<bool>)>;

}  // namespace softdesk
