// The debug screen's controller and lines without widgets: what the tabs
// show (and never show), the log file's save and erase, the test exception,
// and the licence list this build generated.

#include "bloc/debug/debug_bloc.h"
#include "base/error_reports.h"
#include "bloc/debug/debug_lines.h"
#include "bloc/license/licenses_list.h"
#include "repositories/tools_repository.h"
#include "services/log_mask.h"
#include "support/await.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace softdesk {
namespace {

// Every secret a stored user or settings record can hold, each a text of
// its own so any leak is found by a plain search.
const QStringList kSecrets = {"S-password", "S-qvdPassword", "S-apiToken", "S-kongAuthKey",
                              "S-crmToken", "S-social",      "S-push-fcm", "S-accKong",
                              "S-accApi",   "S-accSocial",   "S-accPush"};

// Its values begin with "S-acc", unlike those of the user in secretState, so a failed search shows
// which record leaked. The server address is no secret, and noTabShowsASecret expects to see it.
Account account() {
    Account a;
    a.id = 7;
    a.kongAuthKey = "S-accKong";
    a.apiToken = QString("S-accApi");
    a.userSocialNetworkId = QString("S-accSocial");
    a.pushTokens = PushTokens{{"fcm", QString("S-accPush")}};
    a.server = "wss://127.0.0.1:7443";
    return a;
}

// A new secret field needs a value here and the same text in kSecrets; with only one of the two,
// the search in noTabShowsASecret cannot notice a leak. "demo", the 2030 date and the account's
// server are the plain values that must stay visible.
DebugState secretState() {
    DebugState s;
    User u;
    u.username = "demo";
    u.password = "S-password";
    u.qvdPassword = "S-qvdPassword";
    u.apiToken = QString("S-apiToken");
    u.kongAuthKey = "S-kongAuthKey";
    u.miniCrmAccess = MiniCrmAccess{"S-crmToken", "2030-01-01"};
    u.userSocialNetworkId = QString("S-social");
    u.pushTokens = PushTokens{{"fcm", QString("S-push-fcm")}};
    s.user = u;
    s.settings = Settings::defaultState();
    s.settings.accountsSettings.accounts = {account()};
    return s;
}

// Joins the lines of the five builders so that one search covers them together. A further builder
// has to be added here to be searched.
QList<DebugLine> allLines(const DebugState& s) {
    return debugUserLines(s) + debugSettingsLines(s) + debugDeviceLines(s) + debugAppInfoLines(s) +
           debugPermissionLines(s, Json::object(), {});
}

// The first line with the name wins. The "<absent>" text lets a comparison fail with a readable
// value and tells a missing row from an empty one.
QString valueOf(const QList<DebugLine>& lines, const QString& name) {
    for (const DebugLine& l : lines)
        if (l.name == name) return l.value;
    return QStringLiteral("<absent>");
}

// QVERIFY leaves a function by a bare return, so this helper has to return void. The file is
// closed when `f` goes out of scope, which puts the bytes on disk before the caller goes on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A file that cannot be opened gives "<missing>", so it cannot pass for an empty one where a test
// expects no bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// A controller over a log file in `dir` and nothing else; its first loads done.
std::unique_ptr<DebugBloc> blocOver(const QString& logPath) {
    DebugRepositories r;
    // The path is captured by value because the callback is kept beyond this function's parameter.
    r.logFilePath = [logPath] { return logPath; };
    auto bloc = std::make_unique<DebugBloc>(r);
    QCoreApplication::processEvents();
    return bloc;
}

// Runs a handler to its end: the handlers here finish without waiting.
template <typename E>
void run(DebugBloc& bloc, E event) {
    bloc.add(std::move(event));
    // One pass of the event loop is enough only while handlers need no timer or thread; one that
    // did would call for a waiting check here.
    QCoreApplication::processEvents();
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it supplies the rows that the slot of the same name reads with QFETCH.
class DebugBlocTest : public QObject {
    Q_OBJECT
private slots:
    void copyKeepsWhatIsSet() {
        DebugState a = secretState();
        // A change set with nothing in it must give an equal copy.
        QCOMPARE(a.copyWith({}), a);
        DebugChanges one;
        one.callsEventsVisibility = 1;
        const DebugState b = a.copyWith(one);
        QVERIFY(!(b == a));
        DebugChanges other;
        other.mutedEventsVisibility = 2;
        const DebugState c = b.copyWith(other);
        // The value 1 came from the first copy and `other` left that field unset, so an unset
        // field means "keep", not "clear".
        QCOMPARE(c.callsEventsVisibility, std::optional<int>(1));
        QCOMPARE(c.mutedEventsVisibility, std::optional<int>(2));
        QCOMPARE(c.user, a.user);
    }

    void noTabShowsASecret() {
        const QList<DebugLine> lines = allLines(secretState());
        // Names are searched as well as values, since a row's label could carry a stored text too.
        for (const DebugLine& line : lines)
            for (const QString& secret : kSecrets)
                QVERIFY2(!line.value.contains(secret) && !line.name.contains(secret),
                         qPrintable(line.name + ": " + line.value));
        // Masked where they are, not dropped: the rows stay for support.
        const QList<DebugLine> user = debugUserLines(secretState());
        QCOMPARE(valueOf(user, "password"), QString(kMaskedValue));
        QCOMPARE(valueOf(user, "pushTokens"), QString(kMaskedValue));
        QCOMPARE(valueOf(user, "userSocialNetworkId"), QString(kMaskedValue));
        QCOMPARE(valueOf(user, "username"), QString("demo"));
        // This row holds both a token and a date. The loop above proves the token is hidden, and
        // this check proves the date survives, so masking the whole record would fail.
        QVERIFY(valueOf(user, "miniCrmAccess").contains("2030-01-01"));
        QVERIFY(
            valueOf(debugSettingsLines(secretState()), "accountsSettings").contains("wss://127.0.0.1:7443"));
    }

    // X1 stands under a different key or depth in each row, because the key decides what is
    // masked. In "push tokens" the inner key is only "fcm", so the mask has to come from the
    // enclosing pushTokens key.
    void maskReachesEveryDepth_data() {
        QTest::addColumn<QByteArray>("record");
        // clang-format off
        QTest::newRow("top")          << QByteArray(R"({"token":"X1"})");
        QTest::newRow("in a list")    << QByteArray(R"({"a":[{"b":{"kongAuthKey":"X1"}}]})");
        QTest::newRow("push tokens")  << QByteArray(R"({"accounts":[{"pushTokens":{"fcm":"X1"}}]})");
        QTest::newRow("social id")    << QByteArray(R"([{"x":{"userSocialNetworkId":"X1"}}])");
        QTest::newRow("any case")     << QByteArray(R"({"QVDPASSWORD":"X1"})");
        // clang-format on
    }
    void maskReachesEveryDepth() {
        QFETCH(QByteArray, record);
        const QString shown = debugText(debugMasked(json::parse(record)));
        // Both checks are needed: dropping the field would satisfy this one, and only the next one
        // shows that the mask took its place.
        QVERIFY2(!shown.contains("X1"), qPrintable(shown));
        QVERIFY2(shown.contains(kMaskedValue), qPrintable(shown));
    }

    void nobodySignedInGivesNoUserLines() {
        DebugState s;
        QVERIFY(debugUserLines(s).isEmpty());
        // The settings lines do not depend on a user. The count changes with each row added to or
        // removed from that tab.
        QCOMPARE(debugSettingsLines(s).size(), 7);
    }

    void desktopChecksShowNull() {
        ToolsRepository tools;
        DebugRepositories r;
        // The repositories hold a plain pointer, so `tools` is declared before the controller and
        // destroyed after it.
        r.tools = &tools;
        r.logFilePath = [] { return QString(); };
        DebugBloc bloc(r);
        QCoreApplication::processEvents();
        const QList<DebugLine> lines = debugPermissionLines(bloc.state(), Json::object(), bloc.logFilePath());
        for (const char* name :
             {"checkIsNotificationsAllowed", "checkIsFullScreenIntentsAllowed",
              "checkLockScreenAllowPrivateNotify", "checkLockScreenShowNotify", "soundEventsVisibility",
              "mutedEventsVisibility", "callsEventsVisibility", "PushToken"})
            QCOMPARE(valueOf(lines, name), QString("null"));
        QCOMPARE(valueOf(lines, "Log file"), QString("Not set"));
        test::await(bloc.close());
    }

    void saveReplacesTheChosenFile() {
        QTemporaryDir dir;
        const QString log = dir.filePath("appLogs.txt");
        const QString target = dir.filePath("saved.logs.txt");
        writeFile(log, "line one\nline two\n");
        // The old content is 49 bytes and the log is 18, so writing over it without truncating
        // would leave a 31-byte tail and fail the comparison.
        writeFile(target, "an older, longer file that must be gone entirely\n");
        auto bloc = blocOver(log);
        run(*bloc, ExportFileLogDebugEvent{target});
        QCOMPARE(readFile(target), QByteArray("line one\nline two\n"));
        QCOMPARE(readFile(log), QByteArray("line one\nline two\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // nothing left beside them
        test::await(bloc->close());
    }

    void savingOntoTheLogItselfKeepsIt() {
        QTemporaryDir dir;
        const QString log = dir.filePath("appLogs.txt");
        writeFile(log, "keep me\n");
        auto bloc = blocOver(log);
        // The "/./" makes the path text differ from `log` while naming the same file, so comparing
        // the two strings would not detect it. Truncating the target before reading the source
        // would lose the log.
        run(*bloc, ExportFileLogDebugEvent{dir.path() + "/./appLogs.txt"});
        QCOMPARE(readFile(log), QByteArray("keep me\n"));
        test::await(bloc->close());
    }

    void eraseEmptiesTheLogThatLaterLinesAppendTo() {
        QTemporaryDir dir;
        const QString log = dir.filePath("appLogs.txt");
        writeFile(log, "old lines\n");
        // Held open for appending, as the log's writer holds it.
        QFile writer(log);
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Append));
        auto bloc = blocOver(log);
        run(*bloc, EraseFileLogDebugEvent{});
        QCOMPARE(readFile(log), QByteArray());
        // The writer's handle must still reach the same file, so the erase has to empty it in
        // place. Append mode puts this write at the new end, offset 0, rather than at the old
        // offset 10.
        writer.write("new line\n");
        // Without the flush the line could still sit in the writer's buffer when the file is read
        // back.
        writer.flush();
        QCOMPARE(readFile(log), QByteArray("new line\n"));
        test::await(bloc->close());
    }

    void withoutALogFileNothingIsWritten() {
        QTemporaryDir dir;
        const QString target = dir.filePath("saved.logs.txt");
        auto bloc = blocOver(dir.filePath("absent.txt"));
        run(*bloc, ExportFileLogDebugEvent{target});
        // Erasing must not create the log either, which the second existence check below confirms.
        run(*bloc, EraseFileLogDebugEvent{});
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(dir.filePath("absent.txt")));
        test::await(bloc->close());
    }

    void testExceptionIsReportedAndCaught() {
        ErrorReports reports;
        QCOMPARE(reports.pendingCount(), 0);
        // The exception has to be caught inside the call; one that escaped would end this test.
        // The pending count going from 0 to 1 shows it was recorded.
        raiseTestException(reports);
        QCOMPARE(reports.pendingCount(), 1);
        // This event is built from a fresh error with the same message, not taken from the pending
        // report.
        const Json event = reports.buildEvent(ErrorInfo(std::runtime_error(kTestExceptionMessage)), {});
        QVERIFY(json::dump(event).contains(kTestExceptionMessage));
    }

    // The list made at build time names what the application links, each
    // with its licence text.
    void licenceListHoldsTheLinkedLibraries_data() {
        // Patterns ending in $ demand the whole name. Those without it, such as "^qcoro", accept a
        // suffix after the prefix.
        QTest::addColumn<QString>("pattern");
        // clang-format off
        QTest::newRow("Qt")             << "^qt6-base$";
        QTest::newRow("Qt WebSockets")  << "^qt6-websockets$";
        QTest::newRow("Qt SVG")         << "^qt6-svg$";
        QTest::newRow("GStreamer")      << "^gstreamer1\\.0$";
        QTest::newRow("GStreamer bad")  << "^gst-plugins-bad1\\.0$";
        QTest::newRow("libnice")        << "^libnice$";
        QTest::newRow("OpenSSL")        << "^openssl$";
        QTest::newRow("QCoro")          << "^qcoro";
        QTest::newRow("QtKeychain")     << "^qtkeychain";
        QTest::newRow("spdlog")         << "^spdlog$";
        QTest::newRow("nlohmann json")  << "^nlohmann-json";
        QTest::newRow("libphonenumber") << "^libphonenumber$";
        QTest::newRow("libpulse")       << "^pulseaudio$";
        QTest::newRow("GLib")           << "^glib2\\.0$";
        // clang-format on
    }
    void licenceListHoldsTheLinkedLibraries() {
        QFETCH(QString, pattern);
        const QRegularExpression re(pattern);
        const QList<Package>& list = licensesList();
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const Package& p) { return re.match(p.name).hasMatch(); });
        QStringList names;
        for (const Package& p : list)
            names << p.name;
        // Must come before the iterator is used: on failure it returns here, listing the names
        // that were found.
        QVERIFY2(it != list.end(), qPrintable(names.join(", ")));
        // More than 200 characters after trimming rules out an entry that holds just a licence's
        // name.
        QVERIFY(it->license.trimmed().size() > 200);
        QVERIFY(!it->version.isEmpty());
    }

    void everyLicenceHasAText() {
        const QList<Package>& list = licensesList();
        // 14 is the number of rows in licenceListHoldsTheLinkedLibraries_data, so a new row there
        // raises this minimum.
        QVERIFY(list.size() >= 14);
        QSet<QString> names;
        for (const Package& p : list) {
            QVERIFY2(!p.license.trimmed().isEmpty(), qPrintable(p.name));
            // Checked before the insert, so the second entry of a repeated name is the one that
            // fails.
            QVERIFY2(!names.contains(p.name), qPrintable(p.name));
            names.insert(p.name);
        }
    }
};

}  // namespace softdesk

// The test class is declared in a .cpp file, so its moc output has to be included below, after the
// class.
SOFTDESK_TEST_MAIN(softdesk::DebugBlocTest)
#include "debug_bloc_test.moc"
