// The Debian package that cpack makes of this build (into a scratch folder):
// its control data, its files, a dependency for every library the binary
// links and for every GStreamer plugin, Qt plugin and font it loads at run
// time, and its install with dpkg into a fresh root (a copy-on-write layer
// over this machine's, so every dependency is checked against what is
// installed), whose triggers register the entry and the icon: xdg-mime then
// resolves the link schemes to the installed entry.

#include "app/deep_linking/app_deep_linking.h"
#include "packaging/packaging_support.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gst/gst.h>

#include <unistd.h>

using namespace softdesk;
using namespace softdesk::test;

namespace {

const QString kBuild = qEnvironmentVariable("SOFTDESK_BINARY_DIR");
const QString kSource = qEnvironmentVariable("SOFTDESK_SOURCE_DIR");

// The element factories the media engine makes, read from its sources, so
// an element added there without its plugin's package fails here.
QStringList mediaElementFactories() {
    static const QRegularExpression made(
        QStringLiteral(R"((?:makeElement|gst_element_factory_make)\(\s*"([a-z0-9_]+)\")"));
    QSet<QString> factories;
    QDirIterator it(kSource + "/src/media", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = made.globalMatch(text); match.hasNext();)
            factories << match.next().captured(1);
    }
    QStringList sorted(factories.begin(), factories.end());
    sorted.sort();
    return sorted;
}

}  // namespace

class DebianPackageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        QVERIFY2(!kBuild.isEmpty() && !kSource.isEmpty(),
                 "SOFTDESK_BINARY_DIR or SOFTDESK_SOURCE_DIR is not set");
        // The package of the test build's binary, as `cpack -G DEB` makes it.
        QElapsedTimer clock;
        clock.start();
        const ToolRun cpack = runTool(
            SOFTDESK_CPACK,
            {"-G", "DEB", "--config", kBuild + "/CPackConfig.cmake", "-B", _dir.filePath("out")}, 240000);
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
        qInfo("cpack -G DEB: %lld ms", qint64(clock.elapsed()));
        const QStringList debs = QDir(_dir.filePath("out")).entryList({"*.deb"}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        _deb = _dir.filePath("out/" + debs[0]);
        const ToolRun depends = runTool("dpkg-deb", {"--field", _deb, "Depends"});
        QCOMPARE(depends.exitCode, 0);
        _depends = dependencyNames(depends.output);
        gst_init(nullptr, nullptr);
    }

    void control_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << "Package" << kBinary;
        QTest::newRow("version") << "Version" << QString(SOFTDESK_PROJECT_VERSION);
        QTest::newRow("architecture")
            << "Architecture" << runTool("dpkg", {"--print-architecture"}).output.trimmed();
        QTest::newRow("file name") << ""
                                   << QString("%1_%2_%3.deb")
                                          .arg(kBinary, SOFTDESK_PROJECT_VERSION,
                                               runTool("dpkg", {"--print-architecture"}).output.trimmed());
    }
    void control() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        if (field.isEmpty()) {
            QCOMPARE(QFileInfo(_deb).fileName(), expected);
            return;
        }
        QCOMPARE(runTool("dpkg-deb", {"--field", _deb, field}).output.trimmed(), expected);
    }

    void files() {
        const ToolRun listing = runTool("dpkg-deb", {"--contents", _deb});
        QCOMPARE(listing.exitCode, 0);
        QStringList files;
        for (const QString& line : listing.output.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith('d')) continue;
            QString path = line.section(' ', -1);
            if (path.startsWith("./")) path = path.mid(2);
            files << path;
            // Owned by root; the binary runs for everyone, the rest is read.
            QVERIFY2(line.contains(" root/root "), qPrintable(line));
            QVERIFY2(line.startsWith(path.startsWith("usr/bin/") ? "-rwxr-xr-x" : "-rw-r--r--"),
                     qPrintable(line));
        }
        files.sort();
        QCOMPARE(files, expectedInstalledFiles());
    }

    // Every library the binary links comes with a package it depends on.
    void linkedLibraries_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("package");
        const QString binary = kBuild + "/src/root/" + kBinary;
        const ToolRun ldd = runTool("ldd", {binary});
        QCOMPARE(ldd.exitCode, 0);
        // "libfoo.so.1 => /lib/.../libfoo.so.1 (0x...)", or the loader's
        // "/lib64/ld-linux-x86-64.so.2 (0x...)".
        QMap<QString, QString> paths;
        static const QRegularExpression line(QStringLiteral(R"(^\s*(?:(\S+) => )?(/\S+) \(0x)"));
        for (const QString& l : ldd.output.split('\n')) {
            const auto m = line.match(l);
            if (m.hasMatch())
                paths.insert(m.captured(1).isEmpty() ? QFileInfo(m.captured(2)).fileName() : m.captured(1),
                             m.captured(2));
        }
        const ToolRun needed = runTool("readelf", {"--dynamic", "--wide", binary});
        QCOMPARE(needed.exitCode, 0);
        static const QRegularExpression neededLine(
            QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
        QStringList libraries;
        for (auto m = neededLine.globalMatch(needed.output); m.hasNext();) {
            const QString soname = m.next().captured(1);
            libraries << paths.value(soname, "(not found) " + soname);
        }
        QVERIFY(libraries.size() > 10);
        QStringList rows;
        for (const QString& library : libraries)
            rows << QFileInfo(library).fileName();
        addOwnedRows(rows, libraries);
    }
    void linkedLibraries() { checkDependency(); }

    // What is loaded at run time and so escapes the library scan: the
    // media engine's GStreamer plugins, the Qt plugins that draw the window,
    // its SVG pictures and speak TLS, and the UI kit's fonts.
    void runtimeFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("package");
        QStringList files, rows;
        const QStringList factories = mediaElementFactories();
        QVERIFY(factories.contains("webrtcbin"));
        for (const QString& factory : factories) {
            GstElementFactory* found = gst_element_factory_find(factory.toUtf8().constData());
            QString file = "(no plugin has " + factory + ")";
            if (found) {
                if (GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(found))) {
                    file = QString::fromUtf8(gst_plugin_get_filename(plugin));
                    gst_object_unref(plugin);
                }
                gst_object_unref(found);
            }
            files << file;
            rows << "element " + factory;
        }
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        for (const char* plugin : {"platforms/libqxcb.so", "iconengines/libqsvgicon.so",
                                   "imageformats/libqsvg.so", "tls/libqopensslbackend.so"}) {
            files << plugins + "/" + plugin;
            rows << plugin;
        }
        for (const char* family : {"Open Sans", "Roboto"}) {
            const ToolRun match = runTool("fc-match", {"--format", "%{family[0]}\n%{file}", family});
            files << (match.output.section('\n', 0, 0) == family ? match.output.section('\n', 1, 1)
                                                                 : QString("(no font of ") + family + ")");
            rows << QString("font ") + family;
        }
        addOwnedRows(rows, files);
    }
    void runtimeFiles() { checkDependency(); }

    // dpkg installs the package into a fresh root; the triggers of
    // desktop-file-utils and the icon theme register it; a link of each
    // scheme then opens the installed entry.
    void installsIntoFreshRoot() {
        if (::geteuid() != 0) QSKIP("installing into a fresh root needs root (mount and chroot)");
        QStringList queries;
        for (const QString& scheme : AppDeepLinking::acceptedSchemes())
            queries << "echo \"" + scheme +
                           "=$(env -i HOME=/tmp/user PATH=/usr/bin:/bin "
                           "XDG_CONFIG_HOME=/tmp/user/config XDG_DATA_HOME=/tmp/user/data "
                           "xdg-mime query default x-scheme-handler/" +
                           scheme + ")\"";
        // A mount namespace of its own, made private where it can be: the
        // layers vanish with the shell. Inside a chroot whose root is no
        // mount point (a bare root made for the README's commands) the
        // propagation cannot change, so the shell takes its layers down
        // itself as it leaves.
        const QString script = QString(R"(set -e
w="$1"
mkdir -p "$w/layer" "$w/root"
mount --make-rprivate / 2>/dev/null || echo "mounts shared: taken down on leaving"
trap 'umount -R "$w/root" 2>/dev/null; umount "$w/layer" 2>/dev/null' EXIT
mount -t tmpfs tmpfs "$w/layer"
mkdir -p "$w/layer/upper" "$w/layer/work"
mount -t overlay overlay -o "lowerdir=/,upperdir=$w/layer/upper,workdir=$w/layer/work" "$w/root"
mount -t proc proc "$w/root/proc"
mount --rbind /dev "$w/root/dev"
cp "$2" "$w/root/tmp/package.deb"
chroot "$w/root" dpkg --install /tmp/package.deb
chroot "$w/root" sh -c 'mkdir -p /tmp/user; %1'
grep -c "%2" "$w/root/usr/share/icons/hicolor/icon-theme.cache" | sed "s/^/icon cache entries: /"
)")
                                   .arg(queries.join("; "), kAppId);
        QElapsedTimer clock;
        clock.start();
        const ToolRun run = runTool(
            "unshare",
            {"--mount", "--propagation", "unchanged", "sh", "-c", script, "sh", _dir.filePath("fresh"), _deb},
            120000);
        qInfo().noquote() << "fresh root (" << clock.elapsed() << "ms):\n" << run.output;
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY(run.output.contains("Setting up " + kBinary + " (" + SOFTDESK_PROJECT_VERSION + ")"));
        QVERIFY(run.output.contains("Processing triggers for desktop-file-utils"));
        QVERIFY(run.output.contains("Processing triggers for hicolor-icon-theme"));
        QVERIFY(!run.output.contains("icon cache entries: 0"));
        for (const QString& scheme : AppDeepLinking::acceptedSchemes())
            QVERIFY2(run.output.contains("\n" + scheme + "=" + kAppId + ".desktop\n"), qPrintable(scheme));
    }

private:
    // One row a file, with the package that owns it.
    static void addOwnedRows(const QStringList& rows, const QStringList& files) {
        const QMap<QString, QString> owners = owningPackages(files);
        for (qsizetype i = 0; i < rows.size(); ++i)
            QTest::newRow(qPrintable(rows[i])) << files[i] << owners.value(files[i]);
    }

    void checkDependency() {
        QFETCH(QString, file);
        QFETCH(QString, package);
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QVERIFY2(!package.isEmpty(), qPrintable(file + " belongs to no package"));
        const QStringList names = packageNames(package);
        const bool depended = std::any_of(names.begin(), names.end(),
                                          [this](const QString& name) { return _depends.contains(name); });
        QVERIFY2(depended, qPrintable(package + " (" + file + ") is not a dependency"));
    }

    QTemporaryDir _dir;
    QString _deb;
    QStringList _depends;
};

SOFTDESK_TEST_MAIN(DebianPackageTest)
#include "debian_package_test.moc"
