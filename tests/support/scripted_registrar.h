#pragma once

// A SIP registrar of the test's own on the system's wss port (5071 on
// 127.0.0.1, so only in a private network namespace), for the registration
// answers Kamailio does not give (409 Conflict). Needs the sip_certs fixture.

#include "sip/sip_message.h"
#include "support/kamailio_rig.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace softdesk::test {

// Answers every REGISTER with the next code of its script (the last repeats).
class ScriptedRegistrar : public QObject {
public:
    ScriptedRegistrar() : _server("registrar", QWebSocketServer::SecureMode) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QFile cert(sip::test::certDir() + "/server.crt");
        QFile key(sip::test::certDir() + "/server.key");
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            ssl.setLocalCertificate(QSslCertificate(&cert));
            ssl.setPrivateKey(QSslKey(&key, QSsl::Rsa));
        }
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        _server.setSslConfiguration(ssl);
        _server.setSupportedSubprotocols({"sip"});
        QObject::connect(&_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* s = _server.nextPendingConnection()) {
                _clients << s;
                QObject::connect(s, &QWebSocket::textMessageReceived, s,
                                 [this, s](const QString& text) { answer(s, text.toUtf8()); });
                QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return _server.listen(QHostAddress::LocalHost, 5071); }
    // Drops every connection at once, as a restarting server does.
    void dropClients() {
        for (const QPointer<QWebSocket>& s : std::as_const(_clients))
            if (s) s->abort();
    }

    QList<int> script{200};
    // How long each REGISTER's answer waits, in order (none: at once).
    QList<int> delaysMs;
    int registers = 0;
    QList<QByteArray> invites;

private:
    void answer(QWebSocket* socket, const QByteArray& data) {
        const auto request = sip::SipMessage::parse(data);
        if (!request || !request->isRequest()) return;
        const int code = script.value(std::min<qsizetype>(registers, script.size() - 1));
        const int delayMs = request->method() == "REGISTER" ? delaysMs.value(registers) : 0;
        if (request->method() == "REGISTER") ++registers;
        // Calls are recorded by their target and refused.
        if (request->method() == "INVITE") invites << request->requestUri().split('@').value(0);
        const int status = request->method() == "REGISTER" ? code : request->method() == "INVITE" ? 486 : 200;
        sip::SipMessage response = sip::SipMessage::response(status, status == 200   ? "OK"
                                                                     : status == 486 ? "Busy Here"
                                                                                     : "Conflict");
        for (const QByteArray& name :
             {QByteArray("Via"), QByteArray("From"), QByteArray("Call-ID"), QByteArray("CSeq")})
            for (const QByteArray& v : request->headerValues(name))
                response.addHeader(name, v);
        response.addHeader("To", request->header("To") + ";tag=registrar");
        if (request->method() == "REGISTER" && status == 200)
            response.addHeader("Contact", request->header("Contact") + ";expires=600");
        const QString text = QString::fromUtf8(response.toBytes());
        QPointer<QWebSocket> to(socket);
        QTimer::singleShot(delayMs, socket, [to, text] {
            if (to) to->sendTextMessage(text);
        });
    }

    QWebSocketServer _server;
    QList<QPointer<QWebSocket>> _clients;
};

}  // namespace softdesk::test
