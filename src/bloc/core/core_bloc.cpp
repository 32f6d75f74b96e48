/*
 * Keeps the signed-in session going behind the application shell: connectivity, presence, version
 * and project checks, settings upload and the closing of the window. Timers, window signals,
 * repository listeners and the lifecycle hooks do little themselves; they add events, and the
 * handlers registered in the constructor call the repositories and emit changed copies of
 * CoreState. Handlers often chain by adding further events, as going online does for the version
 * and project checks. After a wait a handler asks emitter.isDone() before it emits, because the
 * controller may have closed meanwhile. close() has to run at the end of the session, since it
 * drops the caches, stops the timers and clears the user from error reports.
 */
#include "bloc/core/core_bloc.h"

#include "app/notifications/notification_taskbar.h"
#include "app/notifications/windows_notifications_manager.h"
#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "app/window/desktop_sleep_helper.h"
#include "base/app_lifecycle.h"
#include "base/error_reports.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/audio_device_repository.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_statistic_repository.h"
#include "repositories/check_project_status_and_is_tbx_enabled_repository.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/tools_repository.h"
#include "repositories/user_repository.h"
#include "repositories/version_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/outside_text.h"

#include <QCoroTimer>

namespace softdesk {

// Adds the dialogs that wait for an answer to those without a manager. With 2 dialogs without a
// manager and three listed dialogs, one of which ends with the client's message, the badge shows
// 3.
int CoreDialogFigures::badgeCount() const {
    int count = dialogsWithoutManagerCount;
    for (const CoreMessengerDialog& d : dialogs) {
        if (d.lastMessageFromClient) ++count;
    }
    return count;
}

// Suspends the calling coroutine without blocking the event loop. The timer is a local of this
// coroutine, so it lives in the coroutine's frame until the timeout arrives; the calling thread
// needs a running Qt event loop, or the wait does not end.
QCoro::Task<> coreSleep(std::chrono::milliseconds wait) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(wait);
    auto waitForTimeoutTask = qCoro(timer).waitForTimeout();
    co_await std::move(waitForTimeoutTask);
}

namespace {

// The application's own window through its manager.
class AppCoreWindow : public CoreWindow {
public:
    void setPreventClose(bool flag) override { appWindowManager().setPreventClose(flag); }
    std::optional<QSize> getSize() const override { return appWindowManager().getSize(); }
    // The settings come by value, so this coroutine owns its copy while the window manager works
    // on the size.
    QCoro::Task<> setupWindowSize(Settings settings) override {
        auto task = appWindowManager().setupWindowSize(settings.applicationSettings);
        co_await task;
    }
    void close() override { appWindowManager().close(); }
    void terminate() override { appWindowManager().terminate(); }
};

// A missing repository, a failed read and an absent user all come back as nullopt, so callers
// can't tell them apart. It is a free function because the constructor needs it before the members
// of CoreBloc exist.
std::optional<User> readUser(UserRepository* users) {
    if (!users) return std::nullopt;
    try {
        return users->getUser();
    } catch (...) {
        log.e("CoreBloc:readUser", ErrorInfo::fromCurrentException());
        return std::nullopt;
    }
}

// Without a repository the default settings stand in. Unlike readUser() it catches nothing, so an
// exception from the repository reaches the caller.
Settings readSettings(SettingsRepository* settings) {
    return settings ? settings->getSettings() : Settings::defaultState();
}

QDateTime nowOf(const std::function<QDateTime()>& clock) {
    return clock ? clock() : QDateTime::currentDateTime();
}

// One warm-up step: its failure is logged and ends only that step; the
// cache it fills stays empty, so its page fetches again when shown.
template <typename T>
QCoro::Task<> warmUpStep(QString what, QCoro::Task<T> step) {
    // QCoro tasks start running when they are created, so the step is already under way here. An
    // exception thrown inside it is kept in the task and comes out at the co_await, which is why
    // the await has to sit inside the try.
    try {
        co_await std::move(step);
    } catch (...) {
        log.e("CoreBloc:_internetConnected " + what, ErrorInfo::fromCurrentException());
    }
}

}  // namespace

// Static in effect: it works from its arguments alone, because it runs while the base class is
// being built. Without a user the status is online and the name is the translated "Unknown"; an
// empty username gets the same name.
CoreState CoreBloc::initialState(const std::optional<User>& user, const Settings& settings, QDateTime now,
                                 bool sessionSaved) {
    CoreState s;
    s.isSessionSavedLocally = sessionSaved;
    s.pageTitle = corePageTitleOf(2);
    s.appStatus = user ? user->appStatus : AppStatus::online;
    s.username = user && !user->username.isEmpty() ? user->username : trKey(QStringLiteral("Unknown"));
    s.lastCheckVersionTime = now;
    s.lang = settings.applicationSettings.lang;
    s.selectedAudioInput = settings.notificationsAndSoundsSettings.audioInput;
    s.selectedAudioOutput = settings.notificationsAndSoundsSettings.audioOutput;
    return s;
}

// The base class is built before the members, so its arguments read from the parameters and not
// from _r and _c. That order also means collaborators.clock is used before collaborators is moved
// into _c. Without a user repository the session counts as saved locally.
CoreBloc::CoreBloc(CoreRepositories repositories, CoreCollaborators collaborators, CoreTimings timings)
    : AbstractEventsBloc<CoreState>(
          repositories.events, QStringLiteral("CoreBloc"),
          initialState(readUser(repositories.user), readSettings(repositories.settings),
                       nowOf(collaborators.clock),
                       !repositories.user || repositories.user->isSavedLocally())),
      _r(repositories),
      _c(std::move(collaborators)),
      _timings(timings) {
    // Callbacks handed to other objects may run after this one is gone. QPointer turns null on
    // destruction, and live() gives null for a closed controller too, so a late callback adds no
    // event.
    QPointer<CoreBloc> self(this);
    auto live = [self]() -> CoreBloc* { return self && !self->isClosed() ? self.data() : nullptr; };

    // Every change of the system's devices makes the shell choose again.
    _audioDevicesListener = std::make_shared<AudioDevicesChangeListener>(AudioDevicesChangeListener{[live] {
        if (auto* b = live()) b->add(CoreChangeAudioDeviceEvent{true});
    }});
    // The shared pointer is kept as a member because removeListener() is later given this same
    // object, either by removeListeners() or by the destructor.
    if (_r.audioDevices) _r.audioDevices->addListener(_audioDevicesListener);
    // A sign-in or an upload that took another machine's settings: the
    // shell shows their language at once.
    _settingsTakenListener = std::make_shared<SettingsTakenListener>(SettingsTakenListener{[live] {
        if (auto* b = live()) b->add(CoreSettingsTakenFromCloudEvent{});
    }});
    if (_r.settings) _r.settings->addTakenListener(_settingsTakenListener);

    const std::optional<User> user = _user();
    if (user) {
        _setSentryUser();
    } else {
        // The shell is only for a signed-in user: without one the session ends.
        log.w("CoreBloc:constructor", "no stored user: signing out");
        // The sign-out is started and not awaited, as a constructor can't suspend. Construction
        // goes on to the end, so the timers and handlers below are set up in this case too.
        if (_r.authentication) startTask(_r.authentication->logout(), QStringLiteral("CoreBloc:logout"));
    }

    // Registration comes before the first add() further down, so the start-up events find their
    // handlers.
    on<NavigatePageCoreEvent>(&CoreBloc::_navigatePage);
    on<InternetAvailableEvent>(&CoreBloc::_internetConnected);
    on<InternetNotAvailableEvent>(&CoreBloc::_internetNotConnected);
    on<NewerVersionIsAvailableEvent>(&CoreBloc::_newerVersionIsAvailable);
    on<UserSetAppStatusCoreEvent>(&CoreBloc::_userSetAppStatus);
    on<DialogsWSSCoreEvent>(&CoreBloc::_dialogsWSS);
    on<CloseAppEvent>(&CoreBloc::_closeApp);
    on<CancelCloseAppEvent>(&CoreBloc::_cancelCloseApp);
    on<ConfirmCloseAppEvent>(&CoreBloc::_confirmCloseApp);
    on<CheckProjectStatusEvent>(&CoreBloc::_checkProjectStatusEvent);
    on<SetQVDCallStatisticRedisEvent>(&CoreBloc::_setQVDCallStatisticRedis);
    on<ApplyAppSettingsEvent>(&CoreBloc::_applyAppSettings);
    on<CheckVersionEvent>(&CoreBloc::_checkVersion);
    on<CoreSaveSettingsToCloudEvent>(&CoreBloc::_saveSettingsToCloud);
    on<CoreResetSaveSettingsToCloudSuccessEvent>(&CoreBloc::_resetSaveSettingsToCloudSuccess);
    on<CoreSettingsTakenFromCloudEvent>(&CoreBloc::_settingsTakenFromCloud);
    on<CoreChangeCurrentPageEvent>(&CoreBloc::_changeCurrentPage);
    on<CoreSetCurrentCallViewRouteEvent>(&CoreBloc::_setCurrentCallViewRoute);
    on<CoreChangeAudioDeviceEvent>(&CoreBloc::_changeAudioDevice);
    on<CoreInitAudioDeviceEvent>(&CoreBloc::_initAudioDevice);
    on<CoreUpdateAudioInputEvent>(&CoreBloc::_updateAudioInput);
    on<CoreUpdateAudioOutputEvent>(&CoreBloc::_updateAudioOutput);
    on<CoreSelectAudioDeviceErrorEvent>(&CoreBloc::_selectAudioDeviceError);
    on<CoreSetSpeakerAudioDeviceEvent>(&CoreBloc::_setSpeakerAudioDevice);
    on<CoreScreenSizeChangedEvent>(&CoreBloc::_screenSizeChanged);
    on<CoreCheckInternetConnectionEvent>(&CoreBloc::_checkInternetConnection);
    on<CoreCheckPermissionsAndSetupNotifyEvent>(&CoreBloc::_checkPermissionsAndSetupNotify);
    on<CoreRequestNotificationsSettingsEvent>(&CoreBloc::_requestNotificationsSettings);
    on<CoreRequestUseFullScreenEvent>(&CoreBloc::_requestUseFullScreen);

    // When a timed "do not disturb" runs out, the return to online goes through the ordinary
    // presence event. That way the stored user, the SIP status and the state change together and
    // the old end time is erased.
    _dndEndTimer.setSingleShot(true);
    QObject::connect(&_dndEndTimer, &QTimer::timeout, this, [this, live] {
        if (!live()) return;
        startTask(_toast(trKey(QStringLiteral("Dear Manager")),
                         trKey(QStringLiteral("You are back to online status now"))),
                  QStringLiteral("CoreBloc:dndEnd"));
        add(UserSetAppStatusCoreEvent{AppStatus::online});
    });
    // Single shot, so the checks go on only as long as something arms it again:
    // _checkProjectStatusEvent() does so after an active answer with the full interval and after a
    // failed check with the shorter retry time.
    _projectStatusTimer.setSingleShot(true);
    QObject::connect(&_projectStatusTimer, &QTimer::timeout, this, [this, live] {
        if (!live()) return;
        add(CheckProjectStatusEvent{});
        add(SetQVDCallStatisticRedisEvent{});
    });
    _resizeUploadTimer.setSingleShot(true);
    _resizeUploadTimer.setInterval(_timings.resizeUploadDelay);
    QObject::connect(&_resizeUploadTimer, &QTimer::timeout, this, [this, live] {
        if (live()) add(CoreSaveSettingsToCloudEvent{false});
    });
    _uploadRetryTimer.setSingleShot(true);
    QObject::connect(&_uploadRetryTimer, &QTimer::timeout, this, [this, live] {
        if (live()) add(CoreSaveSettingsToCloudEvent{false, true});
    });
    // This timer repeats, unlike the four single-shot timers above, so a version check that fails
    // needs no arming of its own.
    _versionTimer.setInterval(_timings.versionInterval);
    QObject::connect(&_versionTimer, &QTimer::timeout, this, [this, live] {
        if (live()) add(CheckVersionEvent{});
    });

    // The first timed check is due one full interval after the start. Going online adds a check of
    // its own earlier, and its result then sets a new time.
    if (!_projectStatusTimer.isActive())
        _armProjectStatusTimer(_now().addMSecs(_timings.projectStatusInterval.count()));
    _versionTimer.start();

    // A timed status survives a restart through the stored end. If it has 20 minutes left, the
    // timer runs for 20 minutes; if the end has passed, the timer fires as soon as the event loop
    // turns and the user goes online. A timed status stored without an end could not run out, so
    // it becomes the plain one.
    if (user && (user->appStatus == AppStatus::dnd1h || user->appStatus == AppStatus::dnd1d)) {
        if (user->dndUntil) {
            _armDndEndTimer(*user->dndUntil);
        } else {
            add(UserSetAppStatusCoreEvent{AppStatus::dnd});
        }
    }

    // The window manager's signals are connected only when the controller uses its own window.
    // With a window passed in, onWindowResized() and onWindowClose() have to be called from
    // outside.
    if (!_c.window) {
        _ownWindow = std::make_unique<AppCoreWindow>();
        _c.window = _ownWindow.get();
        QObject::connect(&appWindowManager(), &AppWindowManager::resized, this,
                         [this] { onWindowResized(); });
        QObject::connect(&appWindowManager(), &AppWindowManager::closeRequested, this,
                         [this] { onWindowClose(); });
    }
    // Closing is a handshake: a close request should arrive as CloseAppEvent and be settled
    // through the state before the window goes.
    _c.window->setPreventClose(true);

    // The first callback handles waking up: with an open VoIP controller it passes the news on and
    // renews the event connection, without one it does neither. The second asks to close through
    // the same CloseAppEvent as onWindowClose().
    _sleepHelper = std::make_unique<DesktopSleepHelper>(
        [self]() -> QCoro::Task<> {
            if (!self) co_return;
            log.d("CoreBloc:wokeUp");
            if (self->_c.voip && !self->_c.voip->isClosed()) {
                self->_c.voip->add(WokeUpVoIPEvent{});
                if (self->_r.events)
                    startTask(self->_r.events->connect(), QStringLiteral("CoreBloc:wokeUp connect"));
            }
        },
        [live]() -> QCoro::Task<> {
            if (auto* b = live()) b->add(CloseAppEvent{});
            co_return;
        });

    // These are queued last, when the window, timers and handlers are ready. The connectivity
    // check leads to the first online or offline event, which starts the connection and the
    // warm-up.
    add(CoreInitAudioDeviceEvent{});
    add(CoreCheckInternetConnectionEvent{});
    add(CoreCheckPermissionsAndSetupNotifyEvent{});
}

// Covers a controller that is destroyed before removeListeners() has run. Otherwise the
// repositories would keep listeners of an object that no longer exists.
CoreBloc::~CoreBloc() {
    if (listenersRemoved()) return;
    if (_r.audioDevices) _r.audioDevices->removeListener(_audioDevicesListener);
    if (_r.settings) _r.settings->removeTakenListener(_settingsTakenListener);
}

QDateTime CoreBloc::_now() const { return nowOf(_c.clock); }

bool CoreBloc::_isResumed() const { return _c.isResumed ? _c.isResumed() : appLifecycle().isResumed(); }

std::optional<User> CoreBloc::_user() const { return readUser(_r.user); }

Settings CoreBloc::_settings() const { return readSettings(_r.settings); }

// Attaches the user's id, name and SIP to later error reports, until _clearSentryUser() replaces
// them with an empty value in close(). The id is sent as text.
void CoreBloc::_setSentryUser() {
    const std::optional<User> user = _user();
    if (!user) return;
    errorReports().setContext(QStringLiteral("user"), Json{{"id", QString::number(user->id).toStdString()},
                                                           {"username", user->username.toStdString()},
                                                           {"data", {{"sip", user->qvdSip.toStdString()}}}});
}

void CoreBloc::_clearSentryUser() {
    log.d("CoreBloc:_clearSentryUser");
    errorReports().setContext(QStringLiteral("user"), Json());
}

// Title and text are taken by value because callers start this task and leave; references could
// dangle during the wait. The manager is held by reference across the wait, so it has to outlive
// the task.
QCoro::Task<> CoreBloc::_toast(QString title, QString body, bool playSound) {
    NotificationsManager& n = _c.notifications ? *_c.notifications : appNotify();
    // Bodies carry outside text (client names, device labels).
    auto task =
        n.send(OutsideText::shown(title, OutsideText::kMaxNameLength), OutsideText::shown(body), playSound);
    co_await task;
}

void CoreBloc::_armDndEndTimer(const QDateTime& end) {
    _dndEndTimer.stop();
    const qint64 wait = std::max<qint64>(0, _now().msecsTo(end));
    _dndEndTimer.start(static_cast<int>(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

// Clamped as in _armDndEndTimer(): a time one hour ahead gives 3600000 ms and a past one gives 0.
// Arming replaces a wait that is still running, so at most one timed check is pending.
void CoreBloc::_armProjectStatusTimer(const QDateTime& next) {
    _projectStatusTimer.stop();
    const qint64 wait = std::max<qint64>(0, _now().msecsTo(next));
    _projectStatusTimer.start(static_cast<int>(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

// ---- listener hooks

void CoreBloc::onInternetOnline() {
    AbstractEventsBloc<CoreState>::onInternetOnline();
    if (_r.user) _r.user->sendTbxSipStatus();
    add(InternetAvailableEvent{});
    // A failed upload waiting for its next try goes now.
    if (_uploadRetryTimer.isActive() && !isClosed()) {
        // Stopping the timer keeps the same wait from causing a second upload. The pause is not
        // reset, so if this try fails as well the next wait still grows from the last one.
        _uploadRetryTimer.stop();
        add(CoreSaveSettingsToCloudEvent{false, true});
    }
}

void CoreBloc::onInternetOffline() {
    AbstractEventsBloc<CoreState>::onInternetOffline();
    add(InternetNotAvailableEvent{});
}

void CoreBloc::onResumedLifecycle() { AbstractEventsBloc<CoreState>::onResumedLifecycle(); }

// The size is stored on each resize, while the upload waits for the burst to end. When the window
// can't tell its size, nothing is stored and no state is emitted, but the upload timer still
// starts.
void CoreBloc::onWindowResized() {
    log.d("CoreBloc:onWindowResized");
    if (!isClosed()) {
        const std::optional<QSize> size = _c.window ? _c.window->getSize() : std::nullopt;
        if (size) {
            if (_c.appSettings) {
                _c.appSettings->updateAppSize(size->width(), size->height());
            } else if (_r.settings) {
                // Without the app-wide settings controller the size is stored here.
                Settings settings = _settings();
                settings.applicationSettings.appWidth = size->width();
                settings.applicationSettings.appHeight = size->height();
                startTask(_r.settings->setSettings(settings, SettingsWrite::automatic),
                          QStringLiteral("CoreBloc:onWindowResized"));
            }
            add(CoreScreenSizeChangedEvent{*size});
        }
    }
    // A burst of resizes uploads once, after the last one.
    _resizeUploadTimer.start();
}

void CoreBloc::onWindowClose() {
    log.d("CoreBloc:onWindowClose");
    if (!isClosed()) add(CloseAppEvent{});
}

// The last route is the page on top; an empty history leaves the state as it is. For a call page
// two events follow in order, first the page name and then the route itself.
void CoreBloc::onRouteHistoryChanged(const QList<CoreRoute>& routes) {
    if (isClosed() || routes.isEmpty()) return;
    const CoreRoute& top = routes.last();
    add(CoreChangeCurrentPageEvent{top.name});
    if (top.name == QLatin1String("CallView")) add(CoreSetCurrentCallViewRouteEvent{top});
}

// ---- connectivity

QCoro::Task<> CoreBloc::_checkInternetConnection(CoreCheckInternetConnectionEvent, E emitter) {
    log.d("CoreBloc:_checkInternetConnection");
    bool online = false;
    if (_c.isOnline) {
        auto task = _c.isOnline();
        online = co_await task;
    } else {
        auto task = appInternetChecker().isOnline();
        online = co_await task;
    }
    // The answer is turned into the same events that the online and offline hooks add, so the
    // start and later changes take one path. If the controller closed during the check, neither is
    // added.
    if (emitter.isDone()) co_return;
    if (online) {
        add(InternetAvailableEvent{});
    } else {
        add(InternetNotAvailableEvent{});
    }
}

// The state goes online first and the event connection starts without being awaited, so neither
// waits for the warm-up. The caches are then filled one after another, and the handler stops
// between two of them if the controller has closed. The dialer loads last.
QCoro::Task<> CoreBloc::_internetConnected(InternetAvailableEvent, E emitter) {
    log.d("CoreBloc:_internetConnected");
    emitter(state().copyWith({.isInternetAvailable = true}));
    if (_r.events) startTask(_r.events->connect(), QStringLiteral("CoreBloc:_internetConnected connect"));
    add(DialogsWSSCoreEvent{});
    add(CheckVersionEvent{});
    add(CheckProjectStatusEvent{});
    add(SetQVDCallStatisticRedisEvent{});
    // Each warm-up stands on its own: one that fails skips none of the
    // others, nor the power dialer's reload.
    if (_c.callHistory) {
        auto mine = warmUpStep(QStringLiteral("my calls"), _c.callHistory->getCachedMyCallsList());
        co_await mine;
        if (emitter.isDone()) co_return;
        auto missed = warmUpStep(QStringLiteral("missed calls"), _c.callHistory->getCachedMissedCallsList());
        co_await missed;
        if (emitter.isDone()) co_return;
    }
    if (_r.contactBook) {
        auto book = warmUpStep(QStringLiteral("contact book"), _r.contactBook->getCachedContactBookData());
        co_await book;
        if (emitter.isDone()) co_return;
    }
    if (_r.clientsOnSite) {
        auto visitors =
            warmUpStep(QStringLiteral("clients on site"), _r.clientsOnSite->getCachedClientsOnSite());
        co_await visitors;
        if (emitter.isDone()) co_return;
    }
    if (_c.powerDialer) _c.powerDialer->load();
}

// The event repository is released with dispose() here and with destroy() only in close(). After
// dispose() it must accept connect() again, since _internetConnected() calls it on the next
// connection.
QCoro::Task<> CoreBloc::_internetNotConnected(InternetNotAvailableEvent, E emitter) {
    log.d("CoreBloc:_internetNotConnected");
    if (_r.events) _r.events->dispose();
    emitter(state().copyWith({.isInternetAvailable = false}));
    co_return;
}

// ---- version

QCoro::Task<> CoreBloc::_checkVersion(CheckVersionEvent, E emitter) {
    // The check starts after a delay, so the controller may have closed before the request is even
    // made. A failure is only logged, and the next timer tick or connection checks again. The
    // answer "none" adds no event, so the severity and lastCheckVersionTime in the state stay as
    // they were.
    log.d("CoreBloc:_checkVersion");
    auto wait = coreSleep(_timings.versionDelay);
    co_await wait;
    if (emitter.isDone() || !_r.version) co_return;
    QString answer;
    try {
        auto task = _r.version->checkVersion();
        answer = co_await task;
    } catch (...) {
        log.e("CoreBloc:_checkVersion", ErrorInfo::fromCurrentException());
        co_return;
    }
    if (emitter.isDone() || answer == QLatin1String("none")) co_return;
    if (!newVersionSeverityByName(answer))
        log.w("CoreBloc:_checkVersion", "unknown severity " + answer + ": taken as critical");
    add(NewerVersionIsAvailableEvent{newVersionSeverityOf(answer)});
}

QCoro::Task<> CoreBloc::_newerVersionIsAvailable(NewerVersionIsAvailableEvent event, E emitter) {
    log.d("CoreBloc:_newerVersionIsAvailable " + toString(event.severity));
    if (event.severity != NewVersionSeverity::none) {
        startTask(_toast(trKey(QStringLiteral("Newer version is available")),
                         trKey(QStringLiteral("There is a newer version available for downloading"))),
                  QStringLiteral("CoreBloc:_newerVersionIsAvailable"));
        // A version that blocks puts the user on "do not disturb" through the presence event,
        // which also cancels a timed end. The user stays there until another status event comes.
        if (event.severity == NewVersionSeverity::block) add(UserSetAppStatusCoreEvent{AppStatus::dnd});
    }
    emitter(state().copyWith({.newVersionSeverity = event.severity, .lastCheckVersionTime = _now()}));
    co_return;
}

// ---- project status and statistics

QCoro::Task<> CoreBloc::_checkProjectStatusEvent(CheckProjectStatusEvent, E emitter) {
    // There are three ways out: a failed check is retried later, an active project gets its next
    // check time, and an inactive one ends the session.
    log.d("CoreBloc:_checkProjectStatusEvent");
    if (!_r.projectStatus) co_return;
    bool active = false;
    try {
        auto task = _r.projectStatus->getProjectStatusAndIsTbxEnabled();
        active = co_await task;
    } catch (...) {
        log.e("CoreBloc:_checkProjectStatusEvent", ErrorInfo::fromCurrentException());
        // A failed check is tried again in an hour, so a server hiccup does
        // not switch the daily check off while the machine stays online.
        if (!emitter.isDone()) _armProjectStatusTimer(_now().addMSecs(_timings.projectStatusRetry.count()));
        co_return;
    }
    log.d("CoreBloc:_checkProjectStatusEvent result: " + QString(active ? "true" : "false"));
    if (emitter.isDone()) co_return;
    if (active) {
        // The time is computed once, so the stored value and the timer agree. The user is read
        // again after the request, because a copy from before it would overwrite changes stored
        // meanwhile, such as a new status.
        const QDateTime next = _now().addMSecs(_timings.projectStatusInterval.count());
        if (std::optional<User> user = _user(); user && _r.user) {
            auto store = _r.user->setUser(user->copyWith({.projectStatusTime = next}));
            co_await store;
        }
        if (emitter.isDone()) co_return;
        _armProjectStatusTimer(next);
    } else if (_r.authentication) {
        // An inactive project arms no further check, because the session is being ended.
        startTask(_r.authentication->logout(false, true), QStringLiteral("CoreBloc:projectNoActive"));
    }
}

// A failure is only logged; the next connection or timed project check adds the event again.
QCoro::Task<> CoreBloc::_setQVDCallStatisticRedis(SetQVDCallStatisticRedisEvent, E) {
    log.d("CoreBloc:_setQVDCallStatisticRedis");
    if (!_r.callStatistic) co_return;
    try {
        auto task = _r.callStatistic->setQVDCallStatisticRedis();
        const bool result = co_await task;
        log.d("CoreBloc:_setQVDCallStatisticRedis result: " + QString(result ? "true" : "false"));
    } catch (...) {
        log.e("CoreBloc:_setQVDCallStatisticRedis", ErrorInfo::fromCurrentException());
    }
}

// ---- presence

QCoro::Task<> CoreBloc::_userSetAppStatus(UserSetAppStatusCoreEvent event, E emitter) {
    log.d("CoreBloc:_userSetAppStatus " + appStatusText(event.status));
    std::optional<User> user = _user();
    if (!user || !_r.user) {
        log.w("CoreBloc:_userSetAppStatus", "no stored user");
        co_return;
    }
    // The local copy is filled in completely and then stored with one setUser(). Only after that
    // are the SIP status sent and the state emitted; sendTbxSipStatus() is given no status, so the
    // stored user has to hold the new one first. With a one-hour length, choosing the one-hour
    // status at 14:00 stores 15:00 as its end.
    user->appStatus = event.status;
    if (event.status == AppStatus::dnd1h || event.status == AppStatus::dnd1d) {
        const auto length = event.status == AppStatus::dnd1h ? _timings.dnd1h : _timings.dnd1d;
        const QDateTime end = _now().addMSecs(length.count());
        user->dndUntil = end;
        _armDndEndTimer(end);
    } else {
        user->dndUntil.reset();
        // Without this stop, the end of an earlier timed status would later push the user online
        // against the status just chosen.
        _dndEndTimer.stop();
    }
    auto store = _r.user->setUser(*user);
    co_await store;
    if (emitter.isDone()) co_return;
    _r.user->sendTbxSipStatus();
    emitter(state().copyWith({.appStatus = event.status}));
}

// ---- navigation, window and settings

QCoro::Task<> CoreBloc::_navigatePage(NavigatePageCoreEvent event, E emitter) {
    log.d("CoreBloc:_navigatePage " + QString::number(event.navigationIndex));
    // Title and index come from the same event and change in one state, so listeners don't see one
    // page's title with another's index.
    emitter(state().copyWith(
        {.pageTitle = corePageTitleOf(event.navigationIndex), .navigationIndex = event.navigationIndex}));
    co_return;
}

QCoro::Task<> CoreBloc::_screenSizeChanged(CoreScreenSizeChangedEvent event, E emitter) {
    log.d("CoreBloc:_screenSizeChanged");
    emitter(state().copyWith({.screenSize = event.size}));
    co_return;
}

QCoro::Task<> CoreBloc::_applyAppSettings(ApplyAppSettingsEvent, E emitter) {
    log.d("CoreBloc:_applyAppSettings");
    try {
        const Settings settings = _settings();
        if (_c.window) {
            // The window takes its size before the language is emitted. If the resizing throws,
            // the catch below logs it and the new language is not emitted.
            auto task = _c.window->setupWindowSize(settings);
            co_await task;
        }
        if (emitter.isDone()) co_return;
        emitter(state().copyWith({.lang = settings.applicationSettings.lang}));
    } catch (...) {
        log.e("CoreBloc:_applyAppSettings", ErrorInfo::fromCurrentException());
    }
}

QCoro::Task<> CoreBloc::_saveSettingsToCloud(CoreSaveSettingsToCloudEvent event, E emitter) {
    log.d("CoreBloc:_saveSettingsToCloud");
    // It has three values: true for uploaded, false for refused, and empty when the call threw or
    // there is no repository. The comparisons with true below treat empty as not uploaded.
    std::optional<bool> answer;
    try {
        if (_r.settings) {
            auto task = _r.settings->saveSettingsToCloud();
            answer = co_await task;
        }
    } catch (...) {
        log.e("CoreBloc:_saveSettingsToCloud", ErrorInfo::fromCurrentException());
    }
    if (emitter.isDone()) co_return;
    // Uploaded but not in the local file (a full disk): not saved either,
    // the next start would not have them.
    const bool savedLocally = !_r.settings || _r.settings->isSavedLocally();
    if (!savedLocally) log.w("CoreBloc:_saveSettingsToCloud", "the settings are not in the local store");
    if (answer == true) {
        // A success sets the pause back to zero, so a later failure starts again from the shortest
        // wait.
        _uploadRetryTimer.stop();
        _uploadRetryPause = std::chrono::milliseconds{0};
    } else if (_r.settings && _r.settings->hasChangesToUpload()) {
        // Not uploaded: tried again by itself until it goes or the session
        // ends (this controller closes with it).
        _armUploadRetry();
    }
    // Uploaded and stored locally gives success, shown only if asked for. Uploaded but not stored
    // locally shows a failure, even on a retry. Not uploaded shows a failure the first time and
    // only a log line on a retry.
    if (answer == true && savedLocally) {
        if (event.showResult) emitter(state().copyWith({.isSaveSettingsToCloudSuccess = true}));
    } else if (event.retry && answer != true) {
        // The failure was shown once; the tries go on quietly.
        log.w("CoreBloc:_saveSettingsToCloud", "the settings were not saved on a new try");
    } else {
        log.w("CoreBloc:_saveSettingsToCloud", "the settings were not saved");
        emitter(state().copyWith({.isSaveSettingsToCloudSuccess = false}));
    }
}

void CoreBloc::_armUploadRetry() {
    // Zero means there was no failure since the last success. Otherwise the pause doubles up to
    // the longest one: with a first pause of 5 s and a longest of 60 s, the waits would be 5, 10,
    // 20, 40, 60 and 60 s.
    _uploadRetryPause = _uploadRetryPause.count() == 0
                            ? _timings.uploadRetryFirst
                            : std::min(_uploadRetryPause * 2, _timings.uploadRetryLongest);
    log.d("CoreBloc:_armUploadRetry in " + QString::number(_uploadRetryPause.count()) + " ms");
    _uploadRetryTimer.start(_uploadRetryPause);
}

// The listener reports settings that the repository has already taken, so reading them here gives
// the new language. The window size is not applied on this path.
QCoro::Task<> CoreBloc::_settingsTakenFromCloud(CoreSettingsTakenFromCloudEvent, E emitter) {
    log.d("CoreBloc:_settingsTakenFromCloud");
    emitter(state().copyWith({.lang = _settings().applicationSettings.lang}));
    co_return;
}

QCoro::Task<> CoreBloc::_resetSaveSettingsToCloudSuccess(CoreResetSaveSettingsToCloudSuccessEvent,
                                                         E emitter) {
    log.d("CoreBloc:_resetSaveSettingsToCloudSuccess");
    // No field is named, so the reset relies on copyWith() dropping the upload result when it
    // isn't passed. If copyWith() carried that result over, this event would do nothing.
    emitter(state().copyWith({}));
    co_return;
}

QCoro::Task<> CoreBloc::_changeCurrentPage(CoreChangeCurrentPageEvent event, E emitter) {
    log.d("CoreBloc:_changeCurrentPage " + event.pageName.value_or(QString()));
    emitter(state().copyWith({.currentPageName = event.pageName}));
    co_return;
}

QCoro::Task<> CoreBloc::_setCurrentCallViewRoute(CoreSetCurrentCallViewRouteEvent event, E emitter) {
    log.d("CoreBloc:_setCurrentCallViewRoute");
    emitter(state().copyWith({.callViewRoute = event.route}));
    co_return;
}

// ---- close handshake

QCoro::Task<> CoreBloc::_closeApp(CloseAppEvent, E emitter) {
    // The three handlers of the handshake only set flags in the state: asked, cancelled and
    // confirmed. None of them touches the window, so whoever watches the state has to act on the
    // flags.
    log.d("CoreBloc:_closeApp");
    emitter(state().copyWith({.closeWindows = true}));
    co_return;
}

QCoro::Task<> CoreBloc::_cancelCloseApp(CancelCloseAppEvent, E emitter) {
    log.d("CoreBloc:_cancelCloseApp");
    emitter(state().copyWith({.closeWindows = false}));
    co_return;
}

QCoro::Task<> CoreBloc::_confirmCloseApp(ConfirmCloseAppEvent, E emitter) {
    log.d("CoreBloc:_confirmCloseApp");
    emitter(state().copyWith({.confirmedCloseWindows = true}));
    co_return;
}

// ---- toasts and permissions

QCoro::Task<> CoreBloc::_checkPermissionsAndSetupNotify(CoreCheckPermissionsAndSetupNotifyEvent, E) {
    log.d("CoreBloc:_checkPermissionsAndSetupNotify");
    NotificationsManager& n = _c.notifications ? *_c.notifications : appNotify();
    // The check of initialized() avoids a second set-up when the manager is shared and already
    // running. The set-up is not awaited, so a slow one doesn't hold this handler.
    if (n.isPlatformCompliant() && !n.initialized()) startTask(n.ensureInitialized(), "CoreBloc:notify init");
    co_return;
}

QCoro::Task<> CoreBloc::_requestNotificationsSettings(CoreRequestNotificationsSettingsEvent, E) {
    log.d("CoreBloc:_requestNotificationsSettings");
    co_return;
}

QCoro::Task<> CoreBloc::_requestUseFullScreen(CoreRequestUseFullScreenEvent, E) {
    log.d("CoreBloc:_requestUseFullScreen");
    if (!_r.tools) co_return;
    try {
        auto task = _r.tools->requestUseFullScreen();
        co_await task;
    } catch (...) {
        log.e("CoreBloc:_requestUseFullScreen", ErrorInfo::fromCurrentException());
    }
}

// ---- close

void CoreBloc::_disposeCache() {
    log.d("CoreBloc:_disposeCache");
    if (_c.callHistory) startTask(_c.callHistory->dispose(), QStringLiteral("CoreBloc:_disposeCache"));
    if (_r.contactBook) startTask(_r.contactBook->dispose(), QStringLiteral("CoreBloc:_disposeCache"));
    if (_r.clientsOnSite) startTask(_r.clientsOnSite->dispose(), QStringLiteral("CoreBloc:_disposeCache"));
}

void CoreBloc::_destroyEvents() {
    log.d("CoreBloc:_destroyEvents");
    if (_r.events) _r.events->destroy();
}

void CoreBloc::removeListeners() {
    AbstractEventsBloc<CoreState>::removeListeners();
    if (_r.audioDevices) _r.audioDevices->removeListener(_audioDevicesListener);
    if (_r.settings) _r.settings->removeTakenListener(_settingsTakenListener);
}

// A second call returns at once when the controller is already closed. The timers stop before the
// base class is awaited, so none of them fires while that wait is suspended. The base close comes
// last, after the session's own resources are released.
QCoro::Task<> CoreBloc::close() {
    log.d("CoreBloc:close");
    if (isClosed()) co_return;
    _disposeCache();
    _destroyEvents();
    _dndEndTimer.stop();
    _projectStatusTimer.stop();
    _resizeUploadTimer.stop();
    _uploadRetryTimer.stop();
    _versionTimer.stop();
    if (_r.taskbar) _r.taskbar->clearNotification();
    _clearSentryUser();
    _coreEvents.finish();
    auto base = AbstractEventsBloc<CoreState>::close();
    co_await base;
}

}  // namespace softdesk
