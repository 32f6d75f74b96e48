// The contact book on screen over the local service: the tabs of each mode,
// the error page with its one alert and Reload, a resize that rebuilds
// without loading, the two contact sheets and the book inside the call
// screen's sheets (a real call through Kamailio for the new-call sheet).
// With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes every mode at
// 320x568 and 600x800 as PNG files.

#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"

#include "base/service_availability.h"
#include "bloc/call/call_view.h"
#include "bloc/call/create_contact_modal.h"
#include "bloc/call/new_call_modal.h"
#include "bloc/call/transfer_call_modal.h"
#include "bloc/contact_book/add_contact_to_existing_modal_bottom_sheet.h"
#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/components/departments/departments_filters_widget.h"
#include "bloc/contact_book/components/departments/departments_list_widget.h"
#include "bloc/contact_book/components/departments/departments_view.h"
#include "bloc/contact_book/components/employees/employees_filters_widget.h"
#include "bloc/contact_book/components/employees/employees_view.h"
#include "bloc/contact_book/components/inner_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_book/tile/tile_action_button.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/contact_book/transfer_dialod_modal_bottom_sheet.h"
#include "bloc/core/view/core_page.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/contact_book_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace softdesk {

using sip::CallStateKind;

namespace {

User bookUser(const QString& extension) {
    return test::signedInUser({{"extensionNumber", extension.toStdString()}});
}

// The local service, the book's user in a store and one repository: what
// the root gives every book.
struct Repositories {
    LocalServiceProcess service;
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    UserRepository userRepository{&users, nullptr};
    std::unique_ptr<ContactBookRepository> contactBook;

    // `crmHost`: the mini CRM under another name of the service's machine
    // ("localhost"), a host of its own beside the API's.
    explicit Repositories(const QString& extension = "101", const QString& crmHost = {}) {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        test::await(storage.init());
        users.setUser(bookUser(extension));
        const QString v3 = service.url("/api/v3").toString();
        QUrl crm = service.url("/minicrm");
        if (!crmHost.isEmpty()) crm.setHost(crmHost);
        contactBook = std::make_unique<ContactBookRepository>(
            &users, std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient(), v3),
            std::make_unique<DepartmentsDataProvider>(test::quickApiClient(), v3),
            std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient(), crm.toString()));
    }
    ~Repositories() { test::await(contactBook->dispose()); }

    int staffRequests() const { return int(service.requests("getProjectStaffList").size()); }
    int departmentRequests() const { return int(service.requests("getDepartments").size()); }
    int clientRequests() const {
        int n = 0;
        for (const Json& recorded : service.requests({}, "/minicrm/contacts"))
            if (recorded.value("method", std::string()) == "GET") ++n;
        return n;
    }
    int allRequests() const { return staffRequests() + departmentRequests() + clientRequests(); }
};

// The shell page as the navigator's root, over the given engine, so that
// sheets and pushed pages find the controllers as in the application.
struct Shell {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* page;

    Shell(Repositories& r, VoIPBloc* voip, TelephonyDataStoreRepository* telephony, QSize size)
        : page(new CorePage(CorePageContext{.voip = voip,
                                            .telephony = telephony,
                                            .user = &r.userRepository,
                                            .contactBook = r.contactBook.get()})) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        DisplayMetrics::instance().setWindow(window.get());
        navigator->push("/core", page);
        window->show();
        QCoreApplication::processEvents();
    }
    CallView* callView() const { return qobject_cast<CallView*>(navigator->currentPage()); }
    ModalOverlay* topSheet() const {
        const QList<ModalOverlay*> open = ModalOverlay::openOverlays(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }
};

// A bare window holding one book at its full size.
struct BookWindow {
    QWidget window;
    ContactBookView* book;

    BookWindow(Repositories& r, ContactBookViewOptions options, QSize size = QSize(320, 568)) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(size);
        DisplayMetrics::instance().setWindow(&window);
        book = new ContactBookView(
            std::move(options),
            CorePageContext{.user = &r.userRepository, .contactBook = r.contactBook.get()}, &window);
        layout->addWidget(book);
        window.show();
    }
    ContactBookTabsView* tabs() const { return book->innerView()->tabsView(); }
};

// Counts the alerts shown in a window, by their text.
struct AlertCounter : QObject {
    QWidget* window;
    QStringList shown;
    explicit AlertCounter(QWidget* w) : window(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && event->type() == QEvent::ChildPolished) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (auto* bar = qobject_cast<SnackBar*>(child)) shown << bar->spec().message;
        }
        return false;
    }
};

ContactBookViewOptions optionsFor(const QString& mode) {
    ContactBookViewOptions o;
    if (mode == "main page") o.isMainPage = true;
    if (mode == "new call") o.isNewCall = true;
    if (mode == "transfer call") o.isTransferCall = true;
    if (mode == "add to existing") o.isAddToExistingContact = true;
    if (mode == "transfer dialog") o.isTransferDialog = true;
    return o;
}

// The loads the book's controller began (its handler's debug lines).
int loadsIn(const test::LogCapture& logs) {
    return int(logs.linesMatching("[D] ContactBookBloc:_onContactBookLoadEvent").size());
}

ContactBookView* bookIn(QWidget* w) { return w ? w->findChild<ContactBookView*>() : nullptr; }

bool loaded(ContactBookView* book) { return book && book->innerView() && book->innerView()->tabsView(); }

// The window as it is now, as <dir>/<name>_<w>x<h>.png: the sheets take
// their heights from the window they open over, so each size opens its own.
void shoot(QWidget* window, const QString& name) {
    QCoreApplication::processEvents();
    QTest::qWait(60);
    const QString file = QString("%1/%2_%3x%4.png")
                             .arg(::test::screenshotsDir(), name)
                             .arg(window->width())
                             .arg(window->height());
    QVERIFY(QDir().mkpath(::test::screenshotsDir()));
    QVERIFY2(window->grab().save(file), qPrintable(file));
}

void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace

class ContactBookViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        SnackBarHost::setTimeScale(0.05);
        test::await(appVersion().ensureInitialized());
    }

    // Which tabs each opener's mode gets, in order, and whether there is a
    // bar to choose between them.
    void tabsPerMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("labels");
        const QStringList three{"ClientsView", "EmployeesView", "DepartmentsView"};
        const QStringList two{"EmployeesView", "DepartmentsView"};
        // clang-format off
        QTest::newRow("main page")       << "main page"       << three << QStringList{"Clients", "Employees", "Departments"};
        QTest::newRow("new call")        << "new call"        << two   << QStringList{"Employees", "Departments"};
        QTest::newRow("transfer call")   << "transfer call"   << two   << QStringList{"Employees", "Departments"};
        QTest::newRow("transfer dialog") << "transfer dialog" << QStringList{"EmployeesView"} << QStringList{"Employees"};
        QTest::newRow("add to existing") << "add to existing" << QStringList{"ClientsView"}   << QStringList{"Clients"};
        // clang-format on
    }
    void tabsPerMode() {
        QFETCH(QString, mode);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, labels);
        Repositories r;
        BookWindow w(r, optionsFor(mode));
        // The first load shows the loading view until the book is there.
        QVERIFY(w.book->innerView()->loadingView());
        QTRY_VERIFY_WITH_TIMEOUT(w.tabs(), 15000);
        QCOMPARE(w.tabs()->tabNames(), tabs);
        QCOMPARE(w.tabs()->tabLabels(), labels);
        QCOMPARE(w.tabs()->currentIndex(), 0);
        const bool bar = tabs.size() > 1;
        QCOMPARE(w.tabs()->appBar()->isVisible(), bar);
        QCOMPARE(w.tabs()->appBar()->height() > 0, bar);
        if (bar) {
            w.tabs()->setCurrentIndex(1);
            QCOMPARE(w.tabs()->currentIndex(), 1);
            QCOMPARE(w.tabs()->tab(1)->isVisible(), true);
        }
        // One set of requests made the book.
        QCOMPARE(r.staffRequests(), 1);
        QCOMPARE(r.departmentRequests(), 1);
        QCOMPARE(r.clientRequests(), 1);
    }

    // A failed load: the error page and one alert with the error's text,
    // not repeated when the window changes size (the page is rebuilt in
    // the new sizes, nothing is asked for); Reload shows the loading view
    // and loads again.
    void errorPageOneAlertAndReload() {
        Repositories r;
        QVERIFY(r.service
                    .control("POST", "/control/fail",
                             Json{{"method", "getProjectStaffList"}, {"httpStatus", 500}, {"times", 1000}})
                    .ok());
        QWidget host;
        AlertCounter alerts(&host);
        host.resize(320, 568);
        DisplayMetrics::instance().setWindow(&host);
        auto* layout = new QVBoxLayout(&host);
        auto* book = new ContactBookView(
            optionsFor("main page"),
            CorePageContext{.user = &r.userRepository, .contactBook = r.contactBook.get()}, &host);
        layout->addWidget(book);
        host.show();
        QTRY_VERIFY_WITH_TIMEOUT(book->innerView()->errorPage(), 15000);
        QTRY_COMPARE(alerts.shown.size(), 1);
        const auto* error = std::get_if<ContactBookErrorState>(&book->bloc()->state());
        QVERIFY(error);
        QCOMPARE(alerts.shown.first(), error->message);
        QVERIFY(!error->message.isEmpty());
        QCOMPARE(book->innerView()->errorPage()->text()->key(),
                 QString("An error occurred while retrieving data. Please reload your data using the button "
                         "below."));

        const int requests = r.allRequests();
        QPointer<ErrorPage> before = book->innerView()->errorPage();
        host.resize(600, 800);
        QTRY_VERIFY(!before);  // rebuilt for the new size
        QVERIFY(book->innerView()->errorPage());
        QTest::qWait(50);  // an alert would be posted for the next loop turn
        QCOMPARE(alerts.shown.size(), 1);
        QCOMPARE(r.allRequests(), requests);

        // Reload with the service still failing: loading, then the error
        // again and one more alert for it.
        QSignalSpy states(book->bloc(), &BlocBase::stateChanged);
        click(book->innerView()->errorPage()->reloadButton());
        QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2 && book->innerView()->errorPage(), 15000);
        QTRY_COMPARE(alerts.shown.size(), 2);

        // Reload once the service answers: the book.
        QVERIFY(r.service.control("POST", "/control/reset").ok());
        bool sawLoading = false;
        QObject::connect(book->bloc(), &BlocBase::stateChanged, &host, [&] {
            if (book->innerView()->loadingView()) sawLoading = true;
        });
        click(book->innerView()->errorPage()->reloadButton());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(book), 15000);
        QVERIFY(sawLoading);
        QCOMPARE(alerts.shown.size(), 2);
    }

    // A load that failed because the service did not answer (stopped, or
    // unavailable) leaves the error page until the service answers again:
    // then the book loads by itself, without Reload. While the service is
    // still down it is only probed, the book is not asked for again. The
    // mini CRM stands on a host of its own, which answers in the second case.
    void errorPageReloadsWhenTheServiceReturns_data() {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("service stopped, then started again") << true;
        QTest::newRow("the API unavailable (503) once") << false;
    }
    void errorPageReloadsWhenTheServiceReturns() {
        QFETCH(bool, stopped);
        serviceAvailability().setTiming(std::chrono::milliseconds(1000), std::chrono::milliseconds(2000));
        Repositories r("101", "localhost");
        const LocalServicePorts ports{r.service.port(), r.service.controlPort(), r.service.probePort()};
        if (stopped) {
            QVERIFY(r.service.stop());
        } else {
            QVERIFY(r.service.failNext({{"method", "getProjectStaffList"}, {"httpStatus", 503}}));
            QVERIFY(r.service.failNext({{"method", "getDepartments"}, {"httpStatus", 503}}));
        }
        test::LogCapture logs;
        QSignalSpy probes(&serviceAvailability(), &ServiceAvailability::probeFinished);
        BookWindow w(r, optionsFor("main page"));
        QTRY_VERIFY_WITH_TIMEOUT(w.book->innerView()->errorPage(), 15000);
        const int loads = loadsIn(logs);
        if (stopped) {
            // Down: several probes, no reload.
            QTRY_VERIFY_WITH_TIMEOUT(probes.size() >= 3, 10000);
            QCOMPARE(loadsIn(logs), loads);
            QVERIFY(w.book->innerView()->errorPage());
            QVERIFY2(r.service.start(ports), qPrintable(r.service.errorString()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w.book), 15000);
        QCOMPARE(loadsIn(logs), loads + 1);
        QVERIFY(serviceAvailability().isAvailable());
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    }

    // A book that failed on the mini CRM waits for the CRM alone: another
    // host that was down as it showed its error (the messenger's, here one
    // that never answers) does not hold its reload back.
    void errorPageWaitsForItsOwnHosts() {
        serviceAvailability().setTiming(std::chrono::milliseconds(300), std::chrono::milliseconds(2000));
        const auto restore = qScopeGuard([] {
            serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                            ServiceAvailability::kProbeTimeout);
        });
        Repositories r("101", "localhost");
        const QUrl messenger("http://127.0.0.1:1/tarn");
        serviceAvailability().reportUnavailable(messenger);
        QVERIFY(r.service.failNext({{"path", "/minicrm/contacts"}, {"httpStatus", 503}}));
        test::LogCapture logs;
        BookWindow w(r, optionsFor("main page"));
        QTRY_VERIFY_WITH_TIMEOUT(w.book->innerView()->errorPage(), 15000);
        ErrorPage* error = w.book->innerView()->errorPage();
        QVERIFY(error->hosts().contains(ServiceAvailability::hostOf(QUrl(r.service.url("/api/v3")))));
        QVERIFY(!error->hosts().contains(ServiceAvailability::hostOf(messenger)));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w.book), 15000);
        QVERIFY(!serviceAvailability().isAvailable(ServiceAvailability::hostOf(messenger)));
        QCOMPARE(loadsIn(logs), 2);
    }

    // A service that answers the probe but keeps failing the book: each
    // return reloads the book once, and each reload that fails again makes
    // the next probe wait twice as long, so the book is not asked for in a
    // loop. Once the book answers, it loads by itself. (The mini CRM, on a
    // host of its own, answers throughout.)
    void reloadsAfterFalseReturnsBackOff() {
        const std::chrono::milliseconds base(500);
        serviceAvailability().setTiming(base, std::chrono::milliseconds(2000));
        Repositories r("101", "localhost");
        QVERIFY(
            r.service.failNext({{"method", "getProjectStaffList"}, {"httpStatus", 503}, {"times", 1000}}));
        QVERIFY(r.service.failNext({{"method", "getDepartments"}, {"httpStatus", 503}, {"times", 1000}}));
        test::LogCapture logs;
        BookWindow w(r, optionsFor("main page"));
        QTRY_VERIFY_WITH_TIMEOUT(w.book->innerView()->errorPage(), 15000);
        // The first load and two reloads, one for each return.
        QTRY_VERIFY_WITH_TIMEOUT(loadsIn(logs) >= 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!serviceAvailability().isAvailable() && w.book->innerView()->errorPage(),
                                 15000);
        QVERIFY2(serviceAvailability().currentProbeInterval() >= 4 * base,
                 qPrintable(QString::number(serviceAvailability().currentProbeInterval().count())));

        QVERIFY(r.service.reset());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(w.book), 20000);
        serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                        ServiceAvailability::kProbeTimeout);
    }

    // A new window size rebuilds the shown book in the new sizes, keeps its
    // tabs and their selection, and loads nothing.
    void resizeRebuildsWithoutRequest() {
        Repositories r;
        BookWindow w(r, optionsFor("main page"), QSize(320, 568));
        QTRY_VERIFY_WITH_TIMEOUT(w.tabs(), 15000);
        QCOMPARE(w.tabs()->tabBar()->height(), qRound(320 * styles::multiplier30px));
        w.tabs()->setCurrentIndex(2);
        QPointer<ContactBookTabView> employees = w.tabs()->tab(1);
        const int requests = r.allRequests();
        w.window.resize(600, 800);
        QTRY_COMPARE(w.tabs()->tabBar()->height(), 30);
        QCOMPARE(w.tabs()->tab(1), employees.data());
        QCOMPARE(w.tabs()->currentIndex(), 2);
        QTest::qWait(50);
        QCOMPARE(r.allRequests(), requests);
        QVERIFY(std::holds_alternative<ContactBookLoadedState>(w.book->bloc()->state()));
    }

    // One search text for the three tabs: the opener's when given, else one
    // the book makes; what is typed in one tab's field is in the next one's.
    void searchSharedAcrossTabs() {
        Repositories r;
        SearchTextController given;
        ContactBookViewOptions o = optionsFor("main page");
        o.searchController = &given;
        BookWindow w(r, o);
        QCOMPARE(w.book->searchController(), &given);
        BookWindow own(r, optionsFor("new call"));
        QVERIFY(own.book->searchController() && own.book->searchController() != &given);
        QTRY_VERIFY_WITH_TIMEOUT(w.tabs(), 15000);

        auto* employeesField = w.tabs()->tab(1)->findChild<QLineEdit*>();
        auto* departmentsField = w.tabs()->tab(2)->findChild<QLineEdit*>();
        QVERIFY(employeesField && departmentsField);
        w.tabs()->setCurrentIndex(1);
        QTest::keyClicks(employeesField, "Sal");
        QCOMPARE(given.text(), QString("Sal"));
        w.tabs()->setCurrentIndex(2);
        QTRY_COMPARE(departmentsField->text(), QString("Sal"));
    }

    // A tab switched to filters by the text its field shows: a text worth a
    // search goes out at once, not when the other tab's wait ends; one or
    // two characters, which search nothing, give way to the search the
    // tabs filter by.
    void switchedTabFiltersByTheShownText_data() {
        QTest::addColumn<QString>("sent");      // the search sent before, "" for none
        QTest::addColumn<QString>("typed");     // what replaces the text, "" clears it
        QTest::addColumn<QString>("expected");  // the search the fields and the lists show
        QTest::addColumn<QStringList>("departments");
        // clang-format off
        QTest::newRow("three characters")  << QString()      << "Sal" << "Sal"     << QStringList{"Sales"};
        QTest::newRow("cleared")           << QString("Sal") << ""    << ""        << QStringList{"Sales", "Support"};
        QTest::newRow("two characters")    << QString("Sup") << "Sa"  << "Sup"     << QStringList{"Support"};
        // clang-format on
    }
    void switchedTabFiltersByTheShownText() {
        QFETCH(QString, sent);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QStringList, departments);
        // No wait ends while the test runs.
        ContactBookSearchWidget::setDebounceMs(600000);
        const auto restore = qScopeGuard(
            [] { ContactBookSearchWidget::setDebounceMs(ContactBookSearchWidget::kDefaultDebounceMs); });
        Repositories r;
        BookWindow w(r, optionsFor("main page"));
        QTRY_VERIFY_WITH_TIMEOUT(w.tabs(), 15000);
        ContactBookBloc* bloc = w.book->bloc();
        const auto search = [bloc] {
            const auto* s = std::get_if<ContactBookLoadedState>(&bloc->state());
            return s ? std::optional<QString>(s->search) : std::nullopt;
        };
        if (!sent.isEmpty()) {
            w.book->searchController()->setText(sent);
            bloc->add(ContactBookClientsSearchEvent{sent});
            QTRY_COMPARE_WITH_TIMEOUT(search(), std::optional<QString>(sent), 15000);
        }
        auto* employees = qobject_cast<EmployeesView*>(w.tabs()->tab(1));
        auto* departmentsTab = qobject_cast<DepartmentsView*>(w.tabs()->tab(2));
        QVERIFY(employees && departmentsTab);
        w.tabs()->setCurrentIndex(1);
        QLineEdit* field = employees->filters()->search()->field();
        field->setFocus();
        field->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, typed);
        QCOMPARE(departmentsTab->filters()->field()->text(), typed);

        w.tabs()->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(search(), std::optional<QString>(expected), 15000);
        QCOMPARE(departmentsTab->filters()->field()->text(), expected);
        QCOMPARE(field->text(), expected);
        QStringList names;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                names.clear();
                for (const Department& d : departmentsTab->list()->rows())
                    names << d.name;
                return names == departments;
            }(),
            15000);
        QVERIFY(!employees->filters()->search()->isPending());
        ::test::shootWindow(&w.window, "contact_book_departments_switched_" +
                                           QString(QTest::currentDataTag()).replace(' ', '_'));
    }

    // The two contact sheets: the mode's one tab without a bar, the title,
    // a book box of the modal height (430 on a window 800 high), and an
    // empty search at every opening. The action tray's "Add to existing"
    // opens the same sheet.
    void contactSheets_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tab");
        // clang-format off
        QTest::newRow("add to existing") << "add"      << "Select contact"  << "ClientsView";
        QTest::newRow("transfer dialog") << "transfer" << "Transfer dialog" << "EmployeesView";
        QTest::newRow("tray opener")     << "opener"   << "Select contact"  << "ClientsView";
        // clang-format on
    }
    void contactSheets() {
        QFETCH(QString, sheet);
        QFETCH(QString, title);
        QFETCH(QString, tab);
        Repositories r;
        Shell s(r, nullptr, nullptr, QSize(600, 800));
        QObject chat;
        const auto open = [&]() -> ModalOverlay* {
            ModalBottomSheet record;
            record.phone = QString("380501234567");
            record.context = s.page;
            record.bloc = &chat;
            record.dialogId = QString("dialog-7");
            if (sheet == "add") return addContactToExistingModalBottomSheet(s.page, record);
            if (sheet == "transfer") return transferDialodModalBottomSheet(s.page, record);
            tile_routes::openAddToExistingContactSheet(s.page,
                                                       AddToExistingContactArgs{"380501234567", &chat});
            return s.topSheet();
        };
        for (int opening = 0; opening < 2; ++opening) {
            ModalOverlay* overlay = open();
            QVERIFY(overlay);
            ContactBookView* book = bookIn(overlay->content());
            QVERIFY(book);
            QCOMPARE(overlay->content()->findChild<QLabel*>("contactBookSheetTitle")->text(), title);
            QCOMPARE(book->height(), 430);
            QCOMPARE(book->searchController()->text(), QString());
            QCOMPARE(book->options().phone, std::optional<QString>("380501234567"));
            QCOMPARE(book->options().hostBloc, &chat);
            QCOMPARE(book->options().hostContext.data(), s.page);
            QVERIFY(!book->options().setHostState);
            QCOMPARE(book->options().dialogId,
                     sheet == "transfer" ? std::optional<QString>("dialog-7") : std::nullopt);
            QTRY_VERIFY_WITH_TIMEOUT(loaded(book), 15000);
            QCOMPARE(book->innerView()->tabsView()->tabNames(), QStringList{tab});
            QVERIFY(!book->innerView()->tabsView()->appBar()->isVisible());
            book->searchController()->setText("abc");  // gone with this opening
            overlay->close();
            QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
        }
    }

    // The call screen's sheets hold the book in their modes: "New call"
    // and "Transfer call" with their own search text, the create-contact
    // sheet's "Add to existing" with the call's number and the engine.
    void callScreenSheets() {
        Repositories r;
        test::EngineFixture e("101");
        Shell s(r, e.bloc.get(), &e.telephony, QSize(600, 800));
        CallView::route(s.page);
        CallView* view = s.callView();
        QVERIFY(view);

        ModalOverlay* newCall = newCallModal(s.page, view);
        ContactBookView* book = bookIn(newCall->content());
        QVERIFY(book);
        QVERIFY(book->options().isNewCall && !book->options().isMainPage);
        QVERIFY(book->options().setHostState);
        QCOMPARE(book->options().hostContext.data(), view);
        QCOMPARE(book->height(), 430);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(book), 15000);
        QCOMPARE(book->innerView()->tabsView()->tabNames(),
                 (QStringList{"EmployeesView", "DepartmentsView"}));
        newCall->close();

        ModalOverlay* transfer = transferCallModal(s.page, s.page);
        auto* transferSheet = transfer->content()->findChild<TransferCallSheet*>();
        QVERIFY(transferSheet && transferSheet->contactBook());
        QVERIFY(transferSheet->contactBook()->options().isTransferCall);
        QVERIFY(transferSheet->contactBook()->searchController());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(transferSheet->contactBook()), 15000);
        transfer->close();

        const int requests = r.allRequests();
        ModalOverlay* create = createContact(s.page, view, false, "380501234567", 1001, TelephonyData{});
        auto* contact = qobject_cast<CreateContactSheet*>(create->content());
        QVERIFY(contact);
        QVERIFY(!contact->contactBook());  // nothing loads before the choice
        click(contact->addButton());
        QVERIFY(contact->contactBook());
        const ContactBookViewOptions& o = contact->contactBook()->options();
        QVERIFY(o.isAddToExistingContact);
        QCOMPARE(o.phone, std::optional<QString>("380501234567"));
        QCOMPARE(o.hostBloc, static_cast<QObject*>(e.bloc.get()));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(contact->contactBook()), 15000);
        QCOMPARE(contact->contactBook()->innerView()->tabsView()->tabNames(), QStringList{"ClientsView"});
        // Opened within 5 s of the others: the cached book, no request.
        QCOMPARE(r.allRequests(), requests);
        create->close();
    }

    // The call screen gives its sheets one book: a second opening shows it
    // at once, read once for every sheet; the sheets close with the screen
    // (it closes itself after the last call), so no row acts through it.
    void callScreenSheetsShareOneBook() {
        Repositories r;
        test::EngineFixture e("101");
        Shell s(r, e.bloc.get(), &e.telephony, QSize(600, 800));
        CallView::route(s.page);
        QPointer<CallView> view = s.callView();
        QVERIFY(view);
        test::LogCapture logs;
        view->newCallButton()->click();
        ContactBookView* book = bookIn(s.topSheet()->content());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(book), 15000);
        QCOMPARE(book->bloc(), view->contactBookBloc());
        s.topSheet()->close();
        QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());

        view->newCallButton()->click();
        QVERIFY(loaded(bookIn(s.topSheet()->content())));  // at once, no loading view
        ModalOverlay* transfer = transferCallModal(s.page, s.page, view->contactBookBloc());
        ContactBookView* transferBook = transfer->content()->findChild<TransferCallSheet*>()->contactBook();
        QVERIFY(loaded(transferBook));
        QCOMPARE(transferBook->bloc(), view->contactBookBloc());
        QCOMPARE(logs.matching("ContactBookBloc:_onContactBookLoadEvent").size(), 1);
        view->dialpadButton()->click();
        QCOMPARE(ModalOverlay::openOverlays(s.window.get()).size(), 3);

        // A search left by an earlier sheet does not filter the next
        // opening, whose search field starts empty.
        ContactBookBloc* shared = view->contactBookBloc();
        const auto searched = [shared]() -> std::optional<QString> {
            const auto* state = std::get_if<ContactBookLoadedState>(&shared->state());
            return state ? std::optional<QString>(state->search) : std::nullopt;
        };
        shared->add(ContactBookClientsSearchEvent{"Sal"});
        QTRY_COMPARE_WITH_TIMEOUT(searched(), std::optional<QString>("Sal"), 15000);
        view->newCallButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(searched(), std::optional<QString>(QString()), 15000);

        // The screen goes; the sheets it opened go with it.
        transfer->close();
        s.navigator->removeRoute(view);
        QTRY_VERIFY(!view);
        QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
    }

    // A colleague called from the new-call sheet: the INVITE reaches them
    // through Kamailio and the sheet closes.
    void newCallSheetClosesAfterDialling() {
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        sip::test::KamailioRig kamailio;
        QVERIFY2(kamailio.start(), "Kamailio did not start");
        Repositories r("103");  // the book's user is 103, so 101 is a colleague
        test::EngineFixture e("103");
        test::FarEnd far("101");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(r, e.bloc.get(), &e.telephony, QSize(320, 568));
        CallView::route(s.page);
        CallView* view = s.callView();
        QVERIFY(view);
        ModalOverlay* sheet = newCallModal(s.page, view);
        ContactBookView* book = bookIn(sheet->content());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(book), 15000);
        TileCallButton* call = nullptr;
        for (auto* b : book->findChildren<TileCallButton*>())
            if (b->number() == "101") call = b;
        QVERIFY2(call, "no call button on the row of 101");
        QPointer<ModalOverlay> open(sheet);
        click(call);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QTRY_VERIFY(!open || !open->isVisible());
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // Every mode at both window sizes, and the error page.
    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            Repositories r;
            {
                BookWindow w(r, optionsFor("main page"), size);
                QTRY_VERIFY_WITH_TIMEOUT(w.tabs(), 15000);
                shoot(&w.window, "contact_book_main_page");
            }
            test::EngineFixture e("101");
            Shell s(r, e.bloc.get(), &e.telephony, size);
            CallView::route(s.page);
            CallView* view = s.callView();
            const auto shootSheet = [&](ModalOverlay* overlay, const QString& name) {
                QVERIFY(overlay);
                QTRY_VERIFY_WITH_TIMEOUT(loaded(bookIn(overlay->content())), 15000);
                shoot(s.window.get(), name);
                overlay->close();
                QTRY_VERIFY(ModalOverlay::openOverlays(s.window.get()).isEmpty());
            };
            shootSheet(newCallModal(s.page, view), "contact_book_new_call");
            shootSheet(transferCallModal(s.page, s.page), "contact_book_transfer_call");
            ModalOverlay* create = createContact(s.page, view, false, "380501234567", 1001, TelephonyData{});
            click(qobject_cast<CreateContactSheet*>(create->content())->addButton());
            shootSheet(create, "contact_book_call_add_to_existing");
            ModalBottomSheet record;
            record.phone = QString("380501234567");
            record.context = s.page;
            shootSheet(addContactToExistingModalBottomSheet(s.page, record), "contact_book_add_to_existing");
            shootSheet(transferDialodModalBottomSheet(s.page, record), "contact_book_transfer_dialog");
        }
        Repositories failing;
        QVERIFY(failing.service
                    .control("POST", "/control/fail",
                             Json{{"method", "getProjectStaffList"}, {"httpStatus", 500}, {"times", 1000}})
                    .ok());
        BookWindow w(failing, optionsFor("main page"), QSize(320, 568));
        QTRY_VERIFY_WITH_TIMEOUT(w.book->innerView()->errorPage(), 15000);
        ::test::shootWindow(&w.window, "contact_book_error");
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::ContactBookViewTest)
#include "contact_book_view_test.moc"
