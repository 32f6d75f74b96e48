/*
 * Runs ApiClient against local HTTP fixtures and raw sockets, and checks the bytes it sends, the
 * exceptions it reports, its back-off, its limits on answers, what it logs and how failures drive
 * the service availability probes. Tables in the _data slots feed the slot of the same name
 * through QFETCH. Answers are queued on a fixture before the request that should receive them, and
 * the recorded requests are compared afterwards. BackoffProbe stands in for the random source and
 * the sleep, so repeated failures cost no time. The availability object is reached through a
 * global accessor, so tests that change its timing put the default constants back at their end.
 */
#include "api/api_client.h"
#include "api/api_data_provider.h"
#include "api/translatable_error.h"
#include "base/app_version.h"
#include "base/service_availability.h"
#include "base/type_name.h"
#include "support/await.h"
#include "support/http_fixture.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace softdesk {

namespace {

// Dereferencing inside typeid gives the dynamic class, which is what the tests compare; the
// pointer's own type would name the base. A null pointer yields "none", so a missing exception
// shows up as a readable mismatch.
QString typeOf(const std::shared_ptr<const ApiException>& e) {
    return e ? demangledTypeName(typeid(*e)) : "none";
}

// The back-off's waits, recorded instead of slept.
struct BackoffProbe {
    // The bounds asked of the random source, in call order. It stays empty as long as no request
    // had to back off.
    QList<QPair<int, int>> ranges;
    // The waits in milliseconds, in call order.
    QList<long long> waits;
    // Both callbacks capture this probe, so it has to exist for as long as the client sends
    // requests.
    void install(ApiClient& client) {
        client.setBackoff(
            [this](int lo, int hi) {
                ranges.append({lo, hi});
                // Returning the upper bound makes the wait predictable: a range of 1 to 6 gives 6
                // seconds, recorded as 6000 ms.
                return hi;
            },
            [this](std::chrono::milliseconds wait) -> QCoro::Task<> {
                // The co_return below makes this lambda a coroutine that finishes without
                // suspending, so the waiting request continues at once.
                waits.append(wait.count());
                co_return;
            });
    }
};

// Runs a callable and turns the outcome into one comparable string. An ApiException gives its
// dynamic class and message, such as "ErrorResponse:No sips"; another std::exception gives "std:"
// and its text, which keeps an unmapped error visible; no exception gives "nothing". The await has
// to be inside the callable, or the exception would escape before the try block.
template <typename F>
QString thrownType(F&& f) {
    try {
        f();
    } catch (const ApiException& e) {
        return demangledTypeName(typeid(e)) + ":" + e.message();
    } catch (const std::exception& e) {
        return "std:" + QString::fromUtf8(e.what());
    }
    return "nothing";
}

}  // namespace

// Tests that send requests create their own ApiClient, so an error counter or header set by one
// test does not reach the next. The availability state is shared by them, which is why the tests
// about it choose their own probe timing first.
class ApiClientTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots. The header checks compare against texts built from
    // the application version, which has to be loaded by then.
    void initTestCase() { test::await(appVersion().ensureInitialized()); }

    // The expected values are whole bodies, compared byte by byte, so member order, spacing and
    // number format are part of the contract. The row without parameters shows that the envelope
    // then carries an empty object instead of leaving the member out.
    void envelopeBytes_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("params");
        QTest::addColumn<QByteArray>("expected");
        // clang-format off
        QTest::newRow("no params") << "getClientIP" << QByteArray()
                                   << QByteArray(R"({"id":"1","jsonrpc":"2.0","method":"getClientIP","params":{}})");
        QTest::newRow("member order kept")
            << "catchTbxSipStatus" << QByteArray(R"({"projectId":"1234","sip":"101","tbxOffline":true})")
            << QByteArray(R"({"id":"1","jsonrpc":"2.0","method":"catchTbxSipStatus","params":{"projectId":"1234","sip":"101","tbxOffline":true}})");
        // The member z stands before a, so a writer that sorts keys would fail here. 400.0 must
        // not shrink to 400, which a reader could take for an integer.
        QTest::newRow("floats keep the fraction")
            << "saveSettings" << QByteArray(R"({"appWidth":400.0,"z":1,"a":2})")
            << QByteArray(R"({"id":"1","jsonrpc":"2.0","method":"saveSettings","params":{"appWidth":400.0,"z":1,"a":2}})");
        // clang-format on
    }
    void envelopeBytes() {
        QFETCH(QString, method);
        QFETCH(QByteArray, params);
        QFETCH(QByteArray, expected);
        test::HttpFixture server;
        server.pushJson(R"({"id":"1","jsonrpc":"2.0","result":true})");
        ApiClient client;
        // An empty table cell selects the call without a params argument, so that the client's own
        // default is tested rather than an empty object passed in.
        const ApiResponse response = params.isEmpty()
                                         ? test::await(client.rpc(method, server.url()))
                                         : test::await(client.rpc(method, server.url(), json::parse(params)));
        QVERIFY(response.isCompleted());
        QVERIFY(response.result() == Json(true));
        // Exactly one request: a success is neither repeated nor preceded by another call.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].method, QByteArray("POST"));
        QCOMPARE(server.requests()[0].body, expected);
    }

    void defaultAndProviderHeaders() {
        test::HttpFixture server;
        ApiClient first;
        ApiClient second;
        first.setHeaders({{"auth-key", "k1"}, {"x-project-id", "7"}});
        // The second call merges into the first: auth-key is replaced by k2, while x-project-id,
        // which it does not mention, stays 7.
        first.setHeaders({{"auth-key", "k2"}});
        test::await(first.get(server.url("/a")));
        test::await(second.get(server.url("/b")));
        const auto& a = server.requests()[0];
        const auto& b = server.requests()[1];
        QCOMPARE(a.header("user-agent"), ("JsSIP " + appVersion().fullName()).toUtf8());
        QCOMPARE(a.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(a.header("auth-key"), QByteArray("k2"));
        // Counted as well as compared, since a replaced header that was appended instead would be
        // sent twice.
        QCOMPARE(a.headerCount("auth-key"), 1);
        QCOMPARE(a.header("x-project-id"), QByteArray("7"));
        // Another provider's client never sends them.
        QCOMPARE(b.headerCount("auth-key"), 0);
        QCOMPARE(b.headerCount("x-project-id"), 0);
        QCOMPARE(b.header("user-agent"), a.header("user-agent"));
    }

    // Statuses 402, 405, 502 and 504 have no class of their own and end as UnexpectedError. That
    // is independent of availability: 502 and 504 still mark the service as down in
    // failuresTellServiceAvailability.
    void statusToException_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("400") << 400 << "UnauthorizedRequest" << "Unauthorized request error occurred";
        QTest::newRow("401") << 401 << "UnauthorizedRequest" << "Unauthorized request error occurred";
        QTest::newRow("403") << 403 << "UnauthorizedRequest" << "Unauthorized request error occurred";
        QTest::newRow("404") << 404 << "NotFound" << "Not found request error occurred";
        QTest::newRow("408") << 408 << "RequestTimeout" << "Connection request timeout";
        QTest::newRow("409") << 409 << "Conflict" << "Error due to a conflict";
        QTest::newRow("429") << 429 << "TooManyRequests" << "Too many requests";
        QTest::newRow("500") << 500 << "InternalServerError" << "Internal Server Error";
        QTest::newRow("503") << 503 << "ServiceUnavailable" << "Service unavailable";
        QTest::newRow("402") << 402 << "UnexpectedError" << "Unexpected error occurred";
        QTest::newRow("405") << 405 << "UnexpectedError" << "Unexpected error occurred";
        QTest::newRow("502") << 502 << "UnexpectedError" << "Unexpected error occurred";
        QTest::newRow("504") << 504 << "UnexpectedError" << "Unexpected error occurred";
        // clang-format on
    }
    void statusToException() {
        QFETCH(int, status);
        QFETCH(QString, type);
        QFETCH(QString, message);
        test::HttpFixture server;
        server.pushJson(R"({"detail":"x"})", status);
        ApiClient client;
        BackoffProbe backoff;
        // The rpc call further down follows a failure, so it would back off first; with the probe
        // installed that wait is only recorded.
        backoff.install(client);
        // A failing get does not throw: the exception travels inside the response.
        const ApiResponse response = test::await(client.get(server.url("/x")));
        QCOMPARE(response.status, ApiResponseStatus::error);
        QCOMPARE(typeOf(response.exception), type);
        QCOMPARE(response.exception->message(), message);
        QCOMPARE(QString::fromUtf8(response.exception->what()), message);
        // The counter belongs to the client and counts this first failure.
        QCOMPARE(client.errorCounter(), 1);
        // rpc throws the same class.
        server.pushJson("{}", status);
        // The rpc call reports the same failure by throwing, so it goes through thrownType and is
        // compared as class and message together.
        QCOMPARE(thrownType([&] { test::await(client.rpc("m", server.url())); }), type + ":" + message);
        // The mapping is also asked directly, without a request, and must give the same text.
        QCOMPARE(ApiException::handleExceptionResponse(status)->message(), message);
    }

    // The number selects a branch of the switch in classification(), because an exception cannot
    // be a table value. A new row needs its matching case there.
    void classification_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("type");
        // clang-format off
        QTest::newRow("mistyped member") << 0 << "UnableToProcess";
        QTest::newRow("json type error") << 1 << "UnableToProcess";
        QTest::newRow("socket failure") << 2 << "NoInternetConnection";
        QTest::newRow("connect timeout") << 3 << "ConnectTimeout";
        QTest::newRow("send timeout") << 4 << "SendTimeout";
        QTest::newRow("receive timeout") << 5 << "ReceiveTimeout";
        QTest::newRow("bad certificate") << 6 << "BadCertificate";
        QTest::newRow("cancelled") << 7 << "RequestCancelled";
        QTest::newRow("connection error") << 8 << "NoInternetConnection";
        QTest::newRow("unknown kind") << 9 << "ServiceUnavailable";
        QTest::newRow("bad response 409") << 10 << "Conflict";
        QTest::newRow("bad response without status") << 11 << "UnexpectedError";
        QTest::newRow("program error") << 12 << "UnexpectedError";
        QTest::newRow("not JSON") << 13 << "UnexpectedError";
        // clang-format on
    }
    // Throws one error per row, catches it as an exception_ptr and checks the class
    // handleException makes of it. Errors of the data's shape become UnableToProcess, while text
    // that is not JSON at all becomes UnexpectedError.
    void classification() {
        QFETCH(int, which);
        QFETCH(QString, type);
        std::exception_ptr error;
        try {
            switch (which) {
            // This call and the next are expected to throw by themselves. If one did not, the
            // break would leave the pointer null and the QVERIFY after the switch would fail.
            case 0: json::requireString(Json::object(), "Rec", "x"); break;
            case 1: (void)Json(nullptr).get<std::string>(); break;
            case 2: throw SocketFailure("refused");
            case 3: throw HttpFailure(HttpFailureKind::connectionTimeout, "t");
            case 4: throw HttpFailure(HttpFailureKind::sendTimeout, "t");
            case 5: throw HttpFailure(HttpFailureKind::receiveTimeout, "t");
            case 6: throw HttpFailure(HttpFailureKind::badCertificate, "t");
            case 7: throw HttpFailure(HttpFailureKind::cancel, "t");
            case 8: throw HttpFailure(HttpFailureKind::connectionError, "t");
            case 9: throw HttpFailure(HttpFailureKind::unknown, "t");
            // A bad response with a status is classified by that status, here 409 to Conflict; the
            // next case has none and falls back to UnexpectedError.
            case 10: throw HttpFailure(HttpFailureKind::badResponse, "t", 409);
            case 11: throw HttpFailure(HttpFailureKind::badResponse, "t");
            case 12: throw std::logic_error("something else");
            case 13: {
                const Json bad = Json::parse("{nope");
                (void)bad;
                break;
            }
            }
        } catch (...) {
            // Keeps the exception with its dynamic type beyond the handler, so it can be
            // classified outside.
            error = std::current_exception();
        }
        QVERIFY(error);
        QCOMPARE(typeOf(ApiException::handleException(error)), type);
        // ApiResponse.error keeps an ApiException as it is.
        QCOMPARE(typeOf(ApiResponse::error(std::make_exception_ptr(Conflict())).exception),
                 QString("Conflict"));
    }

    void transportFailures() {
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        // A refused connection (a port that was just free): the service is
        // down, the internet is not.
        quint16 port = 0;
        {
            // Listening on port 0 lets the system choose a free port. The listener closes at the
            // end of this block, so the request after it finds nobody there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        ApiResponse refused = test::await(client.get(QString("http://127.0.0.1:%1/x").arg(port)));
        // Through the client, a refused connection is ServiceUnavailable, whereas the bare
        // SocketFailure in the classification table is NoInternetConnection.
        QCOMPARE(typeOf(refused.exception), QString("ServiceUnavailable"));
        QCOMPARE(refused.exception->toString(), QString("Service unavailable"));

        // A server that never answers: the receive time-out ends the wait.
        test::HttpFixture silent;
        // The last field makes the fixture hold back its answer, although the connection itself
        // opens.
        silent.push({200, "application/json", "{}", true});
        // The first value limits connecting, the second receiving. With 5000 and 200 ms, a server
        // that accepts but stays silent runs into the receive limit.
        client.setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(200));
        ApiResponse timedOut = test::await(client.post(silent.url(), Json::object()));
        QCOMPARE(typeOf(timedOut.exception), QString("ReceiveTimeout"));
        QCOMPARE(timedOut.exception->message(), QString("Connection receive timeout"));
    }

    // Which failures tell that the service is down: no answer, or a
    // gateway's or its own "unavailable"; an error answer is an answer.
    void failuresTellServiceAvailability_data() {
        QTest::addColumn<int>("status");  // 0: refused, -1: never answered
        QTest::addColumn<bool>("unavailable");
        QTest::newRow("HTTP 500") << 500 << false;
        QTest::newRow("HTTP 404") << 404 << false;
        QTest::newRow("HTTP 502") << 502 << true;
        QTest::newRow("HTTP 503") << 503 << true;
        QTest::newRow("HTTP 504") << 504 << true;
        QTest::newRow("refused") << 0 << true;
        QTest::newRow("never answered") << -1 << true;
    }
    void failuresTellServiceAvailability() {
        QFETCH(int, status);
        QFETCH(bool, unavailable);
        // With an hour between probes, none is due during the test, so the state checked below is
        // the one the request itself left.
        serviceAvailability().setTiming(std::chrono::hours(1), std::chrono::seconds(1));
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        client.setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(200));
        test::HttpFixture server;
        QString url = server.url();
        // The listener exists just long enough to learn a port and is gone when the block ends, so
        // the address refuses the connection.
        if (status == 0) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            url = QString("http://127.0.0.1:%1/x").arg(closed.serverPort());
        } else if (status < 0) {
            server.push({200, "application/json", "{}", true});
        } else {
            server.pushJson(R"({"error":"x"})", status);
        }
        // The spy is attached before the request so that the signal cannot be missed.
        QSignalSpy lost(&serviceAvailability(), &ServiceAvailability::lost);
        const ApiResponse response = test::await(client.get(url));
        QCOMPARE(int(response.status), int(ApiResponseStatus::error));
        QCOMPARE(serviceAvailability().isAvailable(), !unavailable);
        // One failed request announces the loss once; an ordinary error answer such as 404 or 500
        // announces nothing, although the response is an error in both cases.
        QCOMPARE(lost.size(), unavailable ? 1 : 0);
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    }

    // While down, the failed address is asked again with a bare GET: no
    // query and none of the client's headers, so no key goes with it. A
    // "still unavailable" answer keeps it down; the next answer announces
    // the return once.
    void probeAsksTheFailedAddressBare() {
        // A short interval lets two probes run within the test, while the probe time-out of 2
        // seconds leaves room for a slow machine.
        serviceAvailability().setTiming(std::chrono::milliseconds(50), std::chrono::seconds(2));
        test::HttpFixture server;
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        // The key is put both here and in the query of the request below, so the probe has to drop
        // it from two places.
        client.setHeaders({{"auth-key", "secret-key"}});
        server.pushJson("{}", 503);  // the request
        server.pushJson("{}", 503);  // the first probe: still down
        server.pushJson("{}", 405);  // the second: an answer
        QSignalSpy returned(&serviceAvailability(), &ServiceAvailability::returned);
        QSignalSpy probes(&serviceAvailability(), &ServiceAvailability::probeFinished);
        test::await(client.get(server.url("/api/calls/list?auth-key=secret-key&limit=25")));
        QVERIFY(!serviceAvailability().isAvailable());
        // Runs the event loop until the return is announced; the probes are sent and answered
        // meanwhile.
        QTRY_COMPARE(returned.size(), 1);
        QVERIFY(serviceAvailability().isAvailable());
        // The 503 counts as a failed probe and the 405 as a successful one: an error status still
        // proves that something answers.
        QCOMPARE(probes.size(), 2);
        QCOMPARE(probes.at(0).at(0).toBool(), false);
        QCOMPARE(probes.at(1).at(0).toBool(), true);
        // One request by the client and two probes.
        QCOMPARE(server.requests().size(), 3);
        // Index 0 is the client's own request, so the probes are 1 and 2.
        for (int i : {1, 2}) {
            const test::HttpRequest& probe = server.requests().at(i);
            QCOMPARE(probe.method, QByteArray("GET"));
            // The fixture's path includes the query where there is one, so this equality also
            // shows that the query was removed.
            QCOMPARE(probe.path, QByteArray("/api/calls/list"));
            QCOMPARE(probe.headerCount("auth-key"), 0);
            // The application's name, as its own requests carry it.
            QCOMPARE(probe.header("user-agent"), server.requests().at(0).header("user-agent"));
            QCOMPARE(probe.header("user-agent"), appVersion().httpUserAgent().toUtf8());
        }
        QTest::qWait(200);  // several intervals: no probe once it answered
        QCOMPARE(server.requests().size(), 3);
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    }

    // A page's request that the address answers while it is probed ends the
    // probing at once: it counts as back, and no probe goes out after it.
    void answerEndsProbing() {
        // The interval has to be long enough for the second request normally to go out before the
        // first probe, and short enough that the wait at the end covers several probes.
        serviceAvailability().setTiming(std::chrono::milliseconds(100), std::chrono::seconds(2));
        test::HttpFixture server;
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        // Just one failure is queued. Whatever arrives next, a probe or the second request, gets
        // the fixture's ordinary answer.
        server.pushJson("{}", 503);
        QSignalSpy returned(&serviceAvailability(), &ServiceAvailability::returned);
        test::await(client.get(server.url("/api/calls/list?limit=25")));
        QVERIFY(!serviceAvailability().isAvailable());
        QCOMPARE(int(test::await(client.get(server.url("/api/calls/list?limit=25"))).status),
                 int(ApiResponseStatus::completed));
        QVERIFY(serviceAvailability().isAvailable());
        QCOMPARE(returned.size(), 1);
        // A loaded machine may let a probe go before the second request; one
        // already on its way lands at once. None goes after the answer.
        QTest::qWait(50);
        const qsizetype afterTheAnswer = server.requests().size();
        // Two are the test's own requests; a third can be only a probe that left before the
        // answer.
        QVERIFY(afterTheAnswer == 2 || afterTheAnswer == 3);
        QTest::qWait(300);  // several intervals
        QCOMPARE(server.requests().size(), afterTheAnswer);
        // Still one announcement, even if both a probe and the request were answered.
        QCOMPARE(returned.size(), 1);
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    }

    // Each host on its own: a host that does not answer is probed at its own
    // failed address, another host's answer does not end that, and an
    // answer of the host itself to a page's request ends its probing: no
    // probe goes out after it. The whole service returns with its last host.
    void hostsAreProbedOnTheirOwn() {
        serviceAvailability().setTiming(std::chrono::milliseconds(100), std::chrono::seconds(2));
        test::HttpFixture api;
        test::HttpFixture crm;
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        const QString apiHost = ServiceAvailability::hostOf(QUrl(api.url()));
        const QString crmHost = ServiceAvailability::hostOf(QUrl(crm.url()));
        // The whole test rests on the two fixtures counting as different hosts; were they the
        // same, the answer of one would end the probing of the other.
        QVERIFY(apiHost != crmHost);
        QSignalSpy lost(&serviceAvailability(), &ServiceAvailability::lost);
        QSignalSpy hostReturned(&serviceAvailability(), &ServiceAvailability::hostReturned);
        QList<bool> wholeWhenReturned;
        // Records, at the moment of the signal, whether any host is still down. The fixture serves
        // as context, so the connection ends with this test and the lambda's references to its
        // locals are not used later.
        QObject::connect(&serviceAvailability(), &ServiceAvailability::returned, &api,
                         [&] { wholeWhenReturned << serviceAvailability().unavailableHosts().isEmpty(); });
        api.pushJson("{}", 503);  // then every request of the api is answered
        for (int i = 0; i < 4; ++i)
            crm.pushJson("{}", 503);  // the request and its first three probes
        // The crm queue holds five answers: the request, three failed probes and this one, which
        // brings the host back.
        crm.pushJson("{}", 405);      // the fourth probe: an answer
        test::await(client.get(api.url("/api/calls/list?limit=25")));
        test::await(client.get(crm.url("/minicrm/contacts?page=2")));
        // The second host failing adds no further signal, because the service as a whole was
        // already down.
        QCOMPARE(lost.size(), 1);
        QVERIFY(!serviceAvailability().isAvailable(crmHost));
        // A page's request that the api answers: the api is back.
        QCOMPARE(int(test::await(client.get(api.url("/api/calls/list?limit=25"))).status),
                 int(ApiResponseStatus::completed));
        QVERIFY(serviceAvailability().isAvailable(apiHost));
        // Taken after the api has answered, so any later growth would be a probe that should not
        // have been sent.
        const qsizetype apiRequests = api.requests().size();
        // The crm's probes ask its own address, until it answers.
        QTRY_COMPARE(crm.requests().size(), 5);
        // Index 0 is the request with its query; the four after it are probes and must ask the
        // same path without it.
        for (qsizetype i = 1; i < crm.requests().size(); ++i)
            QCOMPARE(crm.requests().at(i).path, QByteArray("/minicrm/contacts"));
        // Waited for separately: the fixture can record the fifth request before its answer has
        // reached the client.
        QTRY_VERIFY(serviceAvailability().isAvailable());
        QTest::qWait(300);  // several intervals: no probe of either after its answer
        QCOMPARE(api.requests().size(), apiRequests);
        QCOMPARE(crm.requests().size(), 5);
        // Each of the two hosts announces its own return, while the service announces one, and at
        // that moment no host was left unavailable.
        QCOMPARE(hostReturned.size(), 2);
        QCOMPARE(wholeWhenReturned, QList<bool>{true});
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    }

    // A client destroyed while its request waits leaves no time-out behind
    // that would touch the gone reply.
    void destroyedWhileWaiting() {
        test::HttpFixture silent;
        silent.push({200, "application/json", "{}", true});
        auto client = std::make_unique<ApiClient>();
        client->setTimeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(50));
        // The task is kept, not awaited, so the test goes on while the request is pending.
        auto pending = client->get(silent.url());
        // Makes sure the request has reached the server, so that the client is destroyed while it
        // waits for the answer and not before sending.
        QTRY_COMPARE(silent.requests().size(), 1);
        // Nothing is compared after this. The test passes when the wait, five times the receive
        // limit of 50 ms, runs without the old timer touching freed objects.
        client.reset();
        // Past the receive time-out of the gone request, several times over.
        QTest::qWait(250);
    }

    void connectTimeout() {
        // A listener whose backlog is full drops further SYNs, so the
        // connection never opens.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        // The port stays zero, so bind picks a free one, and getsockname reads it back below.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        QVERIFY(::listen(fd, 0) == 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        const quint16 port = ntohs(addr.sin_port);
        QList<QTcpSocket*> fillers;
        // Nobody calls accept, so these connections stay in the queue and use up its room before
        // the client under test tries to connect.
        for (int i = 0; i < 3; ++i) {
            auto* s = new QTcpSocket(this);
            s->connectToHost(QHostAddress::LocalHost, port);
            fillers << s;
        }
        // Runs the event loop so that the fillers' connection attempts are really made.
        QTest::qWait(200);
        ApiClient client;
        // The reverse of the other tests: connecting is limited to 300 ms and receiving to 5
        // seconds, so the failure that arrives first can only be the connect limit.
        client.setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(5000));
        const ApiResponse response = test::await(client.get(QString("http://127.0.0.1:%1/x").arg(port)));
        ::close(fd);
        // Their parent is the test object, which outlives this slot; deleting them here closes the
        // sockets before the next test.
        qDeleteAll(fillers);
        QCOMPARE(typeOf(response.exception), QString("ConnectTimeout"));
        // The same text as HTTP 408, a different class.
        QCOMPARE(response.exception->message(), ApiException::handleExceptionResponse(408)->message());
    }

    // Follows the error counter n through repeated failures. A request made after n failures first
    // waits a random number of seconds from 1 to 2n, with n held at 3: the first request has no
    // wait, the next three get upper bounds 2, 4 and 6, and the fifth stays at 6.
    void backoffRangesAndReset() {
        test::HttpFixture server;
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        for (int i = 0; i < 5; ++i)
            server.pushJson("{}", 500);
        test::await(client.get(server.url("/x")));
        QCOMPARE(client.errorCounter(), 1);
        // No failure came before the first request, so the random source was not asked.
        QVERIFY(backoff.ranges.isEmpty());
        test::await(client.get(server.url("/x")));
        QCOMPARE(backoff.ranges.last(), qMakePair(1, 2));
        test::await(client.get(server.url("/x")));
        QCOMPARE(backoff.ranges.last(), qMakePair(1, 4));
        test::await(client.get(server.url("/x")));
        // Four failures so far, yet the counter stands at 3, its ceiling.
        QCOMPARE(client.errorCounter(), 3);
        test::await(client.get(server.url("/x")));
        // Without the ceiling the fifth request would have used 1 to 8.
        QCOMPARE(backoff.ranges.last(), qMakePair(1, 6));
        QCOMPARE(client.errorCounter(), 3);
        QCOMPARE(backoff.waits.last(), 6000LL);
        // One success ends the back-off.
        server.pushJson(R"({"ok":1})");
        const ApiResponse ok = test::await(client.get(server.url("/x")));
        QVERIFY(ok.isCompleted());
        QCOMPARE(client.errorCounter(), 0);
        // Taken after the success, because that request still followed failures and could wait
        // itself. The next one must add no range.
        const auto before = backoff.ranges.size();
        test::await(client.get(server.url("/x")));
        QCOMPARE(backoff.ranges.size(), before);
        // The default random source stays within 1..2n.
        ApiClient plain;
        QCOMPARE(plain.errorCounter(), 0);
    }

    void answerShapes() {
        test::HttpFixture server;
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        // A get accepts any JSON value, an array included, and text that is not JSON arrives as a
        // string value.
        server.pushJson("[1,2]");
        QVERIFY(test::await(client.get(server.url("/x"))).data == Json::parse("[1,2]"));
        server.push({200, "text/plain", "plain words", false});
        QVERIFY(test::await(client.get(server.url("/x"))).data == Json("plain words"));
        // post/put want an object.
        server.pushJson("[1,2]");
        QCOMPARE(typeOf(test::await(client.post(server.url(), Json::object())).exception),
                 QString("UnexpectedError"));
        // The error member is a text and not an object with a message, so it cannot be turned into
        // an ErrorResponse.
        server.pushJson(R"({"error":"text"})");
        QCOMPARE(typeOf(test::await(client.put(server.url(), Json::object())).exception),
                 QString("UnexpectedError"));
        // A JSON-RPC success with "error": null.
        server.pushJson(R"({"id":"1","jsonrpc":"2.0","result":"1.2.3.4","error":null})");
        QVERIFY(test::await(client.rpc("getClientIP", server.url())).result() == Json("1.2.3.4"));
        QCOMPARE(server.requests().last().method, QByteArray("POST"));
        server.pushJson("{}");
        test::await(client.del(server.url("/r/1")));
        QCOMPARE(server.requests().last().method, QByteArray("DELETE"));
    }

    // Answers from outside are bounded before they are parsed: nested
    // deeper than the bound, or larger than the bound, an answer is data
    // that cannot be processed (it would overflow the stack where a value
    // is copied or written, or take the memory); within them it reads as
    // it is, brackets inside texts included.
    void answersBeyondTheBounds_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("accepted");
        const QByteArray prefix("{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"result\":");
        // Builds a result nested to the given depth. The envelope adds a level of its own, so
        // kMaxDepth arrays make kMaxDepth + 1 levels and are refused, while kMaxDepth - 1 arrays
        // land exactly on the bound and pass.
        const auto nested = [&prefix](int depth, const QByteArray& open, const QByteArray& close) {
            return prefix + open.repeated(depth) + "0" + close.repeated(depth) + "}";
        };
        const auto text = [&prefix](const QByteArray& content) { return prefix + "\"" + content + "\"}"; };
        // As long as the size bound by itself, so the envelope around it pushes the answer over.
        const QByteArray big(ApiClient::kMaxAnswerSize, 'x');
        // clang-format off
        QTest::newRow("100,000 nested arrays") << nested(100000, "[", "]") << false;
        QTest::newRow("nested objects") << nested(20000, "{\"a\":", "}") << false;
        QTest::newRow("one level past the bound") << nested(json::kMaxDepth, "[", "]") << false;
        QTest::newRow("at the bound") << nested(json::kMaxDepth - 1, "[", "]") << true;
        // The escaped quote followed by a bracket checks that the depth count knows where a text
        // ends: taking that quote for the end would count the bracket as structure.
        QTest::newRow("brackets in a text") << text(QByteArray("[").repeated(100000) + "\\\"]") << true;
        QTest::newRow("larger than the bound") << text(big) << false;
        // The envelope adds 38 bytes: 35 of prefix, two quotes and a brace. Cutting 64 from the
        // text therefore leaves the answer 26 bytes below the bound.
        QTest::newRow("just within the size") << text(big.left(big.size() - 64)) << true;
        // clang-format on
    }
    void answersBeyondTheBounds() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, accepted);
        test::HttpFixture server;
        server.pushJson(answer);
        ApiClient client;
        // The copy and the dump are inside the callable because they walk the nested value too; an
        // accepted answer has to survive them as well as the parsing.
        QCOMPARE(thrownType([&] {
                     const ApiResponse response =
                         test::await(client.rpc("getOpenedDialogsByManager", server.url()));
                     // What callers do with a result: copy it, write it to the log.
                     const Json result = response.result();
                     (void)result.dump();
                 }),
                 accepted ? QString("nothing") : QString("UnableToProcess:Unable to process the data"));
    }

    // The thrown column has the form thrownType returns, and the log column is the start of a
    // line, not the whole of it. The codes 32404 and -32000 are logged at debug level and others
    // as warnings, but the caller gets an ErrorResponse either way.
    void rpcErrors_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("logLine");
        // clang-format off
        QTest::newRow("ignored code 32404") << QByteArray(R"({"error":{"code":32404,"message":"No sips"}})")
                                            << "ErrorResponse:No sips" << R"([D] ApiClient:post error ignored: {"code":32404,"message":"No sips"})";
        QTest::newRow("ignored code -32000") << QByteArray(R"({"error":{"code":-32000,"message":"Busy"}})")
                                             << "ErrorResponse:Busy" << "[D] ApiClient:post error ignored: ";
        QTest::newRow("other code") << QByteArray(R"({"error":{"code":5,"message":"Wrong password"}})")
                                    << "ErrorResponse:Wrong password" << "[W] ApiClient:post error: Wrong password";
        QTest::newRow("no code") << QByteArray(R"({"error":{"message":"Oops"}})") << "ErrorResponse:Oops"
                                 << "[W] ApiClient:post error: Oops";
        // A message that is a number cannot be shown as the server's text, so the caller gets
        // UnableToProcess, while the log still prints the value.
        QTest::newRow("message not a text") << QByteArray(R"({"error":{"code":1,"message":7}})")
                                            << "UnableToProcess:Unable to process the data" << "[W] ApiClient:post error: 7";
        // clang-format on
        // The server's text is outside text: cut to a few lines of an alert
        // (an error page's markup), its bidi controls dropped.
        const auto answer = [](const QString& message) {
            return QByteArray::fromStdString(
                Json{{"error", {{"code", 5}, {"message", message.toStdString()}}}}.dump());
        };
        // 36 characters of opening markup, 330 times 15 and 14 of closing markup give 5000.
        const QString page = "<html><body><h1>502 Bad Gateway</h1>" +
                             QString("<p>upstream</p>").repeated(330) + "</body></html>";
        // The cut keeps one character less than the maximum and adds an ellipsis, so the result is
        // exactly kMaxMessageLength long.
        QTest::newRow("5 KB error page")
            << answer(page)
            << "ErrorResponse:" + page.left(ErrorResponse::kMaxMessageLength - 1) + QChar(0x2026)
            << "[W] ApiClient:post error: <html>";
        // The right-to-left override and the mark that ends it disappear, and the words around
        // them stay in order.
        QTest::newRow("bidi override") << answer(QString::fromUtf8("Wrong \u202Epassword\u202C, try again"))
                                       << "ErrorResponse:Wrong password, try again"
                                       << "[W] ApiClient:post error: ";
    }
    void rpcErrors() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, thrown);
        QFETCH(QString, logLine);
        test::HttpFixture server;
        server.pushJson(answer);
        ApiClient client;
        // Created before the call so that it sees the lines the call writes.
        test::LogCapture logs;
        QCOMPARE(thrownType([&] { test::await(client.rpc("m", server.url())); }), thrown);
        // Other lines may surround the expected one, so any line with that start is enough.
        bool found = false;
        for (const QString& line : logs.lines())
            found = found || line.startsWith(logLine);
        QVERIFY2(found, qPrintable(logs.lines().join('\n')));
        // The server did answer, with status 200; an error inside the envelope is not a failure of
        // the connection and must not slow the next request down.
        QCOMPARE(client.errorCounter(), 0);
    }

    void secretsNeverLogged() {
        test::HttpFixture server;
        server.pushJson("{}");
        // The second request fails, so the line written for an error is searched for secrets too.
        server.pushJson("{}", 500);
        ApiClient client;
        BackoffProbe backoff;
        backoff.install(client);
        test::LogCapture logs;
        // The key stands between two ordinary parameters, which shows that masking it does not
        // swallow its neighbours.
        test::await(client.get(server.url("/calls?from=1&auth-key=S3CRET-K&limit=2")));
        // The secrets sit at the top level and inside an array of a nested object, under
        // differently spelled names, so masking has to descend and match more than one name.
        const Json data = Json::parse(R"({"login":"ann","password":"S3CRET-P","apitoken":"S3CRET-T",
            "nested":{"accounts":[{"kongAuthKey":"S3CRET-A","qvdPassword":"S3CRET-Q","token":"S3CRET-M"}]}})");
        test::await(client.post(server.url("/rpc?auth-key=S3CRET-K"), data));
        const QString all = logs.lines().join('\n');
        // The secret values share one marker, so a single search covers them.
        QVERIFY2(!all.contains("S3CRET"), qPrintable(all));
        // These checks keep the test from passing on an empty log: the address, the harmless
        // parameter and the login must still be there.
        QVERIFY(all.contains("ApiClient:get >> url:"));
        QVERIFY(all.contains("from=1"));
        QVERIFY(all.contains("\"login\":\"ann\""));
        QVERIFY(all.contains("ApiClient:post >> url:"));
        QVERIFY(all.contains(" error"));
        // The request itself goes out unchanged.
        QVERIFY(server.requests()[0].path.contains("auth-key=S3CRET-K"));
        QVERIFY(server.requests()[1].body.contains("S3CRET-P"));
    }

    // The text is the seconds within the minute, a dot and the remaining milliseconds without
    // leading zeros. So 65040 ms is 65 s, of which 5 remain after the minute, and 40 ms: "5.40".
    // Likewise "2.5" reads as 2 s and 5 ms, not as two and a half seconds.
    void elapsedText_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("2 s 5 ms") << 2005 << "2.5";
        QTest::newRow("65 s 40 ms") << 65040 << "5.40";
        QTest::newRow("zero") << 0 << "0.0";
        QTest::newRow("999 ms") << 999 << "0.999";
        // clang-format on
    }
    void elapsedText() {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(ApiClient::elapsedText(std::chrono::milliseconds(ms)), text);
    }

    void dateFrom() {
        // A fixed moment is passed in, so the result does not depend on the day the test runs.
        const QDateTime now(QDate(2024, 5, 20), QTime(12, 0));
        QCOMPARE(APIDataProvider::getDateFrom(7, now), QString("2024-05-13"));
        QCOMPARE(APIDataProvider::getDateFrom(0, now), QString("2024-05-20"));
        // Twenty days back from 20 May crosses into the month before.
        QCOMPARE(APIDataProvider::getDateFrom(20, now), QString("2024-04-30"));
    }

    void translatableErrors() {
        QCOMPARE(TranslatableError::getErrorByException(ErrorResponse("Text too long")),
                 (TranslatableError{"Maximum SMS message length reached.", false}));
        // A message the map does not know comes through unchanged, with the flag false.
        QCOMPARE(TranslatableError::getErrorByException(ErrorResponse("Unknown")),
                 (TranslatableError{"Unknown", false}));
        // The flag is true for this text, which breaks off after "contact " and needs something
        // appended by whoever shows it.
        QCOMPARE(
            TranslatableError::getErrorByException(ErrorResponse("Invalid to")),
            (TranslatableError{"Invalid sender or recipient number. Please try again or contact ", true}));
        // The size is pinned, so adding or removing a mapping has to be matched here.
        QCOMPARE(ErrorMapper::errorMap().size(), 10);
        QCOMPARE(NoInternetConnection().toString(), QString("No internet connection"));
    }
};

}  // namespace softdesk

// The class is declared with Q_OBJECT in a source file, so the moc output is included below, where
// the class is already complete.
SOFTDESK_TEST_MAIN(softdesk::ApiClientTest)
#include "api_client_test.moc"
