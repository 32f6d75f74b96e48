/*
 * Records what an application sends to the desktop over D-Bus, and can signal an action press back
 * to it. A test calls start() to claim the notification name before the application talks to it,
 * then reads `calls` and `closed`. The launcher side subscribes at construction, and each Update
 * signal with two arguments adds to `updates`. Both sides need a running event loop for messages
 * to arrive.
 */
#pragma once

// Fakes of the desktop's D-Bus peers: a notification server that records
// every Notify call, and a listener of the launcher-entry signal.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace softdesk::test {

struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationServer(QDBusConnection bus, QStringList capabilities)
        : _bus(std::move(bus)), _capabilities(std::move(capabilities)) {}

    // The object goes up before the name is claimed, so a client that sees the name finds the
    // object behind it. False when either step fails, for instance when another service owns the
    // name.
    bool start() {
        return _bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots) &&
               _bus.registerService("org.freedesktop.Notifications");
    }

    QList<NotifyCall> calls;

    void invokeAction(uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << key;
        _bus.send(signal);
    }

public slots:
    QStringList GetCapabilities() { return _capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // Ids count from 1 because the entry is appended first: the third call gives 3, and its
        // record is calls[id - 1].
        return uint(calls.size());
    }
    // The ids the application took back, in order.
    void CloseNotification(uint id) { closed << id; }

public:
    QList<uint> closed;

private:
    QDBusConnection _bus;
    QStringList _capabilities;
};

struct BadgeUpdate {
    QString path;
    QString appUri;
    QVariantMap properties;
};

class LauncherEntryListener : public QObject {
    Q_OBJECT
public:
    explicit LauncherEntryListener(QDBusConnection bus) : _bus(std::move(bus)) {
        // The empty service and path match an Update from any sender on any object.
        _bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                     SLOT(onUpdate(QDBusMessage)));
    }
    QList<BadgeUpdate> updates;

private slots:
    void onUpdate(const QDBusMessage& message) {
        const auto args = message.arguments();
        if (args.size() != 2) return;
        QVariantMap props;
        // The map arrives still marshalled and has to be read out before its values are usable.
        const QDBusArgument arg = args[1].value<QDBusArgument>();
        arg >> props;
        for (auto it = props.begin(); it != props.end(); ++it) {
            if (it->canConvert<QDBusVariant>()) *it = it->value<QDBusVariant>().variant();
        }
        updates.append({message.path(), args[0].toString(), props});
    }

private:
    QDBusConnection _bus;
};

}  // namespace softdesk::test
