#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace softdesk {

// Desktop notifications through org.freedesktop.Notifications. Every
// notification carries a "default" action; the server reports its use on one
// of ours with actionInvoked().
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    explicit DesktopNotifications(QDBusConnection bus, QString appName, QString desktopEntry,
                                  QObject* parent = nullptr);

    // Asks the server for its capabilities once and keeps them; false when
    // no notification server answers.
    QCoro::Task<bool> connectToServer();
    bool connected() const { return _connected; }
    bool serverRendersMarkup() const { return _capabilities.contains("body-markup"); }

    // Shows a notification; its id, or nothing when the server refused it.
    // The body is escaped when the server renders markup, so text from
    // callers or the server is shown as written.
    QCoro::Task<std::optional<uint>> notify(QString summary, QString body, bool playSound);
    // Takes back one of our notifications (CloseNotification); a server
    // that already closed it ignores the request.
    void close(uint id);

    // Escapes the characters a markup-rendering server would interpret.
    static QString escapeMarkup(const QString& text);

signals:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection _bus;
    QString _appName;
    QString _desktopEntry;
    QStringList _capabilities;
    // The server signals actions of every application's notifications.
    QSet<uint> _ownIds;
    bool _connected = false;
};

}  // namespace softdesk
