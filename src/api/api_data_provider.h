#pragma once

#include "api/api_client.h"
#include "api/api_response.h"
#include "base/app_logs.h"

#include <QDateTime>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace softdesk {

// Base of the server data providers: each holds its own ApiClient.
class APIDataProvider {
public:
    explicit APIDataProvider(std::unique_ptr<ApiClient> apiClient);
    virtual ~APIDataProvider();

    ApiClient& apiClient() const { return *_apiClient; }
    // The addresses this provider asks: the hosts its data stands on (an
    // error page waits for them to answer again).
    virtual QStringList addresses() const { return {}; }

    // The local date `days` whole days (86,400 s each) before `now`, as "yyyy-MM-dd".
    static QString getDateFrom(int days, const QDateTime& now = QDateTime::currentDateTime());

protected:
    // The frame of one server call: the debug line `tag`, then `call()` (a
    // coroutine returning the call's QCoro::Task). Any failure is logged under
    // `tag` as an error and reaches the caller as its ApiException.
    template <typename Call>
    static std::invoke_result_t<Call&> serverCall(QString tag, Call call) {
        QString failureTag = tag;
        return serverCall(std::move(tag), std::move(failureTag), LogLevel::Error, std::move(call));
    }

    // The same with the failure's own line: `failureLevel` is Error or Debug.
    // `call` lives in this frame until its task is done, so it may capture by value.
    template <typename Call>
    static std::invoke_result_t<Call&> serverCall(QString tag, QString failureTag, LogLevel failureLevel,
                                                  Call call) {
        log.d(tag);
        std::exception_ptr failure;
        try {
            // Named locals: g++ 12 mishandles temporaries inside co_await.
            std::invoke_result_t<Call&> task = call();
            if constexpr (std::is_void_v<typename decltype(task)::value_type>) {
                co_await std::move(task);
                co_return;
            } else {
                auto result = co_await std::move(task);
                co_return result;
            }
        } catch (...) {
            failure = std::current_exception();
            if (failureLevel == LogLevel::Debug) {
                log.d(failureTag, ErrorInfo::fromCurrentException());
            } else {
                log.e(failureTag, ErrorInfo::fromCurrentException());
            }
        }
        rethrowAsApiException(failure);
    }

private:
    std::unique_ptr<ApiClient> _apiClient;
};

}  // namespace softdesk
