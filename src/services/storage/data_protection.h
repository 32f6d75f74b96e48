#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace softdesk {

// The per-user protection key cannot be read right now (keyring not
// answering, key file unreadable): nothing may be wiped because of it.
class ProtectionUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Data protection for the store's own key material, the analogue of a
// per-user data protection service: AES-256-GCM under a per-user key kept in
// the system keyring through QtKeychain where one answers, else in an
// owner-only (0600) key file.
class DataProtection {
public:
    // `keyFilePath`: where the fallback key lives. `useKeyring` false skips
    // the keyring (tests; systems without one).
    DataProtection(QString keyFilePath, bool useKeyring = true);
    virtual ~DataProtection() = default;

    // The key file next to the default preference file.
    static QString defaultKeyFilePath();

    // Loads the per-user key, making one when none exists anywhere. Throws
    // ProtectionUnavailable on a transient failure.
    virtual QCoro::Task<> load();
    bool isLoaded() const { return !_key.isEmpty(); }
    // "keyring" or "file", once loaded.
    QString keyLocation() const { return _location; }

    QByteArray protect(const QByteArray& plain) const;
    // Absent when the data was not protected under this key.
    std::optional<QByteArray> unprotect(const QByteArray& protectedData) const;

private:
    QCoro::Task<std::optional<QByteArray>> readKeyring(bool* answered);
    QCoro::Task<bool> writeKeyring(const QByteArray& key);
    QByteArray loadOrCreateKeyFile();

    QString _keyFilePath;
    bool _useKeyring;
    QByteArray _key;
    QString _location;
};

}  // namespace softdesk
