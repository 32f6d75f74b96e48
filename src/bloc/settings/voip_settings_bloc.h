#pragma once

// The VoIP settings page's controller: the rejection flag, and the user's
// STUN server, stored keystroke by keystroke while the text is valid and
// never while it is not.

#include "bloc/base/base_bloc.h"
#include "bloc/settings/voip_settings_event.h"
#include "bloc/settings/voip_settings_state.h"

namespace softdesk {

class SettingsRepository;

class VoIPSettingsBloc : public BaseBloc<VoIPSettingsState> {
public:
    explicit VoIPSettingsBloc(SettingsRepository* settingsRepository);

private:
    using E = Emitter<VoIPSettingsState>;
    QCoro::Task<> _voIPSettingsUpdateDeclineInboundEvent(VoIPSettingsUpdateDeclineInboundEvent e, E emitter);
    QCoro::Task<> _voIPSettingsUpdateUserSTUNServerEvent(VoIPSettingsUpdateUserSTUNServerEvent e, E emitter);
    QCoro::Task<> _resetUserSTUNServerFormEvent(ResetUserSTUNServerFormEvent e, E emitter);

    SettingsRepository* _settingsRepository;
};

}  // namespace softdesk
