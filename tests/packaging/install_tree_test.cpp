// The application as `cmake --install` lays it out under a scratch DESTDIR
// (prefix /usr): exactly its own files, each where the desktop looks for it
// and accepted by the desktop's own validators, and the installed copy run
// as a user runs it, under Xvfb against the local service on the demo ports:
// its window with the entry's class and icon, the login page, a sign-in
// request, its store and instance socket in the user's XDG folders, which a
// copy from the build tree shares. Private network namespace (the ports).

#include "app/deep_linking/app_deep_linking.h"
#include "app/notifications/notification_taskbar.h"
#include "app/notifications/windows_notifications_manager.h"
#include "base/app_config.h"
#include "data_providers/store_data_providers/app_info_data_provider.h"
#include "packaging/packaging_support.h"
#include "services/storage/encrypted_local_storage.h"
#include "support/await.h"
#include "support/local_service_process.h"
#include "ui/painting/styles.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

#include <csignal>

using namespace softdesk;
using namespace softdesk::test;

namespace {

const QString kBuild = qEnvironmentVariable("SOFTDESK_BINARY_DIR");
// The most the application may take for a step (start, page, request, end)
// on a machine busy with other builds.
constexpr int kAppWaitMs = 60000;

QSet<QString> schemeMimeTypes() {
    QSet<QString> types;
    for (const QString& scheme : AppDeepLinking::acceptedSchemes())
        types << "x-scheme-handler/" + scheme;
    return types;
}

// The AppStream record's fields the desktop reads.
struct Metainfo {
    QString id, name, launchable, binary, release;
    QSet<QString> mediaTypes;
};

Metainfo readMetainfo(const QString& path) {
    Metainfo m;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return m;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"component") return m;
    while (xml.readNextStartElement()) {
        const QString element = xml.name().toString();
        if (element == "id") {
            m.id = xml.readElementText();
        } else if (element == "name" && !xml.attributes().hasAttribute("xml:lang")) {
            m.name = xml.readElementText();
        } else if (element == "launchable") {
            m.launchable = xml.readElementText();
        } else if (element == "provides" || element == "releases") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"binary") {
                    m.binary = xml.readElementText();
                } else if (xml.name() == u"mediatype") {
                    m.mediaTypes << xml.readElementText();
                } else {
                    // The newest release comes first.
                    if (xml.name() == u"release" && m.release.isEmpty())
                        m.release = xml.attributes().value("version").toString();
                    xml.skipCurrentElement();
                }
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) m.id = "unreadable: " + xml.errorString();
    return m;
}

// The login page's primary button: a row of the window that is mostly the
// kit's green (the splash page and the account list have none).
bool showsLoginButton(const QImage& image) {
    if (image.width() < 100) return false;
    auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    for (int y = 0; y < image.height(); ++y) {
        int green = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (near(c.red(), styles::kGreen.red()) && near(c.green(), styles::kGreen.green()) &&
                near(c.blue(), styles::kGreen.blue()))
                ++green;
        }
        if (green * 4 >= image.width() * 3) return true;
    }
    return false;
}

}  // namespace

class InstallTreeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QVERIFY2(!kBuild.isEmpty(), "SOFTDESK_BINARY_DIR is not set");
        _root = _dir.filePath("root");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", _root);
        const ToolRun install =
            runTool(SOFTDESK_CMAKE, {"--install", kBuild, "--prefix", "/usr"}, 60000, env);
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    // Only the application's own files: none of the tests, the local
    // service, the answering peer or the build's tools.
    void installedFiles() { QCOMPARE(filesBelow(_root), expectedInstalledFiles()); }

    void icons_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("scalable") << 0;
        for (int size : kIconSizes)
            QTest::newRow(qPrintable(QString("%1x%1").arg(size))) << size;
    }
    void icons() {
        QFETCH(int, size);
        const QString themeDir = _root + "/usr/share/icons/hicolor/";
        if (size == 0) {
            QSvgRenderer svg(themeDir + "scalable/apps/" + kAppId + ".svg");
            QVERIFY(svg.isValid());
            QCOMPARE(svg.defaultSize().width(), svg.defaultSize().height());
            return;
        }
        const QImage png(themeDir + QString("%1x%1/apps/").arg(size) + kAppId + ".png");
        QCOMPARE(png.size(), QSize(size, size));
        QVERIFY(png.hasAlphaChannel());
        // Drawn, not blank: the middle is the icon's opaque green.
        QCOMPARE(png.pixelColor(size / 2, size / 8).alpha(), 255);
    }

    // The desktop's own checks, as a software centre and the launchers run
    // them; their output is printed for the record.
    void validators_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry")
            << "desktop-file-validate"
            << QStringList{_root + "/usr/share/applications/" + kAppId + ".desktop"};
        QTest::newRow("AppStream record")
            << "appstreamcli"
            << QStringList{"validate", "--no-net", "--pedantic", "--explain",
                           _root + "/usr/share/metainfo/" + kAppId + ".metainfo.xml"};
    }
    void validators() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const ToolRun run = runTool(program, arguments);
        qInfo().noquote() << program << "->" << run.exitCode
                          << (run.output.isEmpty() ? "(no output)" : run.output);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // Not a warning, not a hint: a clean record.
        const QString issues = program == "appstreamcli" ? run.output.section('\n', 0, -3) : run.output;
        QVERIFY2(issues.trimmed().isEmpty(), qPrintable(run.output));
    }

    // The entry, the record and the code name the same things: the binary,
    // the icon, the link schemes the application accepts, its version.
    void entryMatchesApplication() {
        const auto entry = readDesktopEntry(_root + "/usr/share/applications/" + kAppId + ".desktop");
        QCOMPARE(entry.value("Exec"), kBinary + " %u");
        QCOMPARE(entry.value("Icon"), kAppId);
        QCOMPARE(entry.value("Name"), QString(WindowsNotificationsManager::kAppName));
        const QStringList types = entry.value("MimeType").split(';', Qt::SkipEmptyParts);
        const QSet<QString> entryTypes(types.begin(), types.end());
        QCOMPARE(entryTypes, schemeMimeTypes());
        // Notifications and the launcher badge name the installed entry.
        QCOMPARE(QString(WindowsNotificationsManager::kDesktopEntry), kAppId);
        QCOMPARE(QString(WindowsNotificationTaskbar::kAppUri), "application://" + kAppId + ".desktop");

        const Metainfo record = readMetainfo(_root + "/usr/share/metainfo/" + kAppId + ".metainfo.xml");
        QCOMPARE(record.id, kAppId);
        QCOMPARE(record.launchable, kAppId + ".desktop");
        QCOMPARE(record.name, entry.value("Name"));
        QCOMPARE(record.binary, kBinary);
        QCOMPARE(record.release, QString(SOFTDESK_PROJECT_VERSION));
        QCOMPARE(record.mediaTypes, schemeMimeTypes());
    }

    // The installed copy, started from the scratch prefix as the launcher
    // starts it, in a home of its own.
    void installedCopyRuns() {
        const QString home = _dir.filePath("home");
        const QString data = home + "/.local/share";
        QVERIFY(QDir().mkpath(home + "/run"));
        QFile::setPermissions(home + "/run",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        LocalServiceProcess service;
        QVERIFY2(service.start({18080, 18081, 18053}), qPrintable(service.errorString()));
        startXvfb();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys())
            if (name.startsWith("SOFTDESK_") || name.startsWith("QT_") || name.startsWith("XDG_"))
                env.remove(name);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", data);
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("DISPLAY", _display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        // No session bus: the store's key goes to its file, and none is
        // started for the display.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
        _env = env;
        const QStringList before = filesBelow(_root);

        QProcess installed;
        installed.setProcessEnvironment(env);
        installed.setWorkingDirectory(home);
        installed.setProcessChannelMode(QProcess::ForwardedChannels);
        installed.start(_root + "/usr/bin/" + kBinary, QStringList{});
        QVERIFY(installed.waitForStarted());
        const QString window = waitForWindow(installed.processId());
        QVERIFY2(!window.isEmpty(), "the installed copy showed no window");

        // The window as the launcher matches it to the entry, with its icon.
        const auto entry = readDesktopEntry(_root + "/usr/share/applications/" + kAppId + ".desktop");
        const ToolRun wmClass =
            runTool("xprop", {"-display", _display, "-id", window, "-notype", "WM_CLASS"});
        QVERIFY2(wmClass.output.contains(", \"" + entry.value("StartupWMClass") + "\""),
                 qPrintable(wmClass.output));
        const ToolRun icon =
            runTool("xprop", {"-display", _display, "-id", window, "-notype", "-len", "8", "_NET_WM_ICON"});
        QVERIFY2(icon.output.contains("_NET_WM_ICON = "), qPrintable(icon.output));
        const ToolRun title = runTool("xdotool", {"getwindowname", window}, 10000, env);
        QCOMPARE(title.output.trimmed(), entry.value("Name"));

        // The login page, then a sign-in typed into it reaches the service
        // with the version of the record in its user agent.
        QImage shot;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kAppWaitMs && !showsLoginButton(shot = grab(window)))
            QThread::msleep(200);
        const QString shots = qEnvironmentVariable("SOFTDESK_SCREENSHOTS_DIR");
        if (!shots.isEmpty()) shot.save(shots + "/installed_login.png");
        QVERIFY2(showsLoginButton(shot), "the installed copy did not show the login page");
        for (const QStringList& keys : {QStringList{"type", "--window", window, "demouser"},
                                        QStringList{"key", "--window", window, "Tab"},
                                        QStringList{"type", "--window", window, "Softdesk-demo-1"},
                                        QStringList{"key", "--window", window, "Return"}})
            QCOMPARE(runTool("xdotool", keys, 10000, env).exitCode, 0);
        LocalServiceProcess::Json signIns;
        clock.restart();
        while (clock.elapsed() < kAppWaitMs && (signIns = service.requests("qvdApplicationGetSips")).empty())
            QThread::msleep(100);
        QVERIFY2(!signIns.empty(), "no sign-in request from the login page");
        QVERIFY(LocalServiceProcess::bodyOf(signIns[0]).contains("\"demouser\""));
        QByteArray userAgent;
        for (const auto& header : signIns[0]["headers"])
            if (QByteArray::fromStdString(header[0].get<std::string>()).toLower() == "user-agent")
                userAgent = QByteArray::fromStdString(header[1].get<std::string>());
        QVERIFY2(userAgent.contains(" " + kBinary.toUtf8() + " " + SOFTDESK_PROJECT_VERSION " "),
                 userAgent.constData());

        // One instance rule for both copies: the build tree's copy hands its
        // link to the running installed one and ends.
        QVERIFY(QFileInfo(data + "/" + kBinary + "/instance.sock").exists());
        QProcess buildCopy;
        buildCopy.setProcessEnvironment(env);
        buildCopy.setWorkingDirectory(home);
        buildCopy.setProcessChannelMode(QProcess::ForwardedChannels);
        buildCopy.start(kBuild + "/src/root/" + kBinary, {"tel:+15550100"});
        QVERIFY(buildCopy.waitForFinished(kAppWaitMs));
        QCOMPARE(buildCopy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(buildCopy.exitCode(), 0);

        ::kill(pid_t(installed.processId()), SIGTERM);
        QVERIFY(installed.waitForFinished(kAppWaitMs));
        QCOMPARE(installed.exitCode(), 0);

        // Nothing written below the prefix; the store is the user's, where
        // the build tree's code finds it: the record of the installed build.
        QCOMPARE(filesBelow(_root), before);
        QVERIFY(QFileInfo::exists(data + "/" + kBinary + "/preferences.json"));
        const std::optional<AppInfo> stored = readStoredAppInfo();
        QVERIFY(stored);
        QCOMPARE(stored->name, kBinary);
        QCOMPARE(stored->version, QString(SOFTDESK_PROJECT_VERSION));
    }

    void cleanupTestCase() {
        if (_xvfb.state() != QProcess::NotRunning) {
            _xvfb.terminate();
            _xvfb.waitForFinished(5000);
        }
    }

private:
    void startXvfb() {
        // A free display of the server's own choosing, named once it takes clients.
        _xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x900x24"});
        QByteArray display;
        while (!display.endsWith('\n') && _xvfb.waitForReadyRead(30000))
            display += _xvfb.readAllStandardOutput();
        QVERIFY2(!display.trimmed().isEmpty(), "Xvfb did not start");
        _display = ":" + QString::fromLatin1(display.trimmed());
    }

    QString waitForWindow(qint64 pid) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kAppWaitMs) {
            const ToolRun search =
                runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}, 10000, _env);
            const QString id = search.output.section('\n', 0, 0).trimmed();
            if (search.exitCode == 0 && !id.isEmpty()) return id;
            QThread::msleep(100);
        }
        return {};
    }

    // The window's picture, taken by this test's executable on the display.
    QImage grab(const QString& window) {
        const QString path = _dir.filePath("grab.png");
        QFile::remove(path);
        QProcessEnvironment env = _env;
        env.insert("SOFTDESK_GRAB_WINDOW", window);
        env.insert("SOFTDESK_GRAB_FILE", path);
        runTool(QCoreApplication::applicationFilePath(), {}, 20000, env);
        return QImage(path);
    }

    std::optional<AppInfo> readStoredAppInfo() {
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        for (const char* key : {"HOME", "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS"})
            qputenv(key, _env.value(key).toUtf8());
        QCoreApplication::setApplicationName(kBinary);
        std::optional<AppInfo> info;
        {
            EncryptedLocalStorage storage;
            await(storage.init());
            info = AppInfoDataProvider(&storage).getAppInfo();
        }
        QCoreApplication::setApplicationName(QString::fromUtf8(name));
        return info;
    }

    QTemporaryDir _dir;
    QString _root;
    QString _display;
    QProcess _xvfb;
    QProcessEnvironment _env;
};

int main(int argc, char** argv) {
    // Run again by the test to take a picture of a window on its display.
    if (qEnvironmentVariableIsSet("SOFTDESK_GRAB_WINDOW")) {
        QGuiApplication app(argc, argv);
        const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
            qEnvironmentVariable("SOFTDESK_GRAB_WINDOW").toULongLong(nullptr, 0));
        return picture.save(qEnvironmentVariable("SOFTDESK_GRAB_FILE"), "PNG") ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexmoor-softdesk-test");
    appConfig().ensureInitialized(std::make_unique<ProdStage>());
    InstallTreeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "install_tree_test.moc"
