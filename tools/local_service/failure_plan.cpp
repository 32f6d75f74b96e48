/*
 * Turns a control request's JSON into a Failure and picks the armed Failure that applies to a
 * call. Failure::fromJson throws at the first bad member, so what it returns has a target, a count
 * of at least 1 and some effect. FailurePlan::take then searches the armed entries from the oldest
 * and uses up one count of the first match.
 */
#include "failure_plan.h"

#include <stdexcept>

namespace local_service {

Failure Failure::fromJson(const Json& control) {
    if (!control.is_object()) throw std::runtime_error("the body must be a JSON object");
    Failure failure;
    failure.method = control.value("method", std::string());
    failure.path = QString::fromStdString(control.value("path", std::string()));
    if (failure.method.empty() && failure.path.isEmpty())
        throw std::runtime_error("give \"method\" or \"path\"");
    failure.times = control.value("times", 1);
    if (failure.times < 1) throw std::runtime_error("\"times\" must be 1 or more");
    if (control.contains("httpStatus")) {
        const int status = control.at("httpStatus").get<int>();
        if (status < 100 || status > 599) throw std::runtime_error("\"httpStatus\" must be 100..599");
        failure.httpStatus = status;
    }
    if (control.contains("body")) {
        const Json& body = control.at("body");
        // A JSON string is sent as its bare characters, without quotes; another JSON value is sent
        // as its compact text. bodyIsText later decides whether the answer's Content-Type changes
        // to text/plain.
        failure.body = QByteArray::fromStdString(body.is_string() ? body.get<std::string>() : dumpJson(body));
        failure.bodyIsText = body.is_string();
    }
    if (control.contains("rpcError")) {
        const Json& error = control.at("rpcError");
        failure.rpcError = RpcError{error.at("code").get<int>(), error.at("message").get<std::string>(),
                                    error.value("data", Json())};
    }
    if (control.contains("result")) failure.result = control.at("result");
    failure.neverAnswer = control.value("timeout", false);
    failure.delayMs = control.value("delayMs", 0);
    if (failure.delayMs < 0) throw std::runtime_error("\"delayMs\" must not be negative");
    // "body" alone is not enough, because it is only used together with httpStatus.
    if (!failure.httpStatus && !failure.rpcError && !failure.result && !failure.neverAnswer &&
        failure.delayMs == 0) {
        throw std::runtime_error("give \"httpStatus\", \"rpcError\", \"result\", \"timeout\" or \"delayMs\"");
    }
    return failure;
}

Json Failure::toJson() const {
    Json out{{"method", method}, {"path", path.toStdString()}, {"times", times}};
    if (httpStatus) out["httpStatus"] = *httpStatus;
    if (rpcError) out["rpcError"] = Json{{"code", rpcError->code}, {"message", rpcError->message}};
    if (result) out["result"] = *result;
    if (neverAnswer) out["timeout"] = true;
    if (delayMs) out["delayMs"] = delayMs;
    return out;
}

std::optional<Failure> FailurePlan::take(const std::string& rpcMethod, const QString& path) {
    for (auto it = _armed.begin(); it != _armed.end(); ++it) {
        // An empty method or path matches anything, but when both are given both must match.
        const bool methodMatches = it->method.empty() || it->method == rpcMethod;
        const bool pathMatches = it->path.isEmpty() || it->path == path;
        if (!methodMatches || !pathMatches) continue;
        // Copied before the count goes down, because erase invalidates the iterator. With times 2,
        // the first call leaves 1 and the second reaches 0 and removes the entry.
        Failure taken = *it;
        if (--it->times <= 0) _armed.erase(it);
        return taken;
    }
    return std::nullopt;
}

Json FailurePlan::toJson() const {
    Json list = Json::array();
    for (const auto& failure : _armed)
        list.push_back(failure.toJson());
    return list;
}

}  // namespace local_service
