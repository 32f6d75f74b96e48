// The shell's server-event bridge, the messenger badge and the audio devices.

#include "app/notifications/notification_taskbar.h"
#include "app/translations/app_translations.h"
#include "bloc/core/core_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "models/crm_call_data.h"
#include "repositories/audio_device_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "services/helpers/check_helpers.h"

#include <QCoroTimer>

namespace softdesk {

namespace {
enum DialogEventKind { kNone, kNewDialog, kTaken, kClosed, kChat };

bool contains(const std::optional<QList<AudioDevice>>& list, const std::optional<AudioDevice>& device) {
    return list && device && list->contains(*device);
}
}  // namespace

// ---- call data

void CoreBloc::onCallEvent(QString clientId, QString callerNumber, QString calledNumber) {
    log.d("CoreBloc:onCallEvent clientId: " + clientId + " caller: " + callerNumber + " to: " + calledNumber);
    if (_c.voip && !_c.voip->isClosed())
        _c.voip->add(SetClientDataFromTelephonyEvent{callerNumber, clientId, QString(), calledNumber});
}

void CoreBloc::onOutBoundCallEvent(QString calledNumber, QString callingNumber) {
    log.d("CoreBloc:onOutBoundCallEvent to: " + calledNumber + " from: " + callingNumber);
    if (_c.voip && !_c.voip->isClosed())
        _c.voip->add(SetClientDataFromTelephonyEvent{calledNumber, QString(), callingNumber, QString()});
}

void CoreBloc::onTransferCall(QString originClid, QString callerNumber) {
    log.d("CoreBloc:onTransferCall originClid: " + originClid + " caller: " + callerNumber);
    if (_c.voip && !_c.voip->isClosed())
        _c.voip->add(SetActiveCallNumberAfterTransferEvent{callerNumber, originClid});
}

void CoreBloc::onCrmData(QString callerNumber, Json text) {
    log.d("CoreBloc:onCrmData number: " + callerNumber + " data: " + QString::fromStdString(text.dump()));
    try {
        const CRMCallData card = CRMCallData::fromJson(text);
        const std::optional<QString> name = card.getClientName();
        if (!name || !_c.voip || _c.voip->isClosed()) return;
        _c.voip->add(SetClientNameToCallVoIPEvent{callerNumber, *name});
        _c.voip->add(SetCrmDataToCallVoIPEvent{callerNumber, card});
    } catch (...) {
        log.e("CoreBloc:onCrmData " + callerNumber, ErrorInfo::fromCurrentException());
    }
}

void CoreBloc::onContactsSyncedMiniCrm() {
    log.d("CoreBloc:onContactsSyncedMiniCrm");
    startTask(_lookUpActiveCallInCrm(), QStringLiteral("CoreBloc:onContactsSyncedMiniCrm"));
}

QCoro::Task<> CoreBloc::_lookUpActiveCallInCrm() {
    QPointer<CoreBloc> self(this);
    try {
        const std::optional<User> user = _user();
        if (!user || !_c.voip || !_r.scoutInfo) co_return;
        const CallPtr call = _c.voip->state().activeCall;
        if (!call) co_return;
        const QString number = call->number;
        if (checkNumberIsSip(number) || number.size() <= 5 || user->crmIntegrationExists) co_return;
        auto task = _r.scoutInfo->getCallerDataFromCRM(number);
        const CRMCallData card = co_await task;
        if (!self || self->isClosed() || _c.voip->isClosed()) co_return;
        _c.voip->add(SetClientNameToCallVoIPEvent{number, card.getClientName().value_or(number)});
        _c.voip->add(SetCrmDataToCallVoIPEvent{number, card});
    } catch (...) {
        log.e("CoreBloc:onContactsSyncedMiniCrm", ErrorInfo::fromCurrentException());
    }
}

// ---- messenger badge

QCoro::Task<CoreDialogFigures> CoreBloc::_getDialogFigures() {
    log.d("CoreBloc:_getDialogFigures");
    if (!_c.messenger) throw std::runtime_error("no messenger service");
    try {
        // Both requests run at once.
        auto queued = _c.messenger->getDialogsWithoutManager();
        auto open = _c.messenger->getOpenedDialogsByManager();
        CoreDialogFigures figures;
        figures.dialogsWithoutManagerCount = co_await queued;
        figures.dialogs = co_await open;
        co_return figures;
    } catch (const std::exception& error) {
        log.e("CoreBloc:_getDialogFigures", ErrorInfo::fromCurrentException());
        throw std::runtime_error(error.what());
    }
}

QCoro::Task<> CoreBloc::_dialogsWSS(DialogsWSSCoreEvent event, E emitter) {
    log.d("CoreBloc:_dialogsWSS");
    std::optional<int> count = event.count;
    if (!count) {
        try {
            auto task = _getDialogFigures();
            const CoreDialogFigures figures = co_await task;
            count = figures.badgeCount();
        } catch (...) {
            log.e("CoreBloc:_dialogsWSS", ErrorInfo::fromCurrentException());
            co_return;
        }
    }
    if (emitter.isDone()) co_return;
    if (*count < 1) {
        if (_r.taskbar) _r.taskbar->clearNotification();
        emitter(state().removeNavigationMenuNotifyIndex());
    } else {
        if (_r.taskbar) _r.taskbar->setNotificationNumber(*count);
        emitter(state().addNavigationMenuNotifyIndex(*count));
    }
}

QCoro::Task<> CoreBloc::_recountDialogs(int kind, std::optional<MessengerWSSDialogChat> chat) {
    QPointer<CoreBloc> self(this);
    auto task = _getDialogFigures();
    const CoreDialogFigures figures = co_await task;
    if (!self || self->isClosed()) co_return;
    add(DialogsWSSCoreEvent{figures.badgeCount()});
    switch (kind) {
    case kNewDialog:
        _coreEvents.add(NewDialogNotificationWSSCoreEvent{figures.dialogsWithoutManagerCount});
        break;
    case kTaken:
        _coreEvents.add(
            DialogTakenNotificationWSSCoreEvent{figures.dialogsWithoutManagerCount, figures.dialogs});
        break;
    case kClosed:
        _coreEvents.add(
            DialogClosedNotificationWSSCoreEvent{figures.dialogsWithoutManagerCount, figures.dialogs});
        break;
    case kChat:
        if (chat)
            _coreEvents.add(
                ChatMessageWSSCoreEvent{figures.dialogsWithoutManagerCount, figures.dialogs, *chat});
        break;
    default: break;
    }
}

void CoreBloc::onNewDialogEvent() {
    log.d("CoreBloc:onNewDialogEvent");
    const NotificationsAndSoundsSettings n = _settings().notificationsAndSoundsSettings;
    if (n.isMessengerPushNotificationEnabled)
        startTask(_toast(trKey(QStringLiteral("Dear Manager")),
                         trKey(QStringLiteral("You have a new dialog in queue")),
                         n.isMessengerSoundNotificationOnDialogueEnabled),
                  QStringLiteral("CoreBloc:onNewDialogEvent"));
    startTask(_recountDialogs(kNewDialog, std::nullopt), QStringLiteral("CoreBloc:onNewDialogEvent"));
}

void CoreBloc::onDialogTakenEvent() {
    log.d("CoreBloc:onDialogTakenEvent");
    startTask(_recountDialogs(kTaken, std::nullopt), QStringLiteral("CoreBloc:onDialogTakenEvent"));
}

void CoreBloc::onDialogClosedEvent() {
    log.d("CoreBloc:onDialogClosedEvent");
    startTask(_recountDialogs(kClosed, std::nullopt), QStringLiteral("CoreBloc:onDialogClosedEvent"));
}

void CoreBloc::onChatMessage(MessengerWSSDialogChat chat) {
    log.d("CoreBloc:onChatMessage dialog: " + chat.dialogId);
    startTask(_chatMessage(std::move(chat)), QStringLiteral("CoreBloc:onChatMessage"));
}

// The toast comes after the recount and its broadcast; a failed reading of
// the figures ends it, as it ends the recount.
QCoro::Task<> CoreBloc::_chatMessage(MessengerWSSDialogChat chat) {
    QPointer<CoreBloc> self(this);
    auto recount = _recountDialogs(kChat, chat);
    co_await recount;
    if (!self || self->isClosed()) co_return;
    if (chat.dialogId == openedDialogId && _isResumed()) co_return;
    if (chat.messages.isEmpty()) co_return;
    const bool fromManager = chat.messages.last().isFromManager();
    const NotificationsAndSoundsSettings n = _settings().notificationsAndSoundsSettings;
    if (fromManager || !n.isMessengerPushNotificationEnabled) co_return;
    startTask(_toast(trKey(QStringLiteral("Dear Manager")),
                     trKey(QStringLiteral("You have a message from ")) + chat.client,
                     n.isMessengerSoundNotificationOnMessageEnabled),
              QStringLiteral("CoreBloc:onChatMessage"));
}

// ---- audio devices

QCoro::Task<> CoreBloc::_initAudioDevice(CoreInitAudioDeviceEvent, E emitter) {
    log.d("CoreBloc:_initAudioDevice");
    if (!_r.audioDevices) co_return;
    try {
        AudioDeviceRepository& a = *_r.audioDevices;
        // The media engine loads off the event loop: the SIP agent's
        // registration, begun just before, goes on meanwhile.
        QCoro::Task<> engine = a.waitForMediaEngine();
        co_await std::move(engine);
        if (emitter.isDone()) co_return;
        const auto inputs = a.getInputDevices();
        const auto outputs = a.getOutputDevices();
        auto check = a.checkAudioDevicesAreAvailable();
        const bool available = co_await check;
        if (emitter.isDone()) co_return;
        const auto defaultInput = a.getDefaultInputDevice();
        const auto defaultOutput = a.getDefaultOutputDevice();
        if (_isResumed() && (!inputs || inputs->isEmpty() || !outputs || outputs->isEmpty() || !available)) {
            add(UserSetAppStatusCoreEvent{AppStatus::dnd});
            CoreState s = state().copyWith({.mediaDeviceAccessError = true,
                                            .listAudioOutputDevices = outputs,
                                            .listAudioInputDevices = inputs});
            s.selectedAudioInput = defaultInput;
            s.selectedAudioOutput = defaultOutput;
            emitter(s);
            co_return;
        }
        const NotificationsAndSoundsSettings stored = _settings().notificationsAndSoundsSettings;
        std::optional<AudioDevice> input = defaultInput;
        if (contains(inputs, stored.audioInput) && stored.audioInput != defaultInput) {
            a.setInputDevice(*stored.audioInput);
            input = stored.audioInput;
        }
        std::optional<AudioDevice> output = defaultOutput;
        if (contains(outputs, stored.audioOutput) && stored.audioOutput != defaultOutput) {
            a.setOutputDevice(*stored.audioOutput);
            output = stored.audioOutput;
        }
        if (input && state().selectedAudioInput && state().selectedAudioInput != input)
            startTask(_toast(trKey(QStringLiteral("Your microphone changed to")) + ": ", input->label),
                      QStringLiteral("CoreBloc:_initAudioDevice"));
        if (output && state().selectedAudioOutput && state().selectedAudioOutput != output)
            startTask(
                _toast(trKey(QStringLiteral("Your audio output device changed to")) + ": ", output->label),
                QStringLiteral("CoreBloc:_initAudioDevice"));
        CoreState s = state().copyWith({.mediaDeviceAccessError = false,
                                        .listAudioOutputDevices = outputs,
                                        .listAudioInputDevices = inputs});
        s.selectedAudioInput = input;
        s.selectedAudioOutput = output;
        emitter(s);
    } catch (...) {
        log.e("CoreBloc:_initAudioDevice", ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) add(CoreSelectAudioDeviceErrorEvent{});
    }
}

QCoro::Task<> CoreBloc::_changeAudioDevice(CoreChangeAudioDeviceEvent, E emitter) {
    log.d("CoreBloc:_changeAudioDevice");
    auto wait = coreSleep(_timings.audioChangeDelay);
    co_await wait;
    if (emitter.isDone() || !_r.audioDevices) co_return;
    try {
        AudioDeviceRepository& a = *_r.audioDevices;
        const auto inputs = a.getInputDevices();
        const auto outputs = a.getOutputDevices();
        auto check = a.checkAudioDevicesAreAvailable();
        const bool available = co_await check;
        if (emitter.isDone()) co_return;
        const auto defaultInput = a.getDefaultInputDevice();
        const auto defaultOutput = a.getDefaultOutputDevice();
        if (!inputs || inputs->isEmpty() || !outputs || outputs->isEmpty() || !available) {
            add(UserSetAppStatusCoreEvent{AppStatus::dnd});
            CoreState s = state().copyWith({.mediaDeviceAccessError = true,
                                            .listAudioOutputDevices = outputs,
                                            .listAudioInputDevices = inputs});
            s.selectedAudioInput = defaultInput;
            s.selectedAudioOutput = defaultOutput;
            emitter(s);
            co_return;
        }
        const auto& oldInputs = state().listAudioInputDevices;
        const auto& oldOutputs = state().listAudioOutputDevices;
        if (!oldInputs || !oldOutputs) throw std::runtime_error("no device lists read yet");
        // Compared by membership: a device swapped for another with the same
        // count is a change too.
        auto sameSet = [](const QList<AudioDevice>& x, const QList<AudioDevice>& y) {
            if (x.size() != y.size()) return false;
            for (const AudioDevice& d : x) {
                if (!y.contains(d)) return false;
            }
            return true;
        };
        if (sameSet(*inputs, *oldInputs) && sameSet(*outputs, *oldOutputs)) {
            // The same devices work again (a call's microphone delivers
            // again, or that call ended): the banner goes; the presence the
            // failure forced is left to the user.
            if (state().mediaDeviceAccessError) {
                log.d("CoreBloc:_changeAudioDevice the audio devices work again");
                emitter(state().copyWith({.mediaDeviceAccessError = false}));
            }
            co_return;
        }
        auto choose = [](const QList<AudioDevice>& now, const QList<AudioDevice>& before,
                         const std::optional<AudioDevice>& selected,
                         const std::optional<AudioDevice>& fallback) {
            std::optional<AudioDevice> chosen = fallback;
            if (selected && now.contains(*selected)) chosen = selected;
            // A device that was not there before wins: it was just plugged in.
            for (const AudioDevice& d : now) {
                if (!before.contains(d)) return std::optional<AudioDevice>(d);
            }
            return chosen;
        };
        const std::optional<AudioDevice> input =
            choose(*inputs, *oldInputs, state().selectedAudioInput, defaultInput);
        const std::optional<AudioDevice> output =
            choose(*outputs, *oldOutputs, state().selectedAudioOutput, defaultOutput);
        Settings settings = _settings();
        if (input) {
            a.setInputDevice(*input);
            settings.notificationsAndSoundsSettings.audioInput = input;
            if (input != state().selectedAudioInput)
                startTask(_toast(trKey(QStringLiteral("Your microphone changed to")) + ": ", input->label),
                          QStringLiteral("CoreBloc:_changeAudioDevice"));
        }
        if (output) {
            a.setOutputDevice(*output);
            settings.notificationsAndSoundsSettings.audioOutput = output;
            if (output != state().selectedAudioOutput)
                startTask(_toast(trKey(QStringLiteral("Your audio output device changed to")) + ": ",
                                 output->label),
                          QStringLiteral("CoreBloc:_changeAudioDevice"));
        }
        if (_r.settings) {
            // Devices plugged in or out: no choice of the user's.
            auto store = _r.settings->setSettings(settings, SettingsWrite::automatic);
            co_await store;
        }
        if (emitter.isDone()) co_return;
        CoreState s = state().copyWith({.mediaDeviceAccessError = false,
                                        .listAudioOutputDevices = outputs,
                                        .listAudioInputDevices = inputs,
                                        .isAudioDevicesListChanged = true});
        s.selectedAudioInput = input;
        s.selectedAudioOutput = output;
        emitter(s);
    } catch (...) {
        log.e("CoreBloc:_changeAudioDevice", ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) add(CoreSelectAudioDeviceErrorEvent{});
    }
}

QCoro::Task<> CoreBloc::_updateAudioInput(CoreUpdateAudioInputEvent event, E emitter) {
    log.d("CoreBloc:_updateAudioInput " + event.device.toString());
    auto use = _useAudioDevice(event.device, true, emitter);
    co_await use;
}

QCoro::Task<> CoreBloc::_updateAudioOutput(CoreUpdateAudioOutputEvent event, E emitter) {
    log.d("CoreBloc:_updateAudioOutput " + event.device.toString());
    auto use = _useAudioDevice(event.device, false, emitter);
    co_await use;
}

// The user's choice of microphone or output: routed, stored in the settings,
// shown as selected.
QCoro::Task<> CoreBloc::_useAudioDevice(AudioDevice device, bool input, E emitter) {
    if (!_r.audioDevices) co_return;
    try {
        Settings settings = _settings();
        if (input) {
            _r.audioDevices->setInputDevice(device);
            settings.notificationsAndSoundsSettings.audioInput = device;
        } else {
            _r.audioDevices->setOutputDevice(device);
            settings.notificationsAndSoundsSettings.audioOutput = device;
        }
        if (_r.settings) {
            auto store = _r.settings->setSettings(settings);
            co_await store;
        }
        if (!emitter.isDone())
            emitter(input ? state().copyWith({.selectedAudioInput = device})
                          : state().copyWith({.selectedAudioOutput = device}));
    } catch (...) {
        log.e(input ? "CoreBloc:_updateAudioInput" : "CoreBloc:_updateAudioOutput",
              ErrorInfo::fromCurrentException());
        if (!emitter.isDone()) add(CoreSelectAudioDeviceErrorEvent{});
    }
}

QCoro::Task<> CoreBloc::_selectAudioDeviceError(CoreSelectAudioDeviceErrorEvent, E emitter) {
    log.d("CoreBloc:_selectAudioDeviceError");
    emitter(state().copyWith({.isSelectAudioDeviceError = true}));
    co_return;
}

QCoro::Task<> CoreBloc::_setSpeakerAudioDevice(CoreSetSpeakerAudioDeviceEvent event, E emitter) {
    log.d("CoreBloc:_setSpeakerAudioDevice");
    if (!_r.audioDevices) co_return;
    try {
        AudioDeviceRepository& a = *_r.audioDevices;
        std::optional<AudioDevice> input;
        std::optional<AudioDevice> output;
        if (event.speakerOn) {
            input = a.getSpeakerPhoneInputDevice();
            output = a.getSpeakerPhoneOutputDevice();
        } else {
            input = a.getConnectedInputDevice();
            if (!input) input = a.getDefaultInputDevice();
            output = a.getConnectedOutputDevice();
            if (!output) output = a.getDefaultOutputDevice();
        }
        if (input) a.setInputDevice(*input);
        if (output) a.setOutputDevice(*output);
        emitter(state().copyWith({.selectedAudioInput = input,
                                  .selectedAudioOutput = output,
                                  .isSpeakerTurnedOn = event.speakerOn}));
    } catch (...) {
        log.e("CoreBloc:_setSpeakerAudioDevice", ErrorInfo::fromCurrentException());
    }
    co_return;
}

}  // namespace softdesk
