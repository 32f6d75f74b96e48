#pragma once

#include <deque>
#include <optional>

#include "http_exchange.h"
#include "json_rpc.h"

namespace local_service {

// A test control's instruction for the next call(s) of a JSON-RPC method or
// a REST path: answer with an HTTP status, a JSON-RPC error or a given
// result, answer late, or never answer.
struct Failure {
    std::string method;  // JSON-RPC method name, or empty
    QString path;        // request path, or empty
    int times = 1;
    std::optional<int> httpStatus;
    std::optional<QByteArray> body;  // answer body for httpStatus: JSON, or text as it is
    bool bodyIsText = false;
    std::optional<RpcError> rpcError;
    std::optional<Json> result;  // JSON-RPC result, or the REST body when no status is given
    bool neverAnswer = false;
    int delayMs = 0;

    // Throws std::runtime_error with a readable text for a bad control body.
    static Failure fromJson(const Json& control);
    Json toJson() const;
};

class FailurePlan {
public:
    void arm(Failure failure) { _armed.push_back(std::move(failure)); }
    // The first armed entry that matches; its count goes down by one.
    std::optional<Failure> take(const std::string& rpcMethod, const QString& path);
    void clear() { _armed.clear(); }
    Json toJson() const;

private:
    std::deque<Failure> _armed;
};

}  // namespace local_service
