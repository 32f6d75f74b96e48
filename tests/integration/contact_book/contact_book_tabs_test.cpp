// The contact book's Clients, Employees and Departments tabs, each built
// directly over a ContactBookBloc on the repository and the local service,
// as the book's frame builds them: every loaded state is handed to the
// tabs. What the user does in a tab is followed to the requests the
// service records. With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes
// each tab at 320x568 and 600x800 as PNG files.
#include "base/app_version.h"
#include "bloc/contact_book/components/avatar_button.h"
#include "bloc/contact_book/components/clients/clients_filters_widget.h"
#include "bloc/contact_book/components/clients/clients_list_widget.h"
#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/contact_book_search_widget.h"
#include "bloc/contact_book/components/departments/departments_filters_widget.h"
#include "bloc/contact_book/components/departments/departments_list_widget.h"
#include "bloc/contact_book/components/departments/departments_view.h"
#include "bloc/contact_book/components/employees/employees_by_department_filter_menu.h"
#include "bloc/contact_book/components/employees/employees_filters_widget.h"
#include "bloc/contact_book/components/employees/employees_list_widget.h"
#include "bloc/contact_book/components/employees/employees_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/tile/menu_tile_children_widget.h"
#include "bloc/contact_book/tile/tile_action_button.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_menu_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/contact_book_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"
#include "ui/elements/tr_label.h"
#include "ui/form/search.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace softdesk {

namespace {

namespace test = softdesk::test;

// Short enough for a quick test, long enough to type a text within it.
constexpr int kDebounceMs = 300;

User demoUser(bool crm = false) { return test::signedInUser({{"crmIntegrationExists", crm}}); }

// What the rows were asked to open.
struct RecordedRoutes {
    QStringList opened;
    RecordedRoutes() {
        TileRoutes r;
        r.openEmployeePage = [this](QWidget*, const ContactPageArgs& a) {
            opened << "employee " + a.employee.extensionNumber + (a.isCurrentUser ? " (own)" : "");
        };
        r.openClientPage = [this](QWidget*, const ContactPageClientArgs& a) {
            opened << "client " + a.client.fullName;
        };
        r.openClientEditor = [this](QWidget*, const ContactPageClientActionArgs& a) {
            const auto* add = std::get_if<AddContactPageClientActionArgs>(&a);
            opened << (add ? "add " + add->contact.value : QString("editor"));
        };
        r.openSmsChat = [this](QWidget*, const SMSMessengerDialogChatArgs& a) { opened << "sms " + a.phone; };
        r.openScoutInfo = [this](QWidget*, const ScoutInfoArgs& a) { opened << "scout " + a.clientId; };
        tile_routes::install(r);
    }
    ~RecordedRoutes() { tile_routes::install({}); }
};

// The service with the demo user, one repository on a clock the test
// holds still (so the cached first page stays fresh), one controller, and
// a window holding the tabs the test builds, fed as the book's frame
// feeds them: each loaded state unequal to the last one.
struct Book {
    LocalServiceProcess service;
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    UserRepository userRepository{&users, nullptr};
    QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<ContactBookRepository> repository;
    test::LogCapture logs;
    std::unique_ptr<ContactBookBloc> bloc;
    SearchTextController search;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QTabWidget* tabs = new QTabWidget(window.get());
    QList<ContactBookTabView*> views;
    std::optional<ContactBookLoadedState> shown;
    int hostRedraws = 0;

    explicit Book(bool crm = false) {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        test::await(storage.init());
        users.setUser(demoUser(crm));
        const auto clock = [this] { return now; };
        const QString v3 = service.url("/api/v3").toString();
        repository = std::make_unique<ContactBookRepository>(
            &users, std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient(), v3),
            std::make_unique<DepartmentsDataProvider>(test::quickApiClient(), v3),
            std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient(),
                                                     service.url("/minicrm").toString(), clock),
            clock, clock);
        bloc = std::make_unique<ContactBookBloc>(&userRepository, repository.get());
        QObject::connect(bloc.get(), &BlocBase::stateChanged, bloc.get(), [this] { feed(); });
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tabs);
        window->resize(320, 568);
        DisplayMetrics::instance().setWindow(window.get());
    }
    ~Book() {
        window.reset();
        test::await(bloc->close());
        test::await(repository->dispose());
    }
    void feed() {
        const auto* state = std::get_if<ContactBookLoadedState>(&bloc->state());
        if (!state || (shown && *shown == *state)) return;
        shown = *state;
        for (ContactBookTabView* view : views)
            view->setState(*state);
    }
    ContactBookTabArgs args() {
        ContactBookTabArgs a;
        a.bloc = bloc.get();
        a.searchController = &search;
        a.setHostState = [this] { ++hostRedraws; };
        a.hostContext = window.get();
        return a;
    }
    template <typename View>
    View* add(const QString& label, ContactBookTabArgs a) {
        auto* view = new View(std::move(a));
        views << view;
        tabs->addTab(view, label);
        if (shown) view->setState(*shown);
        return view;
    }
    // Loads the book and shows the window.
    bool open() {
        bloc->add(ContactBookLoadEvent{});
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        return waitFor([this] { return shown.has_value(); });
    }
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 15000) {
        return QTest::qWaitFor(done, timeoutMs);
    }
    void addClients(int count, const QString& fullName) {
        QVERIFY(
            service
                .control("POST", "/control/minicrm-clients",
                         Json{{"projectId", 1001}, {"count", count}, {"fullName", fullName.toStdString()}})
                .ok());
    }
    // The queries of the clients-list requests, oldest first.
    QStringList clientQueries() const {
        QStringList out;
        for (const Json& recorded : service.requests({}, "/minicrm/contacts"))
            if (recorded.value("method", std::string()) == "GET")
                out << QString::fromStdString(recorded.value("query", std::string()));
        return out;
    }
    int loads() const { return logs.matching("ContactBookBloc:_onContactBookLoadEvent").size(); }
};

// Types into a tab's field as the user does (each key an edit).
void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
}

QStringList employeeNumbers(const EmployeesList* list) {
    QStringList out;
    for (const Employee& e : list->rows())
        out << e.extensionNumber;
    return out;
}

QStringList trayLabels(const ClientsListRow* row) {
    QStringList out;
    for (TileMenuButton* b : row->trayButtons())
        out << b->label();
    return out;
}

TileCallButton* callButtonOf(EmployeesListRow* row) {
    return row ? qobject_cast<TileCallButton*>(row->action()->button()) : nullptr;
}

Client clientWith(long long id, const QString& name, const QList<QPair<ClientContactType, QString>>& contacts,
                  const QString& googleClientId = {}) {
    Client c;
    c.id = id;
    c.projectId = 1001;
    c.fullName = name;
    if (!googleClientId.isEmpty()) c.googleClientId = googleClientId;
    for (const auto& [kind, value] : contacts) {
        ClientContact contact;
        contact.type = kind;
        contact.name = QStringLiteral("work");
        contact.value = value;
        if (kind == ClientContactType::phone) c.contactDirections.phones.push_back(contact);
        if (kind == ClientContactType::email) c.contactDirections.emails.push_back(contact);
    }
    return c;
}

}  // namespace

class ContactBookTabsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        ContactBookSearchWidget::setDebounceMs(kDebounceMs);
    }

    // One or two characters send nothing; a third sends one search once
    // typing has stopped for the debounce time; a fourth typed within it
    // sends only the four characters; clearing the text shows the
    // unsearched first page again (from the cache: no request).
    void searchDebounce_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // the search sent, "" for none
        // clang-format off
        QTest::newRow("one character")              << "D"    << QString();
        QTest::newRow("two characters")             << "De"   << QString();
        QTest::newRow("three characters")           << "Dem"  << "Dem";
        QTest::newRow("four within the debounce")   << "Demo" << "Demo";
        // clang-format on
    }
    void searchDebounce() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        Book book;
        book.addClients(3, "Zed client %1");
        auto* clients = book.add<ClientsView>("Clients", book.args());
        QVERIFY(book.open());
        const int firstPage = int(book.shown->contactBook->clientsData.clients.size());
        const long long everyone = book.shown->contactBook->clientsData.totalItems;
        QCOMPARE(book.clientQueries(), QStringList{"itemsPerPage=50&page=1"});
        QLineEdit* field = clients->filters()->field();

        QElapsedTimer sinceLastKey;
        type(field, typed);
        sinceLastKey.start();
        QCOMPARE(book.search.text(), typed);
        if (sent.isEmpty()) {
            // No timer runs: nothing can be sent later either.
            QVERIFY(!clients->filters()->isPending());
            QCOMPARE(book.clientQueries().size(), 1);
            return;
        }
        QVERIFY(clients->filters()->isPending());
        QVERIFY(Book::waitFor([&] { return book.clientQueries().size() == 2; }));
        QVERIFY2(sinceLastKey.elapsed() >= kDebounceMs - 5,
                 qPrintable(QString::number(sinceLastKey.elapsed())));
        QVERIFY(Book::waitFor([&] {
            return book.shown->search == sent && book.shown->contactBook->clientsData.totalItems < everyone;
        }));
        QVERIFY(!clients->filters()->isPending());
        QCOMPARE(book.clientQueries(),
                 (QStringList{"itemsPerPage=50&page=1", "itemsPerPage=50&page=1&search=" + sent}));
        QCOMPARE(book.hostRedraws, 1);

        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QVERIFY(clients->filters()->isPending());
        QVERIFY(Book::waitFor([&] { return book.shown->search.isEmpty(); }));
        QVERIFY(Book::waitFor(
            [&] { return int(book.shown->contactBook->clientsData.clients.size()) == firstPage; }));
        QCOMPARE(clients->list()->rowCount(), firstPage + 1);  // and the progress row
        QCOMPARE(book.clientQueries().size(), 2);
    }

    // A tab removed while its search waits sends nothing: a search typed
    // later in another tab (whose wait ends after the first one's would
    // have) is the only one sent.
    void removingATabCancelsItsSearch() {
        Book book;
        auto* first = book.add<ClientsView>("Clients", book.args());
        auto* second = book.add<DepartmentsView>("Departments", book.args());
        QVERIFY(book.open());
        type(first->filters()->field(), "Dem");
        QVERIFY(first->filters()->isPending());
        book.views.removeOne(first);
        delete first;
        // The shared text is already in the other field: typed over.
        QCOMPARE(second->filters()->field()->text(), QString("Dem"));
        second->filters()->field()->selectAll();
        type(second->filters()->field(), "Zed");
        QVERIFY(Book::waitFor([&] { return book.clientQueries().size() == 2; }));
        QVERIFY2(Book::waitFor([&] { return book.shown->search == "Zed"; }),
                 qPrintable(book.shown->search + " " + book.clientQueries().join(",")));
        QCOMPARE(book.clientQueries().last(), QString("itemsPerPage=50&page=1&search=Zed"));
        QCOMPARE(book.clientQueries().size(), 2);
    }

    // 120 clients: the end of the list asks for page 2 (a progress row shows
    // meanwhile), then page 3, then nothing; a second scroll to the end
    // before the list is rebuilt sends no second request.
    void pagingAtTheEnd() {
        Book book;
        book.addClients(60, "Added client %1");  // 60 more than the demo's
        auto* clients = book.add<ClientsView>("Clients", book.args());
        QVERIFY(book.open());
        ClientsList* list = clients->list();
        QCOMPARE(book.shown->contactBook->clientsData.totalItems, 120);
        QCOMPARE(list->rowCount(), 51);
        // Rows are made only around the view.
        QVERIFY2(list->builtRowCount() < 20, qPrintable(QString::number(list->builtRowCount())));
        QVERIFY(book.service.failNext({{"path", "/minicrm/contacts"}, {"delayMs", 400}}));

        const int loadsBefore = book.loads();
        list->scrollToEnd();
        QVERIFY(list->progressRow() && list->progressRow()->isVisible());
        QVERIFY(list->isFetching());
        list->verticalScrollBar()->setValue(0);
        list->scrollToEnd();
        QVERIFY(Book::waitFor([&] { return book.shown->contactBook->clientsData.currentPage == 2; }));
        QCOMPARE(book.loads(), loadsBefore + 1);
        QVERIFY(!list->isFetching());
        QCOMPARE(list->rowCount(), 101);
        QCOMPARE(book.clientQueries(), (QStringList{"itemsPerPage=50&page=1", "itemsPerPage=50&page=2"}));

        list->scrollToEnd();
        QVERIFY(Book::waitFor([&] { return book.shown->contactBook->clientsData.currentPage == 3; }));
        QCOMPARE(list->rowCount(), 120);
        QVERIFY(!list->hasProgressRow());
        const int loadsAtTheEnd = book.loads();
        list->verticalScrollBar()->setValue(0);
        list->scrollToEnd();
        QVERIFY(list->row(119));
        QVERIFY(!list->row(119)->findChild<QLabel*>("clientName")->text().isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(book.loads(), loadsAtTheEnd);
        QCOMPARE(book.clientQueries().size(), 3);
    }

    // A change of the clients made elsewhere reloads the book quietly with
    // the pages it showed, so the list keeps its rows and its scroll
    // position, and the new client is in it.
    void changeElsewhereKeepsThePagesShown() {
        Book book;
        book.addClients(60, "Added client %1");
        auto* clients = book.add<ClientsView>("Clients", book.args());
        QVERIFY(book.open());
        ClientsList* list = clients->list();
        list->scrollToEnd();
        QVERIFY(Book::waitFor([&] { return book.shown->contactBook->clientsData.currentPage == 2; }));
        QCOMPARE(list->rowCount(), 101);
        list->scrollToRow(70);
        const int scrolled = list->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        bool leftLoaded = false;
        QObject::connect(book.bloc.get(), &BlocBase::stateChanged, book.window.get(), [&] {
            if (!std::holds_alternative<ContactBookLoadedState>(book.bloc->state())) leftLoaded = true;
        });
        const qsizetype asked = book.clientQueries().size();

        book.addClients(1, "Changed elsewhere %1");
        test::await(book.repository->clientsChanged());
        QVERIFY(Book::waitFor([&] { return book.shown->contactBook->clientsData.totalItems == 121; }));
        QCOMPARE(book.clientQueries().mid(asked),
                 (QStringList{"itemsPerPage=50&page=1", "itemsPerPage=50&page=2"}));
        QCOMPARE(book.shown->contactBook->clientsData.currentPage, 2);
        QCOMPARE(list->rowCount(), 101);
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
        QVERIFY(!leftLoaded);
    }

    // Without clients and without search the empty page; a search that
    // finds nobody keeps the field (with its text) over an empty list.
    void emptyPageAndEmptySearch() {
        Book book;
        QVERIFY(book.service.failNext({{"path", "/minicrm/contacts"},
                                       {"result", Json{{"hydra:totalItems", 0},
                                                       {"hydra:member", Json::array()},
                                                       {"hydra:view", Json::object()}}}}));
        auto* clients = book.add<ClientsView>("Clients", book.args());
        QVERIFY(book.open());
        QVERIFY(clients->showsEmptyPage());
        QCOMPARE(clients->emptyPage()->text()->text(),
                 QString("The list of clients is empty. Add the client to your Vexmoor project or contact "
                         "the administrator."));

        Book searched;
        auto* view = searched.add<ClientsView>("Clients", searched.args());
        QVERIFY(searched.open());
        QVERIFY(!view->showsEmptyPage());
        type(view->filters()->field(), "Nobody here");
        QVERIFY(Book::waitFor([&] { return searched.shown->search == "Nobody here"; }));
        QVERIFY(Book::waitFor([&] { return searched.shown->contactBook->clientsData.totalItems == 0; }));
        QVERIFY(!view->showsEmptyPage());
        QVERIFY(view->filters()->isVisible());
        QCOMPARE(view->filters()->field()->text(), QString("Nobody here"));
        QVERIFY(view->filters()->field()->hasFocus());
        QCOMPARE(view->list()->rowCount(), 0);
    }

    // The own row comes first, reads " (It's you)" and cannot be called;
    // "Online" hides the offline colleague, whose row shows a red dot and
    // a disabled call once unticked; the department menu with "No
    // department" narrows the list and unticking everything shows all.
    void employeesFilters() {
        Book book;
        RecordedRoutes routes;
        auto* employees = book.add<EmployeesView>("Employees", book.args());
        QVERIFY(book.open());
        EmployeesList* list = employees->list();
        QCOMPARE(employeeNumbers(list), (QStringList{"101", "105", "107"}));
        EmployeesListRow* own = list->row(0);
        QVERIFY(own && own->itsYou());
        QCOMPARE(own->itsYou()->text(), QString(" (It's you)"));
        QCOMPARE(own->subtitle()->text(), QString("Ext. number: 101"));
        QVERIFY(callButtonOf(own)->isDisabled());
        QCOMPARE(own->avatar()->presence(), std::optional<QColor>(EmployeesListRow::kOnline));
        QVERIFY(!list->row(1)->itsYou());
        QVERIFY(!callButtonOf(list->row(1))->isDisabled());
        QTest::mouseClick(own->avatar(), Qt::LeftButton);
        QCOMPARE(routes.opened, QStringList{"employee 101 (own)"});

        QCheckBox* online = employees->filters()->onlineBox();
        QVERIFY(online->isChecked());
        QTest::mouseClick(online, Qt::LeftButton, {}, QPoint(online->width() / 2, online->height() / 2));
        QVERIFY(Book::waitFor([&] { return !book.shown->onlyOnline; }));
        QCOMPARE(employeeNumbers(list), (QStringList{"101", "105", "106", "107"}));
        EmployeesListRow* offline = list->row(2);
        QCOMPARE(offline->avatar()->presence(), std::optional<QColor>(EmployeesListRow::kOffline));
        QVERIFY(callButtonOf(offline)->isDisabled());

        EmployeesByDepartmentFilter* departments = employees->filters()->departments();
        departments->openMenu();
        QVERIFY(departments->menu()->isVisible());
        QVERIFY(departments->checkBox("11") && departments->checkBox("12") && departments->checkBox("none"));
        QVERIFY(!departments->checkBox("none")->isChecked());
        const int redraws = book.hostRedraws;
        departments->checkBox("none")->click();
        QVERIFY(Book::waitFor([&] { return book.shown->onlyDepartments == QSet<QString>{"none"}; }));
        QCOMPARE(employeeNumbers(list), QStringList{"107"});
        departments->checkBox("11")->click();
        QVERIFY(Book::waitFor([&] { return book.shown->onlyDepartments.size() == 2; }));
        QVERIFY(departments->menu()->isVisible());  // open while boxes change
        QCOMPARE(employeeNumbers(list), (QStringList{"101", "105", "107"}));
        QCOMPARE(book.hostRedraws, redraws + 2);

        departments->checkBox("none")->click();
        departments->checkBox("11")->click();
        QVERIFY(Book::waitFor([&] { return book.shown->onlyDepartments.isEmpty(); }));
        QCOMPARE(employeeNumbers(list), (QStringList{"101", "105", "106", "107"}));
        departments->menu()->close();
        departments->openMenu();
        QVERIFY(!departments->checkBox("11")->isChecked());
    }

    // The search typed in one tab is in the others' fields; the
    // departments are filtered by name without regard to case and by the
    // digits of their extension number, under the user's host.
    void departmentsSearch_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // clang-format off
        QTest::newRow("lower case of a name") << "sal" << QStringList{"Sales"};
        QTest::newRow("extension digits")     << "600" << QStringList{"Support"};
        QTest::newRow("nothing matches")      << "xyz" << QStringList{};
        // clang-format on
    }
    void departmentsSearch() {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        Book book;
        auto* employees = book.add<EmployeesView>("Employees", book.args());
        auto* departments = book.add<DepartmentsView>("Departments", book.args());
        QVERIFY(book.open());
        book.tabs->setCurrentWidget(departments);
        QCOMPARE(departments->list()->rows().size(), std::size_t(2));
        QCOMPARE(departments->list()->row(0)->subtitle()->text(), QString("sales.softdesk.local"));
        QCOMPARE(departments->list()->row(0)->avatar()->color(), styles::kOrange);

        type(departments->filters()->field(), typed);
        QCOMPARE(employees->filters()->search()->field()->text(), typed);
        QVERIFY(Book::waitFor([&] { return book.shown->search == typed; }));
        QStringList shown;
        for (const Department& d : departments->list()->rows())
            shown << d.name;
        QCOMPARE(shown, names);
        QVERIFY(!departments->showsEmptyPage());
        QCOMPARE(departments->filters()->field()->text(), typed);
    }

    // A client with only an e-mail address shows it as main contact, and
    // neither its call button nor "Message" acts; an external CRM takes
    // "Edit contact" out of the tray. The open tray survives a new state.
    void clientRowsAndTray_data() {
        QTest::addColumn<bool>("crm");
        QTest::addColumn<QStringList>("labels");
        // clang-format off
        QTest::newRow("mini CRM")     << false << QStringList{"Info\n", "Edit \ncontact", "Message\n", "Scout\ninfo"};
        QTest::newRow("external CRM") << true  << QStringList{"Info\n", "Message\n", "Scout\ninfo"};
        // clang-format on
    }
    void clientRowsAndTray() {
        QFETCH(bool, crm);
        QFETCH(QStringList, labels);
        Book book(crm);
        RecordedRoutes routes;
        auto* clients = book.add<ClientsView>("Clients", book.args());
        QVERIFY(book.open());
        QCOMPARE(book.shown->crmIntegrationExists, crm);
        ContactBookLoadedState state = *book.shown;
        ClientsData data;
        data.totalItems = 2;
        data.clients = {
            clientWith(1, "Mail Only", {{ClientContactType::email, "mail@only.example"}}, "GA1.2.7.1"),
            clientWith(2, "Phone Owner", {{ClientContactType::phone, "380501112233"}})};
        state.contactBook =
            std::make_shared<ContactBook>(state.contactBook->employees, state.contactBook->departments, data);
        clients->setState(state);
        ClientsList* list = clients->list();
        QCOMPARE(list->rowCount(), 2);

        ClientsListRow* mail = list->row(0);
        QCOMPARE(mail->mainContact()->text(), QString("mail@only.example"));
        QVERIFY(qobject_cast<TileCallButton*>(mail->actionButton())->isDisabled());
        QVERIFY(!mail->isExpanded());
        QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(mail->width() / 2, 20));
        QCOMPARE(list->expandedIndex(), std::optional<int>(0));
        QVERIFY(list->row(0)->isExpanded());
        QCOMPARE(trayLabels(list->row(0)), labels);
        for (TileMenuButton* b : list->row(0)->trayButtons())
            if (b->label() == "Message\n") QVERIFY(!b->isEnabled());
        QVERIFY(!qobject_cast<TileCallButton*>(list->row(1)->actionButton())->isDisabled());

        // The other row's header moves the tray; the same row's closes it.
        QTest::mouseClick(list->row(1), Qt::LeftButton, {}, QPoint(list->row(1)->width() / 2, 20));
        QCOMPARE(list->expandedIndex(), std::optional<int>(1));
        QVERIFY(!list->row(0)->isExpanded());
        clients->setState(state.copyWith(std::nullopt, std::nullopt, false));
        QCOMPARE(list->expandedIndex(), std::optional<int>(1));
        QVERIFY(list->row(1)->isExpanded());
        for (TileMenuButton* b : list->row(1)->trayButtons())
            if (b->label() == "Message\n") b->click();
        QCOMPARE(routes.opened, QStringList{"sms 380501112233"});
        QTest::mouseClick(list->row(1), Qt::LeftButton, {}, QPoint(list->row(1)->width() / 2, 20));
        QVERIFY(!list->expandedIndex());

        QTest::mouseClick(list->row(0)->avatar(), Qt::LeftButton);
        QCOMPARE(routes.opened.last(), QString("client Mail Only"));
    }

    // The mode decides what a row's avatar and button do: adding to an
    // existing client, the avatar does nothing and the button adds the
    // sheet's number; handing a dialog over, an employee's avatar does
    // nothing; in the call screen's pickers it opens the employee's page.
    void avatarsAndButtonsPerMode_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("opened");  // after tapping the avatar, then the button
        // clang-format off
        QTest::newRow("main page, client")        << "main"     << QStringList{"client Olena Kovalenko"};
        QTest::newRow("add to existing, client")  << "add"      << QStringList{"add 380991112233"};
        QTest::newRow("new call, employee")       << "newCall"  << QStringList{"employee 105"};
        QTest::newRow("transfer dialog, employee") << "dialog"  << QStringList{};
        // clang-format on
    }
    void avatarsAndButtonsPerMode() {
        QFETCH(QString, mode);
        QFETCH(QStringList, opened);
        Book book;
        RecordedRoutes routes;
        ContactBookTabArgs args = book.args();
        args.isAddToExistingContact = mode == "add";
        args.isNewCall = mode == "newCall";
        args.isTransferDialog = mode == "dialog";
        if (mode == "add") args.phone = QString("380991112233");
        if (mode == "dialog") args.dialogId = QString("dialog-1");
        QWidget* avatar = nullptr;
        QWidget* button = nullptr;
        if (mode == "main" || mode == "add") {
            auto* clients = book.add<ClientsView>("Clients", args);
            QVERIFY(book.open());
            ClientsListRow* row = clients->list()->row(0);
            avatar = row->avatar();
            button = mode == "add" ? row->actionButton() : nullptr;
            QCOMPARE(qobject_cast<TileCallButton*>(row->actionButton()) != nullptr, mode == "main");
        } else {
            auto* employees = book.add<EmployeesView>("Employees", args);
            QVERIFY(book.open());
            EmployeesListRow* row = employees->list()->row(1);
            avatar = row->avatar();
            QCOMPARE(qobject_cast<TileCallButton*>(row->action()->button()) != nullptr, mode == "newCall");
        }
        QCOMPARE(avatar->isEnabled(), mode == "main" || mode == "newCall");
        QTest::mouseClick(avatar, Qt::LeftButton);
        if (button) QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(routes.opened, opened);
    }

    // Each tab at both window sizes (for the eye, see scripts/screenshots.sh).
    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR is not set");
        Book book;
        auto* clients = book.add<ClientsView>("Clients", book.args());
        auto* employees = book.add<EmployeesView>("Employees", book.args());
        auto* departments = book.add<DepartmentsView>("Departments", book.args());
        QVERIFY(book.open());
        book.tabs->setCurrentWidget(clients);
        ::test::shootWindow(book.window.get(), "contact_book_clients");
        QTest::mouseClick(clients->list()->row(1), Qt::LeftButton, {}, QPoint(100, 20));
        ::test::shootWindow(book.window.get(), "contact_book_clients_tray");
        book.tabs->setCurrentWidget(employees);
        QTest::mouseClick(employees->filters()->onlineBox(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(Book::waitFor([&] { return !book.shown->onlyOnline; }));
        ::test::shootWindow(book.window.get(), "contact_book_employees");
        book.tabs->setCurrentWidget(departments);
        ::test::shootWindow(book.window.get(), "contact_book_departments");
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::ContactBookTabsTest)
#include "contact_book_tabs_test.moc"
