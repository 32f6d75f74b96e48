/*
 * Sends the mini CRM's REST requests and turns their JSON answers into models. Each public call
 * hands serverCall a coroutine that sets the default headers on the client, builds the URL on
 * base(), awaits one request and reads the answer. The headers stay on that one client between
 * calls, so a coroutine must set its own before it sends. The answer passes through answerOf
 * first, and its shape and refusal checks run before a model is built, so that a refusal surfaces
 * with the service's own text.
 */
#include "data_providers/api_data_providers/mini_crm_data_provider.h"

#include "base/app_logs.h"
#include "env/env.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"

#include <QUrl>

namespace softdesk {

namespace {

// Keeps a value in its place within a URL: "+38 044" becomes "%2B38%20044" and "a&b" becomes
// "a%26b". Unencoded, the plus could be read as a space and the ampersand would start another
// parameter.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The decoded answer; throws the failure of the exchange.
const Json& answerOf(const ApiResponse& response) {
    if (!response.isCompleted() && response.exception) response.exception->raise();
    // A reference into the response, so the caller must hold the response in a local for as long
    // as it reads the answer.
    return response.data;
}

// The service refuses with {"message": ...} and a 2xx status.
void throwOnMessage(const Json& answer) {
    // An answer that is not an object cannot hold a message and passes; callers that need an
    // object check for it themselves.
    if (!answer.is_object()) return;
    const auto message = answer.find("message");
    if (message == answer.end()) return;
    // The presence of the key alone is a refusal, whatever its type: {"message": {"code": 5}}
    // throws with the text {"code":5}, and a null message with the text null.
    throw ErrorResponse(message->is_string() ? QString::fromStdString(message->get<std::string>())
                                             : QString::fromStdString(message->dump()));
}

const Json& requireObjectAnswer(const Json& answer) {
    if (!answer.is_object()) throw ModelError("MiniCrm: the answer is not a JSON object");
    return answer;
}

// The whole text must be one decimal number: "3" gives 3, while an empty text or "3a" throws.
long long pageNumber(const QString& text) {
    bool ok = false;
    const long long page = text.toLongLong(&ok);
    if (!ok) throw ModelError("MiniCrm: the page \"" + text.toStdString() + "\" is not a number");
    return page;
}

// Takes the page out of a link in the collection's view. A missing link or one that is not a
// string gives nullopt, which lets the caller fall back to a page it already knows.
std::optional<QString> pageOf(const Json& view, const char* key) {
    const auto it = view.find(key);
    if (it == view.end() || !it->is_string()) return std::nullopt;
    return TransformerHelper::getQueryParameterFromUri(QString::fromStdString(it->get<std::string>()));
}

}  // namespace

// An empty clock becomes the system's local time. Passing one fixes the moment from which
// getAccess counts the token's expiry.
MiniCrmAPIDataProvider::MiniCrmAPIDataProvider(std::unique_ptr<ApiClient> apiClient, QString baseUrl,
                                               Clock clock)
    : APIDataProvider(std::move(apiClient)),
      _baseUrl(std::move(baseUrl)),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

// Worked out at each use, not stored. The paths added to it begin with a slash, so the address
// must not end with one.
QString MiniCrmAPIDataProvider::base() const { return _baseUrl.isEmpty() ? Env::miniCRM() : _baseUrl; }

void MiniCrmAPIDataProvider::authorize(const User& user) {
    // A user without an access record gets an empty token, and the request is still sent with a
    // bare "Bearer " value.
    const QString token = user.miniCrmAccess ? user.miniCrmAccess->token : QString();
    apiClient().setHeaders(
        {{"Authorization", "Bearer " + token}, {"x-project-id", QString::number(user.id)}});
}

QCoro::Task<MiniCrmAccess> MiniCrmAPIDataProvider::getAccess(QString id, QString apiToken) {
    return serverCall("MiniCrmAPIDataProvider:getAccess", "MiniCrmAPIDataProvider:getAccess", LogLevel::Debug,
                      [=, this]() -> QCoro::Task<MiniCrmAccess> {
                          // The login carries no bearer token: a null value leaves out what an
                          // earlier call (maybe of another user) put in the client's defaults.
                          apiClient().setHeaders({{"Authorization", QString()}, {"x-project-id", QString()}});
                          Json body = Json::object();
                          body["id"] = id.toStdString();
                          body["apitoken"] = apiToken.toStdString();
                          // Named locals throughout: g++ 12 mishandles temporaries inside co_await.
                          const QString url = base() + "/login";
                          auto postTask = apiClient().post(url, std::move(body));
                          const ApiResponse response = co_await std::move(postTask);
                          const Json& answer = requireObjectAnswer(answerOf(response));
                          // Comes before the token is read: a refusal has no token, and would
                          // otherwise be reported as a missing field instead of with the service's
                          // message.
                          throwOnMessage(answer);
                          MiniCrmAccess access;
                          access.token = json::requireString(answer, "MiniCrmAccess", "token");
                          // Counted from the moment the answer is handled, by the local clock: a
                          // login at 23:30:00 is written as expiring at 00:30:00 of the next day.
                          access.expired = _clock().addSecs(kTokenLifetimeSeconds).toString(kExpiredFormat);
                          co_return access;
                      });
}

// This function is not a coroutine itself, so its parameters are gone once it returns the task.
// The lambda copies them for use after the request suspends.
QCoro::Task<ClientsData> MiniCrmAPIDataProvider::getClientsList(int page, QString search, User user) {
    return serverCall("MiniCrmAPIDataProvider:getClientsList", [=, this]() -> QCoro::Task<ClientsData> {
        authorize(user);
        QString url = base() + "/contacts?itemsPerPage=" + QString::number(kItemsPerPage) +
                      "&page=" + QString::number(page);
        if (!search.isEmpty()) url += "&search=" + encoded(search);
        auto getTask = apiClient().get(url);
        const ApiResponse response = co_await std::move(getTask);
        const Json& answer = requireObjectAnswer(answerOf(response));
        throwOnMessage(answer);

        ClientsData data;
        data.totalItems = json::optionalInt(answer, "ClientsData", "hydra:totalItems").value_or(0);
        // Both members are required, even on a short page whose links are not read; only the total
        // may be absent, and then counts as 0.
        const Json& members = json::requireArray(answer, "ClientsData", "hydra:member");
        const Json& view = json::requireObject(answer, "ClientsData", "hydra:view");
        // Fewer than 50 members mean the last page, so the view's links are consulted for a full
        // page only.
        const bool fullPage = members.size() == std::size_t(kItemsPerPage);
        QString current = QString::number(page);
        if (fullPage) current = pageOf(view, "@id").value_or(current);
        // The next page starts out equal to the current one, which marks the end of the list. Page
        // 3 with 50 members and links to pages 3 and 4 gives 3 and 4; with 20 members it gives 3
        // and 3, as does a full page without a next link.
        QString next = current;
        if (fullPage) next = pageOf(view, "hydra:next").value_or(current);
        data.currentPage = pageNumber(current);
        data.nextPage = pageNumber(next);
        for (const Json& member : members)
            data.clients.push_back(Client::fromJson(member));
        co_return data;
    });
}

QCoro::Task<Client> MiniCrmAPIDataProvider::getClientById(QString id, User user) {
    return serverCall("MiniCrmAPIDataProvider: getClientById " + id,
                      "MiniCrmAPIDataProvider: getClientById error", LogLevel::Error,
                      [=, this]() -> QCoro::Task<Client> {
                          authorize(user);
                          // The id is free text here, so it is encoded to stay one path segment:
                          // "a/b" becomes "a%2Fb".
                          const QString url = base() + "/contacts/" + encoded(id);
                          auto getTask = apiClient().get(url);
                          const ApiResponse response = co_await std::move(getTask);
                          const Json& answer = requireObjectAnswer(answerOf(response));
                          throwOnMessage(answer);
                          co_return Client::fromJson(answer);
                      });
}

QCoro::Task<Client> MiniCrmAPIDataProvider::saveClient(User user, std::vector<TextFieldData> directions,
                                                       std::optional<long long> id, QString fullName,
                                                       std::vector<KeptClientContact> kept) {
    return serverCall("MiniCrmAPIDataProvider: saveClient", "MiniCrmAPIDataProvider: saveClient error",
                      LogLevel::Error, [=, this]() -> QCoro::Task<Client> {
                          authorize(user);
                          // Relies on setHeaders adding to the credentials that authorize has just
                          // put in, so the two calls belong together.
                          apiClient().setHeaders({{"Content-Type", "application/ld+json"}});
                          // Created as an array so that a client without directions is sent as []
                          // and not as null.
                          Json list = Json::array();
                          for (const TextFieldData& row : directions)
                              list.push_back(row.toJson());
                          for (const KeptClientContact& other : kept)
                              list.push_back(other.toSaveJson());
                          Json body = Json::object();
                          body["fullName"] = fullName.toStdString();
                          body["contactDirections"] = std::move(list);
                          body["projectId"] = user.id;
                          const QString url =
                              id ? base() + "/contacts/" + QString::number(*id) : base() + "/contacts";
                          // With id 7 this is a PUT to /contacts/7, without an id a POST to
                          // /contacts. Only the chosen branch runs, so the body is moved once.
                          QCoro::Task<ApiResponse> request = id ? apiClient().put(url, std::move(body))
                                                                : apiClient().post(url, std::move(body));
                          const ApiResponse response = co_await std::move(request);
                          co_return Client::fromJson(requireObjectAnswer(answerOf(response)));
                      });
}

// The id is that of the client itself, as in saveClient's PUT, not of one of its directions. An
// answer that is not a JSON object is accepted as a removal.
QCoro::Task<> MiniCrmAPIDataProvider::removeClientContact(User user, long long id) {
    return serverCall("MiniCrmAPIDataProvider:removeClientContact",
                      "MiniCrmAPIDataProvider:removeClientContact", LogLevel::Debug,
                      [=, this]() -> QCoro::Task<> {
                          authorize(user);
                          const QString url = base() + "/contacts/" + QString::number(id);
                          auto delTask = apiClient().del(url);
                          const ApiResponse response = co_await std::move(delTask);
                          // A refusal can come with a success status: the client is still there.
                          throwOnMessage(answerOf(response));
                          co_return;
                      });
}

QCoro::Task<CRMCallData> MiniCrmAPIDataProvider::getCallerDataFromMiniCRM(User user, QString number,
                                                                          std::optional<QString> contactId) {
    return serverCall(
        "MiniCrmAPIDataProvider:getCallerDataFromMiniCRM", [=, this]() -> QCoro::Task<CRMCallData> {
            authorize(user);
            // A name is searched for as it stands; only a phone number is cleaned first.
            const QString caller =
                checkIsName(number) ? number : TransformerHelper::clearedPhoneNumber(number);
            // A contact id takes precedence, and the number then plays no part in the request.
            const QString url =
                contactId ? base() + "/contacts/" + encoded(*contactId)
                          : base() + "/contacts?search=" + encoded(caller) + "&itemsPerPage=1&page=1";
            auto getTask = apiClient().get(url);
            const ApiResponse response = co_await std::move(getTask);
            const Json& answer = requireObjectAnswer(answerOf(response));
            throwOnMessage(answer);
            // Only a total that is present and 0 ends here. The answer for a single contact need
            // not carry a total, and an absent one does not equal 0, so it goes on.
            if (json::optionalInt(answer, "CRMCallData", "hydra:totalItems") == 0) {
                co_return CRMCallData::fromJson(Json::object());
            }
            if (contactId) co_return CRMCallData::fromJson(answer);
            const Json& members = json::requireArray(answer, "CRMCallData", "hydra:member");
            // An empty member list gives the empty card even if the total was missing or not 0;
            // front() on it would be undefined.
            co_return CRMCallData::fromJson(members.empty() ? Json::object() : members.front());
        });
}

}  // namespace softdesk
