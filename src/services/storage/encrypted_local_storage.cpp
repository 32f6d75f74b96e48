/*
 * Keeps JSON records sealed in a PreferenceStore, with a key that lies in the same file in
 * protected form. init() has to finish first: it opens the file, loads the protection, recovers
 * key and salt, and tests them by decrypting a stored device id before it sets _cipher. That
 * pointer then steers the other calls: when it is set, records go through it to the store; when it
 * is null, they stay in _volatile. Key material that is missing or does not fit this device leads
 * to resetStore(), which empties the store and makes a new key.
 */
#include "services/storage/encrypted_local_storage.h"

#include "base/app_logs.h"
#include "services/storage/aes_gcm.h"
#include "services/storage/data_protection.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include <cctype>

namespace softdesk {

namespace {
constexpr const char* kKeyEntry = "ts";
constexpr const char* kSaltEntry = "st";
// Doubles as the device id when none can be read, so such a machine still matches itself at the
// next start. Record names are 44 characters long (32 hash bytes in Base64), so they cannot
// collide with these short entry names.
constexpr const char* kCheckEntry = "tt";
constexpr int kSaltSize = 16;

// Takes the key first, while Qt's hash() takes the message first; the swap happens here.
QByteArray hmac(const QByteArray& key, const QByteArray& message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}
}  // namespace

// The store's cipher: separate subkeys for values and for key names, both
// derived from the store key and the per-installation salt.
class EncryptedLocalStorage::Cipher {
public:
    // The two labels make the hashed messages differ, so one key and one salt give two unrelated
    // subkeys. A new key or salt changes both, which puts every earlier record out of reach by
    // name and by content.
    Cipher(const QByteArray& key, const QByteArray& salt)
        : _valueKey(hmac(key, QByteArrayLiteral("value:") + salt)),
          _nameKey(hmac(key, QByteArrayLiteral("name:") + salt)) {}

    // Deterministic, so a record is found again; reveals nothing of the name.
    QString name(const QString& key) const {
        return QString::fromLatin1(hmac(_nameKey, key.toUtf8()).toBase64());
    }

    // Callers pass the plain record name, not the hashed one, and decrypt() must be given the same
    // name that was used here.
    QString encrypt(const QString& entry, const QByteArray& plain) const {
        return QString::fromLatin1(aes_gcm::seal(_valueKey, plain, entry.toUtf8()).toBase64());
    }

    std::optional<QByteArray> decrypt(const QString& entry, const QString& text) const {
        const auto raw =
            QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Decoding is strict: a stray character makes the text undecryptable instead of being
        // skipped.
        if (!raw) return std::nullopt;
        return aes_gcm::open(_valueKey, *raw, entry.toUtf8());
    }

private:
    QByteArray _valueKey;
    QByteArray _nameKey;
};

EncryptedLocalStorage::EncryptedLocalStorage(QString filePath, std::shared_ptr<DataProtection> protection)
    : _store(std::make_unique<PreferenceStore>(filePath.isEmpty() ? PreferenceStore::defaultFilePath()
                                                                  : std::move(filePath))),
      _protection(protection ? std::move(protection)
                             : std::make_shared<DataProtection>(DataProtection::defaultKeyFilePath())) {}

// Defined here because the header only declares Cipher, and unique_ptr needs the complete type to
// delete it. Destroying _store also flushes its pending changes.
EncryptedLocalStorage::~EncryptedLocalStorage() = default;

std::optional<QString> EncryptedLocalStorage::systemDeviceId() {
    const QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty()) return std::nullopt;
    return QString::fromLatin1(id);
}

// Undoes the layers resetStore() applies: outer Base64, then the protection, then hex or Base64
// inside. `size` counts the final bytes, so the 16-byte salt needs 32 hex digits. A missing or
// empty entry gives nothing silently; one that is present but undecodable is logged as well.
std::optional<QByteArray> EncryptedLocalStorage::readProtected(const char* entry, int size, bool hex) {
    const std::optional<QString> text = _store->value(entry);
    if (!text || text->isEmpty()) return std::nullopt;
    const auto decodePlain = [&](const QByteArray& form) -> std::optional<QByteArray> {
        if (hex) {
            if (form.size() != size * 2) return std::nullopt;
            // QByteArray::fromHex() skips characters that are not hex digits, so each one is
            // checked first; otherwise a damaged text would yield a shorter value.
            for (char c : form) {
                if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            }
            return QByteArray::fromHex(form);
        }
        const auto raw = QByteArray::fromBase64Encoding(form, QByteArray::AbortOnBase64DecodingErrors);
        if (!raw || raw.decoded.size() != size) return std::nullopt;
        return *raw;
    };
    const QByteArray form = text->toLatin1();
    // Success here does not prove that the entry is protected: an unprotected salt of 32 hex
    // digits is also valid Base64. So a failed unprotect() or a wrong inner length falls through
    // to the plain reading below.
    if (const auto raw = QByteArray::fromBase64Encoding(form, QByteArray::AbortOnBase64DecodingErrors)) {
        if (const auto plain = _protection->unprotect(*raw)) {
            if (auto value = decodePlain(*plain)) return value;
        }
    }
    // An entry written without the protection is read as it is.
    if (auto value = decodePlain(form)) return value;
    log.e("EncryptedLocalStorage:init", QStringLiteral("the entry \"%1\" cannot be decoded").arg(entry));
    return std::nullopt;
}

QCoro::Task<> EncryptedLocalStorage::init() {
    // A reader that was set replaces the system id entirely: if it returns nothing, the fallback
    // is "tt", not systemDeviceId().
    const QString deviceId = (_deviceIdReader ? _deviceIdReader() : systemDeviceId()).value_or(kCheckEntry);
    // A repeated init() starts out locked, so an early return below cannot leave the cipher of an
    // earlier run in use.
    _cipher.reset();
    try {
        _store->open();
    } catch (const std::exception& e) {
        // Not readable now: keep the file for the next start and run on an
        // empty in-memory store.
        log.e("EncryptedLocalStorage:init", e);
        _store->setWritable(false);
        co_return;
    }
    try {
        // Must complete before readProtected() or resetStore(), which unprotect and protect
        // through it.
        auto loadTask = _protection->load();
        co_await std::move(loadTask);
    } catch (const ProtectionUnavailable& e) {
        log.e("EncryptedLocalStorage:init", e);
        // Returning here matters: going on would find no usable key and reach resetStore(), which
        // clears the records.
        _store->setWritable(false);
        co_return;
    }
    try {
        const std::optional<QByteArray> key = readProtected(kKeyEntry, aes_gcm::kKeySize, false);
        const std::optional<QByteArray> salt = readProtected(kSaltEntry, kSaltSize, true);
        const std::optional<QString> check = _store->value(kCheckEntry);
        if (key && salt && check && !check->isEmpty()) {
            // Held locally until the check value matches, so isUnlocked() never reports a key that
            // failed the test.
            auto cipher = std::make_unique<Cipher>(*key, *salt);
            const std::optional<QByteArray> stored = cipher->decrypt(kCheckEntry, *check);
            if (stored && QString::fromUtf8(*stored) == deviceId) {
                _cipher = std::move(cipher);
                co_return;
            }
            log.e("EncryptedLocalStorage:init",
                  stored ? "the store belongs to another device" : "the check value cannot be decrypted");
        }
    } catch (const std::exception& e) {
        // Unlike the two handlers above, this one does not return; control goes on to the reset.
        log.e("EncryptedLocalStorage:init", e);
    }
    // Nothing stored can be read with this key on this device: start over.
    resetStore(deviceId);
}

// Needs an open, writable store and a loaded protection. The check value comes last because it is
// sealed with the cipher made from the new key and salt.
void EncryptedLocalStorage::resetStore(const QString& deviceId) {
    _store->clear();
    const QByteArray salt = aes_gcm::randomBytes(kSaltSize);
    // Hex inside, Base64 outside, matching readProtected() with hex set; the key below uses Base64
    // for both layers, matching hex unset. Changing one side alone makes the next init() discard
    // the store.
    _store->setValue(kSaltEntry, QString::fromLatin1(_protection->protect(salt.toHex()).toBase64()));
    const QByteArray key = aes_gcm::randomBytes(aes_gcm::kKeySize);
    _store->setValue(kKeyEntry, QString::fromLatin1(_protection->protect(key.toBase64()).toBase64()));
    _cipher = std::make_unique<Cipher>(key, salt);
    _store->setValue(kCheckEntry, _cipher->encrypt(kCheckEntry, deviceId.toUtf8()));
    // The new key reaches the file with the start, before anything it seals.
    _store->flush();
}

QCoro::Task<> EncryptedLocalStorage::reload() {
    try {
        // When this throws, the store still holds its previous values. The cipher is kept either
        // way, so the file is expected to carry the same key.
        _store->reload();
    } catch (const std::exception& e) {
        log.e("EncryptedLocalStorage:reload", e);
    }
    co_return;
}

std::optional<Json> EncryptedLocalStorage::get(const QString& key) {
    try {
        if (!_cipher) {
            auto it = _volatile.constFind(key);
            if (it == _volatile.constEnd()) return std::nullopt;
            return *it;
        }
        const std::optional<QString> text = _store->value(_cipher->name(key));
        if (!text) return std::nullopt;
        const std::optional<QByteArray> plain = _cipher->decrypt(key, *text);
        // Thrown to the handler below so that an unreadable record is logged, while a missing one
        // returned silently above. The caller sees both as absent.
        if (!plain) throw std::runtime_error("the record cannot be decrypted");
        Json j = json::parse(*plain);
        if (!j.is_object()) throw ModelError("the stored record is not a JSON map");
        return j;
    } catch (const std::exception& e) {
        log.e("EncryptedLocalStorage:get", e);
        return std::nullopt;
    }
}

// There is no co_await inside, and a QCoro task starts running when called, so the change is in
// memory before the caller gets the task back.
QCoro::Task<> EncryptedLocalStorage::set(const QString& key, Json map) {
    try {
        if (!_cipher) {
            _volatile.insert(key, std::move(map));
            co_return;
        }
        // Written with the other changes of this step (see PreferenceStore).
        _store->setValue(_cipher->name(key), _cipher->encrypt(key, json::dump(map)));
    } catch (const std::exception& e) {
        log.e("EncryptedLocalStorage:set", e);
    }
}

QCoro::Task<> EncryptedLocalStorage::remove(const QString& key) {
    try {
        if (!_cipher) {
            _volatile.remove(key);
            co_return;
        }
        _store->remove(_cipher->name(key));
    } catch (const std::exception& e) {
        log.e("EncryptedLocalStorage:remove", e);
    }
}

bool EncryptedLocalStorage::flush() {
    // While locked, true means that no record is held in memory: after a set() this is false, and
    // removing that same record makes it true again.
    if (!_cipher) return _volatile.isEmpty();
    return _store->flush();
}

QString EncryptedLocalStorage::encryptedKeyName(const QString& key) const {
    return _cipher ? _cipher->name(key) : QString();
}

}  // namespace softdesk
