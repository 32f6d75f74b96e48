/*
 * Builds HTTP answers, turns them into the bytes for the socket and looks up request headers. The
 * makers in HttpAnswer set status, type and body; serializeAnswer adds the status line,
 * Content-Length and Connection itself, so an answer's header list should not hold those.
 */
#include "http_exchange.h"

namespace local_service {

QByteArray HttpRequest::header(QByteArrayView name) const {
    // The first match in arrival order wins when a header is repeated. An empty return can mean
    // absent or sent empty; hasHeader tells the two apart.
    for (const auto& [key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool HttpRequest::hasHeader(QByteArrayView name) const {
    for (const auto& header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

std::string dumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

HttpAnswer HttpAnswer::json(int status, const Json& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    answer.body = QByteArray::fromStdString(dumpJson(body));
    return answer;
}

HttpAnswer HttpAnswer::html(int status, const QByteArray& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    answer.body = body;
    return answer;
}

HttpAnswer HttpAnswer::redirect(const QUrl& location, const QByteArray& htmlBody) {
    HttpAnswer answer = html(302, htmlBody);
    // toEncoded percent-encodes the URL, so the header value holds no raw spaces or non-ASCII
    // characters.
    answer.headers.append(qMakePair(QByteArray("Location"), QByteArray(location.toEncoded())));
    answer.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    return answer;
}

HttpAnswer HttpAnswer::noContent() {
    HttpAnswer answer;
    answer.status = 204;
    return answer;
}

HttpAnswer HttpAnswer::restError(int status, const std::string& message) {
    // The status is repeated in the body: 404 gives "code":404 under "error".
    return json(status, Json{{"error", Json{{"code", status}, {"message", message}}}});
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A test control may ask for any status from 100 to 599, so unlisted ones still need some
    // phrase.
    default: return "Status";
    }
}

QByteArray serializeAnswer(const HttpAnswer& answer) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    // A 204 answer has no body in HTTP, so both the length and any body held are left out. Other
    // statuses send a length even for an empty body, as "Content-Length: 0".
    if (answer.status != 204) out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    // One request per connection keeps delayed and never-sent answers simple.
    out += "Connection: close\r\n\r\n";
    if (answer.status != 204) out += answer.body;
    return out;
}

QByteArray htmlEscape(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

HttpError unauthorized() {
    // Only builds the refusal; it takes effect when thrown, as LocalService::onRequest catches
    // HttpError and sends the answer inside.
    return HttpError{HttpAnswer::restError(401, "Invalid authentication credentials")};
}

}  // namespace local_service
