/*
 * Puts together the texts that name the running build. initialization() takes name and version
 * from QCoreApplication and branch and commit from two assets into one AppInfo, from which the
 * other texts are built. QCoreApplication must therefore have its name and version set before
 * initialization() runs.
 */
#include "base/app_version.h"

#include "base/app_logs.h"

#include <QCoreApplication>
#include <QFile>

#include <stdexcept>

namespace softdesk {

namespace {
QString readAsset(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("AppVersion: missing asset " + path.toStdString());
    return QString::fromUtf8(file.readAll()).trimmed();
}
}  // namespace

AppVersion& AppVersion::instance() {
    static AppVersion version;
    return version;
}

AppVersion& appVersion() { return AppVersion::instance(); }

const AppInfo& AppVersion::appInfo() const {
    if (!_appInfo) throw std::logic_error("AppVersion used before its initialization");
    return *_appInfo;
}

QCoro::Task<bool> AppVersion::initialization() {
    log.d("AppVersion:initialization");
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const QString branch = readAsset(_assetDir + "/git.branch");
    const QString commit = readAsset(_assetDir + "/git.commit");
    // A later run reads the assets again but keeps the first value, so references handed out by
    // appInfo() stay good.
    if (!_appInfo) _appInfo = AppInfo{name, version, branch, commit, kPlatformName};
    co_return true;
}

QString AppVersion::fullName() const {
    const AppInfo& a = appInfo();
    return QStringList{a.platform, a.name, a.version, a.branch, a.commit}.join(' ');
}

QString AppVersion::sipFullName() const {
    const AppInfo& a = appInfo();
    const QString platform = a.platform.isEmpty() ? QString() : a.platform.left(1).toUpper();
    // With platform "linux" and commit "0123456789" this gives "L", name, version, branch and
    // "0123456".
    return QStringList{platform, a.name, a.version, a.branch, a.commit.left(7)}.join(' ');
}

QString AppVersion::sipUserAgent() const { return "JsSIP " + sipFullName(); }

QString AppVersion::httpUserAgent() const { return "JsSIP " + fullName(); }

}  // namespace softdesk
