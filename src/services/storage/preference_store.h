#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <stdexcept>

namespace softdesk {

// The preference file is not valid JSON (or not a map of texts).
class PreferenceFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The preference file exists but cannot be read or written.
class PreferenceIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key-value store of texts kept in one JSON file: read into memory when
// opened, every change applied to memory at once and written to the file
// whole or not at all (created owner-only). The changes of one step of the
// event loop go to the file together, at its next turn (a sign-in stores
// five records: one write); flush() writes at once and says whether the
// file holds everything. A write that fails leaves the file as it was and
// stays pending: retried by the next change, by flush() and on quit.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    explicit PreferenceStore(QString filePath, QObject* parent = nullptr);
    ~PreferenceStore() override;

    // The file in the application-support folder; empty when the folder is
    // unknown.
    static QString defaultFilePath();
    static QString fileName() { return QStringLiteral("preferences.json"); }

    // Reads the file (a missing file is an empty store). Throws
    // PreferenceFormatError or PreferenceIoError.
    void open();
    void reload() { open(); }
    bool isOpen() const { return _open; }

    std::optional<QString> value(const QString& key) const;
    QStringList keys() const { return _values.keys(); }
    void setValue(const QString& key, const QString& value);
    void remove(const QString& key);
    void clear();

    // When false, changes stay in memory only (a store whose key could not
    // be read must not overwrite its file).
    void setWritable(bool writable) { _writable = writable; }
    bool hasPendingWrite() const { return _dirty; }
    // Writes a pending change now; false when the write failed.
    bool flush();
    // Why the last write failed; empty after one that succeeded.
    const QString& writeError() const { return _writeError; }

    QString filePath() const { return _filePath; }

private:
    void changed();
    void writeLater();

    QString _filePath;
    QMap<QString, QString> _values;
    bool _open = false;
    bool _dirty = false;
    bool _writable = true;
    QString _writeError;
    QTimer _writeTimer;
};

}  // namespace softdesk
