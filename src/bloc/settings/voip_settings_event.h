#pragma once

#include <QString>

namespace softdesk {

struct VoIPSettingsUpdateDeclineInboundEvent {
    bool declineInbound = false;
};
// The STUN field's whole text after a change.
struct VoIPSettingsUpdateUserSTUNServerEvent {
    QString userSTUNServer;
};
// Back to the stored section (after the agent was told to reconnect).
struct ResetUserSTUNServerFormEvent {};

}  // namespace softdesk
