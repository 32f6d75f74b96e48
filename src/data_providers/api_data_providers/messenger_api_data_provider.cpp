/*
 * Wraps the messenger and back-end JSON calls as coroutines that return parsed values. Each
 * coroutine call copies its arguments into a lambda run through serverCall, builds a parameter
 * object, picks url() or backendUrl(), awaits the answer and checks the result's type before
 * reading it. Small helpers do the checks shared by several calls. The lambdas hold `this` as a
 * raw pointer, so the provider must outlive its tasks. getHistoryDialogsByClientId differs: it
 * posts a full envelope and sorts out the error member itself.
 */
#include "data_providers/api_data_providers/messenger_api_data_provider.h"

#include "api/api_response.h"
#include "base/app_logs.h"
#include "env/env.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace softdesk {

namespace {

// toStdString gives UTF-8, and an empty QString becomes the JSON string "", not null. Inside the
// lambdas a parameter or local named `text` would hide this helper.
Json text(const QString& value) { return Json(value.toStdString()); }

// Turns the answer of a yes-or-no call into a bool; `method` serves only to name the call in the
// failure. The read at the end relies on json::fail not returning.
bool boolResult(const ApiResponse& response, const char* method) {
    const Json result = response.result();
    // A null or any other non-boolean answer is a broken answer, not "no".
    if (!result.is_boolean()) json::fail(method, "result", "is not a bool");
    return result.get<bool>();
}

// The id is read as a string member of an object: {"dialogId": "41"} gives 41, while a bare "41"
// or null fails the object check.
QString dialogIdResult(const ApiResponse& response, const char* method) {
    const Json result = response.result();
    if (!result.is_object()) json::fail(method, "result", "is not an object");
    return json::requireString(result, method, "dialogId");
}

// Returns its own argument by reference, so callers must pass a named Json that outlives their
// loop; with a temporary the range-for would walk a dead object. An empty array passes and gives
// no items, but null fails.
const Json& listResult(const Json& result, const char* method) {
    if (!result.is_array()) json::fail(method, "result", "is not a list");
    return result;
}

}  // namespace

MessengerAPIDataProvider::MessengerAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString url,
                                                   QString backendUrl)
    : APIDataProvider(std::move(apiClient)), _url(std::move(url)), _backendUrl(std::move(backendUrl)) {}

// The endpoint is chosen anew at each call. addresses() uses this function and backendUrl() as
// well, so it reports the same endpoints as the requests use.
QString MessengerAPIDataProvider::url() const { return _url.isEmpty() ? Env::tarn() : _url; }
QString MessengerAPIDataProvider::backendUrl() const {
    return _backendUrl.isEmpty() ? Env::qvdBackendApi() : _backendUrl;
}

QCoro::Task<MessengerDialogChat> MessengerAPIDataProvider::getOpenedDialog(QString managerId,
                                                                           QString dialogId) {
    return serverCall("MessengerAPIDataProvider:getOpenedDialog",
                      [=, this]() -> QCoro::Task<MessengerDialogChat> {
                          Json params = Json::object();
                          params["managerId"] = text(managerId);
                          params["dialogId"] = text(dialogId);
                          params["showHistoryButton"] = true;
                          params["needIntroduce"] = true;
                          const QString endpoint = url();
                          // The string is the name sent to the server, with its double n, and
                          // differs from the C++ method's name.
                          auto rpcTask = apiClient().rpc("getOpennedDialog", endpoint, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          const Json result = response.result();
                          if (!result.is_object())
                              json::fail("getOpennedDialog", "result", "is not an object");
                          co_return MessengerDialogChat::fromJson(result);
                      });
}

QCoro::Task<std::vector<MessengerDialog>> MessengerAPIDataProvider::getOpenedDialogsByManager(
    QString managerId) {
    return serverCall("MessengerAPIDataProvider:getOpenedDialogsByManager",
                      [=, this]() -> QCoro::Task<std::vector<MessengerDialog>> {
                          Json params = Json::object();
                          params["managerId"] = text(managerId);
                          const QString endpoint = url();
                          auto rpcTask = apiClient().rpc("getOpenedDialogsByManager", endpoint, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          const Json result = response.result();
                          // Filled in full before the reversal: if one item fails to parse, the
                          // exception drops the whole list and no partial one is returned. Server
                          // order 1, 2, 3 comes out as 3, 2, 1.
                          std::vector<MessengerDialog> dialogs;
                          for (const Json& item : listResult(result, "getOpenedDialogsByManager"))
                              dialogs.push_back(MessengerDialog::fromJson(item));
                          // The newest dialog is the server's last; callers show it first.
                          std::reverse(dialogs.begin(), dialogs.end());
                          co_return dialogs;
                      });
}

QCoro::Task<int> MessengerAPIDataProvider::getDialogsWithoutManager(QString managerId) {
    return serverCall("MessengerAPIDataProvider:getDialogsWithoutManager", [=, this]() -> QCoro::Task<int> {
        Json params = Json::object();
        params["managerId"] = text(managerId);
        const QString endpoint = url();
        auto rpcTask = apiClient().rpc("getDialogsWithOutManager", endpoint, params);
        const ApiResponse response = co_await std::move(rpcTask);
        const Json result = response.result();
        // A count is never negative and must fit the badge's int; anything
        // else is a broken answer, not a figure to wrap around.
        if (!result.is_number_integer())
            json::fail("getDialogsWithOutManager", "result", "is not an integer");
        // For an unsigned value above the int64 range this read wraps, so `count` must not be used
        // until the check below has passed: 18446744073709551615 would read as -1.
        const auto count = result.get<std::int64_t>();
        // The JSON library keeps unsigned and signed integers apart, so each is compared in its
        // own type. A parsed 2147483647 passes and 2147483648 fails in the first branch; -1 fails
        // in the second through count < 0. A float such as 3.0 was already refused above.
        if (result.is_number_unsigned()
                ? result.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                : (count < 0 || count > std::numeric_limits<int>::max()))
            json::fail("getDialogsWithOutManager", "result", "is out of range");
        co_return int(count);
    });
}

QCoro::Task<QString> MessengerAPIDataProvider::assignFreeDialogToManager(QString managerId) {
    return serverCall("MessengerAPIDataProvider:assignFreeDialogToManager",
                      [=, this]() -> QCoro::Task<QString> {
                          Json params = Json::object();
                          params["managerId"] = text(managerId);
                          const QString endpoint = url();
                          auto rpcTask = apiClient().rpc("assignFreeDialogToManager", endpoint, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          // There is no separate value for "no dialog": a null result fails the
                          // object check and reaches the caller as an exception.
                          co_return dialogIdResult(response, "assignFreeDialogToManager");
                      });
}

QCoro::Task<bool> MessengerAPIDataProvider::requestContactDetails(QString managerId, QString dialogId) {
    return serverCall("MessengerAPIDataProvider:requestContactDetails", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["managerId"] = text(managerId);
        params["dialogId"] = text(dialogId);
        const QString endpoint = url();
        // This call is sent as requestNeedIntroduce; the failure text uses that name too, while
        // the label given to serverCall keeps the C++ name.
        auto rpcTask = apiClient().rpc("requestNeedIntroduce", endpoint, params);
        const ApiResponse response = co_await std::move(rpcTask);
        co_return boolResult(response, "requestNeedIntroduce");
    });
}

QCoro::Task<bool> MessengerAPIDataProvider::requestPhoneNumber(QString managerId, QString dialogId,
                                                               QString msg) {
    // The last parameter is `msg` here though the header calls it `text`, because a parameter of
    // that name would hide the text() helper used below.
    return serverCall("MessengerAPIDataProvider:requestPhoneNumber", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["managerId"] = text(managerId);
        params["dialogId"] = text(dialogId);
        params["text"] = text(msg);
        const QString endpoint = url();
        auto rpcTask = apiClient().rpc("requestPhoneNumber", endpoint, params);
        const ApiResponse response = co_await std::move(rpcTask);
        co_return boolResult(response, "requestPhoneNumber");
    });
}

// Fails with the ApiException like every other call, so callers can look
// its message up without a prefix of its own.
QCoro::Task<bool> MessengerAPIDataProvider::transferDialog(QString dialogId, QString fromManagerId,
                                                           QString message, long long projectId,
                                                           QString toManagerId) {
    // Four of the five arguments are QStrings, so swapping two compiles without complaint. The
    // order is dialog, sending manager, message, project, receiving manager, unlike the order in
    // which the fields are filled.
    return serverCall("MessengerAPIDataProvider:transferDialog", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["projectId"] = projectId;
        params["dialogId"] = text(dialogId);
        params["fromManagerId"] = text(fromManagerId);
        params["toManagerId"] = text(toManagerId);
        params["message"] = text(message);
        const QString endpoint = url();
        auto rpcTask = apiClient().rpc("transferDialog", endpoint, params);
        const ApiResponse response = co_await std::move(rpcTask);
        co_return boolResult(response, "transferDialog");
    });
}

// managerId comes first here and dialogId second, whereas transferDialog begins with the dialog;
// both are QStrings, so the compiler can't catch a mix-up.
QCoro::Task<bool> MessengerAPIDataProvider::closeDialog(QString managerId, QString dialogId) {
    return serverCall("MessengerAPIDataProvider:closeDialog", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["managerId"] = text(managerId);
        params["dialogId"] = text(dialogId);
        const QString endpoint = url();
        auto rpcTask = apiClient().rpc("closeDialog", endpoint, params);
        const ApiResponse response = co_await std::move(rpcTask);
        co_return boolResult(response, "closeDialog");
    });
}

QCoro::Task<bool> MessengerAPIDataProvider::sendMessage(QString managerId, QString dialogId, QString msg) {
    return serverCall("MessengerAPIDataProvider:sendMessage", [=, this]() -> QCoro::Task<bool> {
        Json params = Json::object();
        params["managerId"] = text(managerId);
        params["dialogId"] = text(dialogId);
        // The message goes under "msg" here, under "text" in requestPhoneNumber and under
        // "message" in transferDialog, so the lines can't be copied between them unchanged.
        params["msg"] = text(msg);
        const QString endpoint = url();
        auto rpcTask = apiClient().rpc("sendMessage", endpoint, params);
        const ApiResponse response = co_await std::move(rpcTask);
        co_return boolResult(response, "sendMessage");
    });
}

// Posted with its own envelope ("id" "999"); the service's "Closed dialog
// not found" means that no older closed dialog is left.
QCoro::Task<std::optional<MessengerHistoryDialogChat>> MessengerAPIDataProvider::getHistoryDialogsByClientId(
    QString managerId, QString clientId, QString dialogId) {
    return serverCall("MessengerAPIDataProvider:getHistoryDialogsByClientId",
                      [=, this]() -> QCoro::Task<std::optional<MessengerHistoryDialogChat>> {
                          Json params = Json::object();
                          params["managerId"] = text(managerId);
                          params["clientId"] = text(clientId);
                          params["dialogId"] = text(dialogId);
                          // post gets the complete JSON-RPC envelope, so the method name and
                          // params must be placed in the body by hand, where rpc takes them as
                          // arguments.
                          Json body = Json::object();
                          body["id"] = "999";
                          body["jsonrpc"] = "2.0";
                          body["method"] = "getHistoryDialogsByClientId";
                          body["params"] = params;
                          const QString endpoint = url();
                          auto postTask = apiClient().post(endpoint, body);
                          const ApiResponse response = co_await std::move(postTask);
                          // A stored exception goes first, before the body is looked at. An error
                          // status without one falls through, and the body decides.
                          if (response.status == ApiResponseStatus::error && response.exception)
                              response.exception->raise();
                          if (response.data.is_object()) {
                              // find runs only on an object, and a null "error" member counts as
                              // no error: {"error": null, "result": {}} goes on to the result.
                              const auto error = response.data.find("error");
                              if (error != response.data.end() && !error->is_null()) {
                                  // `message` gets a value even when `error` is no object; end()
                                  // then stands for "not found". The is_object test comes first in
                                  // the condition below, so a plain-text error or one without a
                                  // string message ends in UnableToProcess.
                                  const auto message =
                                      error->is_object() ? error->find("message") : error->end();
                                  if (!error->is_object() || message == error->end() || !message->is_string())
                                      throw UnableToProcess();
                                  const QString text = QString::fromStdString(message->get<std::string>());
                                  // The match is exact and case-sensitive. The message "Closed
                                  // dialog not found" gives nullopt, and a different wording, even
                                  // by one letter, is thrown as ErrorResponse with that text.
                                  if (text == QLatin1String("Closed dialog not found"))
                                      co_return std::nullopt;
                                  throw ErrorResponse(text);
                              }
                          }
                          // Reached only when the body carried no error or a null one. A null
                          // result fails below, so it is never taken for "no older dialog".
                          const Json result = response.result();
                          if (!result.is_object())
                              json::fail("getHistoryDialogsByClientId", "result", "is not an object");
                          co_return MessengerHistoryDialogChat::fromJson(result);
                      });
}

QCoro::Task<QString> MessengerAPIDataProvider::initiateSmsDialog(long long projectId, QString managerId,
                                                                 QString from, QString to, QString smsText,
                                                                 QString transport) {
    return serverCall("MessengerAPIDataProvider:initiateSmsDialog", [=, this]() -> QCoro::Task<QString> {
        Json params = Json::object();
        params["projectId"] = projectId;
        params["managerId"] = text(managerId);
        params["from"] = text(from);
        params["to"] = text(to);
        // The parameter is `smsText` so that text() stays callable; the field sent is still
        // "text".
        params["text"] = text(smsText);
        params["transport"] = text(transport);
        const QString endpoint = url();
        auto rpcTask = apiClient().rpc("initiateNewSmsDialogByManager", endpoint, params);
        const ApiResponse response = co_await std::move(rpcTask);
        co_return dialogIdResult(response, "initiateNewSmsDialogByManager");
    });
}

QCoro::Task<std::vector<SMSMessengerIntegration>> MessengerAPIDataProvider::getActiveSMSIntegrations(
    long long projectId) {
    return serverCall("MessengerAPIDataProvider:getActiveSMSIntegrations",
                      [=, this]() -> QCoro::Task<std::vector<SMSMessengerIntegration>> {
                          // One constant feeds the request, the list check and the field checks,
                          // so failures name the call that was sent.
                          constexpr const char* method = "getActiveIntegrations";
                          Json params = Json::object();
                          params["projectId"] = projectId;
                          const QString endpoint = url();
                          auto rpcTask = apiClient().rpc(method, endpoint, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          const Json result = response.result();
                          std::vector<SMSMessengerIntegration> integrations;
                          for (const Json& item : listResult(result, method)) {
                              // The name is required of each item, other channels included, so one
                              // nameless item fails the whole call.
                              const QString name = json::requireString(item, method, "integrationName");
                              // Other channels need not say whether they are on.
                              if (!SMSMessengerIntegration::checkIntegrationIsSMSService(name)) continue;
                              // Read after the name filter: an SMS integration without the flag is
                              // a failure, one set to false is left out. With SMS on, SMS off and
                              // another channel without a flag, only the first is kept.
                              if (!json::requireBool(item, method, "isEnabled")) continue;
                              integrations.push_back(SMSMessengerIntegration::fromJson(item));
                          }
                          co_return integrations;
                      });
}

QCoro::Task<std::vector<SMSMessengerNumber>> MessengerAPIDataProvider::getNumbersForSms(long long projectId,
                                                                                        QString managerId) {
    return serverCall("MessengerAPIDataProvider:getNumbersForSms",
                      [=, this]() -> QCoro::Task<std::vector<SMSMessengerNumber>> {
                          Json params = Json::object();
                          params["projectId"] = projectId;
                          params["managerId"] = text(managerId);
                          // Goes to backendUrl(), as fillUpMessengerData does, while the dialog
                          // calls use url().
                          const QString endpoint = backendUrl();
                          auto rpcTask = apiClient().rpc("getNumbersForSms", endpoint, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          const Json result = response.result();
                          std::vector<SMSMessengerNumber> numbers;
                          for (const Json& item : listResult(result, "getNumbersForSms"))
                              numbers.push_back(SMSMessengerNumber::fromJson(item));
                          co_return numbers;
                      });
}

QCoro::Task<std::optional<QString>> MessengerAPIDataProvider::fillUpMessengerData(
    QString fio, QString userName, QString phone, QString messengerName, long long projectId,
    long long staffId, QString clientId) {
    return serverCall("MessengerAPIDataProvider:fillUpMessengerData",
                      [=, this]() -> QCoro::Task<std::optional<QString>> {
                          Json params = Json::object();
                          params["fio"] = text(fio);
                          params["userName"] = text(userName);
                          params["phone"] = text(phone);
                          params["type"] = "messenger";
                          params["projectId"] = projectId;
                          params["messengerName"] = text(messengerName);
                          params["staffId"] = staffId;
                          params["clientId"] = text(clientId);
                          const QString endpoint = backendUrl();
                          auto rpcTask = apiClient().rpc("fillUpMessengerData", endpoint, params);
                          const ApiResponse response = co_await std::move(rpcTask);
                          const Json result = response.result();
                          // Null is a valid answer here and gives nullopt. An empty string is not
                          // the same: it passes the check below and comes back as an empty QString
                          // inside the optional.
                          if (result.is_null()) co_return std::nullopt;
                          if (!result.is_string())
                              json::fail("fillUpMessengerData", "result", "is not a text");
                          co_return QString::fromStdString(result.get<std::string>());
                      });
}

}  // namespace softdesk
