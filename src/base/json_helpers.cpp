/*
 * Reads typed members out of JSON records and converts between JSON and bytes. The require and
 * optional functions find a member through member() or optionalMember(), check its type before
 * reading it and report a mismatch through fail(), whose ModelError names the record and the key.
 * parse() first scans the raw text for its nesting depth, so too deep a text is refused before a
 * value is built.
 */
#include "base/json_helpers.h"

#include <string>

namespace softdesk::json {

// For record "Call" and key "id" the text reads: Call: member "id" is missing.
void fail(const char* record, const char* key, const char* problem) {
    throw ModelError(std::string(record) + ": member \"" + key + "\" " + problem);
}

namespace {
// A null member counts as present here and then fails the caller's type check.
const Json& member(const Json& j, const char* record, const char* key) {
    if (!j.is_object()) throw ModelError(std::string(record) + ": not a JSON object");
    auto it = j.find(key);
    if (it == j.end()) fail(record, key, "is missing");
    return *it;
}
const Json* optionalMember(const Json& j, const char* record, const char* key) {
    if (!j.is_object()) throw ModelError(std::string(record) + ": not a JSON object");
    auto it = j.find(key);
    // Null and absent are one case here, so a caller cannot tell them apart.
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}
}  // namespace

QString requireString(const Json& j, const char* record, const char* key) {
    const Json& v = member(j, record, key);
    if (!v.is_string()) fail(record, key, "is not a text");
    return toQString(v.get<std::string>());
}

bool requireBool(const Json& j, const char* record, const char* key) {
    const Json& v = member(j, record, key);
    if (!v.is_boolean()) fail(record, key, "is not a bool");
    return v.get<bool>();
}

long long requireInt(const Json& j, const char* record, const char* key) {
    const Json& v = member(j, record, key);
    // Goes by how the number is written: 2 passes, 2.0 is a float and fails.
    if (!v.is_number_integer()) fail(record, key, "is not an integer");
    return v.get<long long>();
}

double requireDouble(const Json& j, const char* record, const char* key) {
    const Json& v = member(j, record, key);
    if (!v.is_number()) fail(record, key, "is not a number");
    return v.get<double>();
}

// The result refers into j, so it must not be used after j is gone or changed.
const Json& requireObject(const Json& j, const char* record, const char* key) {
    const Json& v = member(j, record, key);
    if (!v.is_object()) fail(record, key, "is not an object");
    return v;
}

const Json& requireArray(const Json& j, const char* record, const char* key) {
    const Json& v = member(j, record, key);
    if (!v.is_array()) fail(record, key, "is not a list");
    return v;
}

std::optional<QString> optionalString(const Json& j, const char* record, const char* key) {
    const Json* v = optionalMember(j, record, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(record, key, "is not a text");
    return toQString(v->get<std::string>());
}

std::optional<bool> optionalBool(const Json& j, const char* record, const char* key) {
    const Json* v = optionalMember(j, record, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(record, key, "is not a bool");
    return v->get<bool>();
}

std::optional<long long> optionalInt(const Json& j, const char* record, const char* key) {
    const Json* v = optionalMember(j, record, key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) fail(record, key, "is not an integer");
    return v->get<long long>();
}

std::optional<double> optionalDouble(const Json& j, const char* record, const char* key) {
    const Json* v = optionalMember(j, record, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) fail(record, key, "is not a number");
    return v->get<double>();
}

bool nestsDeeperThan(const char* first, const char* last, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so an escaped quote does not end the string. A
                // text that ends on the backslash stops here, before the loop's own ++p would pass
                // last.
                if (++p == last) break;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            // With maxDepth 2, "[[1]]" passes and the third bracket of "[[[" returns true.
            if (++depth > maxDepth) return true;
            break;
        case ']':
        // Brackets are not matched by kind and depth may fall below zero; malformed text is left
        // for the parser to reject.
        case '}': --depth; break;
        default: break;
        }
    }
    return false;
}

Json parse(const QByteArray& text) {
    if (nestsDeeperThan(text.constData(), text.constData() + text.size()))
        throw ModelError("invalid JSON: nested deeper than " + std::to_string(kMaxDepth) + " levels");
    try {
        return Json::parse(text.constData(), text.constData() + text.size());
    } catch (const nlohmann::json::parse_error& e) {
        throw ModelError(std::string("invalid JSON: ") + e.what());
    }
}

QByteArray dump(const Json& j) {
    // Compact, on one line. Bytes that are not valid UTF-8 become the replacement character; the
    // default handler would throw.
    const std::string s = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace softdesk::json
