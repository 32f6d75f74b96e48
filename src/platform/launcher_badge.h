#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace softdesk {

// The counter over the application's launcher button, through the
// launcher-entry signal (com.canonical.Unity.LauncherEntry.Update) that docks
// and task bars listen to.
class LauncherBadge {
public:
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* kPath = "/com/vexmoor/softdesk/LauncherEntry";

    LauncherBadge(QDBusConnection bus, QString appUri);

    bool setCount(qint64 count);
    // A mark without a number.
    bool setDot();
    bool clear();

    const QString& appUri() const { return _appUri; }

private:
    bool send(const QVariantMap& properties);

    QDBusConnection _bus;
    QString _appUri;
};

}  // namespace softdesk
