// The application's desktop services: link cleaning and dispatch, the
// hand-over of a second launch's link, the window, the sleep notices, and
// notifications and badge counts as the desktop receives them.

#include "app/deep_linking/app_deep_linking.h"
#include "app/notifications/notification_taskbar.h"
#include "app/notifications/windows_notifications_manager.h"
#include "app/window/app_window_manager.h"
#include "app/window/desktop_sleep_helper.h"
#include "base/app_config.h"
#include "platform/launcher_badge.h"
#include "platform/single_instance.h"
#include "platform/sleep_monitor.h"
#include "platform/termination_signals.h"
#include "root/widget_app_window.h"
#include "support/await.h"
#include "support/fake_desktop.h"
#include "support/log_capture.h"
#include "support/private_bus.h"
#include "ui/painting/window_icon_badge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <csignal>
#include <cstdio>

namespace softdesk {

// The slots run in the order declared and share the application-wide link and window objects as
// well as the members below. Later slots build on what earlier ones set up, so moving one can
// break others.
class DesktopServicesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void cleaning_data();
    void cleaning();
    void linkDispatch_data();
    void linkDispatch();
    void failingHandlerDoesNotStopOthers();
    void oauthHandlerRemoval();
    void startLinkIsKeptNotDialled();
    void secondLaunchHandsOverItsLink();
    void oneSocketWhateverTheRuntimeFolder();
    void terminationQuitsInOrder();

    // Has to stay ahead of the other window slots: it expects a manager not yet initialised, then
    // initialises it and attaches the window they use.
    void windowBeforeInitialisationDoesNothing();
    void windowSizeAndLimits_data();
    void windowSizeAndLimits();
    void closeInterception();
    void alwaysOnTop();
    void caretBlinksOnlyWhileActive();

    void sleepHelper();

    void notificationClickRaisesWindow();
    void badgeCounts_data();
    void badgeCounts();

private:
    // Holds the sockets and data folders of the tests, and is deleted with the test object.
    QTemporaryDir _tmp;
    // Declared before the wrapper that takes its address, so it is built first and destroyed last
    // of the two.
    QWidget _window;
    WidgetAppWindow _appWindow{&_window};  // what the manager drives
};

void DesktopServicesTest::initTestCase() {
    QVERIFY(_tmp.isValid());
    // Never the user's real socket.
    appDeepLinking().setServerName(_tmp.filePath("links.sock"));
    // Cleaned, this link is +123456789, the starting number that later slots expect. The arguments
    // and the socket name are set here because initialisation reads them.
    appDeepLinking().setStartArguments({"vexmoor-softdesk", "tel:+1 (234) 567-89"});
}

void DesktopServicesTest::cleaning_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");  // "" for none
    QTest::addColumn<QString>("logLine");
    // clang-format off
    QTest::newRow("tel plus number") << "tel:+38 (044) 123-45-67" << "+380441234567" << "";
    // Percent codes are decoded before the cleaning: %2B becomes the plus that is kept, %20 a
    // blank that is dropped.
    QTest::newRow("tel encoded") << "tel:%2B380%20441" << "+380441" << "";
    QTest::newRow("callto name") << "callto:john_doe42" << "john_doe42" << "";
    // Dots and dashes are dropped from names as from numbers, while the underscore of the row
    // above stays.
    QTest::newRow("callto name with separators") << "callto:jo.hn-doe" << "johndoe" << "";
    QTest::newRow("callto other text") << "callto:'; DROP TABLE calls;--" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Not a number";
    QTest::newRow("tel markup") << "tel:<script>alert(1)</script>" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Not a number";
    QTest::newRow("tel shell text") << "tel:$(rm -rf ~)" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Not a number";
    // The part from the semicolon on is cut. Were only the separators dropped, the extension's
    // 1234 would end up at the tail of the number.
    QTest::newRow("tel extension") << "tel:+1-201-555-0123;ext=1234" << "+12015550123" << "";
    QTest::newRow("tel local with context") << "tel:7042;phone-context=example.com" << "7042" << "";
    QTest::newRow("tel dots") << "tel:+1.201.555.0123" << "+12015550123" << "";
    // 65 counts the plus: one sign and 64 digits. An overlong value is refused whole, not
    // shortened to a number nobody asked for.
    QTest::newRow("65 digits") << "tel:+" + QString(64, '1') << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Too long";
    QTest::newRow("100,000 digits") << "tel:" + QString(100000, '7') << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Too long";
    QTest::newRow("vxmsg") << "vxmsg:+44 20 7946" << "+44207946" << "";
    QTest::newRow("vxtel upper-case scheme") << "VXTEL:101" << "101" << "";
    // A leading plus asks for more digits: "+12" counts as empty and "+123" passes, yet "12"
    // without a plus passes too, so short numbers can still be dialled.
    QTest::newRow("plus and two digits") << "tel:+12" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Empty value";
    QTest::newRow("plus and three digits") << "tel:+123" << "+123" << "";
    QTest::newRow("one letter") << "tel:a" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Empty value";
    QTest::newRow("two digits") << "tel:12" << "12" << "";
    // Everything here is a separator, so nothing is left after dropping them and the log says
    // empty, not "Not a number".
    QTest::newRow("brackets and blanks") << "tel:( ) ( )" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Empty value";
    // %0D%0A decodes to a line break followed by more text. The link is refused as a whole; it
    // must not be cut down to the leading +123.
    QTest::newRow("header injection") << "tel:+123%0D%0AX-Evil: 1" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Not a number";
    QTest::newRow("mail link") << "mailto:a@b.c" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Unsupported scheme mailto";
    QTest::newRow("empty") << "" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Empty uri";
    // Without a colon there is no scheme, and the value is reported just as an empty link is.
    QTest::newRow("no scheme") << "12345" << "" << "AppDeepLinking:_tryGetDeepLinkParamFromUri Empty uri";
    // clang-format on
}

void DesktopServicesTest::cleaning() {
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QFETCH(QString, logLine);
    // Set up before the call, so that it catches the line logged during the cleaning.
    test::LogCapture logs;
    const auto value = AppDeepLinking::tryGetDeepLinkParamFromUri(link);
    QCOMPARE(value.value_or(QString()), expected);
    // value_or() alone cannot tell no value from an empty string; this asks that a refused link
    // gives no value at all.
    QCOMPARE(value.has_value(), !expected.isEmpty());
    // Rows with an empty log line leave the log unchecked; they do not claim that nothing was
    // logged.
    if (!logLine.isEmpty())
        QVERIFY2(logs.messages().contains(logLine), qPrintable(logs.messages().join('\n')));
}

void DesktopServicesTest::linkDispatch_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("expected");  // "kind:values" of each handler call
    QTest::addColumn<bool>("clearsInitial");
    // clang-format off
    QTest::newRow("tel dials") << "tel:+1 (234) 567" << QStringList{"voip:+1234567"} << false;
    QTest::newRow("vxmsg dials like tel") << "vxmsg:+1234567" << QStringList{"voip:+1234567"} << false;
    // A foreign scheme is ignored entirely: no handler runs and the starting number stays, unlike
    // the refused links of the spy and oauth schemes below.
    QTest::newRow("other scheme") << "https://example.com/+123" << QStringList{} << false;
    // The expected text joins number, spy id and client id with bars, as the recording handler in
    // the test does.
    QTest::newRow("spy with client") << "vxspy://spy?number=101&spyId=abc-1.2@pbx&clientId=77"
                                     << QStringList{"spy:101|abc-1.2@pbx|77"} << true;
    // A missing client id reaches the handler as no value, which the test writes as "-". The
    // encoded plus arrives decoded.
    QTest::newRow("spy without client") << "vxspy://spy?number=%2B380441&spyId=9" << QStringList{"spy:+380441|9|-"}
                                        << true;
    // Incomplete, so no handler is called, but the link still clears the starting number: the
    // scheme decides that, not whether the content was accepted.
    QTest::newRow("spy without spyId") << "vxspy://spy?number=101" << QStringList{} << true;
    QTest::newRow("spy id with header break") << "vxspy://spy?number=101&spyId=1%0D%0AX-Evil:%201" << QStringList{}
                                              << true;
    // In a tel link the part after a semicolon is cut; here it counts as part of the number and
    // makes the whole link invalid.
    QTest::newRow("spy number with separator") << "vxspy://spy?number=101;transport=tcp&spyId=1" << QStringList{}
                                               << true;
    QTest::newRow("oauth code") << "vexmoor-oauth://oauth?code=4/0AbC-d_e" << QStringList{"oauth:4/0AbC-d_e"} << true;
    QTest::newRow("oauth without code") << "vexmoor-oauth://oauth?state=1" << QStringList{} << true;
    // A blank inside the code refuses it, while the next row shows blanks around it being trimmed.
    QTest::newRow("oauth code with blank") << "vexmoor-oauth://oauth?code=a%20b" << QStringList{} << true;
    QTest::newRow("oauth code with blanks around") << "vexmoor-oauth://oauth?code=%20%204/0AbC%20"
                                                   << QStringList{"oauth:4/0AbC"} << true;
    // A line break at the very end must be refused too. A pattern ending in "$" can match just
    // before such a break, so this row and the next guard that case.
    QTest::newRow("spy number with final line break") << "vxspy://spy?number=101%0A&spyId=1" << QStringList{}
                                                      << true;
    QTest::newRow("spy id with final line break") << "vxspy://spy?number=101&spyId=1%0A" << QStringList{}
                                                  << true;
    // clang-format on
}

void DesktopServicesTest::linkDispatch() {
    QFETCH(QString, link);
    QFETCH(QStringList, expected);
    QFETCH(bool, clearsInitial);

    // Each row gets its own object, so handlers and starting number carry nothing over from the
    // row before or from the application's shared instance.
    AppDeepLinking links;
    links.setStartArguments({"app", "tel:+1999"});
    links.setServerName(_tmp.filePath("dispatch.sock"));
    softdesk::test::await(links.ensureInitialized());
    // Makes sure that a starting number is there; otherwise the check at the end could not tell a
    // cleared one from one that never existed.
    QCOMPARE(links.getInitialNumber().value_or(QString()), QString("+1999"));

    // All three handlers write to one list, so a row also fails when a link reaches a handler of
    // another kind.
    QStringList calls;
    links.addVoIPHandler(
        std::make_shared<AppDeepLinking::VoIPHandler>([&](const QString& n) { calls << "voip:" + n; }));
    links.addVoIPSpyCallHandler(std::make_shared<AppDeepLinking::VoIPSpyCallHandler>(
        [&](const QString& n, const QString& s, const std::optional<QString>& c) {
            calls << "spy:" + n + "|" + s + "|" + c.value_or("-");
        }));
    links.addOauthHandler(
        std::make_shared<AppDeepLinking::OauthHandler>([&](const QString& c) { calls << "oauth:" + c; }));
    // The handlers run within this call; the list is compared right after it without turning the
    // event loop.
    links.receiveLink(link);
    QCOMPARE(calls, expected);
    // True for every spy and oauth row, including those whose link was refused; tel, vxmsg and
    // https leave the number in place.
    QCOMPARE(links.getInitialNumber().has_value(), !clearsInitial);
}

void DesktopServicesTest::failingHandlerDoesNotStopOthers() {
    // Left uninitialised on purpose: a received link is dispatched without a socket or a start
    // link.
    AppDeepLinking links;
    test::LogCapture logs;
    QStringList calls;
    // The throwing handler is added first, so the second one is reached only if the exception is
    // caught around each handler and not around the whole round.
    links.addVoIPHandler(std::make_shared<AppDeepLinking::VoIPHandler>(
        [](const QString&) { throw std::runtime_error("boom"); }));
    links.addVoIPHandler(
        std::make_shared<AppDeepLinking::VoIPHandler>([&](const QString& n) { calls << n; }));
    links.receiveLink("tel:101");
    QCOMPARE(calls, QStringList{"101"});
    QVERIFY(!logs.matching("AppDeepLinking:uriLinkStream:voipHandler").isEmpty());
}

void DesktopServicesTest::oauthHandlerRemoval() {
    AppDeepLinking links;
    int first = 0, second = 0;
    auto a = std::make_shared<AppDeepLinking::OauthHandler>([&](const QString&) { ++first; });
    auto b = std::make_shared<AppDeepLinking::OauthHandler>([&](const QString&) { ++second; });
    links.addOauthHandler(a);
    links.addOauthHandler(b);
    // The list is now a, b, a. Removing one a leaves b, a, so each counter ends at 1; removing
    // both would leave the first at 0, and removing none would make it 2.
    links.addOauthHandler(a);
    links.removeOauthHandler(a);  // the first occurrence only
    links.receiveLink("vexmoor-oauth://oauth?code=x1");
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
}

void DesktopServicesTest::startLinkIsKeptNotDialled() {
    int dialled = 0;
    // Added before the initialisation, so a start link dialled during it would be counted.
    appDeepLinking().addVoIPHandler(
        std::make_shared<AppDeepLinking::VoIPHandler>([&](const QString&) { ++dialled; }));
    softdesk::test::await(appDeepLinking().ensureInitialized());
    QVERIFY(appDeepLinking().initialized());
    // No other instance answered on this socket, so this process is the running one. The next slot
    // needs that, as its child hands a link over to it.
    QVERIFY(!appDeepLinking().handedOver());
    QCOMPARE(appDeepLinking().getInitialNumber().value_or(QString()), QString("+123456789"));
    QCOMPARE(appDeepLinking().getInitialNumber().value_or(QString()),
             QString("+123456789"));  // reading keeps it
    QCOMPARE(dialled, 0);
}

void DesktopServicesTest::secondLaunchHandsOverItsLink() {
    // Adds nothing when the slot before has run, but lets this one run when selected on its own.
    softdesk::test::await(appDeepLinking().ensureInitialized());
    const QString socket = _tmp.filePath("links.sock");
    // Only the user may open the socket.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(socket).constData(), &st), 0);
    // 077 covers the rights of group and others. Mode 0600 leaves 0; mode 0660 would leave 060 and
    // fail.
    QCOMPARE(int(st.st_mode & 077), 0);

    QStringList dialled;
    appDeepLinking().addVoIPHandler(
        std::make_shared<AppDeepLinking::VoIPHandler>([&](const QString& n) { dialled << n; }));
    QProcess second;
    // The child is this same program; the four arguments, counting its name, lead main() into the
    // second-launch branch.
    second.setProgram(QCoreApplication::applicationFilePath());
    second.setArguments({"--second-launch", socket, "callto:+44 (20) 7946-0018"});
    second.start();
    QVERIFY(second.waitForStarted(5000));
    // Waits by turning the event loop, which this side needs to read the link from the socket. The
    // child cleans nothing away from the result: brackets, blanks and dash are gone by the time
    // the handler sees +442079460018.
    QTRY_COMPARE_WITH_TIMEOUT(dialled, QStringList{"+442079460018"}, 15000);
    // Keep this loop turning: the running side must see the hand-over end.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
    QCOMPARE(second.exitCode(), 0);  // 0: it handed over and ended
    // The running instance's starting number stays as it was.
    QCOMPARE(appDeepLinking().getInitialNumber().value_or(QString()), QString("+123456789"));
}

// A launch from a terminal without XDG_RUNTIME_DIR finds the instance that
// the desktop started with it: the socket follows the stored data only.
void DesktopServicesTest::oneSocketWhateverTheRuntimeFolder() {
    QStringList names;
    // The two runs differ in the runtime folder alone, so any difference in the printed names
    // comes from it.
    for (const bool runtimeSet : {true, false}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both children get the same private data folder, which also keeps them away from the
        // user's own.
        env.insert("XDG_DATA_HOME", _tmp.filePath("data"));
        if (runtimeSet) {
            QVERIFY(QDir().mkpath(_tmp.filePath("run")));
            // The desktop convention asks that the runtime folder be open to its owner only, and
            // Qt complains about one with other rights.
            QFile::setPermissions(_tmp.filePath("run"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert("XDG_RUNTIME_DIR", _tmp.filePath("run"));
        } else {
            // Taken out, not just left unset: the environment copied from this process may already
            // carry one.
            env.remove("XDG_RUNTIME_DIR");
        }
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--server-name"});
        QVERIFY(child.waitForFinished(15000));
        QCOMPARE(child.exitCode(), 0);
        // Trimming removes the line end that the child prints after the name.
        names << QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    }
    QCOMPARE(names.at(0), names.at(1));
    // Two empty outputs would also be equal, so the name must lie in the data folder as well. The
    // slash keeps a sibling such as "data2" from passing.
    QVERIFY2(names.at(0).startsWith(_tmp.filePath("data") + "/"), qPrintable(names.at(0)));
}

// SIGTERM ends the event loop as a close does: aboutToQuit runs (the
// account's un-REGISTER hangs on it) and the instance socket is removed.
void DesktopServicesTest::terminationQuitsInOrder() {
    const QString socket = _tmp.filePath("terminated.sock");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--until-terminated", socket});
    QVERIFY(child.waitForStarted(5000));
    // Output can arrive in pieces, so each attempt adds to what was read before and searches the
    // whole.
    QByteArray said;
    // The child says this only after its signal handling is installed and its socket listens. A
    // signal sent earlier could end it by the default action.
    QTRY_VERIFY2_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("listening"),
                              qPrintable(said + child.readAllStandardError()), 15000);
    QVERIFY(QFile::exists(socket));
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QVERIFY(child.waitForFinished(15000));
    // A process killed by the signal itself would be reported as a crash exit; a normal one shows
    // that the event loop returned.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The rest of the output has to be read here, since this line is printed only after the
    // signal.
    QVERIFY((said + child.readAllStandardOutput()).contains("about to quit"));
    QVERIFY(!QFile::exists(socket));
}

void DesktopServicesTest::windowBeforeInitialisationDoesNothing() {
    QVERIFY(!appWindowManager().initialized());
    QVERIFY(!appWindowManager().getSize().has_value());
    // Before initialisation the request is dropped, not stored for later: the flag still reads
    // false.
    appWindowManager().setPreventClose(true);
    QVERIFY(!appWindowManager().preventClose());
    softdesk::test::await(appWindowManager().ensureInitialized());
    QVERIFY(appWindowManager().initialized());
    appWindowManager().attachWindow(&_appWindow);
    // Nothing in the test has shown the window so far; attaching it does.
    QVERIFY(_window.isVisible());
}

void DesktopServicesTest::windowSizeAndLimits_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("expected");
    // clang-format off
    QTest::newRow("defaults") << 400 << 710 << QSize(400, 710);
    QTest::newRow("smallest") << 320 << 568 << QSize(320, 568);
    QTest::newRow("largest") << 600 << 800 << QSize(600, 800);
    // Each side is bounded on its own: 1920 goes down to 600 and 1080 to 800, so the proportions
    // are not kept.
    QTest::newRow("too big is bounded") << 1920 << 1080 << QSize(600, 800);
    QTest::newRow("too small is bounded") << 100 << 100 << QSize(320, 568);
    // clang-format on
}

void DesktopServicesTest::windowSizeAndLimits() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, expected);
    // setupWindowSize() accepts this local type, so it depends on the field names, not on a
    // settings class. Renaming a field here breaks the build.
    struct {
        double appWidth, appHeight;
        bool alwaysOnTop;
    } settings{double(width), double(height), false};
    softdesk::test::await(appWindowManager().setupWindowSize(settings));
    QCOMPARE(_window.size(), expected);
    QCOMPARE(appWindowManager().getSize().value(), expected);
    QCOMPARE(_window.minimumSize(), QSize(320, 568));
    QCOMPARE(_window.maximumSize(), QSize(600, 800));
    QCOMPARE(_window.windowTitle(), QString("Vexmoor Softdesk"));
    QVERIFY(_window.isVisible());
    // The user cannot resize beyond the limits either.
    _window.resize(2000, 2000);
    // Qt applies the minimum and maximum to every resize, so the limits hold for sizes that do not
    // come through the manager.
    QCOMPARE(_window.size(), QSize(600, 800));
}

void DesktopServicesTest::closeInterception() {
    QSignalSpy requests(&appWindowManager(), &AppWindowManager::closeRequested);
    appWindowManager().setPreventClose(true);
    // close() returns false when the close event was ignored. The window stays, and the request is
    // passed on as a signal instead.
    QVERIFY(!_window.close());
    QVERIFY(_window.isVisible());
    QCOMPARE(requests.size(), 1);
    appWindowManager().setPreventClose(false);
    // With interception off the manager's own close goes through and sends no further request, so
    // the count stays at 1.
    appWindowManager().close();
    QVERIFY(!_window.isVisible());
    QCOMPARE(requests.size(), 1);
    // Brings the window back for the rest of this slot and for the later ones, which expect it
    // visible.
    appWindowManager().show();
    QVERIFY(_window.isVisible());
    QSignalSpy resized(&appWindowManager(), &AppWindowManager::resized);
    // 500 x 700 lies within the limits of 320 x 568 and 600 x 800, so the signal must carry
    // exactly this size.
    _window.resize(500, 700);
    QCOMPARE(resized.size(), 1);
    QCOMPARE(resized.front().at(0).toSize(), QSize(500, 700));
}

void DesktopServicesTest::alwaysOnTop() {
    appWindowManager().setAlwaysOnTop(true);
    QVERIFY(_window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags change, so the manager has to show it again. Without
    // that the window would vanish whenever the setting is switched.
    QVERIFY(_window.isVisible());
    appWindowManager().setAlwaysOnTop(false);
    QVERIFY(!_window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(_window.isVisible());
}

// A blinking caret repaints its field twice a second, even in a window in
// the background: it blinks only while a window of ours is active.
void DesktopServicesTest::caretBlinksOnlyWhileActive() {
    QStyleHints* hints = QGuiApplication::styleHints();
    _window.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::applicationState(), Qt::ApplicationActive, 10000);
    // The desktop's own blink time is remembered, as the last check asks for this value back and
    // not for some fixed default.
    const int flashTime = hints->cursorFlashTime();
    // Were it 0 from the start, the checks below would pass without anything being switched.
    QVERIFY(flashTime > 0);
    // The offscreen desktop keeps the application active: tell the state
    // changes as a desktop would.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(hints->cursorFlashTime(), 0);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    QCOMPARE(hints->cursorFlashTime(), 0);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(hints->cursorFlashTime(), flashTime);
}

void DesktopServicesTest::sleepHelper() {
    // Built on a connection name that nothing opened, so the notifications in this slot are those
    // emitted by hand below.
    SleepMonitor monitor{QDBusConnection("none")};
    // The source is shared by all helpers, so it is set before the first one is created.
    DesktopSleepHelper::setSource(&monitor);
    int loginWoke = 0;
    {
        // The login page's helper has no callbacks: "woke_up" does nothing.
        DesktopSleepHelper login;
        emit monitor.notification("woke_up");
        emit monitor.notification("sleep");
        // The sole helper is the current one, even without callbacks.
        QVERIFY(login.isCurrent());
    }
    int shellWoke = 0, shellTerminate = 0;
    DesktopSleepHelper older([&]() -> QCoro::Task<> {
        ++loginWoke;
        co_return;
    });
    // Created last, so it takes over from the older helper, which still exists but is no longer
    // told anything.
    DesktopSleepHelper shell(
        [&]() -> QCoro::Task<> {
            ++shellWoke;
            co_return;
        },
        [&]() -> QCoro::Task<> {
            ++shellTerminate;
            co_return;
        });
    QVERIFY(!older.isCurrent());
    emit monitor.notification("woke_up");
    emit monitor.notification("terminate_app");
    // An unknown name must be ignored: both counters are expected to stay at 1.
    emit monitor.notification("something else");
    QCOMPARE(loginWoke, 0);  // replaced by the newer helper
    QCOMPARE(shellWoke, 1);
    QCOMPARE(shellTerminate, 1);
    QVERIFY(_window.isVisible());
    // The monitor ends with this function, while the shared pointer to it would live on.
    DesktopSleepHelper::setSource(nullptr);
}

void DesktopServicesTest::notificationClickRaisesWindow() {
    // Keeps the notifications off the user's session bus; server and application each get their
    // own connection to it.
    test::PrivateBus bus;
    QVERIFY(bus.isRunning());
    // The "body-markup" ability matters here: such a server reads the body as markup, so "<" has
    // to reach it as "&lt;", as checked below.
    test::FakeNotificationServer server(bus.connect("server"), {"body", "body-markup", "actions"});
    QVERIFY(server.start());
    // Set before the initialisation, so that the set-up uses this bus.
    appWindowsNotify().setBus(bus.connect("app"));
    // Sending before the set-up fails.
    auto sendFails = []() -> QCoro::Task<bool> {
        try {
            // Throws as long as ensureInitialized() has not run. The wrapper turns the exception
            // into a result that can be checked.
            co_await appNotify().send("t", "b");
        } catch (const std::runtime_error&) {
            co_return true;
        }
        co_return false;
    };
    QVERIFY(softdesk::test::await(sendFails()));
    softdesk::test::await(appNotify().ensureInitialized());
    QVERIFY(appNotify().initialized());
    // The result is -1 although the server did receive the call, so it must not be read as a
    // failure. The last argument, false, asks for no sound and becomes the suppress-sound hint.
    QCOMPARE(softdesk::test::await(appNotify().send("Incoming call", "Ann <ann@example.com>", false)), -1);
    QCOMPARE(server.calls.size(), 1);
    QCOMPARE(server.calls[0].summary, QString("Incoming call"));
    QCOMPARE(server.calls[0].body, QString("Ann &lt;ann@example.com&gt;"));
    QCOMPARE(server.calls[0].hints.value("suppress-sound").toBool(), true);

    // A call link with nothing to dial is said so.
    appDeepLinking().receiveLink("callto:'; DROP TABLE calls;--");
    // Receiving the link starts the notification without waiting for it, so its arrival has to be
    // polled.
    QTRY_COMPARE_WITH_TIMEOUT(server.calls.size(), 2, 5000);
    QCOMPARE(server.calls[1].summary, QString("The link was not dialled"));
    QCOMPARE(server.calls[1].body, QString("It holds no phone number or SIP name to call"));
    // One more round trip on the same connection: the answer to that one is
    // in before this one's, so nothing is left waiting on the bus.
    softdesk::test::await(appNotify().send("after", "the link", false));
    QCOMPARE(server.calls.size(), 3);

    _window.showMinimized();
    QVERIFY(_window.isMinimized());
    // "default" is the action that the desktop notification standard uses for a click on the
    // notification itself.
    server.invokeAction(1, "default");
    // The click travels back over the bus, so the window is restored only after the event loop has
    // turned.
    QTRY_VERIFY_WITH_TIMEOUT(!_window.isMinimized(), 3000);
    QVERIFY(_window.isVisible());
}

void DesktopServicesTest::badgeCounts_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("countVisible");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<bool>("urgent");
    QTest::addColumn<QString>("overlay");
    // clang-format off
    QTest::newRow("1") << 1 << true << qint64(1) << false << "1";
    QTest::newRow("9") << 9 << true << qint64(9) << false << "9";
    // From 10 on the icon's label stops at "9+", as there is little room for it, while the dock
    // still gets the full number.
    QTest::newRow("10") << 10 << true << qint64(10) << false << "9+";
    QTest::newRow("57") << 57 << true << qint64(57) << false << "9+";
    // Zero and below show no number: the dock entry is marked urgent instead, and the icon is
    // drawn with an empty label.
    QTest::newRow("0 shows the dot") << 0 << false << qint64(0) << true << "";
    QTest::newRow("-1 shows the dot") << -1 << false << qint64(0) << true << "";
    // clang-format on
}

void DesktopServicesTest::badgeCounts() {
    QFETCH(int, count);
    QFETCH(bool, countVisible);
    QFETCH(qint64, shown);
    QFETCH(bool, urgent);
    QFETCH(QString, overlay);
    test::PrivateBus bus;
    QVERIFY(bus.isRunning());
    // Connected before anything is sent, because bus signals are not kept for listeners that come
    // later.
    test::LauncherEntryListener dock(bus.connect("dock"));
    // The window icon's overlay: what it drew, and that clearing gives the
    // application its own icon back.
    QStringList drawn;
    auto painted = windowIconOverlay();
    // Wraps the real overlay: the label is noted first and then painted, so both the text and the
    // resulting icon can be checked.
    WindowsNotificationTaskbar::Overlay overlays{[&](const QString& label) {
                                                     drawn << label;
                                                     painted.show(label);
                                                 },
                                                 painted.clear};
    // A recognisable icon of the application's own, so that the end of the test can tell it from
    // no icon at all.
    const QIcon own = windowIconWithBadge(QIcon(), QStringLiteral("own"));
    QGuiApplication::setWindowIcon(own);
    // The repository takes ownership of the taskbar, which owns the launcher badge in turn.
    NotificationTaskbarRepository repository(std::make_unique<WindowsNotificationTaskbar>(
        std::make_unique<LauncherBadge>(bus.connect("app"), WindowsNotificationTaskbar::kAppUri), overlays));
    repository.setNotificationNumber(count);
    QCOMPARE(drawn, QStringList{overlay});
    // Compares pixels, because two icons drawn separately have different cache keys even when they
    // look the same.
    QCOMPARE(QGuiApplication::windowIcon().pixmap(64).toImage(),
             windowIconWithBadge(own, overlay).pixmap(64).toImage());
    repository.clearNotification();
    // Here the key must match: clearing has to put back the very same icon, not a redrawn copy.
    QCOMPARE(QGuiApplication::windowIcon().cacheKey(), own.cacheKey());
    // One update for the number and one for the clearing. They come over the bus in the order
    // sent, so index 0 is the number and index 1 the clearing.
    QTRY_COMPARE_WITH_TIMEOUT(dock.updates.size(), 2, 3000);
    QCOMPARE(dock.updates[0].appUri, QString("application://com.vexmoor.softdesk.desktop"));
    QCOMPARE(dock.updates[0].properties.value("count").toLongLong(), shown);
    QCOMPARE(dock.updates[0].properties.value("count-visible").toBool(), countVisible);
    QCOMPARE(dock.updates[0].properties.value("urgent").toBool(), urgent);
    QCOMPARE(dock.updates[1].properties.value("count-visible").toBool(), false);
    // Clearing has to drop the urgent mark as well, or the dot of the 0 and -1 rows would remain.
    QCOMPARE(dock.updates[1].properties.value("urgent").toBool(), false);
}

}  // namespace softdesk

namespace {

// Refuses to close, as the shell's window does while it intercepts closing:
// a termination signal must end the process all the same.
class RefusingWindow : public QWidget {
protected:
    // In Qt 6 a window that ignores its close event also cancels quit(), while exit() does not ask
    // the windows.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

// The child mode is a later launch of the application: it hands its link to
// the running instance and ends (exit 0), or reports that none was running.
int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform when built. A platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt's standard data folders contain this name, so it is set before any path is asked for.
    QCoreApplication::setApplicationName("vexmoor-softdesk-test");
    softdesk::appConfig().ensureInitialized(std::make_unique<softdesk::ProdStage>());
    // Each child mode needs its exact number of arguments; anything else falls through to the test
    // runner, which reads its own options from them.
    if (argc == 2 && QByteArray(argv[1]) == "--server-name") {
        std::printf("%s\n", qPrintable(softdesk::SingleInstance::defaultServerName()));
        return 0;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--until-terminated") {
        // Installed before "listening" is printed, since the parent sends its signal as soon as it
        // reads that word.
        softdesk::termination_signals::install();
        auto instance = std::make_unique<softdesk::SingleInstance>(QString::fromLocal8Bit(argv[2]));
        // Its own exit code, so a socket that could not be opened is not taken for a normal end.
        if (!instance->listen()) return 4;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { std::printf("about to quit\n"); });
        RefusingWindow window;
        window.show();
        std::printf("listening\n");
        // Output to a pipe is held back in a buffer; without the flush the parent would wait for
        // the word until its time ran out.
        std::fflush(stdout);
        const int rc = app.exec();
        // Destroyed here, before the process ends, so that the socket is gone when the parent
        // looks for it.
        instance.reset();
        std::fflush(stdout);
        return rc;
    }
    if (argc == 4 && QByteArray(argv[1]) == "--second-launch") {
        auto& links = softdesk::appDeepLinking();
        links.setServerName(QString::fromLocal8Bit(argv[2]));
        links.setStartArguments({"vexmoor-softdesk", QString::fromLocal8Bit(argv[3])});
        softdesk::test::await(links.ensureInitialized());
        return links.handedOver() ? 0 : 3;
    }
    // Built after the application object, because its window member is a widget and needs one.
    softdesk::DesktopServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_services_test.moc"
