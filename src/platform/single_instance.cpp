#include "platform/single_instance.h"

#include "base/app_logs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace softdesk {

namespace {
// Messages are UTF-8 lines; an empty line asks only to raise the window.
constexpr char kSeparator = '\n';
// A socket path longer than this does not fit sockaddr_un on every system.
constexpr qsizetype kMaxSocketPath = 100;
}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), _serverName(std::move(serverName)) {
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() { _server.close(); }

QString SingleInstance::defaultServerName() {
    // One instance per stored data: the socket lies beside the store, so
    // every launch that would open the same store finds it, whatever its
    // runtime folder (a terminal without XDG_RUNTIME_DIR is one).
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty() && QDir().mkpath(data)) {
        const QString path = QDir(data).filePath(QStringLiteral("instance.sock"));
        if (QFile::encodeName(path).size() <= kMaxSocketPath) return path;
    }
    // A store too deep for a socket path: a name of its own in the temporary
    // folder, still one per store and user.
    const QByteArray id =
        QCryptographicHash::hash(QFile::encodeName(data), QCryptographicHash::Sha256).toHex();
    return QDir(QDir::tempPath())
        .filePath(
            QString("vexmoor-softdesk-%1-%2.sock").arg(::getuid()).arg(QString::fromLatin1(id.left(16))));
}

bool SingleInstance::sendToRunning(const QString& serverName, const QStringList& messages, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray data;
    const QStringList sent = messages.isEmpty() ? QStringList{QString()} : messages;
    for (const QString& m : sent) {
        QString line = m;
        line.remove(QChar(kSeparator)).remove(QChar('\r'));
        data += line.toUtf8() + kSeparator;
    }
    socket.write(data);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    if (_server.isListening()) return true;
    if (_server.listen(_serverName)) return true;
    if (_server.serverError() == QAbstractSocket::AddressInUseError) {
        // Someone answers: a running instance, not ours to take over.
        QLocalSocket probe;
        probe.connectToServer(_serverName);
        if (probe.waitForConnected(300)) {
            probe.disconnectFromServer();
            return false;
        }
        QLocalServer::removeServer(_serverName);
        if (_server.listen(_serverName)) return true;
    }
    log.w("SingleInstance:listen", ErrorInfo(_server.errorString()));
    return false;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto flush = [this, socket, buffer](bool final) {
            *buffer += socket->readAll();
            qsizetype end;
            while ((end = buffer->indexOf(kSeparator)) >= 0) {
                const QByteArray line = buffer->left(end);
                buffer->remove(0, end + 1);
                if (line.size() <= kMaxMessage)
                    emit messageReceived(QString::fromUtf8(line));
                else
                    log.w("SingleInstance: message too long, dropped");
            }
            if (buffer->size() > kMaxMessage) {
                log.w("SingleInstance: message too long, connection dropped");
                buffer->clear();
                socket->abort();
                return;
            }
            if (final) socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, this, [flush] { flush(false); });
        connect(socket, &QLocalSocket::disconnected, this, [flush] { flush(true); });
        if (socket->bytesAvailable() > 0) flush(false);
    }
}

}  // namespace softdesk
