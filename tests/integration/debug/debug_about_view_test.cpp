// The debug screen, the about page and the licences pages as widgets over a
// fresh store: what each shows, what its clicks do, and (with
// "screenshots" and SOFTDESK_SCREENSHOTS_DIR set) every page at both window
// sizes. No server is involved.

#include "app/translations/app_translations.h"
#include "base/app_debug.h"
#include "base/app_version.h"
#include "base/error_reports.h"
#include "bloc/about/about_view.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_top_menu.h"
#include "bloc/debug/debug_view.h"
#include "bloc/license/license_view.h"
#include "data_providers/store_data_providers/app_info_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/app_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/tools_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {
namespace {

// Values planted by storedUser and storedSettings in fields that must stay hidden: the first seven
// sit in the user, the last three in the account. debugTabsMaskEverySecret searches the page for
// these strings, so a secret added to either record must be listed here too or it goes unchecked.
const QStringList kSecrets = {"S-password", "S-qvdPassword", "S-apiToken", "S-kongAuthKey", "S-crm",
                              "S-social",   "S-push",        "S-accKong",  "S-accApi",      "S-accPush"};

// A user with readable fields (id, qvdSip, username) beside secrets marked with "S-". The mark
// keeps a secret from matching ordinary page text by chance.
User storedUser() {
    User u;
    u.id = 1001;
    u.qvdSip = "101";
    u.username = "Demo User";
    u.password = "S-password";
    u.qvdPassword = "S-qvdPassword";
    u.apiToken = QString("S-apiToken");
    u.kongAuthKey = "S-kongAuthKey";
    u.miniCrmAccess = MiniCrmAccess{"S-crm", "2030-01-01"};
    u.userSocialNetworkId = QString("S-social");
    u.pushTokens = PushTokens{{"fcm", QString("S-push")}};
    return u;
}

// The default settings plus one account. Its server address is not a secret, so the masking test
// can ask that it stays readable while the keys next to it are hidden.
Settings storedSettings() {
    Settings s = Settings::defaultState();
    Account a;
    a.id = 7;
    a.kongAuthKey = "S-accKong";
    a.apiToken = QString("S-accApi");
    a.pushTokens = PushTokens{{"apns", QString("S-accPush")}};
    a.server = "wss://127.0.0.1:7443";
    s.accountsSettings.accounts = {a};
    return s;
}

// The stored records the debug screen reads, over a fresh store.
struct Store {
    // The member order matters: the storage file lies in this directory, the providers point at
    // the storage and the repositories at the providers. Destruction runs in reverse, so nothing
    // outlives what it points to.
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    SettingsDataProvider settingsStore{&storage};
    std::unique_ptr<UserRepository> user;
    std::unique_ptr<SettingsRepository> settings;
    std::unique_ptr<AppInfoRepository> appInfo;
    ToolsRepository tools;

    Store() {
        // The storage finishes initialising before the two records are written, and the
        // repositories are created after both, so whatever they read on construction is already
        // there. This is why they are pointers filled in here and not plain members.
        test::await(storage.init());
        users.setUser(storedUser());
        settingsStore.setSettings(storedSettings());
        user = std::make_unique<UserRepository>(
            &users, std::make_unique<TBXAPIDataProvider>(std::make_unique<ApiClient>()));
        settings = std::make_unique<SettingsRepository>(&settingsStore);
        appInfo = std::make_unique<AppInfoRepository>(std::make_unique<AppInfoDataProvider>(&storage));
        appInfo->setAppInfo(AppInfo{"vexmoor-softdesk", "1.2.3", "main", "abc123", "linux"});
    }
    // Hands out borrowed pointers, so the Store must outlive any view built from them; the tests
    // declare it before the Window for that reason. The log path is copied into the callback and
    // may be empty when a test does not touch the log.
    DebugRepositories repositories(const QString& logPath) {
        DebugRepositories r;
        r.appInfo = appInfo.get();
        r.settings = settings.get();
        r.tools = &tools;
        r.user = user.get();
        r.logFilePath = [logPath] { return logPath; };
        return r;
    }
    // Fields not set here, such as core, keep their defaults. The test that needs a CoreBloc fills
    // in its own context.
    CorePageContext context() {
        CorePageContext c;
        c.appInfo = appInfo.get();
        c.settings = settings.get();
        c.tools = &tools;
        c.user = user.get();
        return c;
    }
};

// A window with a navigator whose first route is a plain page, as the shell is.
struct Window {
    // Owns the whole widget tree: the navigator is a child of this widget and is deleted with it,
    // so it is kept as a raw pointer and declared after its parent.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(widget.get());
    explicit Window(QSize size = {400, 710}) {
        auto* layout = new QVBoxLayout(widget.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        widget->resize(size);
        // The metrics are one shared instance, so each new Window points them at itself before its
        // first page is pushed.
        DisplayMetrics::instance().setWindow(widget.get());
        navigator->push("/core", new QLabel("shell"));
        widget->show();
        QCoreApplication::processEvents();
    }
    template <typename T>
    T* top() const {
        // Null when the current page is of another type, so checking the result also checks which
        // page is open.
        return qobject_cast<T*>(navigator->currentPage());
    }
    // May be null while nothing is shown, so wait for it before reading its text.
    SnackBar* snackBar() const { return SnackBarHost::of(widget.get())->current(); }
};

// Sends a real press and release at the centre, so the widget's own mouse handling is tested along
// with the action behind it.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// Every text the page shows, labels and text fields alike.
QString shownTexts(QWidget* root) {
    // The searches go through the whole tree whether or not a widget is visible, so one pass also
    // covers the tabs that are not in front.
    QStringList texts;
    for (QLabel* l : root->findChildren<QLabel*>())
        texts << l->text();
    for (QPlainTextEdit* e : root->findChildren<QPlainTextEdit*>())
        texts << e->toPlainText();
    for (QTextEdit* e : root->findChildren<QTextEdit*>())
        texts << e->toPlainText();
    // The line break keeps two neighbouring texts from joining into a false match.
    return texts.join('\n');
}

// The text of one line of a debug tab; empty when there is no such line.
QString lineText(QWidget* root, const QString& name) {
    // Lines are found by object name, the prefix plus the key, so "password" looks up
    // "DebugLine_password". A missing line gives an empty string and no crash, which lets tests
    // poll until a late line appears.
    auto* text = root->findChild<QTextEdit*>("DebugLine_" + name);
    return text ? text->toPlainText() : QString();
}

}  // namespace

// Each test builds its own window, but the debug flags, the language, the display metrics and the
// clipboard belong to the whole process. init and cleanup reset the flags between tests, and init
// sets the language again.
class DebugAboutViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        styles::applyAppTheme();
    }
    void init() {
        // Debug mode is on by default here; a test that wants it off applies an empty map before
        // opening the page.
        appDebug().apply({{"QVD_DEBUG", "true"}});
        appTranslations().setLanguage("en");
    }
    // Qt Test also runs this after a failed check has left the test early, so the flag does not
    // leak out of it.
    void cleanup() { appDebug().apply({}); }

    void debugRouteIsEmptyWithoutDebugMode() {
        appDebug().apply({});
        Store store;
        Window w;
        CoreTopMenu::onChanged(w.widget.get(), store.context(), CoreTopMenu::debug);
        QCOMPARE(w.navigator->currentRouteName(), QString("DebugView"));
        auto* view = w.top<DebugView>();
        QVERIFY(view);
        // Without debug mode the bloc and the tabs are not built at all, which is stronger than
        // hiding them.
        QVERIFY(!view->bloc());
        QVERIFY(!view->tabs());
        auto* empty = view->findChild<EmptyPage*>();
        QVERIFY(empty);
        QVERIFY(empty->text()->text().isEmpty());
        // With debug mode on the user name is shown unmasked, so its absence here means the stored
        // user did not reach the page.
        QVERIFY(!shownTexts(view).contains("Demo User"));
        // Not a dead end.
        click(view->findChild<SimplePage*>()->backButton());
        // Polled, since the return need not be complete when the click comes back.
        QTRY_COMPARE(w.navigator->currentRouteName(), QString("/core"));
    }

    // Through the shell menu's own rows; each page's back arrow leads back.
    void menuRowsOpenThePages_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("route");
        QTest::newRow("About") << "About"
                               << "AboutView";
        QTest::newRow("Debug") << "Debug"
                               << "DebugView";
    }
    void menuRowsOpenThePages() {
        QFETCH(QString, key);
        QFETCH(QString, route);
        Store store;
        Window w;
        auto* menu = new CoreTopMenu(store.context(), w.widget.get());
        menu->show();
        click(menu->openMenu()->row(key));
        QCOMPARE(w.navigator->currentRouteName(), route);
        // The route name alone would not tell the real page from a ComingSoon one, so the content
        // is checked as well.
        QVERIFY(!w.navigator->currentPage()->findChild<ComingSoon*>());
        auto* page = w.navigator->currentPage()->findChild<SimplePage*>();
        QVERIFY(page);
        QTRY_VERIFY(page->backButton()->isVisible());
        click(page->backButton());
        QTRY_COMPARE(w.navigator->currentRouteName(), QString("/core"));
    }

    void debugTabsMaskEverySecret() {
        Store store;
        Window w;
        CoreTopMenu::onChanged(w.widget.get(), store.context(), CoreTopMenu::debug);
        auto* view = w.top<DebugView>();
        QVERIFY(view && view->bloc());
        QCOMPARE(view->tabs()->count(), 5);
        // The device and platform loads end at once on the desktop.
        QTRY_VERIFY(!lineText(view, "PushToken").isEmpty());
        // Taken after the wait for the PushToken line. A snapshot made sooner could miss lines
        // still loading, and the search for secrets would then pass without having seen them.
        const QString texts = shownTexts(view);
        for (const QString& secret : kSecrets)
            QVERIFY2(!texts.contains(secret), qPrintable(secret));
        // The search above would also pass on a blank page. These exact lines prove that the
        // fields are there, with the secret replaced by asterisks and ordinary values left
        // readable.
        QCOMPARE(lineText(view, "password"), QString("password: ***"));
        QCOMPARE(lineText(view, "username"), QString("username: Demo User"));
        QVERIFY(lineText(view, "accountsSettings").contains("wss://127.0.0.1:7443"));
        QCOMPARE(lineText(view, "version"), QString("version: 1.2.3"));
        // A missing value is written out as the word null and not left blank.
        QCOMPARE(lineText(view, "checkIsNotificationsAllowed"), QString("checkIsNotificationsAllowed: null"));
        QCOMPARE(lineText(view, "QVD_DEBUG"), QString("QVD_DEBUG: true"));
        auto* username = view->findChild<QTextEdit*>("DebugLine_username");
        // A line can be selected for copying but not edited.
        QVERIFY(username->isReadOnly());
        QVERIFY(username->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(!username->acceptRichText());
    }

    void saveLogFileAsksForATargetAndCopies() {
        Store store;
        QTemporaryDir dir;
        const QString log = dir.filePath("appLogs.txt");
        {
            // The inner scope closes the file, so its 8 bytes are on disk before the view copies
            // it.
            QFile f(log);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the log\n");
        }
        QString askedTitle, askedName;
        DebugViewOptions options;
        // A fixed clock makes the suggested file name predictable: 1700000000123 becomes
        // "1700000000123.logs.txt".
        options.nowMs = [] { return qint64(1700000000123); };
        // Answers in place of a modal dialog, which would block the test. It writes to locals by
        // reference, so they are declared before the Window and outlive the view that holds the
        // callback.
        options.saveFileDialog = [&](QWidget*, const QString& title,
                                     const QString& name) -> std::optional<QString> {
            askedTitle = title;
            askedName = name;
            return dir.filePath(name);
        };
        Window w;
        auto* view = new DebugView(store.repositories(log), options);
        w.navigator->push(DebugView::routeName(), view);
        // Index 4 is the last of the five tabs, the one with the tools. It has to be in front for
        // its buttons to take a click.
        view->tabs()->setCurrentIndex(4);
        auto* save = view->findChild<QPushButton*>("DebugButton_Savelogfile");
        QVERIFY(save);
        click(save);
        // The dialog is asked within the click, so title and name are compared at once; the copy
        // may finish later and is polled.
        QCOMPARE(askedTitle, QString("Please select an output file:"));
        QCOMPARE(askedName, QString("1700000000123.logs.txt"));
        QTRY_VERIFY(QFile::exists(dir.filePath(askedName)));
        QFile copy(dir.filePath(askedName));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("the log\n"));
        // Erasing empties the log.
        click(view->findChild<QPushButton*>("DebugButton_Eraselogfile"));
        // A new QFileInfo is made on each poll, because one object may keep a cached size.
        QTRY_COMPARE(QFileInfo(log).size(), qint64(0));
    }

    void testExceptionIsReportedAndTheAppGoesOn_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("button") << false;
        QTest::newRow("menu") << true;
    }
    void testExceptionIsReportedAndTheAppGoesOn() {
        QFETCH(bool, fromMenu);
        Store store;
        // A separate collector, so the count starts at zero. The view keeps a pointer to it, hence
        // its place before the Window.
        ErrorReports reports;
        DebugViewOptions options;
        options.errorReports = &reports;
        Window w;
        auto* view = new DebugView(store.repositories({}), options);
        w.navigator->push(DebugView::routeName(), view);
        // Capturing starts once the page is open, so messages from building it are not counted.
        test::LogCapture logs;
        if (fromMenu) {
            // The action is triggered directly, without popping up the menu.
            auto* action = view->menuButton()->menu()->findChild<QAction*>("DebugThrowAction");
            QVERIFY(action);
            QCOMPARE(action->text(), QString("Throw test exception"));
            action->trigger();
        } else {
            view->tabs()->setCurrentIndex(4);
            click(view->findChild<QPushButton*>("DebugButton_Throwtestexception"));
        }
        // Exactly one report and one log line: an exception handled twice would give 2. The same
        // page must then still be open in a visible window.
        QCOMPARE(reports.pendingCount(), 1);
        QCOMPARE(logs.matching("Test exception from debug").size(), 1);
        QVERIFY(w.widget->isVisible());
        QCOMPARE(w.navigator->currentPage(), view);
    }

    void versionClickCopiesTheFullName() {
        Window w;
        CoreTopMenu::onChanged(w.widget.get(), {}, CoreTopMenu::about);
        QCOMPARE(w.navigator->currentRouteName(), QString("AboutView"));
        auto* about = w.top<AboutView>();
        QVERIFY(about);
        // Replaces whatever the clipboard held, so a version left by an earlier run cannot make
        // the check pass.
        QGuiApplication::clipboard()->setText("something else");
        QCOMPARE(about->version()->text(), appVersion().fullName());
        // Two empty strings would also compare equal, so the name must hold something.
        QVERIFY(!appVersion().fullName().isEmpty());
        click(about->version());
        QCOMPARE(QGuiApplication::clipboard()->text(), appVersion().fullName());
        QTRY_VERIFY(w.snackBar());
        QCOMPARE(w.snackBar()->shownText(), QString("Version copied to clipboard"));
    }

    void leavingAboutChecksTheVersionOnce() {
        CoreRepositories r;
        CoreCollaborators c;
        // The bloc's questions get fixed answers, offline and resumed, so the result does not
        // depend on the machine. The bloc is declared before the Window and outlives the pages
        // that point to it.
        c.isOnline = []() -> QCoro::Task<bool> { co_return false; };
        c.isResumed = [] { return true; };
        CoreBloc core(r, c);
        Window w;
        CorePageContext page;
        page.core = &core;
        CoreTopMenu::onChanged(w.widget.get(), page, CoreTopMenu::about);
        auto* about = w.top<AboutView>();
        QVERIFY(about);
        // Pending events run before the capture starts, so only what follows is counted.
        QCoreApplication::processEvents();
        test::LogCapture logs;
        about->openLicenses();
        QCOMPARE(w.navigator->currentRouteName(), QString("LicensesView"));
        auto* licenses = w.top<LicensesView>();
        click(licenses->findChild<QToolButton*>("SimplePageBack"));
        QTRY_COMPARE(w.navigator->currentPage(), about);
        // Coming back from the licences returns to the same about page, which does not count as
        // leaving it. The check is logged after the next click closes the about page itself.
        QCOMPARE(logs.matching("CoreBloc:_checkVersion").size(), 0);
        click(about->findChild<QToolButton*>("SimplePageBack"));
        QTRY_COMPARE(w.navigator->currentRouteName(), QString("/core"));
        QTRY_COMPARE(logs.matching("CoreBloc:_checkVersion").size(), 1);
        // The bloc is closed to completion before it goes out of scope.
        test::await(core.close());
    }

    void licencesOpenTheirText() {
        Window w;
        auto* view = new LicensesView;
        w.navigator->push(LicensesView::routeName(), view);
        QVERIFY(view->packages().size() >= 10);
        const auto& packages = view->packages();
        // When the package is not found this equals the list size, so the bounds check below fails
        // before the index is used.
        const int qt = int(std::find_if(packages.begin(), packages.end(),
                                        [](const Package& p) { return p.name == "qt6-base"; }) -
                           packages.begin());
        QVERIFY(qt < packages.size());
        click(view->card(qt));
        auto* detail = w.top<LicenceDetailPage>();
        QVERIFY(detail);
        // The detail page is pushed without a route name, so it is recognised by its type.
        QVERIFY(w.navigator->currentRouteName().isEmpty());
        // Just the first letter changes: "qt6-base" becomes "Qt6-base".
        QCOMPARE(detail->title(), QString("Qt6-base"));
        QCOMPARE(detail->text()->toPlainText(), packages[qt].license);
        QVERIFY(detail->text()->toPlainText().contains("GNU"));
        click(detail->findChild<QToolButton*>("LicenceDetailBack"));
        QTRY_COMPARE(w.top<LicensesView>(), view);
    }

    void cardTitleAndTextArePlain_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // clang-format off
        QTest::newRow("one character") << "x"         << "X";
        QTest::newRow("lower case")    << "spdlog"    << "Spdlog";
        // The first character "<" has no upper case, so the name comes through unchanged, tags
        // included.
        QTest::newRow("markup")        << "<b>bold</b>" << "<b>bold</b>";
        // clang-format on
    }
    void cardTitleAndTextArePlain() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        Package p;
        p.name = name;
        p.description = "<i>desc</i>";
        p.license = "# Heading\n<b>text</b>";
        // Even a licence flagged as markdown is shown as written. Rendering it would lose the "# "
        // and the tags, and the comparison of the plain text below would fail.
        p.isMarkdown = true;
        Window w;
        auto* view = new LicensesView({p});
        w.navigator->push(LicensesView::routeName(), view);
        auto* cardTitle = view->card(0)->findChild<QLabel*>("LicenseCardTitle");
        QCOMPARE(cardTitle->text(), title);
        // QLabel::text returns the source string whether or not it is drawn as markup, so the
        // format is checked separately. Qt's default, AutoText, could draw the "<b>" name in bold.
        QCOMPARE(cardTitle->textFormat(), Qt::PlainText);
        QCOMPARE(view->card(0)->findChild<QLabel*>("LicenseCardSubtitle")->textFormat(), Qt::PlainText);
        view->open(0);
        auto* detail = w.top<LicenceDetailPage>();
        QCOMPARE(detail->text()->toPlainText(), p.license);
        QCOMPARE(detail->findChild<QLabel*>("LicenceDetailTitle")->textFormat(), Qt::PlainText);
    }

    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        Store store;
        Window w;
        CoreTopMenu::onChanged(w.widget.get(), store.context(), CoreTopMenu::about);
        ::test::shootWindow(w.widget.get(), "about");
        w.top<AboutView>()->openLicenses();
        ::test::shootWindow(w.widget.get(), "licenses");
        auto* licenses = w.top<LicensesView>();
        licenses->open(0);
        ::test::shootWindow(w.widget.get(), "licence_detail");
        // Three pages are open above the shell, namely detail, licences and about, so three pops
        // lead back to it.
        w.navigator->pop();
        w.navigator->pop();
        w.navigator->pop();
        CoreTopMenu::onChanged(w.widget.get(), store.context(), CoreTopMenu::debug);
        auto* debug = w.top<DebugView>();
        // Waits for the late lines, so the pictures show loaded tabs.
        QTRY_VERIFY(!lineText(debug, "PushToken").isEmpty());
        // The names follow the tab order, so moving or adding a tab means changing this list and
        // the loop bound.
        const char* names[] = {"debug_user", "debug_settings", "debug_devices", "debug_app", "debug_tools"};
        for (int i = 0; i < 5; ++i) {
            debug->tabs()->setCurrentIndex(i);
            ::test::shootWindow(w.widget.get(), names[i]);
        }
        w.navigator->pop();
        // The flag is changed with the debug page closed; the page opened next is built without
        // debug mode, as in debugRouteIsEmptyWithoutDebugMode.
        appDebug().apply({});
        CoreTopMenu::onChanged(w.widget.get(), store.context(), CoreTopMenu::debug);
        ::test::shootWindow(w.widget.get(), "debug_off");
    }
};

}  // namespace softdesk

// The class uses Q_OBJECT inside a source file, so the moc output has to be included below for its
// test slots to be found.
SOFTDESK_TEST_MAIN(softdesk::DebugAboutViewTest)
#include "debug_about_view_test.moc"
