#include "services/storage/encrypted_local_storage.h"

#include "services/storage/data_protection.h"

namespace softdesk {

class EncryptedLocalStorage::Cipher {};

EncryptedLocalStorage::EncryptedLocalStorage(QString filePath, std::shared_ptr<DataProtection> protection)
    : _store(std::make_unique<PreferenceStore>(filePath.isEmpty() ? PreferenceStore::defaultFilePath()
                                                                  : std::move(filePath))),
      _protection(std::move(protection)) {}
EncryptedLocalStorage::~EncryptedLocalStorage() = default;
std::optional<QString> EncryptedLocalStorage::systemDeviceId() { return std::nullopt; }
QCoro::Task<> EncryptedLocalStorage::init() { co_return; }
QCoro::Task<> EncryptedLocalStorage::reload() { co_return; }
std::optional<Json> EncryptedLocalStorage::get(const QString&) { return std::nullopt; }
QCoro::Task<> EncryptedLocalStorage::set(const QString&, Json) { co_return; }
QCoro::Task<> EncryptedLocalStorage::remove(const QString&) { co_return; }
void EncryptedLocalStorage::flush() {}
QString EncryptedLocalStorage::encryptedKeyName(const QString&) const { return {}; }

}  // namespace softdesk
