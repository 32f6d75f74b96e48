/*
 * Fetches two call lists and converts their rows into model records. The user's own calls come
 * from a GET request whose answer is the bare list, with failures reported in an "error" member;
 * the missed calls come from an RPC call whose list sits under "result". Both turn the period
 * setting into dates with the provider's clock, and both run their body through serverCall. A text
 * setting that has to be a number is checked before the request goes out.
 */
#include "data_providers/api_data_providers/call_history_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"
#include "services/helpers/transformer_helper.h"

namespace softdesk {

namespace {

// Turns a setting's text into an int, or throws a ModelError naming the setting. "30" gives 30; an
// empty text, "30d" or a number beyond the int range throws.
int wholeNumber(const QString& text, const char* setting) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) throw ModelError(std::string("call history settings: ") + setting + " is not a whole number");
    return value;
}

}  // namespace

CallHistoryDataProvider::CallHistoryDataProvider(std::unique_ptr<ApiClient> apiClient, QString apiUrl,
                                                 QString reportsUrl, Clock clock)
    : APIDataProvider(std::move(apiClient)),
      _apiUrl(std::move(apiUrl)),
      _reportsUrl(std::move(reportsUrl)),
      _clock(std::move(clock)) {}

QCoro::Task<std::vector<MyCall>> CallHistoryDataProvider::getMyCallList(QString periodInDays, QString limit,
                                                                        QString extensionNumber,
                                                                        QString key) {
    return serverCall(
        "CallHistoryDataProvider:getMyCallList", [=, this]() -> QCoro::Task<std::vector<MyCall>> {
            const QString base = _apiUrl.isEmpty() ? Env::api() : _apiUrl;
            // The values go in as they are; ApiClient logs this URL with the key masked.
            const QString url =
                base + "/calls/list?from=" + getDateFrom(wholeNumber(periodInDays, "periodInDays"), now()) +
                "&filters=employee_number=" + extensionNumber + "&auth-key=" + key +
                "&fields=client_id,calldate,caller,dst,disposition,billsec,call_type,client_name,"
                "vxmr_contact_id&limit=" +
                limit + "&order=calldate desc";
            auto getTask = apiClient().get(url);
            const ApiResponse response = co_await std::move(getTask);
            // A failed request is raised with its own exception before the body is looked at, so
            // that the cause is not replaced by a complaint about the body's shape.
            if (!response.isCompleted() && response.exception) response.exception->raise();
            const Json& body = response.data;
            // Tested before the array check below: an error object is no array either, and its
            // message would be lost in a general ModelError.
            if (body.is_object() && body.contains("error")) {
                const Json& error = body["error"];
                // For an "error" that is no object, end() stands for "no message", so the next
                // line handles that case and a missing key alike with UnableToProcess.
                const auto message = error.is_object() ? error.find("message") : error.end();
                if (message == error.end() || !message->is_string()) throw UnableToProcess();
                throw ErrorResponse(QString::fromStdString(message->get<std::string>()));
            }
            // An empty array passes and gives an empty list.
            if (!body.is_array()) throw ModelError("calls list: the answer is not a JSON array");
            std::vector<MyCall> calls;
            calls.reserve(body.size());
            for (const Json& row : body)
                calls.push_back(MyCall::fromJson(row));
            co_return calls;
        });
}

QCoro::Task<std::vector<MissedCall>> CallHistoryDataProvider::getMissedCallList(
    QString periodInDays, QString limit, long long projectId, long long userId, QString key) {
    return serverCall(
        "CallHistoryDataProvider:getMissedCallList", [=, this]() -> QCoro::Task<std::vector<MissedCall>> {
            // Both settings are parsed before any parameter is built, so a bad one ends the call
            // without a request.
            const int days = wholeNumber(periodInDays, "periodInDays");
            const int count = wholeNumber(limit, "callsLimit");
            const auto [from, to] = TransformerHelper::getDateFromTo(days, now());
            Json params = Json::object();
            params["projectId"] = projectId;
            params["userId"] = userId;
            params["date"] = Json::array({from, to});
            // Each inner pair begins with a text, so the braces build an object with the keys
            // "column" and "direction", not a nested array.
            params["orderBy"] = Json{{"column", "calldate"}, {"direction", "DESC"}};
            // The limit is sent as a pair starting at zero: a setting of "50" becomes [0, 50].
            params["limit"] = Json::array({0, count});
            const QString url = _reportsUrl.isEmpty() ? Env::reportsApi() : _reportsUrl;
            // The key goes with this request only: the calls list is
            // another service's, and must not carry it.
            auto rpcTask = apiClient().rpc("getDataForMissedCallsForQVD", url, params, {{"apikey", key}});
            const ApiResponse response = co_await std::move(rpcTask);
            const Json result = response.result();
            // Unlike the calls list above, the rows are taken from the "result" member and not
            // from the body itself.
            if (!result.is_array()) throw ModelError("getDataForMissedCallsForQVD: \"result\" is not a list");
            std::vector<MissedCall> calls;
            calls.reserve(result.size());
            for (const Json& row : result)
                calls.push_back(MissedCall::fromJson(row));
            co_return calls;
        });
}

}  // namespace softdesk
