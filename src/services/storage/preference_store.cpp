/*
 * Holds text pairs in memory and mirrors them to one JSON file. open() fills the map, and each
 * edit passes through changed(), which marks the store dirty and starts a zero-interval timer, so
 * the edits of one event-loop step end in a single flush(). That method writes only when the store
 * is open, writable and dirty, and clears the dirty mark only after the whole file was written.
 */
#include "services/storage/preference_store.h"

#include "base/app_logs.h"
#include "base/json_helpers.h"
#include "services/storage/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace softdesk {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

PreferenceStore::PreferenceStore(QString filePath, QObject* parent)
    : QObject(parent), _filePath(std::move(filePath)) {
    _writeTimer.setSingleShot(true);
    _writeTimer.setInterval(0);
    connect(&_writeTimer, &QTimer::timeout, this, [this] { writeLater(); });
    // The timer needs a running event loop, so a change made just before quitting would miss its
    // turn. Without an application object at this point, the destructor's flush remains.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
    }
}

PreferenceStore::~PreferenceStore() { flush(); }

QString PreferenceStore::defaultFilePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) return {};
    return QDir(dir).filePath(fileName());
}

// Everything is read into a local map first, so a throw leaves the present values and flags as
// they were.
void PreferenceStore::open() {
    QFile file(_filePath);
    QMap<QString, QString> values;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            throw PreferenceIoError("cannot read " + _filePath.toStdString() + ": " +
                                    file.errorString().toStdString());
        }
        const QByteArray text = file.readAll();
        // readAll() has no error result of its own: a read that broke off looks like a short file
        // unless the device is asked.
        if (file.error() != QFileDevice::NoError) {
            throw PreferenceIoError("cannot read " + _filePath.toStdString() + ": " +
                                    file.errorString().toStdString());
        }
        // A file that is empty or holds only white space counts as an empty store, not as a format
        // error.
        if (!text.trimmed().isEmpty()) {
            Json j;
            try {
                j = json::parse(text);
            } catch (const ModelError& e) {
                throw PreferenceFormatError(e.what());
            }
            if (!j.is_object()) throw PreferenceFormatError("the preference file is not a JSON object");
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!it.value().is_string()) {
                    throw PreferenceFormatError("the preference \"" + it.key() + "\" is not a text");
                }
                values.insert(QString::fromStdString(it.key()),
                              QString::fromStdString(it.value().get<std::string>()));
            }
        }
    }
    // A successful reopen also drops changes that were not yet written.
    _values = std::move(values);
    _dirty = false;
    _open = true;
}

std::optional<QString> PreferenceStore::value(const QString& key) const {
    auto it = _values.constFind(key);
    if (it == _values.constEnd()) return std::nullopt;
    return *it;
}

void PreferenceStore::setValue(const QString& key, const QString& value) {
    _values.insert(key, value);
    changed();
}

void PreferenceStore::remove(const QString& key) {
    // Removing an unknown key causes no write, whereas setValue() schedules one even for an equal
    // value.
    if (_values.remove(key) > 0) changed();
}

void PreferenceStore::clear() {
    _values.clear();
    changed();
}

void PreferenceStore::changed() {
    _dirty = true;
    // A store that may not write keeps its changes in memory (flush() says so).
    if (!_writable || !_open) return;
    // Without an event loop to come back to, at once.
    if (!QCoreApplication::instance()) {
        flush();
        return;
    }
    if (!_writeTimer.isActive()) _writeTimer.start();
}

void PreferenceStore::writeLater() {
    if (!flush()) log.e("PreferenceStore:flush", "the preference file could not be written: " + _writeError);
}

bool PreferenceStore::flush() {
    // A write that fails does not restart the timer, so a full disk does not cause a retry on
    // every loop turn.
    _writeTimer.stop();
    // With nothing to write this is true, even for a closed store; changes held back by a closed
    // or unwritable store give false.
    if (!_dirty || !_writable || !_open) return !_dirty;
    Json j = Json::object();
    for (auto it = _values.constBegin(); it != _values.constEnd(); ++it) {
        j[it.key().toStdString()] = it.value().toStdString();
    }
    // Owner-only, since it holds credentials; a failed write (a full disk)
    // keeps the old file whole and the change pending.
    if (!writeWholeFile(_filePath, json::dump(j), kOwnerOnly, &_writeError)) return false;
    _writeError.clear();
    _dirty = false;
    return true;
}

}  // namespace softdesk
