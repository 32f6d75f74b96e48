#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace softdesk {

// One running instance per user. The first instance listens on a local
// socket that only its user can open; a later launch hands its messages
// (the links it was started with) to it and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Longest message accepted; links are short, anything longer is dropped.
    static constexpr qsizetype kMaxMessage = 4096;

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user's stored data: in the application's data
    // folder, else (a path too long for a socket) in the temporary folder
    // under the user's id and a digest of that folder.
    static QString defaultServerName();

    // Sends the messages to a running instance; true when one took them.
    static bool sendToRunning(const QString& serverName, const QStringList& messages, int timeoutMs = 1000);

    // Starts listening as the running instance (a stale socket of a dead
    // instance is removed first). False when it cannot listen.
    bool listen();
    bool isListening() const { return _server.isListening(); }
    QString fullServerName() const { return _server.fullServerName(); }
    const QString& serverName() const { return _serverName; }

signals:
    // One message from a later launch; an empty one asks only to be raised.
    void messageReceived(const QString& message);

private:
    void onNewConnection();

    QString _serverName;
    QLocalServer _server;
};

}  // namespace softdesk
