#pragma once

#include "api/api_response.h"
#include "base/json_helpers.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace softdesk {

// The one way the application talks HTTP to the back end. Every server data
// provider owns one, so its default headers and its count of recent failures
// are its own. The four verbs never throw; rpc() does.
class ApiClient : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QString, QString>>;
    // A whole number drawn uniformly from lo..hi (both included).
    using RandomInt = std::function<int(int lo, int hi)>;
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static constexpr int kMaxErrorCount = 3;
    static constexpr std::chrono::milliseconds kConnectTimeout{20000};
    // A silent server must not hang its caller: no byte for this long ends
    // the request with ReceiveTimeout.
    static constexpr std::chrono::milliseconds kReceiveTimeout{60000};
    // The largest answer body read: many times the largest real one (a
    // campaign's rows, a long list of dialogs); a larger one is refused as
    // data that cannot be processed, before it is all held in memory.
    static constexpr qint64 kMaxAnswerSize = 8 * 1024 * 1024;

    explicit ApiClient(QObject* parent = nullptr);
    ~ApiClient() override;

    QCoro::Task<ApiResponse> post(QString url, Json data);
    QCoro::Task<ApiResponse> put(QString url, Json data);
    QCoro::Task<ApiResponse> get(QString url);
    QCoro::Task<ApiResponse> del(QString url);

    // Posts the JSON-RPC 2.0 envelope; throws the failure's ApiException, or
    // ErrorResponse with the server's message for an "error" answer.
    // `requestHeaders` go with this request only, after the default ones.
    QCoro::Task<ApiResponse> rpc(QString method, QString url, Json params = Json::object(),
                                 Headers requestHeaders = {});

    // Adds default headers sent with every later request of this client; a
    // name already present gets the new value. They belong to the session
    // owner of the moment they were set: once another owner (or none) takes
    // over, the client drops them before its next request.
    void setHeaders(const Headers& headers);
    const Headers& headers() const { return _headers; }

    // The signed-in user and project (empty when nobody is signed in), for
    // every client of the process. Set by the user store.
    static void setSessionOwner(const QString& owner);

    int errorCounter() const { return _errorCounter; }

    // For tests: time-outs, the back-off's random source and its wait.
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive);
    void setBackoff(RandomInt random, Sleep sleep);

    static Json envelope(const QString& method, const Json& params);
    // Whole seconds within the minute, a point, milliseconds within the
    // second, neither padded ("2.5", "5.40").
    static QString elapsedText(std::chrono::milliseconds elapsed);

private:
    enum class Verb { post, put, get, del };
    QCoro::Task<ApiResponse> send(Verb verb, QString url, std::optional<Json> data,
                                  Headers requestHeaders = {});
    QNetworkReply* start(Verb verb, const QString& url, const std::optional<Json>& data,
                         const Headers& requestHeaders);
    void inspectErrorMember(const QString& tag, const Json& body) const;
    void dropHeadersOfAnotherOwner();

    QNetworkAccessManager* _network;
    Headers _headers;
    QString _headersOwner;
    int _errorCounter = 0;
    std::chrono::milliseconds _connectTimeout = kConnectTimeout;
    std::chrono::milliseconds _receiveTimeout = kReceiveTimeout;
    RandomInt _random;
    Sleep _sleep;
    // Cleared by the destructor, so a request resumed during it stops at once.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace softdesk
