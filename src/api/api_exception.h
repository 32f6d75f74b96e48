#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace softdesk {

// Every failure of a server call, as the rest of the application sees it: the
// kind of failure (the class) and a user message. The message is translated
// when the exception is made; its text form is the message alone.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message);

    const QString& message() const { return _message; }
    QString toString() const { return _message; }
    const char* what() const noexcept override { return _utf8.constData(); }

    // Throws a copy of the concrete class.
    [[noreturn]] virtual void raise() const = 0;
    virtual std::shared_ptr<const ApiException> clone() const = 0;

    // Classifies any caught failure (pass std::current_exception()).
    static std::shared_ptr<const ApiException> handleException(std::exception_ptr error);
    // Classifies an HTTP answer by its status code (none when there was no answer).
    static std::shared_ptr<const ApiException> handleExceptionResponse(std::optional<int> statusCode);

private:
    QString _message;
    QByteArray _utf8;
};

#define SOFTDESK_API_EXCEPTION(Name)                                                                         \
    class Name : public ApiException {                                                                       \
    public:                                                                                                  \
        Name();                                                                                              \
        [[noreturn]] void raise() const override { throw *this; }                                            \
        std::shared_ptr<const ApiException> clone() const override { return std::make_shared<Name>(*this); } \
    };

SOFTDESK_API_EXCEPTION(ConnectTimeout)
SOFTDESK_API_EXCEPTION(SendTimeout)
SOFTDESK_API_EXCEPTION(ReceiveTimeout)
SOFTDESK_API_EXCEPTION(BadCertificate)
SOFTDESK_API_EXCEPTION(RequestCancelled)
SOFTDESK_API_EXCEPTION(NoInternetConnection)
SOFTDESK_API_EXCEPTION(ServiceUnavailable)
SOFTDESK_API_EXCEPTION(UnauthorizedRequest)
SOFTDESK_API_EXCEPTION(NotFound)
SOFTDESK_API_EXCEPTION(RequestTimeout)
SOFTDESK_API_EXCEPTION(Conflict)
SOFTDESK_API_EXCEPTION(TooManyRequests)
SOFTDESK_API_EXCEPTION(InternalServerError)
SOFTDESK_API_EXCEPTION(UnexpectedError)
SOFTDESK_API_EXCEPTION(UnableToProcess)

#undef SOFTDESK_API_EXCEPTION

// The server's own error text (a JSON-RPC "error" message or a REST error
// body). Outside text that views show as it stands: bounded to a few lines
// of an alert and without bidi controls, like every text from outside.
class ErrorResponse : public ApiException {
public:
    // The longest server text kept: a few lines of an alert at the
    // narrowest window; a longer one (an error page's markup) is cut.
    static constexpr qsizetype kMaxMessageLength = 256;

    explicit ErrorResponse(const QString& serverMessage);
    [[noreturn]] void raise() const override { throw *this; }
    std::shared_ptr<const ApiException> clone() const override {
        return std::make_shared<ErrorResponse>(*this);
    }
};

// The HTTP client's own failure, by kind; classified by handleException.
enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown,
};

class HttpFailure : public std::runtime_error {
public:
    HttpFailure(HttpFailureKind kind, const QString& text, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(text.toStdString()), _kind(kind), _statusCode(statusCode) {}
    HttpFailureKind kind() const { return _kind; }
    std::optional<int> statusCode() const { return _statusCode; }

private:
    HttpFailureKind _kind;
    std::optional<int> _statusCode;
};

// A failure of the platform's sockets (opening or using a connection).
class SocketFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace softdesk
