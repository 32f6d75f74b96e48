#pragma once

#include "services/storage/local_storage.h"
#include "services/storage/preference_store.h"

#include <QByteArray>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>

namespace softdesk {

class DataProtection;

// Records under encrypted keys with encrypted values, plus three plain
// entries of its own: "ts" (the store key), "st" (the per-installation salt)
// and "tt" (the device id, encrypted). Values are AES-256-GCM with a fresh
// random nonce each; key names are an HMAC of the name, so a record is found
// again without a fixed IV. "ts" and "st" hold the protected form (see
// DataProtection) as Base64.
class EncryptedLocalStorage : public LocalStorage {
public:
    // Empty path: PreferenceStore::defaultFilePath(). Null protection: the
    // user's keyring, else the key file next to the preference file.
    explicit EncryptedLocalStorage(QString filePath = {}, std::shared_ptr<DataProtection> protection = {});
    ~EncryptedLocalStorage() override;

    // The machine id; "tt" when it cannot be read. Tests replace it.
    void setDeviceIdReader(std::function<std::optional<QString>()> reader) {
        _deviceIdReader = std::move(reader);
    }
    static std::optional<QString> systemDeviceId();

    QCoro::Task<> init() override;
    QCoro::Task<> reload() override;
    std::optional<Json> get(const QString& key) override;
    QCoro::Task<> set(const QString& key, Json map) override;
    QCoro::Task<> remove(const QString& key) override;
    // While locked nothing reaches the file: false once something was set.
    bool flush() override;

    // False after an init that could not read the store's key for a
    // transient reason: the file is left untouched and records read absent.
    bool isUnlocked() const { return _cipher != nullptr; }

    // The entry name under which `key` is stored (for tests).
    QString encryptedKeyName(const QString& key) const;

private:
    class Cipher;

    void resetStore(const QString& deviceId);
    std::optional<QByteArray> readProtected(const char* entry, int size, bool hex);

    std::unique_ptr<PreferenceStore> _store;
    std::shared_ptr<DataProtection> _protection;
    std::function<std::optional<QString>()> _deviceIdReader;
    std::unique_ptr<Cipher> _cipher;
    // While locked, records live in memory only (never written over the file).
    QMap<QString, Json> _volatile;
};

}  // namespace softdesk
