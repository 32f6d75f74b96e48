#include "services/storage/data_protection.h"

namespace softdesk {

DataProtection::DataProtection(QString keyFilePath, bool useKeyring)
    : _keyFilePath(std::move(keyFilePath)), _useKeyring(useKeyring) {}
QString DataProtection::defaultKeyFilePath() { return {}; }
QCoro::Task<> DataProtection::load() { co_return; }
QByteArray DataProtection::protect(const QByteArray& plain) const { return plain; }
std::optional<QByteArray> DataProtection::unprotect(const QByteArray&) const { return std::nullopt; }

}  // namespace softdesk
