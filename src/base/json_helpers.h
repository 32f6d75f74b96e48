#pragma once

// Reading and writing model records over nlohmann::ordered_json, with clear
// errors for missing or mistyped required members.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace softdesk {

using Json = nlohmann::ordered_json;

// A record that cannot be read from its JSON form.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

inline QString toQString(const std::string& s) { return QString::fromStdString(s); }
inline std::string fromQString(const QString& s) { return s.toStdString(); }

[[noreturn]] void fail(const char* record, const char* key, const char* problem);

// Required members: throw ModelError when absent or of another type.
QString requireString(const Json& j, const char* record, const char* key);
bool requireBool(const Json& j, const char* record, const char* key);
long long requireInt(const Json& j, const char* record, const char* key);
// A number; an integer is accepted where a float is expected.
double requireDouble(const Json& j, const char* record, const char* key);
const Json& requireObject(const Json& j, const char* record, const char* key);
const Json& requireArray(const Json& j, const char* record, const char* key);

// Optional members: absent or null give nothing; another type throws.
std::optional<QString> optionalString(const Json& j, const char* record, const char* key);
std::optional<bool> optionalBool(const Json& j, const char* record, const char* key);
std::optional<long long> optionalInt(const Json& j, const char* record, const char* key);
std::optional<double> optionalDouble(const Json& j, const char* record, const char* key);

inline Json str(const QString& s) { return Json(s.toStdString()); }
inline Json strOrNull(const std::optional<QString>& s) { return s ? str(*s) : Json(nullptr); }

// How deeply arrays and objects may nest in JSON read from outside (server
// answers, events, stored records). Far above any record of ours, and far
// below what a value's copy, comparison or text form takes of a thread's
// stack: those recurse once a level, the parser does not.
constexpr int kMaxDepth = 128;
// True when arrays and objects in `text` nest deeper than `maxDepth`; read
// before the text is parsed, so nothing of it is built.
bool nestsDeeperThan(const char* first, const char* last, int maxDepth = kMaxDepth);

// Parses JSON text; throws ModelError with the parser's message, or when
// it nests deeper than kMaxDepth.
Json parse(const QByteArray& text);
QByteArray dump(const Json& j);

}  // namespace json
}  // namespace softdesk
