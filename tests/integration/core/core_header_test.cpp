// The shell's header, presence menu and bottom navigation, driven through
// the real shell controller (local service), the real call engine
// (registered at Kamailio) and the session controller. With the argument
// "screenshots" and SOFTDESK_SCREENSHOTS_DIR set it writes the shell's
// states at both sizes as PNG files.

#include "app/translations/app_translations.h"
#include "base/app_debug.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_header_view.h"
#include "bloc/core/view/core_navigation_bar.h"
#include "bloc/core/view/core_navigation_fragment.h"
#include "bloc/core/view/core_navigation_menu.h"
#include "bloc/core/view/core_page.h"
#include "bloc/core/view/core_top_menu.h"
#include "bloc/core/view/lost_connection_modal.h"
#include "bloc/dialer/dialer_view.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "env/env.h"
#include "repositories/authentication_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/kamailio_rig.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/shell_stores.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/uri_helper.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {
namespace {

using Recorded = ::LocalServiceProcess::Json;

User shellUser() {
    User u;
    u.id = 1001;
    u.qvdSip = QStringLiteral("101");
    u.username = QStringLiteral("Demo User");
    u.appStatus = AppStatus::online;
    return u;
}

// The shell's and the session's controllers over a fresh store and the
// service's demo ports; the shell opens offline, so it makes no checks.
struct Shell : test::ShellStores {
    std::unique_ptr<CoreBloc> core;
    std::unique_ptr<AuthenticationBloc> authentication;

    explicit Shell(const QString& lang = QStringLiteral("en"))
        : ShellStores(shellUser(), withLanguage(lang)) {
        CoreRepositories r;
        r.authentication = authenticationRepository.get();
        r.settings = settingsRepository.get();
        r.user = userRepository.get();
        CoreCollaborators c;
        c.isOnline = []() -> QCoro::Task<bool> { co_return false; };
        c.isResumed = [] { return true; };
        core = std::make_unique<CoreBloc>(r, c);
    }
    static Settings withLanguage(const QString& lang) {
        Settings settings = Settings::defaultState();
        settings.applicationSettings.lang = lang;
        return settings;
    }
    // The session controller signs the stored user in again when it starts,
    // so only the sign-out test makes one.
    AuthenticationBloc* startSession() {
        authentication = std::make_unique<AuthenticationBloc>(authenticationRepository.get());
        return authentication.get();
    }
    ~Shell() {
        if (core && !core->isClosed()) test::await(core->close());
        if (authentication && !authentication->isClosed()) test::await(authentication->close());
    }
};

// A window with a navigator whose first route is the shell page.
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
        QCoreApplication::processEvents();
    }
    CoreHeaderView* header() const { return page->findChild<CoreHeaderView*>(); }
    CoreTopMenu* menu() const { return page->findChild<CoreTopMenu*>(); }
    CoreNavigationBar* bar() const { return page->findChild<CoreNavigationBar*>(); }
    CoreNavigationFragment* fragment() const { return page->findChild<CoreNavigationFragment*>(); }
    SnackBar* snackBar() const { return SnackBarHost::of(widget.get())->current(); }
};

QColor textColorOf(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

void click(QWidget* w);

// The shell opens offline: its lost-connection dialog comes, takes the
// keyboard and is closed here, so that nothing takes it later.
void dismissLostConnection(Window& w) {
    auto* lost = w.page->findChild<LostConnectionModal*>();
    QTRY_VERIFY(lost && lost->isDialogShown() && lost->closeButton());
    click(lost->closeButton());
    QTRY_VERIFY(!lost->isDialogShown());
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// The badge's colour at the corner of the icon, where it sits (left of its
// number).
bool hasBadge(const QImage& image) {
    const int corner = CoreNavigationMenu::kIconOrigin + CoreNavigationMenu::kIconSize - 2;
    return image.pixelColor(corner - 6, corner).rgb() == styles::kDarkRed.rgb();
}

}  // namespace

class CoreHeaderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY(_kamailio.start());
        _engine = std::make_unique<test::EngineFixture>("101");
        QVERIFY(_engine->waitRegistered());
        QTRY_COMPARE(int(_engine->s().kamailioTransportStatus), int(KamailioTransportStatus::connected));
    }
    void cleanupTestCase() {
        _engine.reset();
        appTranslations().setLanguage("en");
    }
    void init() {
        QVERIFY(_service.reset());
        report(SIPUATransportStates::connected, SIPUARegistrationStates::registered);
    }
    void cleanup() {
        appDebug().apply({});
        UriHelper::setOpener({});
        appTranslations().setLanguage("en");
    }

    void presenceColours_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<AppStatus>("status");
        QTest::addColumn<QRgb>("colour");
        // clang-format off
        QTest::newRow("Do not disturb all day") << "dnd1d" << AppStatus::dnd1d << QRgb(0xFFF2994A);
        QTest::newRow("Do not disturb 1h") << "dnd1h" << AppStatus::dnd1h << QRgb(0xFFF2994A);
        QTest::newRow("Do not disturb") << "dnd" << AppStatus::dnd << QRgb(0xFFEB5757);
        // clang-format on
    }
    // Choosing a presence reaches the controller and the server; the
    // button, the profile row and the dots then show its colour.
    void presenceColours() {
        QFETCH(QString, key);
        QFETCH(AppStatus, status);
        QFETCH(QRgb, colour);
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        QCOMPARE(w.menu()->ringColor()->rgba(), styles::kGreen.rgba());

        click(w.menu());
        QVERIFY(w.menu()->popup());
        click(w.menu()->popup()->row(key));
        QVERIFY(!w.menu()->popup());
        QTRY_COMPARE(int(shell.core->state().appStatus), int(status));
        QTRY_VERIFY_WITH_TIMEOUT(!_service.requests("catchTbxSipStatus").empty(), 10000);
        const QByteArray body = ::LocalServiceProcess::bodyOf(_service.requests("catchTbxSipStatus").back());
        QCOMPARE(Recorded::parse(body.begin(), body.end()).at("params").at("tbxOffline").get<bool>(), true);

        QCOMPARE(w.menu()->ringColor()->rgba(), colour);
        CoreTopMenuPopup* popup = w.menu()->openMenu();
        CoreTopMenuRow* profile = popup->rows().at(0);
        QCOMPARE(int(profile->kind()), int(CoreTopMenuRow::Kind::profile));
        QCOMPARE(profile->dotColor()->rgba(), colour);
        QCOMPARE(profile->label()->text(), QString("Demo User"));
        QCOMPARE(profile->presenceLabel()->text(), trKey(appStatusText(status)));
        QCOMPARE(textColorOf(profile->presenceLabel()).rgba(), colour);
        for (const CoreTopMenuSwitchItem* item : CoreTopMenu::_getSwitchItems()) {
            const QRgb expected = item->key == key ? colour : QRgb(0xFF979797);
            QCOMPARE(popup->row(item->key)->dotColor()->rgba(), expected);
        }

        // Back online from the menu: green again, reported as on line.
        click(popup->row("online"));
        QTRY_COMPARE(int(shell.core->state().appStatus), int(AppStatus::online));
        QCOMPARE(w.menu()->ringColor()->rgba(), styles::kGreen.rgba());
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests("catchTbxSipStatus").size() == 2, 10000);
        const QByteArray back = ::LocalServiceProcess::bodyOf(_service.requests("catchTbxSipStatus").back());
        QCOMPARE(Recorded::parse(back.begin(), back.end()).at("params").at("tbxOffline").get<bool>(), false);
    }

    void ringAndSpinner_data() {
        QTest::addColumn<SIPUATransportStates>("transport");
        QTest::addColumn<SIPUARegistrationStates>("registration");
        QTest::addColumn<bool>("ring");
        QTest::addColumn<bool>("spinner");
        using T = SIPUATransportStates;
        using R = SIPUARegistrationStates;
        // clang-format off
        QTest::newRow("connected, registered") << T::connected << R::registered << true << false;
        QTest::newRow("connected, failed") << T::connected << R::registrationFailed << true << true;
        QTest::newRow("disconnected, failed") << T::disconnected << R::registrationFailed << false << true;
        QTest::newRow("disconnected, registered") << T::disconnected << R::registered << true << false;
        QTest::newRow("connecting, registered") << T::connecting << R::registered << true << true;
        QTest::newRow("connecting, failed") << T::connecting << R::registrationFailed << false << true;
        // clang-format on
    }
    // The engine's reports of its link, as the agent gives them, decide the
    // ring and the spinner of the button.
    void ringAndSpinner() {
        QFETCH(SIPUATransportStates, transport);
        QFETCH(SIPUARegistrationStates, registration);
        QFETCH(bool, ring);
        QFETCH(bool, spinner);
        Shell shell;
        shell.core->add(UserSetAppStatusCoreEvent{AppStatus::dnd});
        QTRY_COMPARE(int(shell.core->state().appStatus), int(AppStatus::dnd));
        Window w(QSize(320, 568), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        report(transport, registration);
        QCOMPARE(w.menu()->ringColor().has_value(), ring);
        if (ring) QCOMPARE(w.menu()->ringColor()->rgba(), styles::kRed.rgba());
        QCOMPARE(w.menu()->isSpinnerShown(), spinner);
        QCOMPARE(w.menu()->spinner()->isVisible(), spinner);
        QCOMPARE(w.menu()->spinner()->color().rgba(), styles::kOrange.rgba());
        QCOMPARE(w.menu()->spinner()->strokeWidth(), 2.0);
    }

    void debugRowOnlyInDebugMode_data() {
        QTest::addColumn<bool>("debugMode");
        QTest::addColumn<QStringList>("keys");
        const QStringList common{"", "",         "online",  "dnd1h", "dnd1d", "dnd",
                                 "", "Settings", "Support", "About", "Logout"};
        // clang-format off
        QTest::newRow("off") << false << common;
        QTest::newRow("on") << true << (common + QStringList{"Debug"});
        // clang-format on
    }
    void debugRowOnlyInDebugMode() {
        QFETCH(bool, debugMode);
        QFETCH(QStringList, keys);
        if (debugMode) appDebug().apply({{"QVD_DEBUG", "true"}});
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        CoreTopMenuPopup* popup = w.menu()->openMenu();
        QStringList shown;
        for (const CoreTopMenuRow* row : popup->rows())
            shown << row->key();
        QCOMPARE(shown, keys);
        // Only the entries can be chosen; the panel fits in the window.
        for (const CoreTopMenuRow* row : popup->rows())
            QCOMPARE(row->isEnabled(), row->kind() == CoreTopMenuRow::Kind::entry);
        QCOMPARE(popup->panel()->width(), 250);
        QVERIFY(w.widget->rect().contains(popup->panel()->geometry()));
    }

    // Choosing the profile row or a divider does nothing: the menu stays.
    void profileAndDividersAreInert() {
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        test::LogCapture logs;
        CoreTopMenuPopup* popup = w.menu()->openMenu();
        click(popup->rows().at(0));
        click(popup->rows().at(1));
        QCoreApplication::processEvents();
        QCOMPARE(w.menu()->popup(), popup);
        QVERIFY(logs.matching("CoreTopMenu:onChanged").isEmpty());
        // A click beside the panel closes it.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(w.widget->width() - 5, w.widget->height() - 5));
        QVERIFY(!w.menu()->popup());
    }

    void supportOpensTheLink_data() {
        QTest::addColumn<bool>("opens");
        // clang-format off
        QTest::newRow("opened") << true;
        QTest::newRow("cannot open") << false;
        // clang-format on
    }
    void supportOpensTheLink() {
        QFETCH(bool, opens);
        QList<QUrl> opened;
        UriHelper::setOpener([&](const QUrl& url) {
            opened << url;
            return opens;
        });
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        click(w.menu()->openMenu()->row("Support"));
        QCOMPARE(opened, QList<QUrl>{QUrl(Env::support())});
        if (opens) {
            QVERIFY(!w.snackBar());
        } else {
            QVERIFY(w.snackBar());
            QCOMPARE(w.snackBar()->spec().message, "Could not launch " + Env::support());
        }
    }

    // A message (here a long-lived alert) sits above the navigation, which
    // stays free to tap.
    void alertsLeaveTheNavigationFree_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("message");
        const QString longMessage = QStringLiteral(
            "Service unavailable. An error occurred while retrieving data. Please reload your data using "
            "the button below.");
        QTest::newRow("320x568") << QSize(320, 568) << QStringLiteral("Service unavailable");
        QTest::newRow("600x800") << QSize(600, 800) << QStringLiteral("Service unavailable");
        QTest::newRow("320x568, a long message") << QSize(320, 568) << longMessage;
    }
    void alertsLeaveTheNavigationFree() {
        QFETCH(QSize, size);
        QFETCH(QString, message);
        Shell shell;
        Window w(size, {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        QVERIFY(SnackBarAlert::show(w.page, message));
        QCoreApplication::processEvents();
        const int barTop = w.bar()->mapTo(w.widget.get(), QPoint(0, 0)).y();
        QTRY_VERIFY(w.snackBar()->geometry().bottom() < barTop);
        click(w.bar()->items().at(2));
        QTRY_VERIFY(w.bar()->items().at(2)->isSelected());
        QVERIFY(w.snackBar());
        // A tap where the user sees an item reaches that item, not the
        // alert: the widget under each item's centre is the item (or inside
        // it), and a click there selects it.
        QWidget* hitOfSelected = nullptr;
        for (int i = 0; i < w.bar()->items().size(); ++i) {
            QWidget* item = w.bar()->items().at(i);
            const QPoint at = item->mapTo(w.widget.get(), item->rect().center());
            QWidget* hit = w.widget->childAt(at);
            QVERIFY2(hit && (hit == item || item->isAncestorOf(hit)), qPrintable(QString::number(i)));
            if (i == 1) hitOfSelected = hit;
        }
        QTest::mouseClick(hitOfSelected, Qt::LeftButton, {}, hitOfSelected->rect().center());
        QTRY_VERIFY(w.bar()->items().at(1)->isSelected());
        QVERIFY(w.snackBar());
    }

    // No bar covers a control: the do-not-disturb notice takes room of its
    // own above the navigation, and every key of the dial pad (the call and
    // SMS keys of its last row too) stays in sight, clear of it.
    void dndNoticeLeavesTheDialPadFree_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("600x800") << QSize(600, 800);
    }
    void dndNoticeLeavesTheDialPadFree() {
        QFETCH(QSize, size);
        Shell shell;
        shell.core->add(UserSetAppStatusCoreEvent{AppStatus::dnd});
        QTRY_COMPARE(int(shell.core->state().appStatus), int(AppStatus::dnd));
        Window w(size, {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        QTRY_VERIFY(w.snackBar() && w.snackBar()->isVisible());
        QCOMPARE(w.snackBar()->spec().message, QString("You are in Do Not Disturb mode"));
        DialerView* dialer = nullptr;
        QTRY_VERIFY((dialer = w.page->findChild<DialerView*>()) && dialer->isVisible());
        const auto inWindow = [&w](QWidget* widget) {
            return QRect(widget->mapTo(w.widget.get(), QPoint(0, 0)), widget->size());
        };
        // The keys that lie under the notice or out of the pad's sight,
        // once the page is laid out again and the pad has sized its keys.
        const auto hidden = [&] {
            QStringList out;
            const QRect notice = inWindow(w.snackBar());
            if (notice.bottom() >= inWindow(w.bar()).top()) out << "navigation";
            for (const DialerKey key : {DialerKey::one, DialerKey::asterisk, DialerKey::zero, DialerKey::hash,
                                        DialerKey::sms, DialerKey::call, DialerKey::delete_}) {
                const QRect button = inWindow(dialer->pad()->button(key));
                if (button.intersects(notice) || !inWindow(dialer).contains(button))
                    out << QString::number(int(key));
            }
            if (inWindow(dialer->field()).intersects(notice)) out << "field";
            return out;
        };
        QTRY_VERIFY2(hidden().isEmpty(), qPrintable(hidden().join(", ")));
        ::test::shootWindowAt(w.widget.get(), "shell_dnd_notice", {size});
        if (QTest::currentTestFailed()) return;
        const QRect pad = inWindow(dialer);
        // The notice gone, the pad has its room back.
        w.snackBar()->dismiss();
        QTRY_VERIFY(inWindow(dialer).height() > pad.height());
    }

    // The do-not-disturb notice is about the presence: choosing Online in
    // the menu takes it away as the presence changes, not when its own
    // time is up. Screenshots show the shell before and after.
    void dndNoticeGoesWithTheDnd_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("400x710") << QSize(400, 710);
        QTest::newRow("600x800") << QSize(600, 800);
    }
    void dndNoticeGoesWithTheDnd() {
        QFETCH(QSize, size);
        Shell shell;
        shell.core->add(UserSetAppStatusCoreEvent{AppStatus::dnd});
        QTRY_COMPARE(int(shell.core->state().appStatus), int(AppStatus::dnd));
        Window w(size, {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        QTRY_VERIFY(w.snackBar() && w.snackBar()->isVisible());
        QPointer<SnackBar> notice = w.snackBar();
        QCOMPARE(notice->spec().message, QString("You are in Do Not Disturb mode"));
        DialerView* dialer = nullptr;
        QTRY_VERIFY((dialer = w.page->findChild<DialerView*>()) && dialer->isVisible());
        ::test::shootWindowAt(w.widget.get(), "shell_dnd_before_online", {size});
        if (QTest::currentTestFailed()) return;

        click(w.menu());
        QVERIFY(w.menu()->popup());
        click(w.menu()->popup()->row("online"));
        QTRY_COMPARE(int(shell.core->state().appStatus), int(AppStatus::online));
        QCoreApplication::processEvents();
        QVERIFY(!notice || !notice->isVisible());
        QVERIFY(!w.snackBar());
        ::test::shootWindowAt(w.widget.get(), "shell_dnd_after_online", {size});
    }

    // An alert goes with the page it was shown on: another tab, or another
    // route over the shell, takes it away; one of the new page stays.
    void alertLeavesWithItsPage_data() {
        QTest::addColumn<bool>("route");
        QTest::newRow("another tab") << false;
        QTest::newRow("a route over the shell") << true;
    }
    void alertLeavesWithItsPage() {
        QFETCH(bool, route);
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        QWidget* tab = w.fragment()->currentPage();
        QVERIFY(tab);
        QVERIFY(SnackBarAlert::show(tab, QStringLiteral("Service unavailable")));
        QVERIFY(w.snackBar());
        QWidget* next = nullptr;
        if (route) {
            next = new QWidget;
            w.navigator->push("/next", next);
        } else {
            click(w.bar()->items().at(0));
            QTRY_VERIFY(w.fragment()->currentPage() && w.fragment()->currentPage() != tab);
            next = w.fragment()->currentPage();
        }
        QTRY_VERIFY(!w.snackBar());
        QVERIFY(SnackBarAlert::show(next, QStringLiteral("Service unavailable")));
        QCoreApplication::processEvents();
        QVERIFY(w.snackBar());
    }

    void logoutSignsOut() {
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.startSession()});
        test::LogCapture logs;
        click(w.menu()->openMenu()->row("Logout"));
        // The session's own start-up sign-in may sign out as well (the demo
        // user has no password here): the request counts, not the calls.
        QTRY_COMPARE(logs.matching("AuthenticationBloc:_onAuthenticationLogoutRequested").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!_service.requests("qvdApplicationLogout").empty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shell.users.getUser(), 10000);
    }

    // A sign-out shows at once that it is under way: the menu button spins
    // and takes no more input, and the window stays responsive. The session
    // ends here at once; a server that never answers holds the sign-out up
    // for its bound only, long before the client's own time-outs. A second
    // request meanwhile sends nothing more.
    void logoutShowsProgressAndEndsWhenTheServerHangs() {
        Shell shell;
        // The start-up sign-in neither signs out nor hangs: it fails.
        QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"}, {"httpStatus", 500}, {"times", 10}}));
        QVERIFY(_service.failNext({{"method", "qvdApplicationLogout"}, {"timeout", true}}));
        shell.authenticationRepository->setLogoutServerWait(std::chrono::milliseconds(3000));
        Window w(QSize(320, 568), {shell.core.get(), _engine->bloc.get(), shell.startSession()});
        QTRY_VERIFY_WITH_TIMEOUT(!_service.requests("qvdApplicationGetSips").empty(), 10000);
        QVERIFY(!w.menu()->isSpinnerShown());
        QVERIFY(w.menu()->isEnabled());

        QElapsedTimer clock;
        clock.start();
        click(w.menu()->openMenu()->row("Logout"));
        QCoreApplication::processEvents();
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(w.menu()->isSpinnerShown());
        QVERIFY(w.menu()->spinner()->isVisible());
        QVERIFY(!w.menu()->isEnabled());
        click(w.menu());
        QVERIFY(!w.menu()->popup());
        shell.authentication->add(AuthenticationLogoutRequested{});
        QCoreApplication::processEvents();
        QVERIFY(!shell.users.getUser());  // ended here, the server still being told
        QTRY_COMPARE(int(shell.authentication->state().status), int(AuthenticationStatus::unauthenticated));
        QTRY_VERIFY_WITH_TIMEOUT(!_service.requests("qvdApplicationLogout").empty(), 10000);

        QTRY_VERIFY_WITH_TIMEOUT(!w.menu()->isSpinnerShown(), 10000);
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(_service.requests("qvdApplicationLogout").size(), std::size_t(1));
    }

    // A new header applies the stored language and shows the dial pad; a
    // change of language in the settings does it again from any page.
    void languageChangeShowsTheDialPad() {
        Shell shell("ru");
        QList<int> indexes;
        connect(shell.core.get(), &BlocBase::stateChanged, this,
                [&] { indexes << shell.core->state().navigationIndex; });
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        QTRY_COMPARE(indexes, (QList<int>{0, 2}));
        QCOMPARE(appTranslations().language(), QString("ru"));
        QCOMPARE(w.header()->title()->text(), QString::fromUtf8("Набор номера"));

        click(w.bar()->items().at(4));
        QTRY_COMPARE(shell.core->state().navigationIndex, 4);
        QCOMPARE(w.header()->title()->text(), QString::fromUtf8("Контакты"));
        indexes.clear();
        Settings settings = *shell.settingsStore.getSettings();
        settings.applicationSettings.lang = "pl";
        shell.settingsStore.setSettings(settings);
        shell.core->add(ApplyAppSettingsEvent{});
        QTRY_COMPARE(indexes.value(indexes.size() - 1, -1), 2);
        QVERIFY(indexes.contains(0));
        QCOMPARE(appTranslations().language(), QString("pl"));
        QCOMPARE(w.header()->currentState()->lang, QString("pl"));
        QCOMPARE(w.header()->title()->text(), QString::fromUtf8("Wybieranie"));
        QCOMPARE(w.fragment()->shownIndex(), 2);
        QCOMPARE(w.bar()->items().at(2)->toolTip(), QString::fromUtf8("Wybieranie"));
    }

    void messengerBadge_data() {
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("3") << 3;
        QTest::newRow("0") << 0;
        QTest::newRow("12") << 12;
        // clang-format on
    }
    // The badge shows the count on the messenger entry only, on its normal
    // and its selected icon.
    void messengerBadge() {
        QFETCH(int, count);
        Shell shell;
        Window w(QSize(320, 568), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        shell.core->add(DialogsWSSCoreEvent{count});
        QTRY_COMPARE(w.bar()->items().at(0)->count(), count);
        for (int selected : {2, 0}) {
            click(w.bar()->items().at(selected));
            QTRY_VERIFY(w.bar()->items().at(selected)->isSelected());
            for (const CoreNavigationBarItem* item : w.bar()->items()) {
                const bool badge = item->navigationIndex() == 0 && count > 0;
                QCOMPARE(hasBadge(item->image()), badge);
                if (item->navigationIndex() != 0) QCOMPARE(item->count(), 0);
            }
            QCOMPARE(w.bar()->items().at(0)->iconAsset(),
                     QString(selected == 0 ? "assets/images/icon_menu/icon_menu_messanger_active.svg"
                                           : "assets/images/icon_menu/icon_menu_messanger.svg"));
        }
    }

    // An open menu keeps its rows (the one under the pointer too) while the
    // shell and the call engine change states that the rows do not show;
    // a new presence shows in it.
    void openMenuKeepsItsRowsUntilTheyChange() {
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        click(w.menu());
        CoreTopMenuPopup* popup = w.menu()->popup();
        QVERIFY(popup);
        const QPointer<CoreTopMenuRow> online = popup->row("online");
        QSignalSpy coreStates(shell.core.get(), &BlocBase::stateChanged);
        QSignalSpy engineStates(_engine->bloc.get(), &BlocBase::stateChanged);
        shell.core->add(CoreScreenSizeChangedEvent{QSize(500, 700)});
        report(SIPUATransportStates::connected, SIPUARegistrationStates::registrationFailed);
        report(SIPUATransportStates::connected, SIPUARegistrationStates::registered);
        QTRY_VERIFY(!coreStates.isEmpty() && engineStates.size() >= 2);
        QCOMPARE(w.menu()->popup(), popup);
        QVERIFY(online);
        QCOMPARE(popup->row("online"), online.data());

        shell.core->add(UserSetAppStatusCoreEvent{AppStatus::dnd});
        QTRY_COMPARE(popup->row("dnd")->dotColor()->rgba(), QColor::fromRgba(0xFFEB5757).rgba());
        QCOMPARE(popup->row("online")->dotColor()->rgba(), QRgb(0xFF979797));
    }

    // The arrow keys walk the entries (past the profile row and the
    // dividers, round at the ends); Enter chooses one, Escape closes.
    void menuAnswersTheArrowKeys_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("reached");
        using K = QList<int>;
        // clang-format off
        QTest::newRow("down to the first entry") << K{Qt::Key_Down} << "online";
        QTest::newRow("up from the start to the last") << K{Qt::Key_Up} << "Logout";
        QTest::newRow("down past the divider") << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                                               << "Settings";
        QTest::newRow("round the end") << K{Qt::Key_Up, Qt::Key_Down} << "online";
        QTest::newRow("back up") << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "dnd1h";
        // clang-format on
    }
    void menuAnswersTheArrowKeys() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, reached);
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        click(w.menu());
        CoreTopMenuPopup* popup = w.menu()->popup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->hasFocus());
        QVERIFY(!popup->currentRow());
        for (int key : keys)
            QTest::keyClick(popup, Qt::Key(key));
        QVERIFY(popup->currentRow());
        QCOMPARE(popup->currentRow()->key(), reached);
        QVERIFY(popup->currentRow()->isHighlighted());
        for (CoreTopMenuRow* row : popup->rows())
            QCOMPARE(row->isHighlighted(), row == popup->currentRow());
        if (reached != "dnd1h") return;
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_COMPARE(int(shell.core->state().appStatus), int(AppStatus::dnd1h));
        QVERIFY(!w.menu()->popup());
    }

    // Tab and Shift+Tab keep the keyboard in the open menu (they walk the
    // entries as Down and Up), so the arrows and Escape still reach it; so
    // does a control under it that takes the focus.
    void menuKeepsTheKeyboard() {
        Shell shell;
        Window w(QSize(400, 710), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        dismissLostConnection(w);
        if (QTest::currentTestFailed()) return;
        click(w.menu());
        QPointer<CoreTopMenuPopup> popup = w.menu()->popup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->hasFocus());
        QTest::keyClick(popup, Qt::Key_Tab);
        QTest::keyClick(popup, Qt::Key_Tab);
        QVERIFY(popup->hasFocus());
        QCOMPARE(popup->currentRow()->key(), QString("dnd1h"));
        QTest::keyClick(popup, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(popup->hasFocus());
        QCOMPARE(popup->currentRow()->key(), QString("online"));
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(popup->currentRow()->key(), QString("dnd1h"));
        ::test::shootWindowAtThreeSizes(w.widget.get(), "shell_menu_after_tabs");
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup || !popup->isVisible());
        QVERIFY(!w.menu()->popup());

        popup = w.menu()->openMenu();
        QTRY_VERIFY(popup->hasFocus());
        QWidget* other = w.fragment()->currentPage()->findChild<QLineEdit*>();
        QVERIFY(other);
        other->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(popup->hasFocus());
        QTest::keyClick(popup, Qt::Key_Up);
        QCOMPARE(popup->currentRow()->key(), QString("Logout"));
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup || !popup->isVisible());
    }

    // One row shows highlighted: the one the pointer or the keys reached
    // last; the pointer leaving a row the keys have left changes nothing.
    void oneHighlightForPointerAndKeys() {
        Shell shell;
        Window w(QSize(400, 710), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        dismissLostConnection(w);
        if (QTest::currentTestFailed()) return;
        click(w.menu());
        CoreTopMenuPopup* popup = w.menu()->popup();
        QVERIFY(popup);
        QTRY_VERIFY(popup->hasFocus());
        const auto highlighted = [popup] {
            QStringList keys;
            for (CoreTopMenuRow* row : popup->rows())
                if (row->isHighlighted()) keys << row->key();
            return keys;
        };
        const auto enter = [](QWidget* row) {
            const QPointF at(row->rect().center());
            QEnterEvent event(at, row->mapTo(row->window(), at), row->mapToGlobal(at));
            QCoreApplication::sendEvent(row, &event);
        };
        const auto leave = [](QWidget* row) {
            QEvent event(QEvent::Leave);
            QCoreApplication::sendEvent(row, &event);
        };
        enter(popup->row("dnd"));
        QCOMPARE(highlighted(), QStringList{"dnd"});
        QVERIFY(popup->currentRow());
        QCOMPARE(popup->currentRow()->key(), QString("dnd"));
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(highlighted(), QStringList{"Settings"});
        QVERIFY(popup->row("dnd")->isUnderPointer());
        leave(popup->row("dnd"));
        QCOMPARE(highlighted(), QStringList{"Settings"});
        enter(popup->row("About"));
        QCOMPARE(highlighted(), QStringList{"About"});
        leave(popup->row("About"));
        QCOMPARE(highlighted(), QStringList{});
        QTest::keyClick(popup, Qt::Key_Up);
        QCOMPARE(highlighted(), QStringList{"Logout"});
        // The pointer on one row, the keys moved to another.
        enter(popup->row("dnd1d"));
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(highlighted(), QStringList{"dnd"});
        ::test::shootWindowAtThreeSizes(w.widget.get(), "shell_menu_pointer_and_keys");
    }

    // A tap on the selected entry sends the event again and keeps the page.
    void tapOnTheSelectedEntry() {
        Shell shell;
        Window w(QSize(600, 800), {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
        QTRY_COMPARE(w.fragment()->shownIndex(), 2);
        QWidget* dialPad = w.fragment()->currentPage();
        test::LogCapture logs;
        click(w.bar()->items().at(2));
        QTRY_COMPARE(logs.matching("CoreBloc:_navigatePage 2").size(), 1);
        QCOMPARE(w.fragment()->currentPage(), dialPad);
        // Another entry makes its page anew.
        click(w.bar()->items().at(1));
        QTRY_COMPARE(w.fragment()->shownIndex(), 1);
        QVERIFY(w.fragment()->currentPage() != dialPad);
        QCOMPARE(w.header()->title()->text(), QString("Call History"));
        QCOMPARE(w.bar()->items().at(1)->toolTip(), QString("Call History"));
    }

    void screenshots() {
        const QString dir = qEnvironmentVariable("SOFTDESK_SCREENSHOTS_DIR");
        if (dir.isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        QVERIFY(QDir().mkpath(dir));
        auto save = [&](Window& w, const QString& name) {
            QTest::qWait(60);
            const QSize size = w.widget->size();
            const QString file =
                QString("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
            QVERIFY2(w.widget->grab().save(file), qPrintable(file));
        };
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            Shell shell;
            Window w(size, {shell.core.get(), _engine->bloc.get(), shell.authentication.get()});
            QTRY_COMPARE(w.fragment()->shownIndex(), 2);
            save(w, "shell_header");
            shell.core->add(DialogsWSSCoreEvent{3});
            QTRY_COMPARE(w.bar()->items().at(0)->count(), 3);
            save(w, "shell_badge");
            shell.core->add(UserSetAppStatusCoreEvent{AppStatus::dnd1d});
            QTRY_COMPARE(int(shell.core->state().appStatus), int(AppStatus::dnd1d));
            report(SIPUATransportStates::connected, SIPUARegistrationStates::registrationFailed);
            w.menu()->openMenu();
            save(w, "shell_menu");
            w.menu()->popup()->close();
            report(SIPUATransportStates::connected, SIPUARegistrationStates::registered);
            QVERIFY(SnackBarAlert::show(w.fragment()->currentPage(), QStringLiteral("Service unavailable")));
            save(w, "shell_alert");
        }
        // A sign-out under way (the server holds it).
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            QVERIFY(_service.reset());
            Shell shell;
            QVERIFY(
                _service.failNext({{"method", "qvdApplicationGetSips"}, {"httpStatus", 500}, {"times", 10}}));
            QVERIFY(_service.failNext({{"method", "qvdApplicationLogout"}, {"delayMs", 1500}}));
            Window w(size, {shell.core.get(), _engine->bloc.get(), shell.startSession()});
            QTRY_COMPARE(w.fragment()->shownIndex(), 2);
            report(SIPUATransportStates::connected, SIPUARegistrationStates::registered);
            // The shell opened offline: its dialog closed, the button shows.
            auto* lost = w.page->findChild<LostConnectionModal*>();
            QTRY_VERIFY(lost && lost->isDialogShown() && lost->closeButton());
            click(lost->closeButton());
            QTRY_VERIFY(!lost->isDialogShown());
            click(w.menu()->openMenu()->row("Logout"));
            QTRY_VERIFY(w.menu()->isSigningOut());
            QTest::qWait(200);  // the spinner's arc turns a little
            save(w, "shell_signing_out");
            QTRY_VERIFY_WITH_TIMEOUT(!shell.users.getUser(), 10000);
        }
    }

private:
    // Feeds the engine a report of its link, as its agent does, and waits
    // until its state shows it.
    void report(SIPUATransportStates transport, SIPUARegistrationStates registration) {
        _engine->bloc->transportStateChanged({transport, {}, false});
        _engine->bloc->registrationStateChanged(
            {registration, registration == SIPUARegistrationStates::registered ? 200 : 403, {}});
        const auto t = transport == SIPUATransportStates::connected ? KamailioTransportStatus::connected
                       : transport == SIPUATransportStates::connecting
                           ? KamailioTransportStatus::connecting
                           : KamailioTransportStatus::disconnected;
        const auto r = registration == SIPUARegistrationStates::registered
                           ? KamailioRegistrationStatus::registered
                           : KamailioRegistrationStatus::failed;
        QVERIFY(QTest::qWaitFor([&] {
            return _engine->s().kamailioTransportStatus == t && _engine->s().kamailioRegistrationStatus == r;
        }));
        QCoreApplication::processEvents();
    }

    LocalServiceProcess _service;
    sip::test::KamailioRig _kamailio;
    std::unique_ptr<test::EngineFixture> _engine;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::CoreHeaderTest)
#include "core_header_test.moc"
