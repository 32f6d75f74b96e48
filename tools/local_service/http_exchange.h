#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace local_service {

using Json = nlohmann::ordered_json;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One HTTP request as it arrived, copied out of the server's parser so that
// it outlives the connection's next request.
struct HttpRequest {
    quint64 seq = 0;
    QByteArray method;  // "GET", "POST", ...
    QUrl url;
    HeaderList headers;  // in arrival order, names as sent
    QByteArray body;
    QHostAddress peer;

    QString path() const { return url.path(); }
    QUrlQuery query() const { return QUrlQuery(url); }
    // Case-insensitive header lookup; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

struct HttpAnswer {
    int status = 200;
    HeaderList headers;
    QByteArray body;

    static HttpAnswer json(int status, const Json& body);
    static HttpAnswer html(int status, const QByteArray& body);
    static HttpAnswer redirect(const QUrl& location, const QByteArray& htmlBody);
    static HttpAnswer noContent();
    // {"error":{"code":status,"message":text}}: the error body of the REST resources.
    static HttpAnswer restError(int status, const std::string& message);
};

// A REST resource or the gateway refuses a request with this answer.
struct HttpError {
    HttpAnswer answer;
};
// 401 "Invalid authentication credentials": a REST request without a valid project token.
HttpError unauthorized();

QByteArray serializeAnswer(const HttpAnswer& answer);
QByteArray reasonPhrase(int status);
// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dumpJson(const Json& value);
QByteArray htmlEscape(const QString& text);

}  // namespace local_service
