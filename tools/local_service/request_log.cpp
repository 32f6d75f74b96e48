/*
 * Keeps received requests in arrival order, dropping the oldest beyond a fixed capacity, and turns
 * those that pass two filters into JSON.
 */
#include "request_log.h"

namespace local_service {

void RequestLog::add(RecordedRequest request) {
    _requests.push_back(std::move(request));
    // With capacity 5000, the 5001st request pushes out the first.
    while (_requests.size() > capacity)
        _requests.pop_front();
}

Json RequestLog::toJson(const std::string& rpcMethod, const QString& path) const {
    Json list = Json::array();
    for (const auto& request : _requests) {
        // A request without a method name is left out once this filter is set; both filters must
        // match.
        if (!rpcMethod.empty() && request.rpcMethod != rpcMethod) continue;
        if (!path.isEmpty() && request.path != path) continue;
        // Headers become [name, value] pairs, not an object, so repeated names and their order
        // survive.
        Json headers = Json::array();
        for (const auto& [name, value] : request.headers) {
            headers.push_back(Json::array({name.toStdString(), value.toStdString()}));
        }
        // The Base64 copy carries the exact bytes of a binary body.
        list.push_back(Json{{"seq", request.seq},
                            {"kind", request.kind.toStdString()},
                            {"time", request.time.toString(Qt::ISODateWithMs).toStdString()},
                            {"method", request.method.toStdString()},
                            {"path", request.path.toStdString()},
                            {"query", request.query.toStdString()},
                            {"rpcMethod", request.rpcMethod},
                            {"headers", std::move(headers)},
                            {"body", request.body.toStdString()},
                            {"bodyBase64", request.body.toBase64().toStdString()}});
    }
    return list;
}

}  // namespace local_service
