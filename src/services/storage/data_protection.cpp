/*
 * Obtains one per-user key and encrypts and decrypts small data with it. The key file steers
 * loading: it holds either the key itself or a marker saying that the key is in the keyring, and
 * with no file the keyring is asked first if allowed. The key is stored before the object takes it
 * into use, so nothing gets protected under a key that was not saved. load() must finish before
 * protect() or unprotect() can work.
 */
#include "services/storage/data_protection.h"

#include "base/app_logs.h"
#include "services/storage/aes_gcm.h"
#include "services/storage/whole_file.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

#include <chrono>

namespace softdesk {

namespace {
constexpr const char* kKeyringService = "Vexmoor Softdesk";
constexpr const char* kKeyringKey = "local-storage-protection";
// The key file says this when the key lives in the keyring; a later keyring
// failure is then transient, never a reason to make a new key.
constexpr const char* kKeyringMarker = "keyring";
// Applies to each job, so a load that reads and then writes may wait about twice this long.
constexpr std::chrono::milliseconds kKeyringTimeout{5000};

// The coroutine can resume from inside the job's own finished signal, where deleting the job at
// once would destroy the object still emitting it.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
}  // namespace

DataProtection::DataProtection(QString keyFilePath, bool useKeyring)
    : _keyFilePath(std::move(keyFilePath)), _useKeyring(useKeyring) {}

QString DataProtection::defaultKeyFilePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) return {};
    return QDir(dir).filePath(QStringLiteral("storage.key"));
}

QCoro::Task<std::optional<QByteArray>> DataProtection::readKeyring(bool* answered) {
    *answered = false;
    std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> job(
        new QKeychain::ReadPasswordJob(kKeyringService));
    // The smart pointer owns the job; with auto-delete on, the job would also delete itself.
    job->setAutoDelete(false);
    // Without this fallback the job reports an error instead of storing the key unprotected.
    job->setInsecureFallback(false);
    job->setKey(kKeyringKey);
    job->start();
    const auto finished = co_await qCoro(job.get(), &QKeychain::Job::finished, kKeyringTimeout);
    // A timeout leaves `answered` false, so load() does not mistake silence for a missing key.
    if (!finished) co_return std::nullopt;
    if (job->error() == QKeychain::NoError) {
        *answered = true;
        co_return QByteArray::fromBase64(job->binaryData());
    }
    if (job->error() == QKeychain::EntryNotFound)
        *answered = true;
    else
        log.w("DataProtection:readKeyring", job->errorString());
    co_return std::nullopt;
}

QCoro::Task<bool> DataProtection::writeKeyring(const QByteArray& key) {
    std::unique_ptr<QKeychain::WritePasswordJob, JobDeleter> job(
        new QKeychain::WritePasswordJob(kKeyringService));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(kKeyringKey);
    job->setBinaryData(key.toBase64());
    job->start();
    const auto finished = co_await qCoro(job.get(), &QKeychain::Job::finished, kKeyringTimeout);
    if (!finished) co_return false;
    if (job->error() != QKeychain::NoError) log.w("DataProtection:writeKeyring", job->errorString());
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<> DataProtection::load() {
    if (isLoaded()) co_return;
    if (_keyFilePath.isEmpty()) throw ProtectionUnavailable("the application-support folder is unknown");

    QFile file(_keyFilePath);
    std::optional<QByteArray> content;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            throw ProtectionUnavailable("cannot read the key file: " + file.errorString().toStdString());
        }
        content = file.readAll().trimmed();
    }

    if (content && *content != kKeyringMarker) {
        const QByteArray key = QByteArray::fromBase64(*content);
        // The size is the real test, as the Base64 decoding skips invalid characters. An empty
        // file fails here too and is not replaced by a new key.
        if (key.size() != aes_gcm::kKeySize) throw ProtectionUnavailable("the key file is damaged");
        _key = key;
        _location = QStringLiteral("file");
        co_return;
    }

    const bool keyringExpected = content.has_value();
    // The marker outweighs a disabled keyring, because the key is known to live there.
    if (_useKeyring || keyringExpected) {
        bool answered = false;
        auto readKeyringTask = readKeyring(&answered);
        std::optional<QByteArray> key = co_await std::move(readKeyringTask);
        if (key && key->size() == aes_gcm::kKeySize) {
            _key = *key;
            _location = QStringLiteral("keyring");
            // The result may be ignored: without the file, the next load with the same setting
            // finds the key in the keyring again.
            if (!keyringExpected) writeWholeFile(_keyFilePath, kKeyringMarker);
            co_return;
        }
        if (keyringExpected && !answered) {
            throw ProtectionUnavailable("the keyring holding the storage key does not answer");
        }
        // Also reached with the marker present when the keyring answers but has no usable key;
        // data protected under the earlier key then no longer opens.
        if (answered) {
            // No key stored anywhere: make one and keep it in the keyring.
            const QByteArray fresh = aes_gcm::randomBytes(aes_gcm::kKeySize);
            // The task takes `fresh` by reference, which is valid because this frame keeps it
            // alive across the wait.
            auto writeTask = writeKeyring(fresh);
            if (co_await std::move(writeTask)) {
                if (!writeWholeFile(_keyFilePath, kKeyringMarker)) {
                    // Thrown before _key is set, so the object stays unloaded; a retry can find
                    // the key already in the keyring.
                    throw ProtectionUnavailable("cannot write the key file");
                }
                _key = fresh;
                _location = QStringLiteral("keyring");
                co_return;
            }
        }
    }

    // No keyring answers: the key lives in the owner-only key file.
    const QByteArray fresh = aes_gcm::randomBytes(aes_gcm::kKeySize);
    // Comes here when the keyring is disabled, is silent without a marker, or refuses the write.
    if (!writeWholeFile(_keyFilePath, fresh.toBase64()))
        throw ProtectionUnavailable("cannot write the key file");
    _key = fresh;
    _location = QStringLiteral("file");
}

QByteArray DataProtection::protect(const QByteArray& plain) const {
    // Before load() the key is empty and seal throws std::invalid_argument, while unprotect()
    // gives absent.
    return aes_gcm::seal(_key, plain, QByteArrayLiteral("softdesk-protect"));
}

std::optional<QByteArray> DataProtection::unprotect(const QByteArray& protectedData) const {
    // The aad must be the same text as in protect(), or nothing opens.
    return aes_gcm::open(_key, protectedData, QByteArrayLiteral("softdesk-protect"));
}

}  // namespace softdesk
