/*
 * Looks up build settings by key in a compiled-in table and restores their text on each read.
 * Reads throw until markStageReady has been called.
 */
#include "env/env.h"

#include "env/env_store.h"

#include <cstring>
#include <stdexcept>

namespace softdesk {

namespace {
bool gStageReady = false;
}

void Env::markStageReady() { gStageReady = true; }

QString Env::value(const char* key) {
    if (!gStageReady) {
        throw std::logic_error(std::string("Env.") + key + " read before the configuration stage was set");
    }
    for (int i = 0; i < env_store::kEntryCount; ++i) {
        const auto& e = env_store::kEntries[i];
        if (std::strcmp(e.key, key) == 0) {
            QByteArray plain(e.size, Qt::Uninitialized);
            for (int j = 0; j < e.size; ++j) {
                // Each byte is XORed with the entry's mask: 0x64 with mask 5 gives 0x61, "a".
                plain[j] = static_cast<char>(static_cast<unsigned char>(e.bytes[j]) ^ e.mask);
            }
            return QString::fromUtf8(plain);
        }
    }
    throw std::logic_error(std::string("Env.") + key + " is not a build setting");
}

QStringList Env::list(const char* key) {
    QStringList out;
    for (const QString& part : value(key).split(',', Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        // The split drops only zero-length parts, so "a, ,b" needs this check to give "a" and "b".
        if (!t.isEmpty()) out << t;
    }
    return out;
}

}  // namespace softdesk
