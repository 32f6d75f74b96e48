/*
 * Packs a failure or a decoded body into one ApiResponse, and turns a caught failure back into a
 * throw. An error response made here has a non-null exception, which rethrowAsApiException relies
 * on.
 */
#include "api/api_response.h"

namespace softdesk {

ApiResponse ApiResponse::error(std::exception_ptr failure) {
    ApiResponse response;
    response.status = ApiResponseStatus::error;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const ApiException& api) {
        // Cloning keeps the concrete class and its message beyond this catch block.
        response.exception = api.clone();
        return response;
    } catch (...) {
    }
    // Reached for a foreign exception and for a null pointer; the latter gives UnexpectedError.
    response.exception = ApiException::handleException(failure);
    return response;
}

ApiResponse ApiResponse::error(const ApiException& failure) {
    ApiResponse response;
    response.status = ApiResponseStatus::error;
    response.exception = failure.clone();
    return response;
}

Json ApiResponse::result() const {
    // Arrays, plain values and an empty body have no members to search.
    if (!data.is_object()) return nullptr;
    auto it = data.find("result");
    return it == data.end() ? Json(nullptr) : *it;
}

void rethrowAsApiException(std::exception_ptr failure) {
    const ApiResponse response = ApiResponse::error(failure);
    response.exception->raise();
    // raise() is virtual and always throws, so control cannot get here.
    __builtin_unreachable();
}

}  // namespace softdesk
