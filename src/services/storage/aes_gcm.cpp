/*
 * Seals and opens byte arrays with OpenSSL's AES-256-GCM. Sealing puts everything needed for
 * opening, except the key and the aad, into one array, and opening cuts it apart by the fixed
 * nonce and tag sizes. Both run the same sequence of cipher, nonce length, key and nonce, aad,
 * body and finish, and any failing step stops the ones after it.
 */
#include "services/storage/aes_gcm.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace softdesk::aes_gcm {

namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCtx() {
    // The smart pointer frees the context on every way out, exceptions included.
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error("AES-GCM: no cipher context");
    return ctx;
}

// data() detaches a shared array, so writing through this pointer cannot change another copy.
auto* u8(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }
auto* u8(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
}  // namespace

QByteArray randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(out.begin(), out.end());
    return out;
}

QByteArray seal(const QByteArray& key, const QByteArray& plain, const QByteArray& aad) {
    if (key.size() != kKeySize) throw std::invalid_argument("AES-GCM: the key must have 32 bytes");
    // The nonce must be new for each call: GCM loses both secrecy and authenticity when one
    // repeats under the same key.
    const QByteArray nonce = randomBytes(kNonceSize);
    CipherCtx ctx = newCtx();
    QByteArray out(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    int len = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u8(key), u8(nonce)) == 1;
    // A null output pointer marks the input as aad, which has to go in before any of the body.
    if (ok && !aad.isEmpty()) ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, u8(aad), int(aad.size())) == 1;
    unsigned char* body = u8(out) + kNonceSize;
    if (ok) ok = EVP_EncryptUpdate(ctx.get(), body, &len, u8(plain), int(plain.size())) == 1;
    int tail = 0;
    if (ok) ok = EVP_EncryptFinal_ex(ctx.get(), body + len, &tail) == 1;
    // The tag exists only after the final step. GCM adds no padding, so 100 plain bytes give 12 +
    // 100 + 16 = 128.
    if (ok) ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) == 1;
    if (!ok) throw std::runtime_error("AES-GCM: encryption failed");
    std::copy(nonce.begin(), nonce.end(), out.begin());
    return out;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed, const QByteArray& aad) {
    // A wrong key size gives absent here, where seal throws. Exactly 28 bytes is valid: a sealed
    // empty text.
    if (key.size() != kKeySize || sealed.size() < kNonceSize + kTagSize) return std::nullopt;
    const QByteArray nonce = sealed.left(kNonceSize);
    const QByteArray body = sealed.mid(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    QByteArray tag = sealed.right(kTagSize);
    CipherCtx ctx = newCtx();
    QByteArray out(body.size() + 16, Qt::Uninitialized);
    int len = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u8(key), u8(nonce)) == 1;
    if (ok && !aad.isEmpty()) ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, u8(aad), int(aad.size())) == 1;
    if (ok) ok = EVP_DecryptUpdate(ctx.get(), u8(out), &len, u8(body), int(body.size())) == 1;
    const int written = len;
    if (ok) ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, u8(tag)) == 1;
    int tail = 0;
    // This step compares the tag. Until it succeeds the decrypted bytes are unverified and must
    // not leave the function.
    if (ok) ok = EVP_DecryptFinal_ex(ctx.get(), u8(out) + written, &tail) == 1;
    if (!ok) return std::nullopt;
    out.resize(written + tail);
    return out;
}

}  // namespace softdesk::aes_gcm
