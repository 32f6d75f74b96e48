#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "http_exchange.h"

namespace local_service {

namespace rpc_code {
constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
constexpr int internalError = -32603;
// Application errors (wrong password, unknown project...).
constexpr int serverError = -32000;
}  // namespace rpc_code

struct RpcError {
    int code = rpc_code::serverError;
    std::string message;
    Json data;  // null: no "data" member
};

struct RpcCall {
    const Json& params;
    const HttpRequest& http;
};

// A method returns its "result" or throws RpcError (or HttpError for a
// refusal at the gateway, such as a wrong API key).
using RpcMethod = std::function<Json(const RpcCall&)>;

// The methods served on one endpoint path. Adding a method is one add().
class RpcEndpoint {
public:
    void add(const std::string& name, RpcMethod method) { _methods[name] = std::move(method); }
    bool has(const std::string& name) const { return _methods.count(name) > 0; }

    // One request object: the response object, or nothing for a
    // notification (no "id"). Throws HttpError.
    std::optional<Json> call(const Json& request, const HttpRequest& http) const;

    static Json result(const Json& id, Json result);
    static Json error(const Json& id, int code, const std::string& message, const Json& data = Json());
    // The request's id when it is a valid one, else null.
    static Json idOf(const Json& request);

private:
    std::map<std::string, RpcMethod> _methods;
};

// Typed reading of "params" members; a missing or mistyped member is
// answered with -32602 naming the member.
class Params {
public:
    explicit Params(const Json& params) : _params(params) {}

    std::string text(const char* key) const;
    qint64 integer(const char* key) const;
    bool flag(const char* key) const;
    const Json& object(const char* key) const;
    const Json& array(const char* key) const;
    std::vector<std::string> texts(const char* key) const;
    // A decimal text such as "1001" (the project id of some methods).
    qint64 decimalText(const char* key) const;

    [[noreturn]] static void fail(const std::string& detail);

private:
    const Json& member(const char* key) const;
    const Json& _params;
};

}  // namespace local_service
