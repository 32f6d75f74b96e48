#pragma once

#include <QDateTime>

#include <deque>

#include "http_exchange.h"

namespace local_service {

struct RecordedRequest {
    quint64 seq = 0;
    QByteArray kind;  // "http" or "websocket"
    QByteArray method;
    QString path;
    QString query;          // as received, percent-encoded
    std::string rpcMethod;  // JSON-RPC method name when the body names one
    HeaderList headers;
    QByteArray body;
    QDateTime time;
};

// What the main port received, for the tests to compare with what they sent.
// Bounded, so a long demo session does not grow without end.
class RequestLog {
public:
    static constexpr std::size_t capacity = 5000;

    void add(RecordedRequest request);
    void clear() { _requests.clear(); }
    // Filters are optional: an empty one matches all.
    Json toJson(const std::string& rpcMethod, const QString& path) const;

private:
    std::deque<RecordedRequest> _requests;
};

}  // namespace local_service
