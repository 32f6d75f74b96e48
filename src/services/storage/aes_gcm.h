#pragma once

#include <QByteArray>

#include <optional>

namespace softdesk::aes_gcm {

inline constexpr int kKeySize = 32;
inline constexpr int kNonceSize = 12;
inline constexpr int kTagSize = 16;

// AES-256-GCM with a fresh random nonce: nonce || ciphertext || tag.
// `aad` is authenticated, not stored (binds a value to its entry).
QByteArray seal(const QByteArray& key, const QByteArray& plain, const QByteArray& aad = {});
// Absent when the data is too short, was made under another key or aad, or
// was changed.
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed, const QByteArray& aad = {});

// Bytes from the system's secure random source.
QByteArray randomBytes(int count);

}  // namespace softdesk::aes_gcm
