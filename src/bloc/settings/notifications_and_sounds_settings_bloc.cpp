/*
 * Carries out the page's changes of volume, ring-tone file and messenger switch, and plays the
 * preview. Handlers that change a setting pass it to updateStoredSettings and then emit a state
 * with the same value. An uploaded file is read on a pool thread, copied into the documents folder
 * and entered by name and digest in a JSON record, which later decides whether a file may be
 * overwritten without asking or deleted. Core state signals become an event on the first one, and
 * then when device counts or selections change.
 */
#include "bloc/settings/notifications_and_sounds_settings_bloc.h"

#include "bloc/core/core_bloc.h"
#include "bloc/settings/settings_update.h"
#include "bloc/voip/voip_collaborators.h"
#include "repositories/settings_repository.h"

#include "app/translations/app_translations.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <stdexcept>

namespace softdesk {

// One preview: plays the ring-tone and stops it when its time is up. It
// owns itself, so leaving the page does not cut the sound short.
class RingtonePreview : public QObject {
public:
    RingtonePreview(std::unique_ptr<CallSoundPlayer> player, std::chrono::milliseconds length)
        : _player(std::move(player)) {
        _timer.setSingleShot(true);
        _timer.setInterval(length);
        connect(&_timer, &QTimer::timeout, this, [this] { stop(); });
    }
    void start(double volume, const QString& fileName) {
        _player->setRingtoneVolume(volume);
        _player->play(fileName, true);
        _timer.start();
    }
    // Reached from the timer or from a newer preview, perhaps both before the object is gone;
    // `_stopped` makes the second call do nothing. deleteLater() leaves the deletion to the event
    // loop, because deleting here could destroy the timer while its own timeout signal is being
    // handled.
    void stop() {
        if (_stopped) return;
        _stopped = true;
        _timer.stop();
        _player->stop();
        deleteLater();
    }

private:
    std::unique_ptr<CallSoundPlayer> _player;
    QTimer _timer;
    bool _stopped = false;
};

namespace {

const QString kSettingsTag = QStringLiteral("NotificationsAndSoundsSettingsBloc");

struct RingtoneFileRead {
    QByteArray content;
    QString error;  // empty when read
    bool tooLarge = false;
};

// Reads the chosen file on a pool thread: it may be large or on a slow disk,
// and the window must not stop meanwhile.
QFuture<RingtoneFileRead> readRingtoneFile(const QString& path, qint64 maxBytes) {
    // QPromise can be moved but not copied; the shared pointer lets the worker's lambda be copied
    // and keeps the promise alive after this function has returned.
    auto promise = std::make_shared<QPromise<RingtoneFileRead>>();
    QFuture<RingtoneFileRead> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, maxBytes] {
        RingtoneFileRead read;
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly)) {
            read.error = input.errorString();
        } else if (input.size() > maxBytes) {
            read.tooLarge = true;
        } else {
            // Bounded even if the file grows while it is read.
            read.content = input.read(maxBytes + 1);
            // One byte beyond the limit is enough to tell: with a limit of 10485760 at most
            // 10485761 bytes are read, and only that full count means too large. The partial
            // content is dropped.
            if (read.content.size() > maxBytes) {
                read.tooLarge = true;
                read.content.clear();
            }
        }
        promise->addResult(std::move(read));
        promise->finish();
    });
    return future;
}

NotificationsAndSoundsSettingsOptions withDefaults(NotificationsAndSoundsSettingsOptions options) {
    if (options.documentsDir.isEmpty())
        options.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (options.copiesRecordPath.isEmpty())
        options.copiesRecordPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                   QStringLiteral("/ringtone_copies.json");
    return options;
}

// A free function because it runs while the base class is being built, before the members exist. A
// null repository gives the default settings.
NotificationsAndSoundsSettingsState initialNotificationsAndSounds(SettingsRepository* repository) {
    if (!repository)
        return NotificationsAndSoundsSettingsState::fromSettings(
            NotificationsAndSoundsSettings::defaultState());
    return NotificationsAndSoundsSettingsState::fromSettings(
        repository->getSettings().notificationsAndSoundsSettings);
}

// Gives SHA-256 as 64 lowercase hex digits. Even an empty file has a digest, so an empty string
// can stand for no entry in the record.
QString digestOf(const QByteArray& content) {
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// A missing, unreadable or malformed record reads as an empty object. No file then counts as this
// application's copy, so files are kept or asked about.
QJsonObject readCopies(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// QSaveFile writes to a temporary file and swaps it in on commit(), so a failure leaves the former
// record whole. commit() also fails after an earlier write error, so write() needs no check of its
// own. Failures throw, and the calling handlers catch them.
void writeCopies(const QString& path, const QJsonObject& copies) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
    file.write(QJsonDocument(copies).toJson(QJsonDocument::Compact));
    if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}

// A missing list counts as -1 and an empty one as 0, so a list that arrives empty still differs
// from none.
bool sameDevices(const CoreState& a, const CoreState& b) {
    const auto count = [](const std::optional<QList<AudioDevice>>& list) { return list ? list->size() : -1; };
    return count(a.listAudioInputDevices) == count(b.listAudioInputDevices) &&
           count(a.listAudioOutputDevices) == count(b.listAudioOutputDevices) &&
           a.selectedAudioInput == b.selectedAudioInput && a.selectedAudioOutput == b.selectedAudioOutput;
}

}  // namespace

// Refuses names that could lead out of the documents folder once joined to its path. "ring.mp3"
// passes; "../ring.mp3" fails on the slash and "C:ring.mp3" on the colon, on every platform. The
// length counts UTF-16 units, not bytes.
bool NotificationsAndSoundsSettingsBloc::isPlainFileName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const QChar c : name) {
        if (c == '/' || c == '\\' || c == ':' || c.unicode() < 0x20) return false;
    }
    return true;
}

NotificationsAndSoundsSettingsBloc::NotificationsAndSoundsSettingsBloc(
    SettingsRepository* settingsRepository, CoreBloc* coreBloc, NotificationsAndSoundsSettingsOptions options)
    : Bloc<NotificationsAndSoundsSettingsState>(kSettingsTag,
                                                initialNotificationsAndSounds(settingsRepository)),
      _settingsRepository(settingsRepository),
      _coreBloc(coreBloc),
      _options(withDefaults(std::move(options))) {
    log.d("NotificationsAndSoundsSettingsBloc:constructor");
    using B = NotificationsAndSoundsSettingsBloc;
    on<ChangeRingtoneVolumeLevelEvent>(&B::_changeCallVolumeLevelEvent);
    on<PlayRingtoneEvent>(&B::_playRingtoneEvent);
    on<UploadRingtoneEvent>(&B::_uploadRingtoneEvent);
    on<UseDefaultRingtoneEvent>(&B::_useDefaultRingtoneEvent);
    on<ChangeMessengerPushNotificationEvent>(&B::_changeMessengerPushNotificationEvent);
    on<NotificationsAndSoundsSettingsCoreChangedEvent>(&B::_notificationsAndSoundsSettingsCoreChangedEvent);
    on<ChangeMessengerSoundNotificationOnMessageEvent>(&B::_changeMessengerSoundNotificationOnMessageEvent);
    on<ChangeMessengerSoundNotificationOnDialogueEvent>(&B::_changeMessengerSoundNotificationOnDialogueEvent);
    // No snapshot of the core state is taken here, so the first signal has nothing to compare with
    // and adds an event in any case.
    if (_coreBloc)
        _coreBlocStreamSubscription =
            connect(_coreBloc, &BlocBase::stateChanged, this, [this] { onCoreState(); });
}

// Defined here, where CoreState is complete, as the unique_ptr members need. Disconnecting first
// keeps a late signal from reaching destroyed members; after close() the second disconnect does
// nothing.
NotificationsAndSoundsSettingsBloc::~NotificationsAndSoundsSettingsBloc() {
    QObject::disconnect(_coreBlocStreamSubscription);
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::close() {
    QObject::disconnect(_coreBlocStreamSubscription);
    auto task = Bloc<NotificationsAndSoundsSettingsState>::close();
    co_await task;
}

void NotificationsAndSoundsSettingsBloc::onCoreState() {
    if (!_coreBloc || isClosed()) return;
    // The snapshots shift at each signal, even when no event is added, so the comparison is with
    // the last signal and not with the last event.
    _previousCoreState = std::move(_latestCoreState);
    _latestCoreState = std::make_unique<CoreState>(_coreBloc->state());
    if (_previousCoreState && sameDevices(*_previousCoreState, *_latestCoreState)) return;
    // The running count serves as `coreStateHash`: the first signal sends 1, one with the same
    // devices sends nothing, and a changed selection then sends 2.
    add(NotificationsAndSoundsSettingsCoreChangedEvent{++_coreChanges});
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_notificationsAndSoundsSettingsCoreChangedEvent(
    NotificationsAndSoundsSettingsCoreChangedEvent e, E emitter) {
    log.d("NotificationsAndSoundsSettingsBloc:_notificationsAndSoundsSettingsCoreChangedEvent");
    emitter(state().copyWith({.coreStateHash = e.coreStateHash}));
    co_return;
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeCallVolumeLevelEvent(
    ChangeRingtoneVolumeLevelEvent e, E emitter) {
    const QString tag = kSettingsTag + ":_changeCallVolumeLevelEvent";
    log.d(tag);
    updateStoredSettings(_settingsRepository, tag, [&](Settings& s) {
        s.notificationsAndSoundsSettings.ringtoneVolumeLevel = e.volume;
    });
    emitter(state().copyWith({.ringtoneVolumeLevel = e.volume}));
    co_return;
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_playRingtoneEvent(PlayRingtoneEvent, E) {
    const QString tag = kSettingsTag + ":_playRingtoneEvent";
    log.d(tag);
    try {
        const NotificationsAndSoundsSettings settings =
            _settingsRepository ? _settingsRepository->getSettings().notificationsAndSoundsSettings
                                : NotificationsAndSoundsSettings::defaultState();
        // A new preview stops the one still playing.
        if (_preview) _preview->stop();
        // stop() only schedules the deletion, so the QPointer would still hold the old object; it
        // is cleared by hand. Without a player the handler ends below, with the former preview
        // already stopped.
        _preview = nullptr;
        if (!_options.makePlayer) co_return;
        std::unique_ptr<CallSoundPlayer> player = _options.makePlayer();
        if (!player) co_return;
        _preview = new RingtonePreview(std::move(player), _options.previewLength);
        _preview->start(settings.ringtoneVolumeLevel, settings.ringtoneFileName);
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_uploadRingtoneEvent(UploadRingtoneEvent e, E emitter) {
    const QString tag = kSettingsTag + ":_uploadRingtoneEvent";
    log.d(tag);
    if (e.files.isEmpty()) co_return;
    try {
        const QFileInfo source(e.files.first());
        const QString name = source.fileName();
        if (!isPlainFileName(name))
            throw std::runtime_error(
                trKey(QStringLiteral("The chosen file has no usable name")).toStdString());
        auto reading = readRingtoneFile(source.absoluteFilePath(), _options.maxRingtoneBytes);
        const RingtoneFileRead read = co_await reading;
        // The emitter may be done by the time the read ends; leaving here means that no file,
        // record or setting has been touched.
        if (emitter.isDone()) co_return;
        if (read.tooLarge)
            throw std::runtime_error(
                trKey(QStringLiteral("The file is too large for a ringtone (at most 10 MB)")).toStdString());
        if (!read.error.isEmpty()) throw std::runtime_error(read.error.toStdString());
        const QByteArray& content = read.content;

        const QDir documents(_options.documentsDir);
        if (!documents.exists() && !QDir().mkpath(documents.absolutePath()))
            throw std::runtime_error(
                trKey(QStringLiteral("The documents folder cannot be made")).toStdString());
        const QString target = documents.filePath(name);
        const QFileInfo existing(target);
        // Canonical paths see through links and "..", so a file picked from the documents folder
        // is not copied onto itself, and gets no new record entry. The exists() test comes first
        // because a missing file has an empty canonical path.
        const bool alreadyThere =
            existing.exists() && existing.canonicalFilePath() == source.canonicalFilePath();
        if (!alreadyThere) {
            // A file of the user's own is replaced only once they said yes.
            if (existing.exists() && !isOurCopy(name) && !e.replace) {
                // Nothing has been written so far. The absolute path goes into the state, and the
                // same file sent again with `replace` set passes this check.
                emitter(state().copyWith({.replaceRequest = source.absoluteFilePath(),
                                          .replaceRequestSerial = state().replaceRequestSerial + 1}));
                co_return;
            }
            QSaveFile output(target);
            if (!output.open(QIODevice::WriteOnly))
                throw std::runtime_error(output.errorString().toStdString());
            if (output.write(content) != content.size())
                throw std::runtime_error(output.errorString().toStdString());
            if (!output.commit()) throw std::runtime_error(output.errorString().toStdString());
            // Done after commit(), so that the digest describes bytes already in place; a failed
            // copy leaves the record as it was.
            recordCopy(name, content);
        }
        // Named in the record only once the file is in place.
        updateStoredSettings(_settingsRepository, tag,
                             [&](Settings& s) { s.notificationsAndSoundsSettings.ringtoneFileName = name; });
        emitter(state().copyWith({.ringtoneFileName = name}));
    } catch (const std::exception& error) {
        log.e(tag, ErrorInfo::fromCurrentException());
        // A throw in the read or copy steps lands here before the setting is changed, so the page
        // gets the text and keeps the former ring-tone.
        emitter(state().copyWith(
            {.errorMessage = QString::fromStdString(error.what()), .errorSerial = state().errorSerial + 1}));
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_useDefaultRingtoneEvent(UseDefaultRingtoneEvent,
                                                                           E emitter) {
    const QString tag = kSettingsTag + ":_useDefaultRingtoneEvent";
    log.d(tag);
    try {
        const QString current = state().ringtoneFileName;
        // The setting goes back to the default before the file is deleted, so that it does not
        // name a file this handler has removed.
        updateStoredSettings(_settingsRepository, tag, [&](Settings& s) {
            s.notificationsAndSoundsSettings.ringtoneFileName = QString::fromUtf8(kDefaultRingtone);
        });
        // Only the very copy this application made goes; a file of the
        // user's own, or any name that is not a plain file name, stays.
        if (current != QString::fromUtf8(kDefaultRingtone) && isOurCopy(current)) {
            QFile::remove(QDir(_options.documentsDir).filePath(current));
            forgetCopy(current);
        }
        emitter(state().copyWith({.ringtoneFileName = QString::fromUtf8(kDefaultRingtone)}));
    } catch (...) {
        log.e(tag, ErrorInfo::fromCurrentException());
    }
    co_return;
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeMessengerPushNotificationEvent(
    ChangeMessengerPushNotificationEvent e, E emitter) {
    const QString tag = kSettingsTag + ":_changeMessengerPushNotificationEvent";
    log.d(tag);
    // One switch governs all three flags: turning it off also turns off the two sound flags, and
    // turning it on sets both again, whatever they were.
    updateStoredSettings(_settingsRepository, tag, [&](Settings& s) {
        s.notificationsAndSoundsSettings.isMessengerPushNotificationEnabled = e.enabled;
        s.notificationsAndSoundsSettings.isMessengerSoundNotificationOnDialogueEnabled = e.enabled;
        s.notificationsAndSoundsSettings.isMessengerSoundNotificationOnMessageEnabled = e.enabled;
    });
    // Designated initialisers must follow the member order of Changes, hence message before
    // dialogue here.
    emitter(state().copyWith({.isMessengerPushNotificationEnabled = e.enabled,
                              .isMessengerSoundNotificationOnMessageEnabled = e.enabled,
                              .isMessengerSoundNotificationOnDialogueEnabled = e.enabled}));
    co_return;
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeMessengerSoundNotificationOnMessageEvent(
    ChangeMessengerSoundNotificationOnMessageEvent, E) {
    log.d(kSettingsTag + ":_changeMessengerSoundNotificationOnMessageEvent");
    if (_settingsRepository) (void)_settingsRepository->getSettings();
    co_return;
}

QCoro::Task<> NotificationsAndSoundsSettingsBloc::_changeMessengerSoundNotificationOnDialogueEvent(
    ChangeMessengerSoundNotificationOnDialogueEvent, E) {
    log.d(kSettingsTag + ":_changeMessengerSoundNotificationOnDialogueEvent");
    if (_settingsRepository) (void)_settingsRepository->getSettings();
    co_return;
}

// Each failed step answers false, so in doubt a file counts as the user's own. If "song.mp3" was
// recorded and later edited, its digest no longer matches: an upload of that name asks first, and
// going back to the default leaves it on disk.
bool NotificationsAndSoundsSettingsBloc::isOurCopy(const QString& name) const {
    if (!isPlainFileName(name)) return false;
    const QString recorded = readCopies(_options.copiesRecordPath).value(name).toString();
    if (recorded.isEmpty()) return false;
    QFile file(QDir(_options.documentsDir).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return digestOf(file.readAll()) == recorded;
}

// Reads the whole record, changes one entry and writes it back, so the other names survive.
// insert() replaces an entry of the same name, just as the new copy has replaced the file.
void NotificationsAndSoundsSettingsBloc::recordCopy(const QString& name, const QByteArray& content) {
    QJsonObject copies = readCopies(_options.copiesRecordPath);
    copies.insert(name, digestOf(content));
    writeCopies(_options.copiesRecordPath, copies);
}

void NotificationsAndSoundsSettingsBloc::forgetCopy(const QString& name) {
    QJsonObject copies = readCopies(_options.copiesRecordPath);
    copies.remove(name);
    writeCopies(_options.copiesRecordPath, copies);
}

}  // namespace softdesk
