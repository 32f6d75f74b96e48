// The Chromium test driver (testing/browser) runs on the machine's Node.js
// with nothing installed beside it: on a bare Debian 12 that is Node.js 18
// and no npm package. An npm import, a package manifest or a higher
// declared minimum fails here, before any browser starts.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int kDebian12Node = 18;

QString rigDir() { return qEnvironmentVariable("SOFTDESK_SOURCE_DIR") + QStringLiteral("/testing/browser"); }

QStringList scripts() {
    return QDir(rigDir()).entryList(
        {QStringLiteral("*.mjs"), QStringLiteral("*.js"), QStringLiteral("*.cjs")}, QDir::Files, QDir::Name);
}

// Every module a script loads: static imports, re-exports, import() and
// require(). A loader whose argument is not a plain string is listed as
// "(computed)", since what it loads cannot be checked.
QStringList loadedModules(const QString& source) {
    static const QRegularExpression literal(
        QStringLiteral(R"((?:^|[;\s])(?:import|export)\s*(?:[\w$*{}\s,]+?\s*from\s*)?['"]([^'"]+)['"])"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression call(
        QStringLiteral(R"(\b(?:import|require)\s*\(\s*(['"]([^'"]+)['"])?)"));
    QStringList modules;
    for (auto it = literal.globalMatch(source); it.hasNext();)
        modules << it.next().captured(1);
    for (auto it = call.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        modules << (m.captured(1).isEmpty() ? QStringLiteral("(computed)") : m.captured(2));
    }
    return modules;
}

QString read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class BrowserRigTest : public QObject {
    Q_OBJECT

private slots:
    // The scanner itself, on the forms a driver could use.
    void scannerFindsEveryLoad_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("modules");
        // clang-format off
        QTest::newRow("default import") << "import readline from 'node:readline';" << QStringList{"node:readline"};
        QTest::newRow("named import") << "import { chromium } from 'playwright-core';" << QStringList{"playwright-core"};
        QTest::newRow("multi-line import") << "import {\n  spawn,\n  exec,\n} from \"child_process\";" << QStringList{"child_process"};
        QTest::newRow("bare import") << "import 'ws';" << QStringList{"ws"};
        QTest::newRow("re-export") << "export * from 'lodash';" << QStringList{"lodash"};
        QTest::newRow("dynamic import") << "const m = await import('node:fs');" << QStringList{"node:fs"};
        QTest::newRow("computed import") << "await import(name);" << QStringList{"(computed)"};
        QTest::newRow("require") << "const x = require('puppeteer');" << QStringList{"puppeteer"};
        QTest::newRow("words in text") << "// import the page, then export its state\nconst imported = 1;" << QStringList{};
        // clang-format on
    }
    void scannerFindsEveryLoad() {
        QFETCH(QString, source);
        QFETCH(QStringList, modules);
        QCOMPARE(loadedModules(source), modules);
    }

    void scriptsLoadOnlyBuiltins_data() {
        QTest::addColumn<QString>("file");
        const QStringList files = scripts();
        QVERIFY2(files.contains(QStringLiteral("peer.mjs")), qPrintable(rigDir()));
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << file;
    }
    void scriptsLoadOnlyBuiltins() {
        QFETCH(QString, file);
        const QString source = read(rigDir() + QLatin1Char('/') + file);
        QVERIFY(!source.isEmpty());
        for (const QString& module : loadedModules(source))
            QVERIFY2(module.startsWith(QLatin1String("node:")),
                     qPrintable(file + QStringLiteral(" loads ") + module));
    }

    void noPackageManifest() {
        for (const char* name : {"package.json", "package-lock.json", "npm-shrinkwrap.json", "yarn.lock"})
            QVERIFY2(!QFile::exists(rigDir() + QLatin1Char('/') + QLatin1String(name)), name);
    }

    // The driver refuses an older Node.js than it declares; the declaration
    // must not exclude Debian 12's.
    void declaredMinimumAdmitsDebian12() {
        static const QRegularExpression declared(QStringLiteral(R"(\bMIN_NODE\s*=\s*(\d+)\s*;)"));
        const auto m = declared.match(read(rigDir() + QStringLiteral("/peer.mjs")));
        QVERIFY(m.hasMatch());
        QVERIFY2(m.captured(1).toInt() <= kDebian12Node, qPrintable(m.captured(1)));
    }
};

QTEST_GUILESS_MAIN(BrowserRigTest)
#include "browser_rig_test.moc"
