/*
 * Reads debug flags from an env-style file and holds them for other code to query. initialization
 * loads the file, parseEnv turns it into key-value pairs, and apply sets the flags from them. A
 * file that cannot be opened or parsed leaves the flags as they were, and initialization still
 * succeeds.
 */
#include "base/app_debug.h"

#include "base/app_config.h"
#include "base/app_logs.h"

#include <QFile>

#include <stdexcept>

namespace softdesk {

AppDebug& AppDebug::instance() {
    static AppDebug debug;
    return debug;
}

AppDebug& appDebug() {
    if (!appConfig().isInitialized())
        throw std::logic_error("appDebug used before the configuration stage was set");
    return AppDebug::instance();
}

std::optional<QMap<QString, QString>> AppDebug::parseEnv(const QByteArray& text) {
    QMap<QString, QString> out;
    for (QByteArray raw : text.split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith("export ")) line = line.mid(7).trimmed();
        const int eq = line.indexOf('=');
        // A line with no "=" or with no key before it rejects the whole text, not just that line.
        if (eq <= 0) return std::nullopt;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Quotes are removed only as a matching pair, and a "#" between them is kept. Other values
        // are cut at the first " #", so `a#b # note` gives `a#b`.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        } else {
            const int comment = value.indexOf(" #");
            if (comment >= 0) value = value.left(comment).trimmed();
        }
        // A repeated key keeps its last value.
        out.insert(key, value);
    }
    return out;
}

void AppDebug::apply(const QMap<QString, QString>& values) {
    auto lower = [&](const char* key) { return values.value(key).toLower(); };
    _debugMode = values.contains("QVD_DEBUG") && lower("QVD_DEBUG") == "true";
    // The encryption and proxy keys count only in debug mode, while SIP_LOGS is read either way.
    if (_debugMode) {
        log.d("AppDebug: debug mode ON");
        if (values.contains("LOCAL_STORAGE_ENCRYPTION") && lower("LOCAL_STORAGE_ENCRYPTION") == "false") {
            _localStorageEncryption = false;
        }
        if (values.contains("DEBUG_PROXY")) _debugProxy = lower("DEBUG_PROXY");
    }
    _sipLogs = values.contains("SIP_LOGS") && lower("SIP_LOGS") == "true";
}

QCoro::Task<bool> AppDebug::initialization() {
    log.d("AppDebug:initialization");
    QFile file(_assetPath);
    std::optional<QMap<QString, QString>> values;
    if (file.open(QIODevice::ReadOnly)) values = parseEnv(file.readAll());
    if (!values) {
        log.d("AppDebug: no debug config");
    } else {
        apply(*values);
    }
    co_return true;
}

nlohmann::ordered_json AppDebug::toJson() const {
    nlohmann::ordered_json j;
    j["QVD_DEBUG"] = _debugMode;
    j["LOCAL_STORAGE_ENCRYPTION"] = _localStorageEncryption;
    j["SIP_LOGS"] = _sipLogs;
    j["DEBUG_PROXY"] = _debugProxy ? nlohmann::ordered_json(_debugProxy->toStdString()) : nullptr;
    return j;
}

}  // namespace softdesk
