/*
 * Answers JSON-RPC 2.0 calls and reads their parameters. RpcEndpoint::call checks the request
 * object, looks the method up by name, runs it and wraps the returned value or the thrown RpcError
 * in a response. Params checks the type of each member it reads, and its fail throws an RpcError
 * that call turns into an "Invalid params" response.
 */
#include "json_rpc.h"

namespace local_service {

Json RpcEndpoint::result(const Json& id, Json result) {
    return Json{{"jsonrpc", "2.0"}, {"result", std::move(result)}, {"id", id}};
}

Json RpcEndpoint::error(const Json& id, int code, const std::string& message, const Json& data) {
    Json error{{"code", code}, {"message", message}};
    if (!data.is_null()) error["data"] = data;
    return Json{{"jsonrpc", "2.0"}, {"error", std::move(error)}, {"id", id}};
}

Json RpcEndpoint::idOf(const Json& request) {
    if (!request.is_object() || !request.contains("id")) return Json();
    const Json& id = request.at("id");
    // An id of another type, such as [1], cannot be echoed, so the response carries null.
    if (id.is_string() || id.is_number() || id.is_null()) return id;
    return Json();
}

std::optional<Json> RpcEndpoint::call(const Json& request, const HttpRequest& http) const {
    const Json id = idOf(request);
    if (!request.is_object()) return error(Json(), rpc_code::invalidRequest, "Invalid Request");
    // Only an absent id makes a notification; an explicit "id": null still gets a response.
    const bool notification = !request.contains("id");
    // These refusals return before the notification check below, so a malformed request without an
    // id is answered too, with id null.
    const auto invalid = [&](const char* detail) -> std::optional<Json> {
        return error(id, rpc_code::invalidRequest, "Invalid Request", detail);
    };
    if (request.contains("id")) {
        const Json& given = request.at("id");
        if (!given.is_string() && !given.is_number() && !given.is_null())
            return invalid("\"id\" must be a text or a number");
    }
    if (!request.contains("jsonrpc") || request.at("jsonrpc") != "2.0")
        return invalid("\"jsonrpc\" must be \"2.0\"");
    if (!request.contains("method") || !request.at("method").is_string())
        return invalid("\"method\" must be a text");
    const Json noParams = Json::object();
    // noParams is a named object so that both branches are lvalues and params refers to the
    // request's own member without a copy.
    const Json& params = request.contains("params") ? request.at("params") : noParams;
    if (!params.is_object() && !params.is_array()) return invalid("\"params\" must be an object or an array");

    const std::string name = request.at("method").get<std::string>();
    const auto found = _methods.find(name);
    std::optional<Json> response;
    if (found == _methods.end()) {
        // An array passed the check above as valid JSON-RPC, but methods here take named members
        // only. An unknown method is reported first, whatever its params.
        response = error(id, rpc_code::methodNotFound, "Method not found", name);
    } else if (!params.is_object()) {
        response = error(id, rpc_code::invalidParams, "Invalid params", "\"params\" must be an object");
    } else {
        try {
            response = result(id, found->second(RpcCall{params, http}));
        } catch (const RpcError& failure) {
            response = error(id, failure.code, failure.message, failure.data);
        } catch (const HttpError&) {
            // Leaves the endpoint altogether and becomes the whole HTTP answer, so in a batch the
            // responses gathered so far are dropped.
            throw;
        } catch (const std::exception&) {
            // A fault of ours is still an answer, never a crash.
            response = error(id, rpc_code::internalError, "Internal error");
        }
    }
    // Tested only after the method has run: a notification has its effects, while its result or
    // RpcError is discarded.
    if (notification) return std::nullopt;
    return response;
}

void Params::fail(const std::string& detail) {
    // Never returns, which is why the readers below can use a value straight after their check.
    throw RpcError{rpc_code::invalidParams, "Invalid params", detail};
}

const Json& Params::member(const char* key) const {
    if (!_params.is_object() || !_params.contains(key)) fail(std::string("missing \"") + key + "\"");
    return _params.at(key);
}

std::string Params::text(const char* key) const {
    const Json& value = member(key);
    if (!value.is_string()) fail(std::string("\"") + key + "\" must be a text");
    return value.get<std::string>();
}

qint64 Params::integer(const char* key) const {
    const Json& value = member(key);
    // A number written with a fraction, such as 5.0, is refused, as is the text "5".
    if (!value.is_number_integer()) fail(std::string("\"") + key + "\" must be an integer");
    return value.get<qint64>();
}

bool Params::flag(const char* key) const {
    const Json& value = member(key);
    if (!value.is_boolean()) fail(std::string("\"") + key + "\" must be true or false");
    return value.get<bool>();
}

// The reference points into the params given to the constructor and must not outlive them.
const Json& Params::object(const char* key) const {
    const Json& value = member(key);
    if (!value.is_object()) fail(std::string("\"") + key + "\" must be an object");
    return value;
}

const Json& Params::array(const char* key) const {
    const Json& value = member(key);
    if (!value.is_array()) fail(std::string("\"") + key + "\" must be a list");
    return value;
}

std::vector<std::string> Params::texts(const char* key) const {
    std::vector<std::string> out;
    for (const Json& item : array(key)) {
        // One item of another type refuses the whole list; an empty list is accepted.
        if (!item.is_string()) fail(std::string("\"") + key + "\" must be a list of texts");
        out.push_back(item.get<std::string>());
    }
    return out;
}

qint64 Params::decimalText(const char* key) const {
    const std::string value = text(key);
    // At most 18 digits always fit a qint64, whose maximum has 19, so stoll cannot overflow.
    // "1001" gives 1001 and "007" gives 7, while "-5", " 5" and an empty text are refused.
    bool ok = !value.empty() && value.size() <= 18;
    for (char c : value)
        ok = ok && c >= '0' && c <= '9';
    if (!ok) fail(std::string("\"") + key + "\" must be a decimal text");
    return std::stoll(value);
}

}  // namespace local_service
