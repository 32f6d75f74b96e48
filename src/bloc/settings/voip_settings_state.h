#pragma once

#include "models/settings/settings.h"
#include "models/stun_server.h"

namespace softdesk {

// initial: as opened or just applied; success: a valid text was stored and
// may be applied now; canceled: the field holds a text that was not stored.
enum class VoIPSettingsFormStatus { initial, success, canceled };

struct VoIPSettingsState {
    VoIPSettingsFormStatus formStatus = VoIPSettingsFormStatus::initial;
    STUNServer stunServer;
    bool declineInbound = true;

    static VoIPSettingsState fromSettings(const VoIPSettings& s) {
        return {VoIPSettingsFormStatus::initial, STUNServer(s.userSTUNServer), s.declineInbound};
    }

    bool operator==(const VoIPSettingsState&) const = default;
};

}  // namespace softdesk
