/*
 * Holds the state of the VoIP settings form and keeps it in step with the stored settings. The
 * state starts from the repository, which must not be null as the constructor reads from it. Two
 * handlers store an edited value and then emit a changed copy of the state; the third throws the
 * current state away and rebuilds it from what is stored.
 */
#include "bloc/settings/voip_settings_bloc.h"

#include "bloc/settings/settings_update.h"
#include "repositories/settings_repository.h"

namespace softdesk {

VoIPSettingsBloc::VoIPSettingsBloc(SettingsRepository* settingsRepository)
    : BaseBloc<VoIPSettingsState>(
          QStringLiteral("VoIPSettingsBloc"),
          VoIPSettingsState::fromSettings(settingsRepository->getSettings().voIPSettings)),
      _settingsRepository(settingsRepository) {
    log.d("VoIPSettingsBloc:constructor");
    on<VoIPSettingsUpdateDeclineInboundEvent>(&VoIPSettingsBloc::_voIPSettingsUpdateDeclineInboundEvent);
    on<VoIPSettingsUpdateUserSTUNServerEvent>(&VoIPSettingsBloc::_voIPSettingsUpdateUserSTUNServerEvent);
    on<ResetUserSTUNServerFormEvent>(&VoIPSettingsBloc::_resetUserSTUNServerFormEvent);
}

QCoro::Task<> VoIPSettingsBloc::_voIPSettingsUpdateDeclineInboundEvent(
    VoIPSettingsUpdateDeclineInboundEvent e, E emitter) {
    log.d(QStringLiteral("VoIPSettingsBloc:_voIPSettingsUpdateDeclineInboundEvent %1").arg(e.declineInbound));
    try {
        // Storing comes before emitting: if it throws, the error is logged and the state keeps its
        // old value.
        updateStoredSettings(_settingsRepository,
                             QStringLiteral("VoIPSettingsBloc:_voIPSettingsUpdateDeclineInboundEvent"),
                             [&](Settings& s) { s.voIPSettings.declineInbound = e.declineInbound; });
        // Starting from a copy keeps the STUN server and the form status, so toggling the check
        // box does not hide a waiting apply button.
        VoIPSettingsState next = state();
        next.declineInbound = e.declineInbound;
        emitter(next);
    } catch (...) {
        log.e("VoIPSettingsBloc:_voIPSettingsUpdateDeclineInboundEvent", ErrorInfo::fromCurrentException());
    }
    co_return;
}

QCoro::Task<> VoIPSettingsBloc::_voIPSettingsUpdateUserSTUNServerEvent(
    VoIPSettingsUpdateUserSTUNServerEvent e, E emitter) {
    // The text itself is the user's server address, not a secret.
    log.d("VoIPSettingsBloc:_voIPSettingsUpdateUserSTUNServerEvent " + e.userSTUNServer);
    const STUNServer input(e.userSTUNServer, false);
    VoIPSettingsFormStatus status = VoIPSettingsFormStatus::canceled;
    // Only a valid address is stored. An invalid one still goes into the state with status
    // canceled, so the page can show its error while the settings keep the last valid address.
    if (input.isValid()) {
        status = VoIPSettingsFormStatus::success;
        updateStoredSettings(_settingsRepository,
                             QStringLiteral("VoIPSettingsBloc:_voIPSettingsUpdateUserSTUNServerEvent"),
                             [&](Settings& s) { s.voIPSettings.userSTUNServer = e.userSTUNServer; });
    }
    VoIPSettingsState next = state();
    next.stunServer = input;
    next.formStatus = status;
    emitter(next);
    co_return;
}

QCoro::Task<> VoIPSettingsBloc::_resetUserSTUNServerFormEvent(ResetUserSTUNServerFormEvent, E emitter) {
    log.d("VoIPSettingsBloc:_resetUserSTUNServerFormEvent");
    // Anything that was only in the state, such as a rejected address, is dropped here.
    emitter(VoIPSettingsState::fromSettings(_settingsRepository->getSettings().voIPSettings));
    co_return;
}

}  // namespace softdesk
