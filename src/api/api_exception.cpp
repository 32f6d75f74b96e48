/*
 * Turns every kind of failure a server call can end in into one small family of exceptions with
 * translated user messages. A caught failure goes through handleException, which sorts it by its
 * C++ type; an HTTP failure is sorted further by its kind, and one with a bad answer by its status
 * code in handleExceptionResponse. Both return shared pointers and throw nothing themselves, so
 * the caller decides whether to store the result or raise it.
 */
#include "api/api_exception.h"

#include "base/json_helpers.h"
#include "services/helpers/outside_text.h"

#include <QCoreApplication>

namespace softdesk {

// The UTF-8 copy is kept because what() returns a bare pointer, which must stay valid as long as
// the exception does. It is built from _message, not from the moved-from parameter, so _message
// has to stay declared before _utf8.
ApiException::ApiException(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

// The English texts are the translation keys.
ConnectTimeout::ConnectTimeout()
    : ApiException(QCoreApplication::translate("ApiException", "Connection request timeout")) {}
SendTimeout::SendTimeout()
    : ApiException(
          QCoreApplication::translate("ApiException", "Send timeout in connection with API server")) {}
ReceiveTimeout::ReceiveTimeout()
    : ApiException(QCoreApplication::translate("ApiException", "Connection receive timeout")) {}
BadCertificate::BadCertificate()
    : ApiException(QCoreApplication::translate("ApiException", "Invalid SSL certificate")) {}
RequestCancelled::RequestCancelled()
    : ApiException(QCoreApplication::translate("ApiException", "Request Cancelled")) {}
NoInternetConnection::NoInternetConnection()
    : ApiException(QCoreApplication::translate("ApiException", "No internet connection")) {}
ServiceUnavailable::ServiceUnavailable()
    : ApiException(QCoreApplication::translate("ApiException", "Service unavailable")) {}
UnauthorizedRequest::UnauthorizedRequest()
    : ApiException(QCoreApplication::translate("ApiException", "Unauthorized request error occurred")) {}
NotFound::NotFound()
    : ApiException(QCoreApplication::translate("ApiException", "Not found request error occurred")) {}
RequestTimeout::RequestTimeout()
    : ApiException(QCoreApplication::translate("ApiException", "Connection request timeout")) {}
Conflict::Conflict() : ApiException(QCoreApplication::translate("ApiException", "Error due to a conflict")) {}
TooManyRequests::TooManyRequests()
    : ApiException(QCoreApplication::translate("ApiException", "Too many requests")) {}
InternalServerError::InternalServerError()
    : ApiException(QCoreApplication::translate("ApiException", "Internal Server Error")) {}
UnexpectedError::UnexpectedError()
    : ApiException(QCoreApplication::translate("ApiException", "Unexpected error occurred")) {}
UnableToProcess::UnableToProcess()
    : ApiException(QCoreApplication::translate("ApiException", "Unable to process the data")) {}

// The one class here whose message is not translated: it carries the server's words, passed
// through OutsideText with the length limit.
ErrorResponse::ErrorResponse(const QString& serverMessage)
    : ApiException(OutsideText::shown(serverMessage, kMaxMessageLength)) {}

// With no status code the value becomes 0, which matches no case and gives UnexpectedError, as
// does any code not listed, such as 502.
std::shared_ptr<const ApiException> ApiException::handleExceptionResponse(std::optional<int> statusCode) {
    switch (statusCode.value_or(0)) {
    // 400 and 403 share the class of 401, so callers cannot tell the three apart afterwards.
    case 400:
    case 401:
    case 403: return std::make_shared<UnauthorizedRequest>();
    case 404: return std::make_shared<NotFound>();
    case 408: return std::make_shared<RequestTimeout>();
    case 409: return std::make_shared<Conflict>();
    case 429: return std::make_shared<TooManyRequests>();
    case 500: return std::make_shared<InternalServerError>();
    case 503: return std::make_shared<ServiceUnavailable>();
    default: return std::make_shared<UnexpectedError>();
    }
}

std::shared_ptr<const ApiException> ApiException::handleException(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try.
    if (!error) return std::make_shared<UnexpectedError>();
    try {
        // Rethrowing is the way to reach the type inside the pointer; the catch clauses below then
        // do the sorting.
        std::rethrow_exception(error);
    } catch (const ModelError&) {
        // Data of the wrong shape: a missing or mistyped member.
        return std::make_shared<UnableToProcess>();
    } catch (const nlohmann::json::type_error&) {
        // JSON that parsed but holds another type than the code asked for. A JSON parse error is
        // not caught here and ends as UnexpectedError.
        return std::make_shared<UnableToProcess>();
    } catch (const nlohmann::json::out_of_range&) {
        return std::make_shared<UnableToProcess>();
    } catch (const SocketFailure&) {
        return std::make_shared<NoInternetConnection>();
    } catch (const HttpFailure& failure) {
        switch (failure.kind()) {
        case HttpFailureKind::connectionTimeout: return std::make_shared<ConnectTimeout>();
        case HttpFailureKind::sendTimeout: return std::make_shared<SendTimeout>();
        case HttpFailureKind::receiveTimeout: return std::make_shared<ReceiveTimeout>();
        case HttpFailureKind::badCertificate: return std::make_shared<BadCertificate>();
        // The server did answer, so the status code decides: 404 here becomes NotFound.
        case HttpFailureKind::badResponse: return handleExceptionResponse(failure.statusCode());
        case HttpFailureKind::cancel: return std::make_shared<RequestCancelled>();
        case HttpFailureKind::connectionError: return std::make_shared<NoInternetConnection>();
        case HttpFailureKind::unknown: return std::make_shared<ServiceUnavailable>();
        }
        // Reached only by a value outside the enumerators, since each of them returns above.
        return std::make_shared<ServiceUnavailable>();
    } catch (...) {
        // An ApiException lands here too and would lose its class, so ApiResponse::error looks for
        // one before it calls this method.
        return std::make_shared<UnexpectedError>();
    }
}

}  // namespace softdesk
