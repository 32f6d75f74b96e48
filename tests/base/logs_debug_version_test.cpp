/*
 * Checks the text and file output of AppLogs, the flags AppDebug reads from an env-style file, and
 * the version texts AppVersion builds from asset files. The tests work on their own objects and
 * temporary directories, so nothing carries over between rows. For AppDebug and AppVersion the
 * order is fixed: set the path, await ensureInitialized, then read the getters. The two treat a
 * missing file differently: AppDebug falls back to defaults and counts as initialized, while
 * AppVersion throws and does not.
 */
#include "base/app_debug.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "support/await.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>

#include <ctime>

namespace softdesk {

namespace {
// Builds the time point from local calendar fields, so the expected texts hold in whatever time
// zone the test runs. The C struct counts years from 1900 and months from 0: 2026 and March are
// stored as 126 and 2. The microseconds are added afterwards because time_t holds whole seconds
// here.
std::chrono::system_clock::time_point localTime(int y, int mo, int d, int h, int mi, int s, int micros) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value makes mktime work out whether daylight saving applies. A fixed 0 would move
    // summer dates by an hour.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::microseconds(micros);
}
}  // namespace

class LogsDebugVersionTest : public QObject {
    Q_OBJECT
private slots:
    // The level travels as an int and is cast back in logLineFormat. The fraction has three digits
    // when the microseconds are a whole number of milliseconds and six otherwise.
    void logLineFormat_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("debug") << int(LogLevel::Debug) << 123000 << "A:b" << ""
                               << "[D] TIME: 2026-03-04T05:06:07.123 A:b";
        // 123456 is not a multiple of 1000, so all six digits are printed; 123000 in the row above
        // gives just .123.
        QTest::newRow("microseconds kept") << int(LogLevel::Info) << 123456 << "A:b" << ""
                                           << "[I] TIME: 2026-03-04T05:06:07.123456 A:b";
        // A zero fraction is still printed, as .000.
        QTest::newRow("zero fraction") << int(LogLevel::Warning) << 0 << "w" << ""
                                       << "[W] TIME: 2026-03-04T05:06:07.000 w";
        // 5000 microseconds are 5 milliseconds, padded to .005. Two spaces separate the message
        // from ERROR.
        QTest::newRow("with error") << int(LogLevel::Error) << 5000 << "X:y" << "boom"
                                    << "[E] TIME: 2026-03-04T05:06:07.005 X:y  ERROR: boom";
        QTest::newRow("trace") << int(LogLevel::Trace) << 1 << "t" << ""
                               << "[T] TIME: 2026-03-04T05:06:07.000001 t";
        // Fatal is written as a whole word where the other levels have one letter.
        QTest::newRow("fatal") << int(LogLevel::Fatal) << 0 << "f" << "e"
                               << "[FATAL] TIME: 2026-03-04T05:06:07.000 f  ERROR: e";
        // clang-format on
    }
    void logLineFormat() {
        QFETCH(int, level);
        QFETCH(int, micros);
        QFETCH(QString, message);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        const auto t = localTime(2026, 3, 4, 5, 6, 7, micros);
        // An empty column becomes a default ErrorInfo, for which the line must end after the
        // message with no ERROR part.
        QCOMPARE(AppLogs::formatLine(LogLevel(level), t, message,
                                     error.isEmpty() ? ErrorInfo() : ErrorInfo(error)),
                 expected);
    }

    void debugModeWritesAndAppendsTheFile() {
        QTemporaryDir dir;
        // Each pass destroys its AppLogs at the end of the scope, so the second one opens a file
        // that already has content. Two runs of two lines give the four expected below; a writer
        // that truncated would leave two.
        for (int run = 0; run < 2; ++run) {
            AppLogs logs;
            // The Documents directory does not exist yet, so the writer has to create it.
            logs.initializeWriter(true, dir.path() + "/Documents");
            logs.d("run " + QString::number(run));
            logs.e("Failing:call", std::runtime_error("bad"));
        }
        QFile file(dir.path() + "/Documents/appLogs.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Skipping empty parts removes the piece after the final line break, which would otherwise
        // count as a fifth line.
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        // Just the start and the end are compared, because the time between them is that of the
        // run.
        QVERIFY(lines[0].startsWith("[D] TIME: ") && lines[0].endsWith(" run 0"));
        QVERIFY(lines[1].startsWith("[E] TIME: ") && lines[1].endsWith(" Failing:call  ERROR: bad"));
        QVERIFY(lines[2].endsWith(" run 1"));
    }

    void withoutDebugModeNothingIsWritten() {
        QTemporaryDir dir;
        AppLogs logs;
        // With the flag off even an error is not written: there is no log path and no file.
        logs.initializeWriter(false, dir.path() + "/Documents");
        logs.e("X:y", "never");
        QVERIFY(logs.logFilePath().isEmpty());
        QVERIFY(!QFile::exists(dir.path() + "/Documents/appLogs.txt"));
    }

    void debugFlags_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<bool>("sipLogs");
        QTest::addColumn<QString>("proxy");  // "-" for absent
        // clang-format off
        QTest::newRow("no file keys") << QByteArray("") << false << true << false << "-";
        QTest::newRow("TRUE in capitals") << QByteArray("QVD_DEBUG=TRUE") << true << true << false << "-";
        // "true" in any letter case switches a flag on; other words leave it off.
        QTest::newRow("yes is not true") << QByteArray("QVD_DEBUG=yes") << false << true << false << "-";
        // Encryption can be turned off only together with debug mode. Here the file asks for it
        // but debug is false, so it stays on.
        QTest::newRow("encryption off needs debug")
            << QByteArray("QVD_DEBUG=false\nLOCAL_STORAGE_ENCRYPTION=false") << false << true << false << "-";
        QTest::newRow("encryption off in debug")
            << QByteArray("QVD_DEBUG=true\nLOCAL_STORAGE_ENCRYPTION=FALSE") << true << false << false << "-";
        // Unlike encryption and the proxy, this flag takes effect without debug mode.
        QTest::newRow("sip logs without debug") << QByteArray("SIP_LOGS=True") << false << true << true << "-";
        QTest::newRow("proxy lower-cased in debug")
            << QByteArray("QVD_DEBUG=true\nDEBUG_PROXY=LocalHost:8888") << true << true << false << "localhost:8888";
        QTest::newRow("proxy ignored without debug") << QByteArray("DEBUG_PROXY=h:1") << false << true << false << "-";
        // Covers the accepted syntax: a comment, a blank line, an export prefix, and values in
        // double or single quotes.
        QTest::newRow("comments and quotes") << QByteArray("# flags\nexport QVD_DEBUG=\"true\"\n\nSIP_LOGS='true'")
                                             << true << true << true << "-";
        // clang-format on
    }
    void debugFlags() {
        QFETCH(QByteArray, file);
        QFETCH(bool, debug);
        QFETCH(bool, encryption);
        QFETCH(bool, sipLogs);
        QFETCH(QString, proxy);
        QTemporaryDir dir;
        QFile f(dir.path() + "/debug.env");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closing flushes the buffered bytes; AppDebug opens the file by name and could otherwise
        // find it empty.
        f.close();
        AppDebug flags;
        flags.setAssetPath(f.fileName());
        test::await(flags.ensureInitialized());
        QCOMPARE(flags.debugMode(), debug);
        QCOMPARE(flags.localStorageEncryption(), encryption);
        QCOMPARE(flags.sipLogs(), sipLogs);
        QCOMPARE(flags.debugProxy().value_or("-"), proxy);
    }

    void unreadableDebugFileGivesDefaults_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        // clang-format off
        QTest::newRow("missing") << "missing.env" << QByteArray();
        // The first line alone would turn debug on. The defaults are expected all the same, so one
        // bad line discards the whole file.
        QTest::newRow("malformed") << "bad.env" << QByteArray("QVD_DEBUG=true\nthis is not a pair");
        // clang-format on
    }
    void unreadableDebugFileGivesDefaults() {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        // The "missing" row has no content, so its file is not created.
        if (!content.isEmpty()) {
            QFile f(dir.path() + "/" + path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        AppDebug flags;
        flags.setAssetPath(dir.path() + "/" + path);
        test::await(flags.ensureInitialized());
        QVERIFY(flags.initialized());
        QVERIFY(!flags.debugMode());
        QVERIFY(flags.localStorageEncryption());
        // Comparing the text also fixes the key order, which is not alphabetical, and requires an
        // absent proxy to appear as null instead of being left out.
        QCOMPARE(
            QString::fromStdString(flags.toJson().dump()),
            R"({"QVD_DEBUG":false,"LOCAL_STORAGE_ENCRYPTION":true,"SIP_LOGS":false,"DEBUG_PROXY":null})");
    }

    void versionTexts_data() {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("userAgent");
        // clang-format off
        QTest::newRow("long commit") << "0123456789abcdef0123456789abcdef01234567"
                                     << "JsSIP L vexmoor-softdesk-test 1.0.0 main 0123456";
        // The user agent takes the first seven characters of the commit. This one has five and
        // must come through whole.
        QTest::newRow("short commit") << "abcde" << "JsSIP L vexmoor-softdesk-test 1.0.0 main abcde";
        // clang-format on
    }
    void versionTexts() {
        QFETCH(QString, commit);
        QFETCH(QString, userAgent);
        QTemporaryDir dir;
        QFile b(dir.path() + "/git.branch");
        QVERIFY(b.open(QIODevice::WriteOnly));
        // The line break at the end must be stripped, as the expected texts have none.
        b.write("main\n");
        b.close();
        QFile c(dir.path() + "/git.commit");
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write(commit.toUtf8() + "\n");
        c.close();
        AppVersion version;
        version.setAssetDir(dir.path());
        test::await(version.ensureInitialized());
        QCOMPARE(version.sipUserAgent(), userAgent);
        // The full name keeps the entire commit, all 40 characters in the long row. The literal
        // "linux" ties this test to that platform.
        QCOMPARE(version.fullName(), "linux vexmoor-softdesk-test 1.0.0 main " + commit);
        QCOMPARE(version.appInfo().platform, QString("linux"));
    }

    void missingVersionAssetFailsInitialization() {
        QTemporaryDir dir;
        AppVersion version;
        version.setAssetDir(dir.path());
        // The directory is empty, so the failure has to travel out of the awaited task as an
        // exception, and the object must stay uninitialized.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(version.ensureInitialized()));
        QVERIFY(!version.initialized());
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::LogsDebugVersionTest)
#include "logs_debug_version_test.moc"
