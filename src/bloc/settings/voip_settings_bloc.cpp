#include "bloc/settings/voip_settings_bloc.h"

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
        Settings settings = _settingsRepository->getSettings();
        settings.voIPSettings.declineInbound = e.declineInbound;
        QCoro::Task<> write = _settingsRepository->setSettings(settings);
        co_await write;
        if (emitter.isDone()) co_return;
        VoIPSettingsState next = state();
        next.declineInbound = e.declineInbound;
        emitter(next);
    } catch (...) {
        log.e("VoIPSettingsBloc:_voIPSettingsUpdateDeclineInboundEvent", ErrorInfo::fromCurrentException());
    }
}

QCoro::Task<> VoIPSettingsBloc::_voIPSettingsUpdateUserSTUNServerEvent(
    VoIPSettingsUpdateUserSTUNServerEvent e, E emitter) {
    // The text itself is the user's server address, not a secret.
    log.d("VoIPSettingsBloc:_voIPSettingsUpdateUserSTUNServerEvent " + e.userSTUNServer);
    const STUNServer input(e.userSTUNServer, false);
    VoIPSettingsFormStatus status = VoIPSettingsFormStatus::canceled;
    if (input.isValid()) {
        status = VoIPSettingsFormStatus::success;
        Settings settings = _settingsRepository->getSettings();
        settings.voIPSettings.userSTUNServer = e.userSTUNServer;
        QCoro::Task<> write = _settingsRepository->setSettings(settings);
        co_await write;
        if (emitter.isDone()) co_return;
    }
    VoIPSettingsState next = state();
    next.stunServer = input;
    next.formStatus = status;
    emitter(next);
}

QCoro::Task<> VoIPSettingsBloc::_resetUserSTUNServerFormEvent(ResetUserSTUNServerFormEvent, E emitter) {
    log.d("VoIPSettingsBloc:_resetUserSTUNServerFormEvent");
    emitter(VoIPSettingsState::fromSettings(_settingsRepository->getSettings().voIPSettings));
    co_return;
}

}  // namespace softdesk
