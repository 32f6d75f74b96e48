/*
 * Feeds authentication statuses to the root view and checks what follows: the route, the notice on
 * the login page, the window's close lock and the application's theme. Each test builds a QvdApp
 * of its own and calls onAuthenticationStatus() directly, so no server or session is needed.
 * Routes to the login page come after a delay, which the tests shorten before they send a status,
 * while the other routes are there when the call returns. The window manager is shared by the
 * whole process and has to be put into a known state first.
 */
#include "root/qvd_app.h"
#include "app/window/app_window_manager.h"
#include "env/env.h"
#include "support/await.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLineEdit>

namespace softdesk {

class QvdAppTest : public QObject {
    Q_OBJECT
private slots:
    void statusMovesTheRoute_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("delayed");
        // clang-format off
        QTest::newRow("unknown") << int(AuthenticationStatus::unknown) << "/" << false;
        QTest::newRow("progress") << int(AuthenticationStatus::progress) << "/" << false;
        QTest::newRow("authenticated") << int(AuthenticationStatus::authenticated) << "/core" << false;
        QTest::newRow("unauthenticated") << int(AuthenticationStatus::unauthenticated) << "/login" << true;
        QTest::newRow("conflict") << int(AuthenticationStatus::conflictUnauthenticated) << "/login" << true;
        QTest::newRow("inactive") << int(AuthenticationStatus::projectNoActive) << "/login" << true;
        // clang-format on
    }
    void statusMovesTheRoute() {
        QFETCH(int, status);
        QFETCH(QString, route);
        QFETCH(bool, delayed);
        QvdApp app(nullptr);
        // Set before the status is sent, so that the wait it starts is 50 ms long.
        app.setLoginDelayMs(50);
        app.onAuthenticationStatus(AuthenticationStatus(status));
        if (delayed) {
            // Right after the call the old route must still show; a login page opened without the
            // delay fails here. QTRY_COMPARE then runs the event loop until the route changes or
            // its timeout ends.
            QCOMPARE(app.navigator()->currentRouteName(), QString("/"));
            QTRY_COMPARE(app.navigator()->currentRouteName(), route);
        } else {
            QCOMPARE(app.navigator()->currentRouteName(), route);
        }
        QCOMPARE(app.navigator()->history().size(), 1);  // the whole stack was replaced
    }

    // Only the end of the session lets the window's close button close the
    // window again.
    void signOutReleasesTheClose_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("released");
        // clang-format off
        QTest::newRow("unknown") << int(AuthenticationStatus::unknown) << false;
        QTest::newRow("progress") << int(AuthenticationStatus::progress) << false;
        QTest::newRow("authenticated") << int(AuthenticationStatus::authenticated) << false;
        QTest::newRow("unauthenticated") << int(AuthenticationStatus::unauthenticated) << true;
        QTest::newRow("conflict") << int(AuthenticationStatus::conflictUnauthenticated) << true;
        QTest::newRow("inactive") << int(AuthenticationStatus::projectNoActive) << true;
        // clang-format on
    }
    void signOutReleasesTheClose() {
        QFETCH(int, status);
        QFETCH(bool, released);
        test::await(appWindowManager().ensureInitialized());
        // The manager outlives the row. Without this, a lock released by an earlier row would let
        // a later one pass although its status did nothing.
        appWindowManager().setPreventClose(true);
        QVERIFY(appWindowManager().preventClose());
        QvdApp app(nullptr);
        app.onAuthenticationStatus(AuthenticationStatus(status));
        // Read with no wait: the release happens within the call, while the login route for the
        // same three statuses comes later.
        QCOMPARE(appWindowManager().preventClose(), !released);
    }

    void loginNoticesForForcedSignOut() {
        QvdApp app(nullptr);
        app.setLoginDelayMs(10);
        app.onAuthenticationStatus(AuthenticationStatus::conflictUnauthenticated);
        // The arguments belong to the login entry, so the test waits until that entry is in the
        // history.
        QTRY_COMPARE(app.navigator()->currentRouteName(), QString("/login"));
        const auto args = app.navigator()->history().back().arguments.value<LoginRoutesArguments>();
        // The text ends in a space because the link text "support." continues the sentence.
        QCOMPARE(args.message,
                 QString("Your SIP account is logged in from another device. If it wasn’t you, contact "));
        QCOMPARE(args.link, Env::support());
        QCOMPARE(args.linkText, QString("support."));
        // An ordinary sign-out has nothing to explain, so message, link and link text are empty.
        QCOMPARE(QvdApp::loginArgumentsFor(AuthenticationStatus::unauthenticated),
                 (LoginRoutesArguments{"", "", ""}));
        QVERIFY(QvdApp::loginArgumentsFor(AuthenticationStatus::projectNoActive)
                    .message.startsWith("You cannot make or receive calls. The project is inactive."));
    }

    // The root view sets the application's theme: every widget that sets no
    // font or palette of its own gets Roboto and the translucent blue
    // selection, with its text keeping its colour.
    void rootViewSetsTheTheme() {
        // Built before the field: the theme has to be in place when the widget takes over the
        // application's font and palette.
        QvdApp app(nullptr);
        QLineEdit field;
        QCOMPARE(field.font().family(), QStringLiteral("Roboto"));
        QCOMPARE(QApplication::font().family(), QStringLiteral("Roboto"));
        const QColor selection = field.palette().color(QPalette::Active, QPalette::Highlight);
        // A QRgb is read as alpha, red, green, blue: 7F is 127 of 255, about half opaque, over the
        // colour 27 6A C4.
        QCOMPARE(selection.rgba(), QRgb(0x7F276AC4));
        // The inactive group is set as well, so a selection keeps its colour when the window loses
        // the focus.
        QCOMPARE(field.palette().color(QPalette::Inactive, QPalette::Highlight).rgba(), QRgb(0x7F276AC4));
        // Selected text has the colour of plain text, which stays readable on a translucent
        // selection.
        QCOMPARE(field.palette().color(QPalette::Active, QPalette::HighlightedText),
                 field.palette().color(QPalette::Active, QPalette::Text));
    }

    void newerStatusCancelsPendingLogin() {
        QvdApp app(nullptr);
        app.setLoginDelayMs(40);
        // Starts the 40 ms wait for the login page; the next status arrives while it still runs.
        app.onAuthenticationStatus(AuthenticationStatus::unauthenticated);
        app.onAuthenticationStatus(AuthenticationStatus::authenticated);
        QCOMPARE(app.navigator()->currentRouteName(), QString("/core"));
        // Twice the delay, so a login move that was not cancelled would have happened by now and
        // replaced "/core".
        QTest::qWait(80);
        QCOMPARE(app.navigator()->currentRouteName(), QString("/core"));
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::QvdAppTest)
#include "qvd_app_test.moc"
