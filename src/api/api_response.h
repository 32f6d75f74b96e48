#pragma once

#include "api/api_exception.h"
#include "base/json_helpers.h"

#include <exception>
#include <memory>

namespace softdesk {

enum class ApiResponseStatus { completed, error };

// The result of one request: the decoded body, or the failure as an ApiException.
struct ApiResponse {
    ApiResponseStatus status = ApiResponseStatus::completed;
    Json data;  // null when there is none
    std::shared_ptr<const ApiException> exception;

    ApiResponse() = default;
    explicit ApiResponse(Json body) : data(std::move(body)) {}

    // The failure itself when it already is an ApiException, otherwise
    // ApiException::handleException of it.
    static ApiResponse error(std::exception_ptr failure);
    static ApiResponse error(const ApiException& failure);

    bool isCompleted() const { return status == ApiResponseStatus::completed; }
    // The "result" member of a JSON-RPC answer (null when absent).
    Json result() const;
};

// For data providers: turns the failure being handled into its ApiException
// and throws that.
[[noreturn]] void rethrowAsApiException(std::exception_ptr failure);

}  // namespace softdesk
