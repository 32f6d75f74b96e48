#pragma once

// What the install tree and the Debian package must hold, and the small
// helpers both tests use: running a tool, reading a desktop entry, finding
// the Debian package that owns a file.

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace softdesk::test {

// The desktop id: the entry's file name, the AppStream id and the icon name.
inline const QString kAppId = QStringLiteral("com.vexmoor.softdesk");
inline const QString kBinary = QStringLiteral("vexmoor-softdesk");
// The PNG sizes of the hicolor theme that launchers, panels and software
// centres ask for (besides the SVG).
inline const QList<int> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

// Every file an install puts below its prefix, relative to the root of a
// DESTDIR (prefix /usr) or of the package: nothing else belongs there.
inline QStringList expectedInstalledFiles() {
    QStringList files{"usr/bin/" + kBinary, "usr/share/applications/" + kAppId + ".desktop",
                      "usr/share/metainfo/" + kAppId + ".metainfo.xml",
                      "usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
                      "usr/share/doc/vexmoor-softdesk/copyright"};
    for (int size : kIconSizes)
        files << QString("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId);
    files.sort();
    return files;
}

// The files below a folder, relative to it, sorted.
inline QStringList filesBelow(const QString& root) {
    QStringList files;
    const QDir base(root);
    QList<QString> pending{root};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeFirst());
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (info.isDir() && !info.isSymLink())
                pending << info.filePath();
            else
                files << base.relativeFilePath(info.filePath());
        }
    }
    files.sort();
    return files;
}

struct ToolRun {
    int exitCode = -1;  // -1: it did not start or did not end in time
    QString output;     // standard output and error, merged
};

inline ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        run.output = program + ": " + process.errorString();
        return run;
    }
    const bool ended = process.waitForFinished(timeoutMs);
    run.output = QString::fromUtf8(process.readAll());
    if (!ended) {
        process.kill();
        process.waitForFinished();
        run.output += "\n(" + program + " did not end in time)";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// The keys of a desktop entry's [Desktop Entry] group.
inline QMap<QString, QString> readDesktopEntry(const QString& path) {
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return keys;
    bool inGroup = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inGroup && eq > 0 && !line.startsWith('#'))
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return keys;
}

// The package names of a Depends field, alternatives included, versions dropped.
inline QStringList dependencyNames(const QString& depends) {
    QStringList names;
    for (const QString& entry : depends.split(',', Qt::SkipEmptyParts))
        for (const QString& alternative : entry.split('|', Qt::SkipEmptyParts))
            names << alternative.trimmed().section(' ', 0, 0).section(':', 0, 0);
    return names;
}

// The Debian packages that installed files of this machine, by file ("" for
// a file none did), in one search of dpkg's database. Library paths may be
// named through the /lib link of a merged /usr.
inline QMap<QString, QString> owningPackages(const QStringList& files) {
    QMap<QString, QStringList> candidates;
    QStringList all;
    for (const QString& file : files) {
        QStringList names{QFileInfo(file).absoluteFilePath(), QFileInfo(file).canonicalFilePath()};
        for (const QString& name : QStringList(names)) {
            if (name.startsWith("/usr/")) names << name.mid(4);
            if (name.startsWith("/lib")) names << "/usr" + name;
        }
        names.removeAll(QString());
        names.removeDuplicates();
        candidates.insert(file, names);
        all << names;
    }
    // "libfoo1:amd64: /usr/lib/x86_64-linux-gnu/libfoo.so.1", one line a
    // path found (a path owned by several packages lists them with commas).
    QMap<QString, QString> owners;
    const ToolRun search = runTool("dpkg-query", QStringList{"--search"} + all, 60000);
    for (const QString& line : search.output.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(": /");
        if (colon < 0) continue;
        owners.insert(line.mid(colon + 2).trimmed(),
                      line.left(colon).section(',', 0, 0).section(':', 0, 0).trimmed());
    }
    QMap<QString, QString> result;
    for (const QString& file : files) {
        result.insert(file, QString());
        for (const QString& name : candidates.value(file)) {
            if (owners.contains(name)) {
                result.insert(file, owners.value(name));
                break;
            }
        }
    }
    return result;
}

// The names a package answers to: its own and those it provides.
inline QStringList packageNames(const QString& package) {
    return QStringList{package} +
           dependencyNames(runTool("dpkg-query", {"--show", "--showformat=${Provides}", package}).output);
}

}  // namespace softdesk::test
