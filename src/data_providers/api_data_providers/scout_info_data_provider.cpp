/*
 * Looks up who a caller or site visitor is, through two services that share one client. The
 * site-data query posts a JSON-RPC envelope built by hand and sorts out the error member itself,
 * while the CRM lookup goes through the client's rpc call. Both use the "apikey" default header,
 * which outlives a call, so the lookup replaces a key left by an earlier query before it sends.
 */
#include "data_providers/api_data_providers/scout_info_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"

namespace softdesk {

ScoutInfoAPIDataProvider::ScoutInfoAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString analyticsUrl,
                                                   QString platformUrl, QString reportsUrl)
    : APIDataProvider(std::move(apiClient)),
      _analyticsUrl(std::move(analyticsUrl)),
      _platformUrl(std::move(platformUrl)),
      _reportsUrl(std::move(reportsUrl)) {}

QCoro::Task<ScoutInfo> ScoutInfoAPIDataProvider::getQVDScoutInfoData(QString projectId, QString clientId,
                                                                     QString periodInDays,
                                                                     QString sessionsLimit, QString apiKey) {
    return serverCall("ScoutInfoAPIDataProvider:getQVDScoutInfoData", [=, this]() -> QCoro::Task<ScoutInfo> {
        apiClient().setHeaders({{"apikey", apiKey}});
        Json params = Json::object();
        params["projectId"] = projectId.toStdString();
        params["clientId"] = clientId.toStdString();
        params["periodInDays"] = periodInDays.toStdString();
        params["allSessionsLimit"] = sessionsLimit.toStdString();
        params["allSessionsOffset"] = 0;
        // The envelope is written out here and sent as a plain post, which leaves the error member
        // to be examined below, where "no data" has to be told from a failure.
        Json body = Json::object();
        body["id"] = "999";
        body["jsonrpc"] = "2.0";
        body["method"] = "getQvdScoutData";
        body["params"] = std::move(params);
        const QString analytics = _analyticsUrl.isEmpty() ? Env::analyticsApi() : _analyticsUrl;
        auto postTask = apiClient().post(analytics, std::move(body));
        const ApiResponse response = co_await std::move(postTask);
        if (!response.isCompleted() && response.exception) response.exception->raise();
        // Not an address this call contacts: it is only handed to the resulting ScoutInfo.
        const QString reports = _reportsUrl.isEmpty() ? Env::reports() : _reportsUrl;
        const Json& answer = response.data;
        if (!answer.is_object()) throw ModelError("getQvdScoutData: the answer is not a JSON object");
        const auto error = answer.find("error");
        // An error member that is null counts as no error, and the result is read as usual.
        if (error != answer.end() && !error->is_null()) {
            // For an error that is not an object the iterator is set to end(), and the is_object()
            // test stands first in the conditions below, so no member of a bare string or number
            // is looked up.
            const auto code = error->is_object() ? error->find("code") : error->end();
            // Compared as JSON values: the number 32404 matches, the text "32404" does not.
            if (error->is_object() && code != error->end() && *code == Json(kNoDataCode)) {
                // The empty object yields a ScoutInfo that still knows its project, client and
                // reports address.
                co_return ScoutInfo::fromJson(Json::object(), projectId, clientId, reports);
            }
            const auto message = error->is_object() ? error->find("message") : error->end();
            // {"code": 5, "message": "busy"} throws ErrorResponse with "busy"; a bare "busy", or
            // an object without a text message, throws UnableToProcess.
            if (!error->is_object() || message == error->end() || !message->is_string())
                throw UnableToProcess();
            throw ErrorResponse(QString::fromStdString(message->get<std::string>()));
        }
        // Reached only without an error; a missing result or one that is not an object throws.
        co_return ScoutInfo::fromJson(json::requireObject(answer, "getQvdScoutData", "result"), projectId,
                                      clientId, reports);
    });
}

QCoro::Task<CRMCallData> ScoutInfoAPIDataProvider::getCallerDataFromCRM(QString projectId, QString number,
                                                                        QString leadId, QString contactId,
                                                                        QString apiKey) {
    return serverCall(
        "ScoutInfoAPIDataProvider:getCallerDataFromCRM", [=, this]() -> QCoro::Task<CRMCallData> {
            // Replaces the key only where the client already has one under this name, in whatever
            // letter case, and it differs. A client without the header is left without it.
            for (const auto& [name, value] : apiClient().headers()) {
                if (name.compare("apikey", Qt::CaseInsensitive) == 0 && value != apiKey) {
                    apiClient().setHeaders({{"apikey", apiKey}});
                    // Leaves the loop at once, because setHeaders may have changed the headers
                    // being walked.
                    break;
                }
            }
            Json params = Json::object();
            params["projectId"] = projectId.toStdString();
            // With a lead or contact id the server finds the record by its ids alone.
            if (!leadId.isEmpty() || !contactId.isEmpty()) {
                // Sent as an explicit null, so the key stays present in the parameters; the number
                // given by the caller is dropped.
                params["callerId"] = nullptr;
            } else {
                // Without ids the caller is the search key: a name goes as it is, a phone number
                // is cleaned first.
                params["callerId"] =
                    (checkIsName(number) ? number : TransformerHelper::clearedPhoneNumber(number))
                        .toStdString();
            }
            params["leadId"] = leadId.toStdString();
            params["contactId"] = contactId.toStdString();
            const QString platform = _platformUrl.isEmpty() ? Env::platformIntegration() : _platformUrl;
            auto rpcTask = apiClient().rpc("getCallerDataFromCRM", platform, params);
            const ApiResponse response = co_await std::move(rpcTask);
            // Checked before the result is looked up, so an answer of the wrong shape is reported
            // under the method's name.
            if (!response.data.is_object())
                throw ModelError("getCallerDataFromCRM: the answer is not a JSON object");
            co_return CRMCallData::fromJson(
                json::requireObject(response.data, "getCallerDataFromCRM", "result"));
        });
}

}  // namespace softdesk
