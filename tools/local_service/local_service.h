#pragma once

#include <QObject>
#include <QTcpServer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "demo_data.h"
#include "event_hub.h"
#include "failure_plan.h"
#include "json_rpc.h"
#include "local_http_server.h"
#include "request_log.h"
#include "service_state.h"

namespace local_service {

// The whole service: the wire contract on the main port, the test controls
// on the control port and the reachability probe target, all on 127.0.0.1.
class LocalService : public QObject {
    Q_OBJECT
public:
    using RestHandler = std::function<HttpAnswer(const HttpRequest& request, const QString& rest)>;

    LocalService(DemoData data, bool quiet, QObject* parent = nullptr);
    ~LocalService() override;

    // Ports of 0 pick free ones. False with a text when a port cannot be bound.
    bool listen(quint16 port, quint16 controlPort, quint16 probePort, QString* error);
    quint16 port() const { return _port; }
    quint16 controlPort() const { return _controlPort; }
    quint16 probePort() const { return _probePort; }

    const DemoData& data() const { return _data; }
    ServiceState& state() { return _state; }
    // Where Kamailio's acc module writes its call records (empty: none).
    void setKamailioAccDir(const QString& dir) { _kamailioAccDir = dir; }
    QString kamailioAccDir() const { return _kamailioAccDir; }

    // The JSON-RPC methods of one endpoint path (created on first use).
    RpcEndpoint& rpc(const QString& path) { return _rpcEndpoints[path]; }
    // A REST resource: exact path, or every path under a prefix ending in "/"
    // (the handler then gets the rest of the path).
    void addRoute(const QByteArray& method, const QString& path, RestHandler handler);

    void logLine(const QString& text) const;
    // Sends a server event to the sockets of a channel and id.
    int pushEvent(EventChannel channel, const QString& id, const QString& text) {
        return _events->push(channel, id, text);
    }

private:
    struct Route {
        QByteArray method;
        QString path;
        RestHandler handler;
    };

    void onRequest(HttpRequest request, ReplyHandle reply);
    HttpAnswer answerRpc(const RpcEndpoint& endpoint, const HttpRequest& request,
                         const std::optional<Json>& body, bool parsed);
    HttpAnswer answerRest(const HttpRequest& request);
    HttpAnswer answerFailure(const Failure& failure, const RpcEndpoint* endpoint,
                             const std::optional<Json>& body);

    void onControlRequest(HttpRequest request, ReplyHandle reply);
    HttpAnswer answerControl(const HttpRequest& request);

    void acceptSockets();
    void setSocketsAccepted(bool accepted);
    void refuseSocketsFor(int ms);

    DemoData _data;
    ServiceState _state;
    QString _kamailioAccDir;
    bool _quiet = false;
    quint64 _seq = 0;
    std::map<QString, RpcEndpoint> _rpcEndpoints;
    std::vector<Route> _routes;
    RequestLog _log;
    FailurePlan _failures;

    LocalHttpServer* _main = nullptr;
    LocalHttpServer* _control = nullptr;
    QTcpServer* _probe = nullptr;
    EventHub* _events = nullptr;
    QMetaObject::Connection _socketConnection;
    QTimer* _refuseTimer = nullptr;
    quint16 _port = 0;
    quint16 _controlPort = 0;
    quint16 _probePort = 0;
};

void registerSoftdeskMethods(LocalService& service);
void registerCallDataRoutes(LocalService& service);
void registerOAuthAndPages(LocalService& service);
void registerContactsRoutes(LocalService& service);
void registerMessengerMethods(LocalService& service);
// The figures of a known messenger id (the demo ones until a control sets
// them); throws RpcError for an unknown id.
MessengerFigures& messengerFiguresOf(LocalService& service, const std::string& managerId);
// The messenger's pushes and project data controls; nothing for another
// path. Throws std::exception with a readable text for a bad body.
std::optional<HttpAnswer> answerMessengerControl(LocalService& service, const QString& path,
                                                 const Json& body);
// A demo server event of a project from the contacts data ("live", "crmData",
// "contactsSyncedMiniCrm"), if it has one.
std::optional<Json> demoEvent(const std::string& name, qint64 projectId);
// Appends `count` generated clients to the project's mini CRM, named by
// `nameTemplate` with the id for "%1"; its client count after.
qint64 addGeneratedClients(LocalService& service, qint64 projectId, qint64 count,
                           const QString& nameTemplate);
// The campaign rows of a staff: those a test loaded, else the demo ones;
// none when the staff has neither.
const Json* campaignRowsOf(LocalService& service, const DemoProject& project, qint64 staffId);

}  // namespace local_service
