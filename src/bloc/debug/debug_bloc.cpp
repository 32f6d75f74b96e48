/*
 * Collects diagnostic data into one state: application info, settings, user, push token, audio
 * devices and notification permissions. The first three are read for the initial state; the others
 * come from events that the constructor adds itself. The loading handlers fill a DebugChanges and
 * emit a copy of the current state with it, while the handlers that export or empty the log file
 * emit nothing and report failures through the log. raiseTestException() stands apart from the
 * state: it throws, catches and reports an exception of its own.
 */
#include "bloc/debug/debug_bloc.h"

#include "app/push_managers/push_manager.h"
#include "base/error_reports.h"
#include "repositories/app_info_repository.h"
#include "repositories/audio_device_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/tools_repository.h"
#include "repositories/user_repository.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace softdesk {

namespace {
// The repositories read here may be null: settings then fall back to their default state, while
// app info and user keep what a new DebugState holds.
DebugState firstState(const DebugRepositories& r) {
    DebugState s;
    if (r.appInfo) s.appInfo = r.appInfo->getAppInfo().value_or(AppInfo{});
    s.settings = r.settings ? r.settings->getSettings() : Settings::defaultState();
    if (r.user) s.user = r.user->getUser();
    return s;
}

// The same file under two names (a link, "./", ...) must not be copied onto
// itself: removing the target first would delete the log.
bool sameFile(const QString& a, const QString& b) {
    // canonicalFilePath() resolves links and dots and is empty for a file that does not exist. A
    // target not yet there therefore compares as different, and two missing files do not count as
    // the same one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}
}  // namespace

// The base class is initialised before the member, so firstState() reads the repositories before
// they are moved away.
DebugBloc::DebugBloc(DebugRepositories repositories)
    : BaseBloc<DebugState>(QStringLiteral("DebugBloc"), firstState(repositories)),
      _repositories(std::move(repositories)) {
    log.d("DebugBloc:constructor");
    // The default is a function, not a stored path, so the log's location is asked for at each
    // use.
    if (!_repositories.logFilePath)
        _repositories.logFilePath = [] { return AppLogs::instance().logFilePath(); };
    // The handlers are registered before the first events are added below, so that those events
    // find them.
    on<LoadPushTokenDebugEvent>(&DebugBloc::_loadPushTokenDebugEvent);
    on<LoadDevicesDebugEvent>(&DebugBloc::_loadDevicesDebugEvent);
    on<ExportFileLogDebugEvent>(&DebugBloc::_exportFileLogDebugEvent);
    on<AndroidExportFileLogDebugEvent>(&DebugBloc::_androidExportFileLogDebugEvent);
    on<EraseFileLogDebugEvent>(&DebugBloc::_eraseFileLogDebugEvent);
    on<LoadNotificationPermissions>(&DebugBloc::_loadNotificationPermissions);
    add(LoadPushTokenDebugEvent{});
    add(LoadDevicesDebugEvent{});
    add(LoadNotificationPermissions{});
}

QString DebugBloc::logFilePath() const { return _repositories.logFilePath(); }

QCoro::Task<> DebugBloc::_loadPushTokenDebugEvent(LoadPushTokenDebugEvent, Emitter<DebugState> emitter) {
    log.d("DebugBloc:_loadPushTokenDebugEvent");
    PushManager& push = _repositories.push ? *_repositories.push : appPushManager();
    auto task = push.getPushToken();
    const std::optional<QString> token = co_await task;
    // The wait may outlast the handler's right to emit, hence the check. state() is read only
    // afterwards, so changes other handlers made meanwhile are kept.
    if (emitter.isDone()) co_return;
    DebugChanges changes;
    changes.pushToken = token;
    emitter(state().copyWith(changes));
}

// Nothing is awaited here, so the emitter needs no check before use. Without a repository the
// device fields stay as they were.
QCoro::Task<> DebugBloc::_loadDevicesDebugEvent(LoadDevicesDebugEvent, Emitter<DebugState> emitter) {
    log.d("DebugBloc:_loadDevicesDebugEvent");
    AudioDeviceRepository* devices = _repositories.audioDevices;
    if (!devices) co_return;
    DebugChanges changes;
    changes.defaultInputDevice = devices->getDefaultInputDevice();
    changes.defaultOutputDevice = devices->getDefaultOutputDevice();
    changes.inputDevices = devices->getInputDevices();
    changes.outputDevices = devices->getOutputDevices();
    emitter(state().copyWith(changes));
}

QCoro::Task<> DebugBloc::_exportFileLogDebugEvent(ExportFileLogDebugEvent e, Emitter<DebugState>) {
    log.d("DebugBloc:_exportFileLogDebugEvent");
    const QString source = logFilePath();
    if (source.isEmpty() || !QFile::exists(source)) {
        log.d("DebugBloc:_exportFileLogDebugEvent no log file");
        co_return;
    }
    // Must come before the target is opened and committed, as the commit would replace the log
    // with its own copy.
    if (sameFile(source, e.path)) {
        log.d("DebugBloc:_exportFileLogDebugEvent the target is the log file itself");
        co_return;
    }
    // Written to a temporary file beside the target and renamed over it at
    // the end, so a failed copy leaves the old file as it was.
    QFile in(source);
    QSaveFile out(e.path);
    if (!in.open(QIODevice::ReadOnly)) {
        log.e("DebugBloc:_exportFileLogDebugEvent", in.errorString());
        co_return;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        log.e("DebugBloc:_exportFileLogDebugEvent", out.errorString());
        co_return;
    }
    // Copies in pieces of at most 64 KiB, so a large log is not held in memory whole: 150 KiB go
    // as 64, 64 and 22. An empty piece before the end means a read error, and a short write is a
    // failure as well.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    // After cancelWriting() commit() returns false, so a broken copy is reported here too and the
    // old target stays. An empty log skips the loop and gives an empty target.
    if (!out.commit())
        log.e("DebugBloc:_exportFileLogDebugEvent", "cannot write " + e.path + ": " + out.errorString());
}

QCoro::Task<> DebugBloc::_androidExportFileLogDebugEvent(AndroidExportFileLogDebugEvent,
                                                         Emitter<DebugState> emitter) {
    log.d("DebugBloc:_androidExportFileLogDebugEvent");
    // The milliseconds since the epoch name the file, so exports made at different moments do not
    // replace each other; 1700000000000 gives 1700000000000.logs.txt.
    const QString target = QStringLiteral("/storage/emulated/0/Download/") +
                           QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".logs.txt");
    auto task = _exportFileLogDebugEvent(ExportFileLogDebugEvent{target}, emitter);
    // Awaited so that this handler ends only when the copy has ended.
    co_await task;
}

QCoro::Task<> DebugBloc::_eraseFileLogDebugEvent(EraseFileLogDebugEvent, Emitter<DebugState>) {
    log.d("DebugBloc:_eraseFileLogDebugEvent");
    const QString path = logFilePath();
    if (path.isEmpty() || !QFile::exists(path)) {
        log.d("DebugBloc:_eraseFileLogDebugEvent no log file");
        co_return;
    }
    QFile file(path);
    // Cut to zero length instead of removed, so the file stays in place under its path. QFile can
    // do this without opening it first.
    if (!file.resize(0)) log.e("DebugBloc:_eraseFileLogDebugEvent", file.errorString());
}

QCoro::Task<> DebugBloc::_loadNotificationPermissions(LoadNotificationPermissions,
                                                      Emitter<DebugState> emitter) {
    log.d("DebugBloc:_loadNotificationPermissions");
    ToolsRepository* tools = _repositories.tools;
    if (!tools) co_return;
    // Gathers the answers of checks that run one after another and emits them together at the end.
    // If the emitter is done after one of the waits, the answers so far are dropped, so the state
    // never shows a half-filled set.
    DebugChanges c;
    auto allowPrivate = tools->checkLockScreenAllowPrivateNotify();
    c.checkLockScreenAllowPrivateNotify = co_await allowPrivate;
    if (emitter.isDone()) co_return;
    auto fullScreen = tools->checkIsFullScreenIntentsAllowed();
    c.checkIsFullScreenIntentsAllowed = co_await fullScreen;
    if (emitter.isDone()) co_return;
    auto allowed = tools->checkIsNotificationsAllowed();
    c.checkIsNotificationsAllowed = co_await allowed;
    if (emitter.isDone()) co_return;
    auto showNotify = tools->checkLockScreenShowNotify();
    c.checkLockScreenShowNotify = co_await showNotify;
    if (emitter.isDone()) co_return;
    auto sound = tools->checkNotificationChannelVisibility();
    c.soundEventsVisibility = co_await sound;
    if (emitter.isDone()) co_return;
    auto muted = tools->checkNotificationChannelVisibility();
    c.mutedEventsVisibility = co_await muted;
    if (emitter.isDone()) co_return;
    auto calls = tools->checkNotificationChannelVisibility();
    c.callsEventsVisibility = co_await calls;
    if (emitter.isDone()) co_return;
    emitter(state().copyWith(c));
}

void raiseTestException(ErrorReports& reports) {
    log.d("DebugBloc:raiseTestException");
    try {
        throw std::runtime_error(kTestExceptionMessage);
    } catch (...) {
        // Taken inside the handler, while the exception is still the current one. The catch-all
        // also keeps it from reaching the caller.
        const ErrorInfo error = ErrorInfo::fromCurrentException();
        // Reported once, here; an error-level line would report it again
        // while the log is not up.
        log.w("DebugBloc:raiseTestException caught: " + error.text);
        reports.captureException(error);
    }
}

}  // namespace softdesk
