#pragma once

// The controller of the main shell: connectivity, the daily project check
// and the version check, presence with its timed do-not-disturb, the
// settings upload, the close-application handshake, the server-event bridge
// to the call engine and the messenger badge, and the audio devices.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/core/core_collaborators.h"
#include "bloc/core/core_event.h"
#include "bloc/core/core_state.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace softdesk {

class DesktopSleepHelper;
struct SettingsTakenListener;
struct User;

// The broadcast stream of dialog and chat events; late subscribers get only
// what comes after they connected.
class CoreEventsStream {
public:
    using Listener = std::function<void(const CoreBroadcastEvent&)>;

    bool isDone() const { return _done; }
    // Until the stream is done or the subscription is cancelled; `onDone`
    // runs when the stream ends. Gives the subscription's id (0 when the
    // stream was done already).
    int listen(Listener listener, std::function<void()> onDone = {}) {
        if (_done) {
            if (onDone) onDone();
            return 0;
        }
        const int id = ++_lastId;
        _subscribers.push_back({id, std::move(listener), std::move(onDone)});
        return id;
    }
    // Forgets the subscription: it hears nothing more, not even the end.
    void cancel(int id) {
        std::erase_if(_subscribers, [id](const Subscriber& s) { return s.id == id; });
    }
    void add(const CoreBroadcastEvent& event) {
        if (_done) return;
        const auto snapshot = _subscribers;
        for (const auto& s : snapshot) {
            // A subscriber cancelled by an earlier one during this event hears no more.
            const bool live = std::any_of(_subscribers.begin(), _subscribers.end(),
                                          [&s](const Subscriber& x) { return x.id == s.id; });
            if (live && s.listener) s.listener(event);
        }
    }
    void finish() {
        if (_done) return;
        _done = true;
        const auto snapshot = std::move(_subscribers);
        _subscribers.clear();
        for (const auto& s : snapshot) {
            if (s.onDone) s.onDone();
        }
    }

private:
    struct Subscriber {
        int id = 0;
        Listener listener;
        std::function<void()> onDone;
    };
    std::vector<Subscriber> _subscribers;
    int _lastId = 0;
    bool _done = false;
};

class CoreBloc : public AbstractEventsBloc<CoreState> {
public:
    CoreBloc(CoreRepositories repositories, CoreCollaborators collaborators = {}, CoreTimings timings = {});
    ~CoreBloc() override;

    static CoreState initialState(const std::optional<User>& user, const Settings& settings, QDateTime now,
                                  bool sessionSaved = true);

    // Written by the messenger list while one of its chats is open.
    QString openedDialogId;

    // Internet listener
    void onInternetOnline() override;
    void onInternetOffline() override;
    void onResumedLifecycle() override;
    // Window listener
    void onWindowResized();
    void onWindowClose();
    // The navigator's route history changed; the last route is on top.
    void onRouteHistoryChanged(const QList<CoreRoute>& routes);

    // Server events
    void onCallEvent(QString clientId, QString callerNumber, QString calledNumber) override;
    void onOutBoundCallEvent(QString calledNumber, QString callingNumber) override;
    void onTransferCall(QString originClid, QString callerNumber) override;
    void onCrmData(QString callerNumber, Json text) override;
    void onContactsSyncedMiniCrm() override;
    void onNewDialogEvent() override;
    void onDialogTakenEvent() override;
    void onDialogClosedEvent() override;
    void onChatMessage(MessengerWSSDialogChat chat) override;

    QCoro::Task<> close() override;

    bool hasResizeUploadPending() const { return _resizeUploadTimer.isActive(); }
    bool hasUploadRetryPending() const { return _uploadRetryTimer.isActive(); }
    bool hasProjectStatusTimer() const { return _projectStatusTimer.isActive(); }
    bool hasDndEndTimer() const { return _dndEndTimer.isActive(); }

    CoreEventsStream& coreEvents() { return _coreEvents; }
    // The window the shell ends the application through.
    CoreWindow* window() const { return _c.window; }

protected:
    void removeListeners() override;

private:
    using E = Emitter<CoreState>;

    QCoro::Task<> _navigatePage(NavigatePageCoreEvent, E);
    QCoro::Task<> _internetConnected(InternetAvailableEvent, E);
    QCoro::Task<> _internetNotConnected(InternetNotAvailableEvent, E);
    QCoro::Task<> _newerVersionIsAvailable(NewerVersionIsAvailableEvent, E);
    QCoro::Task<> _userSetAppStatus(UserSetAppStatusCoreEvent, E);
    QCoro::Task<> _dialogsWSS(DialogsWSSCoreEvent, E);
    QCoro::Task<> _closeApp(CloseAppEvent, E);
    QCoro::Task<> _cancelCloseApp(CancelCloseAppEvent, E);
    QCoro::Task<> _confirmCloseApp(ConfirmCloseAppEvent, E);
    QCoro::Task<> _checkProjectStatusEvent(CheckProjectStatusEvent, E);
    QCoro::Task<> _setQVDCallStatisticRedis(SetQVDCallStatisticRedisEvent, E);
    QCoro::Task<> _applyAppSettings(ApplyAppSettingsEvent, E);
    QCoro::Task<> _checkVersion(CheckVersionEvent, E);
    QCoro::Task<> _saveSettingsToCloud(CoreSaveSettingsToCloudEvent, E);
    QCoro::Task<> _resetSaveSettingsToCloudSuccess(CoreResetSaveSettingsToCloudSuccessEvent, E);
    QCoro::Task<> _settingsTakenFromCloud(CoreSettingsTakenFromCloudEvent, E);
    QCoro::Task<> _changeCurrentPage(CoreChangeCurrentPageEvent, E);
    QCoro::Task<> _setCurrentCallViewRoute(CoreSetCurrentCallViewRouteEvent, E);
    QCoro::Task<> _changeAudioDevice(CoreChangeAudioDeviceEvent, E);
    QCoro::Task<> _initAudioDevice(CoreInitAudioDeviceEvent, E);
    QCoro::Task<> _updateAudioInput(CoreUpdateAudioInputEvent, E);
    QCoro::Task<> _updateAudioOutput(CoreUpdateAudioOutputEvent, E);
    QCoro::Task<> _useAudioDevice(AudioDevice device, bool input, E emitter);
    QCoro::Task<> _selectAudioDeviceError(CoreSelectAudioDeviceErrorEvent, E);
    QCoro::Task<> _setSpeakerAudioDevice(CoreSetSpeakerAudioDeviceEvent, E);
    QCoro::Task<> _screenSizeChanged(CoreScreenSizeChangedEvent, E);
    QCoro::Task<> _checkInternetConnection(CoreCheckInternetConnectionEvent, E);
    QCoro::Task<> _checkPermissionsAndSetupNotify(CoreCheckPermissionsAndSetupNotifyEvent, E);
    QCoro::Task<> _requestNotificationsSettings(CoreRequestNotificationsSettingsEvent, E);
    QCoro::Task<> _requestUseFullScreen(CoreRequestUseFullScreenEvent, E);

    QCoro::Task<CoreDialogFigures> _getDialogFigures();
    QCoro::Task<> _recountDialogs(int kind, std::optional<MessengerWSSDialogChat> chat);
    QCoro::Task<> _chatMessage(MessengerWSSDialogChat chat);
    QCoro::Task<> _lookUpActiveCallInCrm();
    QCoro::Task<> _toast(QString title, QString body, bool playSound = true);
    void _armDndEndTimer(const QDateTime& end);
    void _armProjectStatusTimer(const QDateTime& next);
    void _armUploadRetry();
    void _disposeCache();
    void _destroyEvents();
    void _clearSentryUser();
    void _setSentryUser();
    QDateTime _now() const;
    bool _isResumed() const;
    std::optional<User> _user() const;
    Settings _settings() const;

    CoreRepositories _r;
    CoreCollaborators _c;
    CoreTimings _timings;
    std::unique_ptr<CoreWindow> _ownWindow;
    std::unique_ptr<DesktopSleepHelper> _sleepHelper;
    std::shared_ptr<AudioDevicesChangeListener> _audioDevicesListener;
    std::shared_ptr<SettingsTakenListener> _settingsTakenListener;
    QTimer _dndEndTimer;
    QTimer _projectStatusTimer;
    QTimer _resizeUploadTimer;
    QTimer _uploadRetryTimer;
    std::chrono::milliseconds _uploadRetryPause{0};
    QTimer _versionTimer;
    CoreEventsStream _coreEvents;
};

}  // namespace softdesk
