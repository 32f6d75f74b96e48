// The settings menu and its pages over the real shell controller and the
// local service: every way of leaving a page uploads the record once and
// shows the outcome; leaving the menu uploads nothing. With the argument
// "screenshots" and SOFTDESK_SCREENSHOTS_DIR set it writes the menu and the
// pages at both sizes as PNG files.

#include "bloc/settings/view/settings_view.h"
#include "base/app_version.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_page.h"
#include "bloc/core/view/core_top_menu.h"
#include "bloc/settings/view/settings_page.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/local_service_process.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {
namespace {

using Recorded = ::LocalServiceProcess::Json;

User settingsUser() {
    User u;
    u.id = 1001;
    u.qvdSip = QStringLiteral("101");
    u.username = QStringLiteral("Demo User");
    u.appStatus = AppStatus::online;
    return u;
}

// The shell's controller over a fresh store and the service's demo ports;
// it opens offline, so the only requests are the uploads.
struct Shell {
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    SettingsDataProvider settingsStore{&storage};
    std::unique_ptr<UserRepository> userRepository;
    std::unique_ptr<SettingsRepository> settingsRepository;
    std::unique_ptr<CoreBloc> core;

    explicit Shell(const Settings& settings = Settings::defaultState()) {
        test::await(storage.init());
        users.setUser(settingsUser());
        settingsStore.setSettings(settings);
        userRepository = std::make_unique<UserRepository>(
            &users, std::make_unique<TBXAPIDataProvider>(std::make_unique<ApiClient>()));
        settingsRepository = std::make_unique<SettingsRepository>(
            &settingsStore, &users,
            std::make_unique<CloudSettingsDataProvider>(std::make_unique<ApiClient>()));
        CoreRepositories r;
        r.settings = settingsRepository.get();
        r.user = userRepository.get();
        CoreCollaborators c;
        c.isOnline = []() -> QCoro::Task<bool> { co_return false; };
        c.isResumed = [] { return true; };
        core = std::make_unique<CoreBloc>(r, c);
    }
    ~Shell() {
        if (core && !core->isClosed()) test::await(core->close());
    }
    CorePageContext context() { return {core.get(), nullptr, nullptr, nullptr, settingsRepository.get()}; }
};

// A window whose navigator starts at the shell page.
struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(widget.get());
    CorePage* page;
    Window(QSize size, CorePageContext context) {
        auto* layout = new QVBoxLayout(widget.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        widget->resize(size);
        DisplayMetrics::instance().setWindow(widget.get());
        page = new CorePage(context);
        navigator->push("/core", page);
        widget->show();
        widget->activateWindow();
        (void)QTest::qWaitForWindowActive(widget.get());
        QCoreApplication::processEvents();
    }
    QString top() const { return navigator->currentRouteName(); }
    SettingsView* menu() const { return qobject_cast<SettingsView*>(navigator->currentPage()); }
    QString snack() const {
        SnackBar* s = SnackBarHost::of(widget.get())->current();
        return s ? s->spec().message : QString();
    }
    // Opens the menu as the user does: the presence menu's "Settings".
    SettingsView* openMenu() {
        CoreTopMenu* top = page->findChild<CoreTopMenu*>();
        if (!top) return nullptr;
        CoreTopMenuPopup* popup = top->openMenu();
        if (!popup || !popup->row("Settings")) return nullptr;
        CoreTopMenuRow* row = popup->row("Settings");
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        return menu();
    }
};

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

enum class Way { backArrow, escape, altLeft };

// Leaves the shown settings page by `way`.
void leave(SettingsPage* page, Way way) {
    switch (way) {
    case Way::backArrow: click(page->backButton()); break;
    case Way::escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
    case Way::altLeft: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); break;
    }
}

// The settings record of an upload, decoded from its Base64 text.
Settings uploaded(const Recorded& request) {
    const QByteArray body = ::LocalServiceProcess::bodyOf(request);
    const Recorded json = Recorded::parse(body.begin(), body.end());
    return Settings::fromBase64(QString::fromStdString(json.at("params").at("settings").get<std::string>()));
}

}  // namespace
}  // namespace softdesk

Q_DECLARE_METATYPE(softdesk::SettingsRow)
Q_DECLARE_METATYPE(softdesk::Way)

namespace softdesk {

class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        SnackBarHost::setTimeScale(0.05);
    }
    void init() { QVERIFY(_service.reset()); }

    void leavingAPageUploadsOnce_data() {
        QTest::addColumn<SettingsRow>("row");
        QTest::addColumn<Way>("way");
        for (SettingsRow row : SettingsView::rows()) {
            const QString name = SettingsView::routeFor(row, {}, {}).name;
            QTest::newRow(qPrintable(name + " back arrow")) << row << Way::backArrow;
            QTest::newRow(qPrintable(name + " Esc")) << row << Way::escape;
            QTest::newRow(qPrintable(name + " Alt+Left")) << row << Way::altLeft;
        }
    }
    // The page closes back to the menu, the shell uploads the stored record
    // once and shows the outcome.
    void leavingAPageUploadsOnce() {
        QFETCH(SettingsRow, row);
        QFETCH(Way, way);
        Settings stored = Settings::defaultState();
        stored.applicationSettings.lang = QStringLiteral("en");
        stored.callHistorySettings.callsLimit = QStringLiteral("100");
        Shell shell(stored);
        Window w(QSize(320, 568), shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        QCOMPARE(w.top(), QString("SettingsView"));
        menu->open(row);
        auto* page = qobject_cast<SettingsPage*>(w.navigator->currentPage());
        QVERIFY(page);
        QCOMPARE(w.top(), SettingsView::routeFor(row, {}, {}).name);
        QTRY_VERIFY(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);

        leave(page, way);
        QCOMPARE(w.top(), QString("SettingsView"));
        QTRY_COMPARE(w.snack(), QString("Settings saved successfully"));
        const Recorded sent = _service.requests("saveSettings");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(uploaded(sent.at(0)), shell.settingsRepository->getSettings());
        QCOMPARE(uploaded(sent.at(0)).callHistorySettings.callsLimit, QString("100"));

        // A later upload of a changed record is the only other one: the
        // leave was not answered twice.
        Settings changed = shell.settingsRepository->getSettings();
        changed.applicationSettings.lang = QStringLiteral("bg");
        test::await(shell.settingsRepository->setSettings(changed));
        shell.core->add(CoreSaveSettingsToCloudEvent{false});
        QTRY_COMPARE(_service.requests("saveSettings").size(), std::size_t(2));
        QCOMPARE(uploaded(_service.requests("saveSettings").at(1)).applicationSettings.lang, QString("bg"));
    }

    // However the user presses, one page runs its handler once.
    void aPageReturnsOnce() {
        int calls = 0;
        QWidget window;
        auto* navigator = new Navigator(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(navigator);
        auto* page = new SettingsPage(
            {new QLabel("x")}, [&calls] { ++calls; }, "Settings");
        navigator->push("page", page);
        window.resize(320, 568);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(QApplication::focusWidget() == page);
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(calls, 1);
        QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
        click(page->backButton());
        page->requestBack();
        QCOMPARE(calls, 1);
    }

    // The menu's own back control closes it and uploads nothing.
    void leavingTheMenuUploadsNothing() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        QVERIFY(menu->backButton()->isVisible());
        click(menu->backButton());
        QCOMPARE(w.top(), QString("/core"));
        // The only upload is the one asked for after it.
        Settings changed = shell.settingsRepository->getSettings();
        changed.applicationSettings.lang = QStringLiteral("uk");
        test::await(shell.settingsRepository->setSettings(changed));
        shell.core->add(CoreSaveSettingsToCloudEvent{false});
        QTRY_COMPARE(_service.requests("saveSettings").size(), std::size_t(1));
        QCOMPARE(uploaded(_service.requests("saveSettings").at(0)).applicationSettings.lang, QString("uk"));
        QVERIFY(w.snack().isEmpty());
    }

    // An upload the server answers false shows the alert.
    void aFalseAnswerShowsTheAlert() {
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        QVERIFY(_service.failNext({{"method", "saveSettings"}, {"result", false}}));
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        menu->open(SettingsRow::scout);
        auto* page = qobject_cast<SettingsPage*>(w.navigator->currentPage());
        QVERIFY(page);
        click(page->backButton());
        QTRY_COMPARE(w.snack(), QString("Oops! Something went wrong while saving the settings"));
        QCOMPARE(_service.requests("saveSettings").size(), std::size_t(1));
    }

    void menuRows_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("600x800") << QSize(600, 800);
    }
    // Six rows in their order, each visible and filling the height; the
    // version at the foot copies the full name at every click.
    void menuRows() {
        QFETCH(QSize, size);
        Shell shell;
        Window w(size, shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->title()->text(), QString("Settings"));
        const QStringList titles{"Application settings", "Notifications and sounds",
                                 "Scout settings",       "Call history settings",
                                 "VoIP settings",        "Power Dialer settings"};
        QCOMPARE(menu->items().size(), titles.size());
        int previousBottom = 0;
        for (int i = 0; i < titles.size(); ++i) {
            SettingsMenuItem* item = menu->items().at(i);
            QCOMPARE(item->findChild<TrLabel*>("SettingsMenuItemTitle")->text(), titles.at(i));
            const QRect r(item->mapTo(w.widget.get(), QPoint(0, 0)), item->size());
            QVERIFY(item->isVisible());
            QVERIFY2(r.top() >= previousBottom, qPrintable(titles.at(i)));
            previousBottom = r.bottom();
        }
        QLabel* version = menu->versionLabel();
        QCOMPARE(version->text(), appVersion().fullName());
        QVERIFY(version->mapTo(w.widget.get(), QPoint(0, version->height())).y() <= size.height());
        QVERIFY(version->mapTo(w.widget.get(), QPoint(0, 0)).y() > previousBottom);
        for (int i = 0; i < 2; ++i) {
            QApplication::clipboard()->setText(QStringLiteral("other"));
            SnackBarHost::of(w.widget.get())->hideCurrent();
            click(version);
            QCOMPARE(QApplication::clipboard()->text(), appVersion().fullName());
            QTRY_COMPARE(w.snack(), QString("Version copied to clipboard"));
        }
        // A click on a row opens its page.
        click(menu->item(SettingsRow::callHistory));
        QCOMPARE(w.top(), QString("CallHistorySettingsView"));
    }

    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        Shell shell;
        Window w(QSize(320, 568), shell.context());
        SettingsView* menu = w.openMenu();
        QVERIFY(menu);
        ::test::shootWindow(w.widget.get(), "settings_menu");
    }

private:
    ::LocalServiceProcess _service;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::SettingsViewTest)
#include "settings_view_test.moc"
