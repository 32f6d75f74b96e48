// The client editor, the client page and the employee page over the mini
// CRM of the local service (as it records requests) and, for the call
// screen's create-contact flow, a real call through Kamailio. With
// SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes every page at 320x568
// and 600x800.

#include "support/demo_user.h"
#include "support/error_page_watch.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_driving.h"
#include "support/window_screenshots.h"

#include "base/service_availability.h"
#include "bloc/call/call_view.h"
#include "bloc/call/create_contact_modal.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/contact_book/components/avatar_button.h"
#include "bloc/contact_book/components/clients/clients_filters_widget.h"
#include "bloc/contact_book/components/clients/clients_list_widget.h"
#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/contact_book_tabs_view.h"
#include "bloc/contact_book/components/inner_view.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/contact_book/tile/menu_tile_children_widget.h"
#include "bloc/contact_book/tile/tile_menu_button.h"
#include "bloc/contact_page/contact_info_row_widget.h"
#include "bloc/contact_page/contact_page_client_view.h"
#include "bloc/contact_page/contact_page_view.h"
#include "bloc/contact_page_client_action/contact_page_client_action_bloc.h"
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"
#include "bloc/core/view/core_call_bars_view.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/core/view/core_page.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/mini_crm_repository.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/elided_label.h"
#include "ui/form/contact_page_field.h"
#include "ui/helpers/uri_helper.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/focus_ring.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace softdesk {

using test::EngineFixture;
using test::FarEnd;

namespace {

// The client's index in a loaded book's list: -1 when it is not in it, -2
// when no book is loaded.
int clientIndex(const ContactBookLoadedState* s, long long id) {
    // A null state means the book is loading or shows an error, which is a different answer from
    // "loaded without this client". Waits such as `indexOf(removed) == -1` rely on it: a passing
    // loading state gives -2 and cannot end them too early.
    if (!s) return -2;
    const auto& clients = s->contactBook->clientsData.clients;
    // A client's id is optional, and an empty optional never equals a number, so clients without
    // an id are passed over. The index found here also serves as the row number in the clients
    // list.
    for (std::size_t i = 0; i < clients.size(); ++i)
        if (clients[i].id == id) return int(i);
    return -1;
}

User crmUser() { return test::signedInUser(); }

using Headers = LocalServiceProcess::Headers;

// The local service, the signed-in user of project 1001 in a store and the
// mini-CRM repositories over it.
struct Crm {
    // The order of these members matters. The storage takes its file path from `dir`, `users`
    // points at the storage, and the repositories point at `users`. Members are destroyed in
    // reverse order, so the repositories go first and the service, which they talk to, goes last.
    LocalServiceProcess service;
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    UserRepository userRepository{&users, nullptr};
    // The store that context() hands out by default. Tests with a real call pass the engine
    // fixture's own store instead, since that is where the call's name is read from.
    TelephonyDataStoreRepository telephony;
    // Both repositories are held by pointer because their addresses come from the service, which
    // is started in the constructor body, after the members have been set up.
    std::unique_ptr<MiniCrmRepository> miniCrm;
    std::unique_ptr<ContactBookRepository> book;

    // The steps build on one another: the service is started before its URLs are asked for, and
    // the storage is initialised before the user is put into it. A start that fails ends the
    // process through qFatal, because a QVERIFY here would only return from the constructor and
    // let the test run on with null repositories.
    Crm() {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        test::await(storage.init());
        users.setUser(crmUser());
        const QString crm = service.url("/minicrm").toString();
        const QString v3 = service.url("/api/v3").toString();
        // The two repositories get separate mini-CRM data providers with the same base address.
        // What either of them sends therefore ends up in the same request records that sent() and
        // listQueries() read.
        miniCrm = std::make_unique<MiniCrmRepository>(
            &users, std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient(), crm));
        book = std::make_unique<ContactBookRepository>(
            &users, std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient(), v3),
            std::make_unique<DepartmentsDataProvider>(test::quickApiClient(), v3),
            std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient(), crm));
    }
    // The destructor body runs before the members are destroyed, so the book's repository is
    // disposed of while the service and the user data it works with still exist.
    ~Crm() { test::await(book->dispose()); }

    // Leaves `user` unset. Tests that open a contact book add the user repository to the returned
    // value themselves, as BookShell does. With no arguments there is no call engine, and the
    // caller data come from `telephony`.
    CorePageContext context(VoIPBloc* voip = nullptr, TelephonyDataStoreRepository* store = nullptr) {
        return CorePageContext{.voip = voip,
                               .telephony = store ? store : &telephony,
                               .miniCrm = miniCrm.get(),
                               .contactBook = book.get()};
    }
    // Logs in anew each time and builds the headers for requests the test makes itself, outside
    // the repositories. The project id is fixed to 1001, the project that seed() puts its clients
    // into.
    Headers auth() const {
        const auto login =
            service.post("/minicrm/login", R"({"id":"7001","apitoken":"demo-crm-token-1001"})");
        const std::string token = login.json().value("token", std::string());
        return {{"Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token)},
                {"x-project-id", "1001"},
                {"Content-Type", "application/ld+json"}};
    }
    // A client made on the service, as it answered.
    Json seed(const QString& fullName, const Json& directions) const {
        // Each direction is given as type, name and value. For example ["phone", "work",
        // "380671110011"] becomes {"@type": "ContactDirections", "type": "phone", "name": "work",
        // "value": "380671110011"}. The order given is kept, and tests use it to pick out the
        // directions of the answer by index.
        Json list = Json::array();
        for (const Json& d : directions)
            list.push_back(Json{
                {"@type", "ContactDirections"}, {"type", d.at(0)}, {"name", d.at(1)}, {"value", d.at(2)}});
        const Json body{
            {"fullName", fullName.toStdString()}, {"contactDirections", list}, {"projectId", 1001}};
        // This POST is recorded like the ones the pages send, so a test that counts POSTs has to
        // count its seeds too, as editSendsOnePut does.
        const auto reply = service.send("POST", service.url("/minicrm/contacts"),
                                        QByteArray::fromStdString(body.dump()), auth());
        // Anything but 201 Created ends the process. The caller needs the ids and "@id" values of
        // the answer, and no later check would mean much without them.
        if (reply.status != 201) qFatal("seeding failed: %s", reply.body.constData());
        return reply.json();
    }
    // `count` more clients of project 1001, named by `fullName` ("%1": a number).
    void addClients(int count, const QString& fullName) const {
        QVERIFY(
            service
                .control("POST", "/control/minicrm-clients",
                         Json{{"projectId", 1001}, {"count", count}, {"fullName", fullName.toStdString()}})
                .ok());
    }
    // The queries of the clients-list requests, oldest first.
    QStringList listQueries() const {
        // Clients are created with a POST to the same path, hence the filter on the verb. Tests
        // note the size of this list before an action and then compare `mid(asked)`, which leaves
        // the queries made since.
        QStringList out;
        for (const Json& recorded : service.requests({}, "/minicrm/contacts"))
            if (recorded.value("method", std::string()) == "GET")
                out << QString::fromStdString(recorded.value("query", std::string()));
        return out;
    }
    // The recorded mini-CRM requests of a verb, oldest first.
    std::vector<Json> sent(const QString& verb, const QString& path) const {
        // Tests pass an empty path to count a verb's requests whatever their address, which shows
        // that nothing was sent to another client by mistake. Requests the service was told to
        // fail are recorded as well, so a failed save and its repeat count as two.
        std::vector<Json> out;
        for (const Json& r : service.requests({}, path))
            if (QString::fromStdString(r.value("method", std::string())) == verb) out.push_back(r);
        return out;
    }
};

// Recorded headers are pairs of name and value. HTTP header names do not depend on case, so the
// comparison ignores it. The first match wins, and a header that was not sent gives an empty
// string.
QString header(const Json& recorded, const QString& name) {
    for (const Json& pair : recorded.at("headers"))
        if (QString::fromStdString(pair.at(0).get<std::string>()).compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromStdString(pair.at(1).get<std::string>());
    return {};
}

// Reads 64 bits because mini-CRM ids can be larger than 32 bits, as
// editFromCallScreenKeepsTheWholeId shows. `at` throws when the member is missing, so an answer
// without an id stops the test here.
long long idOf(const Json& j) { return j.at("id").get<long long>(); }
// In JSON-LD "@id" is the identifier of a resource. A save refers to a direction the service
// already has by this text and not by its number.
std::string iriOf(const Json& j) { return j.at("@id").get<std::string>(); }

// A window with a navigator whose first route is a plain page.
struct Window {
    // The window owns the navigator as its Qt parent, while `root` is created without a parent and
    // handed over by push(). Tests pass `root` to the pages as the widget they were opened from.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    QWidget* root = new QWidget();

    // DisplayMetrics is one shared instance, so each new window registers itself there before its
    // first page is pushed. Showing the window and running the event loop once gives the widgets
    // their sizes, which click() needs to find a centre.
    explicit Window(QSize size = QSize(320, 568)) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        DisplayMetrics::instance().setWindow(window.get());
        navigator->push("/core", root);
        window->show();
        QCoreApplication::processEvents();
    }
    // The usual way to tell which pages have closed: "/core" means everything above the first page
    // is gone.
    QString top() const { return navigator->currentRouteName(); }
    // Opens the editor above whatever is on top, with `root` as its opener. The page is deleted
    // once it closes, so tests keep the result in a QPointer and not in the plain pointer returned
    // here.
    ContactPageClientActionView* editor(const ContactPageClientActionArgs& args,
                                        const CorePageContext& context) {
        auto* view = new ContactPageClientActionView(args, context, root);
        navigator->push("ContactPageClientActionView", view);
        return view;
    }
    // Gives the message of the alert shown at this moment, or an empty string when there is none.
    // Alerts come and go by themselves, so tests poll this with QTRY_COMPARE.
    QString alert() const {
        SnackBar* bar = SnackBarHost::of(window.get())->current();
        return bar ? bar->spec().message : QString();
    }
};

// The shell page as the first route (the pages pushed later find their
// repositories through it) and the main page's contact book above it, as
// the user reaches a client.
struct BookShell {
    // As in Window, the outer widget owns the navigator. `book` is not owned here: its parent is
    // the "/book" page, which belongs to the navigator.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    ContactBookView* book = nullptr;

    explicit BookShell(Crm& crm, QSize size = QSize(320, 568)) {
        // Crm::context() names no user repository, so it is filled in before the shell page and
        // the book receive their copies of the context.
        CorePageContext context = crm.context();
        context.user = &crm.userRepository;
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        DisplayMetrics::instance().setWindow(window.get());
        // Two routes are pushed: "/core" holds the shell page and "/book" the contact book. Going
        // back from a client page therefore ends at "/book" here, where the tests that use Window
        // expect "/core".
        navigator->push("/core", new CorePage(context));
        ContactBookViewOptions options;
        options.isMainPage = true;
        auto* page = new QWidget();
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        book = new ContactBookView(options, context, page);
        column->addWidget(book);
        navigator->push("/book", page);
        window->show();
        QCoreApplication::processEvents();
    }
    QString top() const { return navigator->currentRouteName(); }
    // Null while the book is in any other state, such as loading or error. The pointer leads into
    // the controller's current state, so ask for it again after the event loop has run and do not
    // keep it.
    const ContactBookLoadedState* state() const {
        return std::get_if<ContactBookLoadedState>(&book->bloc()->state());
    }
    // The name the shown book lists for the client ("" when not listed).
    QString listedName(long long id) const {
        // Reads the controller's data and not the widgets, so it also works for a client whose row
        // is scrolled away or covered by another page. rowName() is the counterpart that checks
        // what is drawn.
        const int at = clientIndex(state(), id);
        return at >= 0 ? state()->contactBook->clientsData.clients[std::size_t(at)].fullName : QString();
    }
    // The client's index in the shown list (-1: not in it).
    int indexOf(long long id) const { return std::max(-1, clientIndex(state(), id)); }
    // Goes from the book through its inner view to the first tab. A missing inner view, missing
    // tabs or a first tab of another type all give null, so tests can poll this while the book is
    // still being built.
    ClientsView* clients() const {
        ContactBookTabsView* tabs = book->innerView() ? book->innerView()->tabsView() : nullptr;
        return tabs ? qobject_cast<ClientsView*>(tabs->tab(0)) : nullptr;
    }
    ClientsList* list() const { return clients() ? clients()->list() : nullptr; }
    // Scrolls to the end of the list until it shows `pages` pages.
    bool showPages(long long pages) const {
        // Zero stands for "no book loaded", because the pages themselves count from 1.
        const auto shownPages = [this] {
            return state() ? state()->contactBook->clientsData.currentPage : 0;
        };
        // The first page loads without scrolling, so it is waited for before the loop starts.
        if (!QTest::qWaitFor([&] { return list() && shownPages() >= 1; }, 15000)) return false;
        // Goes one page at a time. For 3 pages it waits for page 1, scrolls to the end, waits for
        // page 2 and for the fetch to end, then repeats this for page 3. Waiting for isFetching()
        // to turn false makes sure the next scroll meets an idle list. When there is no further
        // page, the wait runs out after 15 seconds and the result is false.
        while (shownPages() < pages) {
            const long long next = shownPages() + 1;
            list()->scrollToEnd();
            if (!QTest::qWaitFor([&] { return shownPages() == next && !list()->isFetching(); }, 15000))
                return false;
        }
        return true;
    }
    // Null when the client is not in the loaded list, and also when the list has no widget for
    // that row. Callers wait for a row with QTRY_VERIFY before they click on it.
    ClientsListRow* row(long long id) const {
        ClientsView* view = clients();
        return view && indexOf(id) >= 0 ? view->list()->row(indexOf(id)) : nullptr;
    }
    // The name the list's row of the client shows ("" while it has none).
    QString rowName(long long id) const {
        // The label may shorten what it draws to fit a window 320 pixels wide, so the whole text
        // behind it is read.
        ClientsListRow* r = row(id);
        auto* label = r ? r->findChild<ElidedLabel*>("clientName") : nullptr;
        return label ? label->fullText() : QString();
    }
};

// Null for a closed view and for every state but the loaded one. Thanks to the check of `view`, a
// QPointer whose page has been deleted can be passed in as it is.
const ContactPageClientActionLoadedState* loaded(const ContactPageClientActionView* view) {
    return view ? std::get_if<ContactPageClientActionLoadedState>(&view->bloc()->state()) : nullptr;
}

// Takes the QPointer by reference and not a plain pointer: when the page is deleted during the
// wait, `view` turns null and the wait ends with false instead of touching a dead page.
bool waitLoaded(const QPointer<ContactPageClientActionView>& view) {
    return QTest::qWaitFor([&] { return loaded(view) != nullptr; }, 15000);
}

// Types into a field as the user does: the old text selected and replaced.
void type(ContactPageField* field, const QString& text) {
    // A failing QVERIFY returns from this helper alone; the calling test goes on unless it asks
    // QTest::currentTestFailed().
    QVERIFY(field);
    QLineEdit* edit = field->field();
    edit->selectAll();
    // keyClicks with an empty text sends no key at all and would leave the old text selected but
    // in place. Backspace removes the selection, which is how the "empty name" case of the
    // validators gets its empty field.
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        // The keys arrive one by one, so the field's checks and the save rule run after every
        // letter, as they do for a user, and not once for the finished text.
        QTest::keyClicks(edit, text);
    }
}

// Sends a real mouse click to the middle of the widget. The check for visibility keeps a test from
// pressing something the user could not reach.
void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Asks both the state and the button, so true means that they agree. It is also false when no form
// is loaded, so a test that expects a disabled button has to wait for the form first.
bool saveEnabled(const ContactPageClientActionView* view) {
    const auto* state = loaded(view);
    return state && !state->isDisabledSaveBtn && view->saveButton()->isEnabled();
}

// Taps the client's row and then "Edit contact" in the tray it opens.
void editFromTray(const BookShell& shell, long long id) {
    ClientsListRow* row = shell.row(id);
    QVERIFY(row);
    // The click goes 10 pixels below the row's top edge, half way across. That avoids the avatar,
    // which would open the client page, and still hits the row's own line when the row is taller
    // because its tray is open.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 10));
    QTRY_VERIFY(row->tray() && row->tray()->isVisible());
    TileMenuButton* edit = nullptr;
    // The button is found by its exact label, which is broken over two lines and has a space
    // before the break. Changing that text on the tile means changing it here.
    for (TileMenuButton* b : row->trayButtons())
        if (b->label() == QString("Edit \ncontact")) edit = b;
    QVERIFY(edit);
    click(edit);
}

// In the editor on top: types the new name, saves, and waits for the
// editor to close.
void renameInEditor(const BookShell& shell, const QString& name) {
    // The checks below return from this helper alone, which is why callers ask
    // QTest::currentTestFailed() right after it. It serves an editor opened from the row's tray as
    // well as one opened from the client page.
    QTRY_COMPARE(shell.top(), QString("ContactPageClientActionView"));
    QPointer<ContactPageClientActionView> editor =
        qobject_cast<ContactPageClientActionView*>(shell.navigator->currentPage());
    QVERIFY(waitLoaded(editor));
    type(editor->nameField(), name);
    QTRY_VERIFY(saveEnabled(editor));
    click(editor->saveButton());
    // The QPointer turns null when the page is deleted, and that is taken as the sign that the
    // save succeeded. A save that failed would leave the editor open with its error page, and this
    // wait would run out.
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 15000);
}

// A phone the service does not know yet. The id 7 is used on the client side only:
// createSendsPostAndReloadKeepsTheForm expects a body with value, name and types but without any
// id.
ClientContact newPhone(const QString& number) {
    ClientContact c;
    c.id = 7;
    c.type = ClientContactType::phone;
    c.name = QStringLiteral("work");
    c.value = number;
    c.isNew = true;
    return c;
}

// `disabled` decides how the form starts. With true the save button stays off until the user has
// edited something, as the call screen opens it; with false the validator tests start from a form
// that is complete already.
CreateContactPageClientActionArgs createArgs(const QString& name, const QString& number, bool disabled) {
    CreateContactPageClientActionArgs args;
    args.isDisabledSave = disabled;
    args.client = Client::newClientFromTemplate(newPhone(number), name, QString("GA1.2.77.1"), 1001);
    return args;
}

using ::test::screenshotsDir;

// The routes the pages leave to others, recorded.
struct RecordedRoutes {
    // Each opened route adds one line of text, which lets a test compare the route and all of its
    // arguments in a single step.
    QStringList opened;
    RecordedRoutes() {
        TileRoutes r;
        r.openSmsChat = [this](QWidget*, const SMSMessengerDialogChatArgs& a) {
            opened << "sms " + a.phone + " " + a.clientId;
        };
        // An unset value is written as "-", so it can be told from an empty one. A client with id
        // 77, lead "L-77" and no external id gives a line that ends in "77 L-77 -".
        r.openScoutInfo = [this](QWidget*, const ScoutInfoArgs& a) {
            const auto id = [](const std::optional<QString>& v) { return v ? *v : QString("-"); };
            opened << "scout " + a.clientId + " " + a.number + " " + id(a.id) + " " + id(a.leadId) + " " +
                          id(a.externalId);
        };
        // Only arguments for editing leave a line; for a new client or an added number nothing is
        // recorded. A client without an id gives "edit -".
        r.openClientEditor = [this](QWidget*, const ContactPageClientActionArgs& a) {
            if (const auto* e = std::get_if<EditContactPageClientActionArgs>(&a))
                opened << "edit " + (e->contactId ? QString::number(*e->contactId) : QString("-"));
        };
        tile_routes::install(r);
    }
    // The installed functions hold a pointer to this object, so they are taken out before it goes
    // away. Otherwise a tile tapped in a later test would write into freed memory.
    ~RecordedRoutes() { tile_routes::install({}); }
};

Client clientOf(const Json& j) { return Client::fromJson(j); }

}  // namespace

class ContactPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole class. The certificates are checked before Kamailio starts, so a
    // missing one is reported by name and not as a server that fails to start.
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        // Shortens the alerts' timings for the whole run, so a test that waits for one alert to
        // follow another does not wait at a user's pace.
        SnackBarHost::setTimeScale(0.05);
        // Links are recorded instead of being handed to the desktop. Returning true tells the page
        // that the link was opened, so a "Could not launch" alert can only come from a link that
        // the page itself refused.
        UriHelper::setOpener([this](const QUrl& url) {
            _opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
    }
    // Runs before each test. The list of opened links is shared by the class and has to start
    // empty. If Kamailio has ended since the last test, it is stopped and started again, so that
    // one test's trouble does not fail the tests after it.
    void init() {
        _opened.clear();
        if (_kamailio.running()) return;
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    // Phone 1 kept, phone 2 changed, the e-mail deleted and a new one
    // added: one PUT in the service's JSON-LD with the members in its order,
    // the deleted direction absent and the kinds the page does not show
    // referred to again, so the service keeps them.
    void editSendsOnePut() {
        Crm crm;
        const Json seeded =
            crm.seed("Nina Shevchenko", Json::array({Json::array({"phone", "work", "380671110011"}),
                                                     Json::array({"phone", "home", "380671110012"}),
                                                     Json::array({"email", "work", "nina@old.example"}),
                                                     Json::array({"fax", "office", "380671110099"}),
                                                     Json::array({"unknown", "legacy", "NS-1"})}));
        // The answer lists the directions in the order seeded: 0 and 1 are the phones, 2 the
        // e-mail, 3 the fax and 4 the unknown kind. The expected body below refers to them by
        // these numbers.
        const Json& d = seeded.at("contactDirections");
        QCOMPARE(d.size(), std::size_t(5));
        Window w;
        EditContactPageClientActionArgs args;
        args.contactId = idOf(seeded);
        args.number = "380671110011";
        QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
        QVERIFY(waitLoaded(view));
        QCOMPARE(view->titleText(), QString("Edit contact"));
        const auto phones = view->rowFields(ClientContactType::phone);
        QCOMPARE(phones.size(), 2);
        QCOMPARE(view->rowFields(ClientContactType::email).size(), 1);
        QCOMPARE(phones[1]->labelText(), QString("HOME"));
        QVERIFY(saveEnabled(view));  // an unchanged client can be saved at once

        // Typed with a plus and spaces on purpose: the body below expects the number exactly as it
        // was typed and not reduced to its digits.
        type(phones[1], "+380 67 111 00 21");
        QCOMPARE(phones[1]->errorText(), QString());
        view->deleteRow(idOf(d.at(2)), ClientContactType::email);
        QTRY_COMPARE(view->rowFields(ClientContactType::email).size(), 0);
        click(view->addButton(ClientContactType::email));
        QTRY_COMPARE(view->rowFields(ClientContactType::email).size(), 1);
        QVERIFY(!saveEnabled(view));  // the new empty row
        ContactPageField* added = view->rowFields(ClientContactType::email).front();
        const long long addedId = added->property("directionId").toLongLong();
        QVERIFY2(addedId < 0, "a new direction's id never equals one of the service's");
        type(added, "nina@new.example");
        QTRY_VERIFY(saveEnabled(view));
        // Counted just before the click. Together the two checks after it say that one PUT went to
        // this client and that no other PUT went anywhere else.
        const std::size_t before = crm.sent("PUT", {}).size();
        click(view->saveButton());
        QTRY_COMPARE(w.top(), QString("/core"));

        const QString path = "/minicrm/contacts/" + QString::number(idOf(seeded));
        const auto puts = crm.sent("PUT", path);
        QCOMPARE(puts.size(), std::size_t(1));
        QCOMPARE(crm.sent("PUT", {}).size(), before + 1);
        QVERIFY(crm.sent("POST", "/minicrm/contacts").size() == 1);  // the seed only
        QVERIFY2(header(puts[0], "Content-Type").startsWith("application/ld+json"),
                 qPrintable(header(puts[0], "Content-Type")));
        // The bodies are compared as text, so the order of the members and any member too many
        // count as well. There are three forms: an unchanged direction is only its "@id", a
        // changed one has the new value and its "@id", and a new one has value, name and types but
        // no "@id". The deleted e-mail, d.at(2), is missing, and the new e-mail stands after the
        // phones and before the kinds the page does not show.
        const Json expected{{"fullName", "Nina Shevchenko"},
                            {"contactDirections",
                             Json::array({Json{{"@id", iriOf(d.at(0))}},
                                          Json{{"value", "+380 67 111 00 21"}, {"@id", iriOf(d.at(1))}},
                                          Json{{"value", "nina@new.example"},
                                               {"name", "work"},
                                               {"@type", "ContactDirections"},
                                               {"type", "email"}},
                                          Json{{"@id", iriOf(d.at(3))}}, Json{{"@id", iriOf(d.at(4))}}})},
                            {"projectId", 1001}};
        QCOMPARE(QString::fromStdString(puts[0].at("body").get<std::string>()),
                 QString::fromStdString(expected.dump()));
        // The service kept the kinds the page does not show.
        const auto now = crm.service.get(path, crm.auth());
        // The five are the two phones, the new e-mail, the fax and the unknown direction. A save
        // that dropped the kinds the page does not show would leave three.
        QCOMPARE(now.json().at("contactDirections").size(), std::size_t(5));
    }

    // Create sends one POST; a failed save shows the error page and its
    // alert, and Reload brings the typed form back, which then saves.
    void createSendsPostAndReloadKeepsTheForm() {
        Crm crm;
        Window w;
        QPointer<ContactPageClientActionView> view =
            w.editor(createArgs("", "380671234567", true), crm.context());
        QVERIFY(waitLoaded(view));
        QCOMPARE(view->titleText(), QString("Create new contact"));
        // A new client has nothing to read, so the form opens without a GET. Nothing is seeded in
        // this test either, which keeps the counts of POSTs below free of other requests.
        QVERIFY(crm.service.requests({}, {}).empty() || crm.sent("GET", {}).empty());  // no read
        QVERIFY(!saveEnabled(view));
        type(view->nameField(), "Taras Melnyk");
        QTRY_VERIFY(saveEnabled(view));
        // Applies to the next request on this path only. The first save gets the 500, and the save
        // after Reload is answered normally.
        QVERIFY(crm.service.failNext({{"path", "/minicrm/contacts"}, {"httpStatus", 500}}));
        click(view->saveButton());
        QTRY_VERIFY(view->errorPage() && view->errorPage()->isVisible());
        QTRY_VERIFY(!w.alert().isEmpty());
        QCOMPARE(crm.sent("POST", "/minicrm/contacts").size(), std::size_t(1));

        // Reconnecting does not reload a page; the Reload button does, with
        // what was typed.
        click(view->errorPage()->reloadButton());
        QVERIFY(waitLoaded(view));
        QCOMPARE(view->nameField()->text(), QString("Taras Melnyk"));
        QCOMPARE(view->rowFields(ClientContactType::phone).size(), 1);
        QCOMPARE(view->rowFields(ClientContactType::phone).front()->text(), QString("380671234567"));
        QTRY_VERIFY(saveEnabled(view));
        click(view->saveButton());
        QTRY_COMPARE(w.top(), QString("/core"));
        const auto posts = crm.sent("POST", "/minicrm/contacts");
        // The failed attempt is recorded too, so there are two POSTs, and posts[1] is the one that
        // created the client.
        QCOMPARE(posts.size(), std::size_t(2));
        const Json expected{{"fullName", "Taras Melnyk"},
                            {"contactDirections", Json::array({Json{{"value", "380671234567"},
                                                                    {"name", "work"},
                                                                    {"@type", "ContactDirections"},
                                                                    {"type", "phone"}}})},
                            {"projectId", 1001}};
        QCOMPARE(QString::fromStdString(posts[1].at("body").get<std::string>()),
                 QString::fromStdString(expected.dump()));
    }

    // A client that cannot be read shows the error page with Reload (not
    // an endless loading view); a connectivity return reloads only then,
    // never a form being edited; a reload after a failed save keeps the
    // typed name and rows, also a row the client read again does not list.
    void readFailureAndReloads() {
        Crm crm;
        const Json seeded =
            crm.seed("Olga Savchuk", Json::array({Json::array({"phone", "work", "380671110031"})}));
        const QString path = "/minicrm/contacts/" + QString::number(idOf(seeded));
        // The failure is set before the editor opens, so it hits the editor's first read of the
        // client.
        QVERIFY(crm.service.failNext({{"path", path.toStdString()}, {"httpStatus", 500}}));
        Window w;
        EditContactPageClientActionArgs args;
        args.contactId = idOf(seeded);
        QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
        QTRY_VERIFY(view->errorPage() && view->errorPage()->isVisible());
        QTRY_VERIFY(!w.alert().isEmpty());
        // The controller's handler is called directly, which stands in the test for a network
        // connection that comes back.
        view->bloc()->onInternetOnline();  // back on line while the error shows: it reloads
        QVERIFY(waitLoaded(view));
        // One GET that failed and one for the reload. The count is the measure for the rest of the
        // test: it stays at 2 while the form is edited and becomes 3 with the Reload after the
        // failed save.
        QCOMPARE(crm.sent("GET", path).size(), std::size_t(2));

        click(view->addButton(ClientContactType::email));
        QTRY_COMPARE(view->rowFields(ClientContactType::email).size(), 1);
        type(view->rowFields(ClientContactType::email).front(), "olga@mail.example");
        view->bloc()->onInternetOnline();  // mid-edit: nothing is read again
        // Something that must not happen cannot be waited for, so the test gives a needless read
        // 50 ms to reach the service before it counts again.
        QTest::qWait(50);
        QCOMPARE(crm.sent("GET", path).size(), std::size_t(2));
        QCOMPARE(view->rowFields(ClientContactType::email).size(), 1);

        // The save fails; the client read again has no e-mail, yet the
        // typed name and e-mail row stay and are saved.
        type(view->nameField(), "Olga Savchuk-Bondar");
        QTRY_VERIFY(saveEnabled(view));
        // The form is loaded and idle at this point, so the next request on the client's path is
        // the PUT of the save. The read that Reload makes afterwards succeeds.
        QVERIFY(crm.service.failNext({{"path", path.toStdString()}, {"httpStatus", 500}}));
        click(view->saveButton());
        QTRY_VERIFY(view->errorPage() && view->errorPage()->isVisible());
        click(view->errorPage()->reloadButton());
        QVERIFY(waitLoaded(view));
        QCOMPARE(crm.sent("GET", path).size(), std::size_t(3));
        QCOMPARE(view->nameField()->text(), QString("Olga Savchuk-Bondar"));
        QTRY_COMPARE(view->rowFields(ClientContactType::email).size(), 1);
        QCOMPARE(view->rowFields(ClientContactType::email).front()->text(), QString("olga@mail.example"));
        // The phone, which comes from the client read again, and the e-mail, which exists only in
        // what the user typed. The new read must neither drop the second nor double the first.
        QCOMPARE(view->rows().size(), std::size_t(2));
        QTRY_VERIFY(saveEnabled(view));
        click(view->saveButton());
        QTRY_COMPARE(w.top(), QString("/core"));
        const auto puts = crm.sent("PUT", path);
        QCOMPARE(puts.size(), std::size_t(2));
        const Json body = Json::parse(puts[1].at("body").get<std::string>());
        QCOMPARE(body.at("fullName").get<std::string>(), std::string("Olga Savchuk-Bondar"));
        // The last body has to hold both directions: the stored phone and the e-mail that was
        // typed before the failure.
        QCOMPARE(body.at("contactDirections").size(), std::size_t(2));
    }

    // A row deleted before a save that failed stays deleted after Reload,
    // although the client read again still lists it, and the save that
    // follows leaves its direction out.
    void failedSaveKeepsDeletedRowsDeleted() {
        Crm crm;
        const Json seeded =
            crm.seed("Petro Koval", Json::array({Json::array({"phone", "work", "380671110041"}),
                                                 Json::array({"phone", "home", "380671110042"}),
                                                 Json::array({"email", "work", "petro@mail.example"})}));
        const Json& d = seeded.at("contactDirections");
        const QString path = "/minicrm/contacts/" + QString::number(idOf(seeded));
        Window w;
        EditContactPageClientActionArgs args;
        args.contactId = idOf(seeded);
        QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
        QVERIFY(waitLoaded(view));
        view->deleteRow(idOf(d.at(1)), ClientContactType::phone);
        QTRY_COMPARE(view->rowFields(ClientContactType::phone).size(), 1);
        QTRY_VERIFY(saveEnabled(view));
        // Set after the row has been deleted and the form is idle, so the failure meets the save.
        // The service therefore still has all three directions when Reload reads the client again.
        QVERIFY(crm.service.failNext({{"path", path.toStdString()}, {"httpStatus", 500}}));
        click(view->saveButton());
        QTRY_VERIFY(view->errorPage() && view->errorPage()->isVisible());
        click(view->errorPage()->reloadButton());
        QVERIFY(waitLoaded(view));
        // The state is checked before the widgets. A row that was hidden on the page but still
        // present in the state would come back with the next save.
        QTRY_COMPARE(loaded(view)->client.contactDirections.phones.size(), std::size_t(1));
        QCOMPARE(view->rowFields(ClientContactType::phone).size(), 1);
        QCOMPARE(view->rowFields(ClientContactType::phone).front()->text(), QString("380671110041"));
        QCOMPARE(view->rows().size(), std::size_t(2));
        QTRY_VERIFY(saveEnabled(view));
        click(view->saveButton());
        QTRY_COMPARE(w.top(), QString("/core"));
        const auto puts = crm.sent("PUT", path);
        QCOMPARE(puts.size(), std::size_t(2));
        const Json body = Json::parse(puts[1].at("body").get<std::string>());
        // A direction is deleted by leaving it out of the list. The two that stay are unchanged
        // and so appear only by their "@id"; "home", d.at(1), has no entry at all.
        const Json expected = Json::array({Json{{"@id", iriOf(d.at(0))}}, Json{{"@id", iriOf(d.at(2))}}});
        QCOMPARE(QString::fromStdString(body.at("contactDirections").dump()),
                 QString::fromStdString(expected.dump()));
    }

    // A stored e-mail decides the save button after any edit: a hyphen in
    // its domain is an address like any other, and one that keeps the button
    // disabled says why under its field, untouched as it is.
    void storedEmailAfterAnEdit_data() {
        QTest::addColumn<QString>("email");
        // An empty message also means that the save button is expected to be on, so one column
        // decides both checks of the test.
        QTest::addColumn<QString>("message");
        QTest::newRow("hyphen in the domain") << "ivan@mail-demo.example"
                                              << "";
        QTest::newRow("hyphen, a provider's domain") << "ivan.koval@t-online.de"
                                                     << "";
        QTest::newRow("underscore in the domain") << "ivan@mail_demo.example"
                                                  << "Invalid format";
    }
    void storedEmailAfterAnEdit() {
        QFETCH(QString, email);
        QFETCH(QString, message);
        Crm crm;
        const Json seeded =
            crm.seed("Ivan Koval", Json::array({Json::array({"phone", "work", "380671110051"}),
                                                Json::array({"email", "work", email.toStdString()})}));
        Window w;
        EditContactPageClientActionArgs args;
        args.contactId = idOf(seeded);
        QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
        QVERIFY(waitLoaded(view));
        QCOMPARE(view->rowFields(ClientContactType::email).size(), 1);
        // The name is edited and the e-mail left alone, because the save rule looks at every field
        // after any edit. A stored address that it refuses has to show its message although the
        // user never touched it.
        type(view->nameField(), "Ivan Kovalenko");
        QTest::qWait(20);  // the controller takes what the save rule asked
        QTRY_COMPARE(saveEnabled(view), message.isEmpty());
        QTRY_COMPARE(view->rowFields(ClientContactType::email).front()->errorText(), message);
        QCOMPARE(view->nameField()->errorText(), QString());
        // The case with an invalid address is finished here, as its save button stays off. The
        // others go on to show that the client really can be saved.
        if (!message.isEmpty()) return;
        click(view->saveButton());
        QTRY_COMPARE(w.top(), QString("/core"));
        QCOMPARE(crm.sent("PUT", "/minicrm/contacts/" + QString::number(idOf(seeded))).size(),
                 std::size_t(1));
    }

    // An editor whose read failed reloads when the service answers again;
    // once its form shows, a later outage and return (of any address) leave
    // the form being typed in as it is: its error page, out of view, does
    // not reload it.
    void outageLaterKeepsTheForm() {
        // Probing every 50 ms keeps the wait for the service's return short. The availability
        // object is shared by the whole process, so the scope guard puts the normal timing back
        // even when a check makes the test return early.
        serviceAvailability().setTiming(std::chrono::milliseconds(50), std::chrono::seconds(2));
        const auto restore = qScopeGuard([] {
            serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                            ServiceAvailability::kProbeTimeout);
        });
        Crm crm;
        const Json seeded =
            crm.seed("Olga Savchuk", Json::array({Json::array({"phone", "work", "380671110061"})}));
        const QString path = "/minicrm/contacts/" + QString::number(idOf(seeded));
        QVERIFY(crm.service.failNext({{"path", path.toStdString()}, {"httpStatus", 503}}));
        // Connected before the editor opens, so the return that follows the first failure cannot
        // be missed.
        QSignalSpy returned(&serviceAvailability(), &ServiceAvailability::returned);
        Window w;
        EditContactPageClientActionArgs args;
        args.contactId = idOf(seeded);
        QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
        // With probes this close together the error page may be gone again before a poll looks at
        // it. The watch is therefore asked whether the page has been seen, not whether it is
        // visible now.
        const test::ErrorPageWatch error(view);
        QTRY_VERIFY(error.seen());
        QVERIFY(waitLoaded(view));  // the service answered the probe
        QCOMPARE(returned.size(), 1);
        type(view->nameField(), "Olga Typing");
        bool leftLoaded = false;
        // Records every change of state, so even a short trip out of the loaded state is caught.
        // Looking at the form only at the end would miss a reload that had finished by then.
        QObject::connect(view->bloc(), &BlocBase::stateChanged, view, [&] {
            if (!loaded(view)) leftLoaded = true;
        });
        // An outage is reported for another address of the same service. The service is in fact
        // running, so the next probe succeeds and `returned` is sent a second time, which is the
        // moment an error page might reload its page.
        serviceAvailability().reportUnavailable(crm.service.url("/api/v3/calls"));
        QTRY_COMPARE(returned.size(), 2);
        QTest::qWait(50);
        QVERIFY(!leftLoaded);
        QCOMPARE(view->nameField()->text(), QString("Olga Typing"));
    }

    // Add mode over a client with 5 phones: the alert once, the number not
    // added, the info line instead of the add button; with 4 it becomes
    // the fifth.
    void fiveNumbers_data() {
        QTest::addColumn<int>("phones");
        QTest::newRow("five: full") << 5;
        QTest::newRow("four: room for one") << 4;
    }
    void fiveNumbers() {
        QFETCH(int, phones);
        Crm crm;
        Json list = Json::array();
        // Gives 380670000000, 380670000001 and so on, so that the stored numbers differ from each
        // other and from the one to be added.
        for (int i = 0; i < phones; ++i)
            list.push_back(Json::array({"phone", "work", "38067000000" + std::to_string(i)}));
        const Json seeded = crm.seed("Full Phones", list);
        Window w;
        AddContactPageClientActionArgs args;
        args.contactId = idOf(seeded);
        args.contact = newPhone("380509999999");
        QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
        QVERIFY(waitLoaded(view));
        // Five in both cases: either the five stored numbers without the new one, or the four
        // stored ones and the new one after them.
        QCOMPARE(view->rowFields(ClientContactType::phone).size(), 5);
        if (phones == 5) {
            QVERIFY(loaded(view)->isSnackBarAlert);
            QTRY_COMPARE(w.alert(), QString("You can add up to 5 numbers to the contact"));
            // Kept to compare with later: the same object still being current means that the edit
            // below did not bring up the alert again.
            SnackBar* shown = SnackBarHost::of(w.window.get())->current();
            QVERIFY(!view->addButton(ClientContactType::phone));
            QVERIFY(view->addInfo(ClientContactType::phone));
            QCOMPARE(view->addInfo(ClientContactType::phone)->text(),
                     QString("You can add up to 5 numbers to the contact"));
            for (ContactPageField* f : view->rowFields(ClientContactType::phone))
                QVERIFY(f->text() != "380509999999");
            // Later states show no second alert.
            type(view->nameField(), "Full Phones 2");
            QTest::qWait(30);
            QCOMPARE(SnackBarHost::of(w.window.get())->current(), shown);
        } else {
            QVERIFY(!loaded(view)->isSnackBarAlert);
            QCOMPARE(view->rowFields(ClientContactType::phone).back()->text(), QString("380509999999"));
            QVERIFY(view->addInfo(ClientContactType::phone));
            // The limit is counted for each kind by itself, so a client whose phones are full can
            // still get an e-mail.
            QVERIFY(view->addButton(ClientContactType::email));
        }
    }

    // Each field's checks as the user types, and the save button they decide.
    void validators_data() {
        QTest::addColumn<QString>("field");  // "name" or a kind of row added
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canSave");
        // clang-format off
        QTest::newRow("empty name") << "name" << "" << "Can't be blank" << false;
        QTest::newRow("one letter") << "name" << "A" << "Value is too short" << false;
        QTest::newRow("digit and letters") << "name" << "Agent 007" << "" << true;
        QTest::newRow("name with a sign") << "name" << "Anna <b>" << "Invalid format" << false;
        QTest::newRow("phone of 9 digits") << "phone" << "380671234" << "Value is too short" << false;
        QTest::newRow("phone written out") << "phone" << "+38 (067) 123-45-67" << "" << true;
        QTest::newRow("phone of letters") << "phone" << "call me later" << "Invalid format" << false;
        QTest::newRow("empty phone") << "phone" << "" << "Can't be blank" << false;
        QTest::newRow("e-mail of 9") << "email" << "a@b.cd.ef" << "Value is too short" << false;
        QTest::newRow("e-mail") << "email" << "anna@example.org" << "" << true;
        QTest::newRow("e-mail, hyphen in the domain") << "email" << "anna@mail-demo.example" << "" << true;
        QTest::newRow("not an e-mail") << "email" << "anna.example.org" << "Invalid format" << false;
        QTest::newRow("messenger") << "messenger" << "telegram anna_lee" << "" << true;
        QTest::newRow("messenger with signs") << "messenger" << "anna@lee<script>" << "Invalid format" << false;
        // clang-format on
    }
    void validators() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, canSave);
        // There is no local service here. A form for a new client reads nothing when it opens, and
        // the checks run within the page, so an empty context is enough.
        Window w;
        CorePageContext none;
        QPointer<ContactPageClientActionView> view =
            w.editor(createArgs("Anna Lee", "380671234567", false), none);
        QVERIFY(waitLoaded(view));
        // The form starts complete, with a valid name and phone, so the field under test alone
        // decides the save button. For e-mail and messenger a row has to be added first, because
        // the form opens with a phone only.
        ContactPageField* target = view->nameField();
        if (field == "phone") {
            target = view->rowFields(ClientContactType::phone).front();
        } else if (field == "email") {
            view->addRow(ClientContactType::email);
            QTRY_COMPARE(view->rowFields(ClientContactType::email).size(), 1);
            QVERIFY(!saveEnabled(view));  // the new row is empty
            target = view->rowFields(ClientContactType::email).front();
        } else if (field == "messenger") {
            view->addRow(ClientContactType::messenger);
            QTRY_COMPARE(view->rowFields(ClientContactType::messenger).size(), 1);
            target = view->rowFields(ClientContactType::messenger).front();
        }
        type(target, text);
        // The message under the field is there as soon as the last key has been handled, so it is
        // compared at once. The button follows the controller's state, which comes a little later,
        // and is therefore polled.
        QCOMPARE(target->errorText(), message);
        QTRY_COMPARE(saveEnabled(view), canSave);
    }

    // Deleting the only row leaves nothing to save, whatever the name.
    void deletingTheOnlyRowDisablesSave() {
        Window w;
        QPointer<ContactPageClientActionView> view =
            w.editor(createArgs("Anna Lee", "380671234567", false), CorePageContext{});
        QVERIFY(waitLoaded(view));
        // Types the same name again, so the form counts as edited and the save rule has run before
        // the row is deleted. The button turning off afterwards is then due to the missing row.
        type(view->nameField(), "Anna Lee");
        QTRY_VERIFY(saveEnabled(view));
        const long long id = view->rows().front().id;
        view->deleteRow(id, ClientContactType::phone);
        QTRY_VERIFY(!saveEnabled(view));
        QCOMPARE(view->rowFields(ClientContactType::phone).size(), 0);
        QVERIFY(view->addButton(ClientContactType::phone));
    }

    // "Remove contact" and "Delete contact?": the book's controller deletes
    // the client and reloads without it, the caller data are dropped and
    // the navigator is back at its first page.
    void removal() {
        Crm crm;
        Window w;
        // The controller stands alone here, without a ContactBookView. The next test covers the
        // same removal with the real book around it.
        ContactBookBloc bloc(&crm.userRepository, crm.book.get());
        bloc.add(ContactBookLoadEvent{});
        auto hasClient = [&](long long id) {
            const auto* s = std::get_if<ContactBookLoadedState>(&bloc.state());
            if (!s) return false;
            for (const Client& c : s->contactBook->clientsData.clients)
                if (c.id == id) return true;
            return false;
        };
        // Clients 301 and 302 are not seeded by the test; the local service has them from the
        // start. 302 is removed, and 301 shows that the rest of the list stays.
        QTRY_VERIFY_WITH_TIMEOUT(hasClient(302), 15000);
        // The page's helper finds the book's controller through this property on the widget it was
        // opened from, which is what contactBookOf() checks right below.
        w.root->setProperty(ContactPageClientView::kContactBookBlocProperty,
                            QVariant::fromValue<QObject*>(&bloc));
        QCOMPARE(ContactPageClientView::contactBookOf(w.root), &bloc);
        // Caller data that name client 302 under a phone number. After the removal the number must
        // no longer carry the name "Ivan", or a later call would show a client that no longer
        // exists.
        crm.telephony.setTelephonyData("380931234000", TelephonyData{{}, {}, {}, "Ivan", {}, 302});
        const auto* state = std::get_if<ContactBookLoadedState>(&bloc.state());
        // Copied out of the state because the reload after the removal replaces the list it comes
        // from.
        Client ivan;
        for (const Client& c : state->contactBook->clientsData.clients)
            if (c.id == 302) ivan = c;
        auto* page = new ContactPageClientView(ContactPageClientArgs{ivan, false}, w.root, nullptr, &bloc,
                                               &crm.telephony);
        w.navigator->push("ContactPageClientView", page);
        QCOMPARE(page->menuItems(), QStringList({"Edit contact", "Remove contact"}));
        // Opens the question only. Nothing is sent until "Yes" is clicked, and the dialog's button
        // is waited for because it may not be visible right away.
        page->removeContact();
        auto* yes = w.window->findChild<QPushButton*>("deleteContactYes");
        QVERIFY(yes);
        QCOMPARE(w.window->findChild<QLabel*>("deleteContactTitle")->text(), QString("Delete contact?"));
        QTRY_VERIFY(yes->isVisible());
        click(yes);
        QTRY_COMPARE(w.top(), QString("/core"));
        QTRY_COMPARE(crm.sent("DELETE", "/minicrm/contacts/302").size(), std::size_t(1));
        // hasClient() is also false while the book is loading, so the loaded state has to be asked
        // for too. Otherwise the wait would end before the new list has come.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<ContactBookLoadedState>(bloc.state()) && !hasClient(302), 15000);
        QVERIFY(hasClient(301));
        QVERIFY(crm.telephony.getTelephonyData("380931234000").name != "Ivan");
        QTRY_VERIFY(ModalOverlay::openOverlays(w.window.get()).isEmpty());
        // Closing the controller is awaited while the repositories it was built from still exist.
        test::await(bloc.close());
    }

    // A client page opened from a row of the main page's book finds that
    // book's controller: "Remove contact" deletes the client once and the
    // book shows its list again without it, still filtered by the search
    // text its field shows.
    void removalFromTheMainPageBook_data() {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        QTest::newRow("searched") << QString("Zed");
    }
    void removalFromTheMainPageBook() {
        QFETCH(QString, search);
        Crm crm;
        long long removed = 302;
        long long kept = 301;
        if (!search.isEmpty()) {
            // Both clients are made before the book loads, and both match the search. One is
            // removed and the other has to remain, so an empty result cannot pass for a correct
            // one.
            removed =
                idOf(crm.seed("Zed Alpha", Json::array({Json::array({"phone", "work", "380671230031"})})));
            kept = idOf(crm.seed("Zed Beta", Json::array({Json::array({"phone", "work", "380671230032"})})));
        }
        Window w;
        ContactBookViewOptions options;
        options.isMainPage = true;
        auto* book = new ContactBookView(
            options,
            CorePageContext{
                .telephony = &crm.telephony, .user = &crm.userRepository, .contactBook = crm.book.get()},
            w.root);
        auto* layout = new QVBoxLayout(w.root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(book);
        // Asked for again at each use. A reload replaces the state, and the tabs may be built
        // anew, so pointers kept from before the removal could lead nowhere.
        auto state = [&] { return std::get_if<ContactBookLoadedState>(&book->bloc()->state()); };
        auto indexOf = [&](long long id) { return clientIndex(state(), id); };
        auto clientsTab = [&] {
            ContactBookTabsView* tabs = book->innerView()->tabsView();
            return tabs ? qobject_cast<ClientsView*>(tabs->tab(0)) : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(state() && clientsTab(), 15000);
        if (!search.isEmpty()) {
            QLineEdit* field = clientsTab()->filters()->field();
            field->setFocus();
            QTest::keyClicks(field, search);
            // The search reaches the state some time after the last key, so the row is looked for
            // only when the state carries the whole text.
            QTRY_VERIFY_WITH_TIMEOUT(state() && state()->search == search, 15000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(removed) >= 0, 15000);
        ClientsListRow* row = nullptr;
        QTRY_VERIFY((row = clientsTab()->list()->row(indexOf(removed))) != nullptr);
        click(row->avatar());
        QTRY_COMPARE(w.top(), QString("ContactPageClientView"));
        auto* page = qobject_cast<ContactPageClientView*>(w.navigator->currentPage());
        QVERIFY(page);
        QCOMPARE(page->menuItems(), QStringList({"Edit contact", "Remove contact"}));
        page->removeContact();
        auto* yes = w.window->findChild<QPushButton*>("deleteContactYes");
        QVERIFY(yes);
        QCOMPARE(w.window->findChild<QLabel*>("deleteContactTitle")->text(), QString("Delete contact?"));
        QTRY_VERIFY(yes->isVisible());
        click(yes);
        QTRY_COMPARE(w.top(), QString("/core"));
        QTRY_COMPARE(crm.sent("DELETE", "/minicrm/contacts/" + QString::number(removed)).size(),
                     std::size_t(1));
        // Asks for exactly -1, "loaded and not in the list". While the book loads, the index is -2
        // and the wait goes on.
        QTRY_VERIFY_WITH_TIMEOUT(state() && clientsTab() && indexOf(removed) == -1, 15000);
        QVERIFY(indexOf(kept) >= 0);
        // Counts over all paths, so a second deletion sent anywhere would show up here.
        QCOMPARE(crm.sent("DELETE", {}).size(), std::size_t(1));
        // The field shows the search, and the list is what the search finds.
        QCOMPARE(clientsTab()->filters()->field()->text(), search);
        QCOMPARE(state()->search, search);
        // Without a search the text is empty, and every name contains the empty string, so the
        // loop passes in both cases.
        for (const Client& c : state()->contactBook->clientsData.clients)
            QVERIFY2(c.fullName.contains(search), qPrintable(c.fullName));
        if (!search.isEmpty())
            ::test::shootWindow(w.window.get(), "contact_book_clients_searched_after_removal");
    }

    // A client renamed in the editor, opened from the client page's menu or
    // from the row's tray: once saved, the list and the client page show
    // the new name at once, also while the book's first page is still
    // fresh in the cache.
    void renameShowsAtOnce_data() {
        QTest::addColumn<bool>("fromPage");
        QTest::newRow("the client page's menu") << true;
        QTest::newRow("the row's tray") << false;
    }
    void renameShowsAtOnce() {
        QFETCH(bool, fromPage);
        Crm crm;
        BookShell shell(crm);
        constexpr long long kId = 301;
        QTRY_VERIFY_WITH_TIMEOUT(shell.row(kId) != nullptr, 15000);
        const QString before = shell.rowName(kId);
        QVERIFY(!before.isEmpty());
        const QString renamed = before + " Renamed";
        QPointer<ContactPageClientView> page;
        // Both ways lead to the same editor, which renameInEditor() drives. Only the way in and
        // the page found underneath afterwards differ.
        if (fromPage) {
            click(shell.row(kId)->avatar());
            QTRY_COMPARE(shell.top(), QString("ContactPageClientView"));
            page = qobject_cast<ContactPageClientView*>(shell.navigator->currentPage());
            QVERIFY(page);
            QCOMPARE(page->findChild<QLabel*>("contactName")->text(), before);
            page->editContact();
        } else {
            editFromTray(shell, kId);
            if (QTest::currentTestFailed()) return;
        }
        renameInEditor(shell, renamed);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(crm.sent("PUT", "/minicrm/contacts/" + QString::number(kId)).size(), std::size_t(1));
        if (fromPage) {
            // The editor closes by itself after the save and leaves the client page, which shows
            // the new name before the list under it is looked at.
            QCOMPARE(shell.top(), QString("ContactPageClientView"));
            QVERIFY(page);
            QTRY_COMPARE_WITH_TIMEOUT(page->findChild<QLabel*>("contactName")->text(), renamed, 15000);
            ::test::shootWindow(shell.window.get(), "contact_page_client_renamed");
            shell.navigator->pop();
        }
        QCOMPARE(shell.top(), QString("/book"));
        QTRY_COMPARE_WITH_TIMEOUT(shell.rowName(kId), renamed, 15000);
        if (!fromPage) ::test::shootWindow(shell.window.get(), "contact_book_clients_renamed");
    }

    // A second book open elsewhere (its own controller, its own window)
    // takes a client saved or removed through the first one: it shows the
    // new list without its loading view, keeping its search and filters.
    void everyOpenBookTakesTheChange_data() {
        QTest::addColumn<bool>("removing");
        QTest::addColumn<bool>("searching");
        QTest::newRow("renamed, the other book unsearched") << false << false;
        QTest::newRow("renamed, the other book searched") << false << true;
        QTest::newRow("removed, the other book unsearched") << true << false;
    }
    void everyOpenBookTakesTheChange() {
        QFETCH(bool, removing);
        QFETCH(bool, searching);
        Crm crm;
        BookShell shell(crm);
        constexpr long long kId = 301;
        QTRY_VERIFY_WITH_TIMEOUT(shell.row(kId) != nullptr, 15000);
        const QString before = shell.rowName(kId);
        // The first three letters of the name serve as the search text further down, so the name
        // has to be that long.
        QVERIFY(before.size() >= 3);
        const QString renamed = before + " Renamed";

        CorePageContext context = crm.context();
        context.user = &crm.userRepository;
        // The second book has a window of its own outside the shell's navigator. Both share the
        // repositories of `crm`, and that is the only link between them in this test.
        auto other = std::make_unique<QWidget>();
        other->resize(320, 568);
        auto* layout = new QVBoxLayout(other.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ContactBookViewOptions options;
        options.isMainPage = true;
        auto* otherBook = new ContactBookView(options, context, other.get());
        layout->addWidget(otherBook);
        other->show();
        auto otherState = [&] { return std::get_if<ContactBookLoadedState>(&otherBook->bloc()->state()); };
        auto otherClients = [&] {
            ContactBookTabsView* tabs = otherBook->innerView()->tabsView();
            return tabs ? qobject_cast<ClientsView*>(tabs->tab(0)) : nullptr;
        };
        auto otherIndex = [&](long long id) {
            const auto* s = otherState();
            if (!s) return -2;
            const auto& clients = s->contactBook->clientsData.clients;
            for (std::size_t i = 0; i < clients.size(); ++i)
                if (clients[i].id == id) return int(i);
            return -1;
        };
        auto otherName = [&](long long id) {
            const int at = otherIndex(id);
            ClientsListRow* r = at >= 0 && otherClients() ? otherClients()->list()->row(at) : nullptr;
            auto* label = r ? r->findChild<ElidedLabel*>("clientName") : nullptr;
            return label ? label->fullText() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(otherClients() && otherIndex(kId) >= 0, 15000);
        const QString search = searching ? before.left(3) : QString();
        if (searching) {
            QLineEdit* field = otherClients()->filters()->field();
            field->setFocus();
            QTest::keyClicks(field, search);
            QTRY_VERIFY_WITH_TIMEOUT(otherState() && otherState()->search == search, 15000);
        }
        // Sets a filter in the other book that the change must not undo; it is checked again at
        // the end.
        otherBook->bloc()->add(ContactBookOnlineFilterEvent{false});
        // Waits until the other book draws the old name, so the new one seen later can only come
        // from the change made in the first book.
        QTRY_VERIFY_WITH_TIMEOUT(
            otherState() && !otherState()->onlyOnline && otherIndex(kId) >= 0 && otherName(kId) == before,
            15000);
        // Watched only from here on, since the setup above may pass through loading states of its
        // own. After this, any state but the loaded one counts as a loading view shown to the
        // user.
        bool otherShowedLoading = false;
        QObject::connect(otherBook->bloc(), &BlocBase::stateChanged, other.get(), [&] {
            if (!otherState()) otherShowedLoading = true;
        });

        if (removing) {
            click(shell.row(kId)->avatar());
            QTRY_COMPARE(shell.top(), QString("ContactPageClientView"));
            auto* page = qobject_cast<ContactPageClientView*>(shell.navigator->currentPage());
            QVERIFY(page);
            page->removeContact();
            // The dialog is looked up again on each poll, because its button may not exist yet
            // when the wait begins.
            QPushButton* yes = nullptr;
            QTRY_VERIFY((yes = shell.window->findChild<QPushButton*>("deleteContactYes")) &&
                        yes->isVisible());
            click(yes);
            QTRY_COMPARE_WITH_TIMEOUT(crm.sent("DELETE", "/minicrm/contacts/" + QString::number(kId)).size(),
                                      std::size_t(1), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(otherIndex(kId) == -1, 15000);
        } else {
            editFromTray(shell, kId);
            if (QTest::currentTestFailed()) return;
            renameInEditor(shell, renamed);
            if (QTest::currentTestFailed()) return;
            // Both books are checked: the one the client was changed through and the one that had
            // no part in it. The new name still begins with the letters searched for, so the
            // client stays in a filtered list.
            QTRY_COMPARE_WITH_TIMEOUT(otherName(kId), renamed, 15000);
            QTRY_COMPARE_WITH_TIMEOUT(shell.rowName(kId), renamed, 15000);
        }
        QVERIFY(!otherShowedLoading);
        QCOMPARE(otherState()->search, search);
        QCOMPARE(otherClients()->filters()->field()->text(), search);
        QVERIFY(!otherState()->onlyOnline);
        // The search ignores case, so the comparison does too. A name may match with capital
        // letters where the search text has small ones.
        if (searching)
            for (const Client& c : otherState()->contactBook->clientsData.clients)
                QVERIFY2(c.fullName.contains(search, Qt::CaseInsensitive), qPrintable(c.fullName));
    }

    // A client on the book's third page, saved from the row's tray or from
    // the client page: the book reads its three pages again in one reload
    // and keeps its scroll position, the open tray and the renamed row.
    void saveKeepsTheScrolledBook_data() {
        QTest::addColumn<bool>("fromPage");
        QTest::newRow("the row's tray") << false;
        QTest::newRow("the client page") << true;
    }
    void saveKeepsTheScrolledBook() {
        QFETCH(bool, fromPage);
        Crm crm;
        // With the clients the service already has, 45 more make 105. At 50 to a page that is two
        // full pages and a third with 5 rows.
        crm.addClients(45, "Paged client %1");
        BookShell shell(crm);
        QVERIFY(shell.showPages(3));
        QCOMPARE(shell.list()->rowCount(), 105);
        // Index 102 is the third row of the third page, whose rows run from 100 to 104. A reload
        // that fetched the first page alone would lose it.
        const long long id = shell.state()->contactBook->clientsData.clients[102].id.value_or(0);
        shell.list()->scrollToRow(102);
        QTRY_VERIFY(shell.row(id) && shell.row(id)->isVisible());
        const QString renamed = shell.rowName(id) + " Renamed";
        QPointer<ContactPageClientView> page;
        if (fromPage) {
            click(shell.row(id)->avatar());
            QTRY_COMPARE(shell.top(), QString("ContactPageClientView"));
            page = qobject_cast<ContactPageClientView*>(shell.navigator->currentPage());
            QVERIFY(page);
            page->editContact();
        } else {
            editFromTray(shell, id);
            if (QTest::currentTestFailed()) return;
        }
        // Read after the tray or the client page has opened, so that any scrolling caused by
        // opening it is already included. It must be above 0, or keeping the position would prove
        // nothing.
        const int scrolled = shell.list()->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // The queries of the paging above lie before this mark, and what follows it belongs to the
        // reload after the save.
        const qsizetype asked = crm.listQueries().size();
        renameInEditor(shell, renamed);
        if (QTest::currentTestFailed()) return;
        if (fromPage) {
            QTRY_COMPARE_WITH_TIMEOUT(page->findChild<QLabel*>("contactName")->text(), renamed, 15000);
            shell.navigator->pop();
        }
        QCOMPARE(shell.top(), QString("/book"));
        QTRY_COMPARE_WITH_TIMEOUT(shell.rowName(id), renamed, 15000);
        QTest::qWait(100);  // no second reload follows
        // Each of the three pages is asked for once and in order. A fourth entry would mean a
        // second reload, and a shorter list would mean that the book had fallen back to fewer
        // pages.
        QCOMPARE(crm.listQueries().mid(asked),
                 (QStringList{"itemsPerPage=50&page=1", "itemsPerPage=50&page=2", "itemsPerPage=50&page=3"}));
        QCOMPARE(shell.state()->contactBook->clientsData.currentPage, 3);
        QCOMPARE(shell.list()->rowCount(), 105);
        QCOMPARE(shell.rowName(id), renamed);
        QCOMPARE(shell.list()->verticalScrollBar()->value(), scrolled);
        if (!fromPage) {
            // Only the way through the tray leaves one open. It must still belong to row 102 after
            // the rows have been filled with new data.
            QCOMPARE(shell.list()->expandedIndex().value_or(-1), 102);
            QVERIFY(shell.row(id)->tray() && shell.row(id)->tray()->isVisible());
            ::test::shootWindow(shell.window.get(), "contact_book_third_page_renamed");
        }
    }

    // The user leaves the editor while its save is on its way: once the
    // service answers, the client page, the book under it and a book opened
    // afterwards (its first page from the cache) show the saved client.
    void saveEndingAfterBackIsTold() {
        Crm crm;
        BookShell shell(crm);
        constexpr long long kId = 301;
        QTRY_VERIFY_WITH_TIMEOUT(shell.row(kId) != nullptr, 15000);
        const QString before = shell.rowName(kId);
        const QString renamed = before + " Later";
        click(shell.row(kId)->avatar());
        QTRY_COMPARE(shell.top(), QString("ContactPageClientView"));
        QPointer<ContactPageClientView> page =
            qobject_cast<ContactPageClientView*>(shell.navigator->currentPage());
        QVERIFY(page);
        page->editContact();
        QTRY_COMPARE(shell.top(), QString("ContactPageClientActionView"));
        QPointer<ContactPageClientActionView> editor =
            qobject_cast<ContactPageClientActionView*>(shell.navigator->currentPage());
        QVERIFY(waitLoaded(editor));
        type(editor->nameField(), renamed);
        QTRY_VERIFY(saveEnabled(editor));
        const QString path = "/minicrm/contacts/" + QString::number(kId);
        // Set after the editor has loaded, so the delay falls on the PUT and not on the editor's
        // own read of the client.
        QVERIFY(crm.service.failNext({{"path", path.toStdString()}, {"delayMs", 1500}}));
        click(editor->saveButton());
        // A request is recorded when it arrives and not when it is answered. This wait therefore
        // makes sure that the save is under way before the test goes back.
        QTRY_COMPARE(crm.sent("PUT", path).size(), std::size_t(1));
        shell.navigator->pop();  // Back
        // The editor is really gone, so whoever passes on the result of the save cannot depend on
        // the page still being there.
        QTRY_VERIFY(!editor);
        QCOMPARE(shell.top(), QString("ContactPageClientView"));
        QCOMPARE(page->findChild<QLabel*>("contactName")->text(), before);  // not answered yet
        QTRY_COMPARE_WITH_TIMEOUT(page->findChild<QLabel*>("contactName")->text(), renamed, 15000);
        shell.navigator->pop();
        QTRY_COMPARE_WITH_TIMEOUT(shell.rowName(kId), renamed, 15000);
        // A second shell over the same repositories, opened after the save has been answered. It
        // would show the old name if the stored first page had outlived the change.
        BookShell later(crm);
        QTRY_COMPARE_WITH_TIMEOUT(later.rowName(kId), renamed, 15000);
    }

    // The end of the list reached while the book reads its pages again
    // after a save: the reload is shown, with the new name, and the further
    // page is asked for after it, of the reloaded rows.
    void pagingWaitsForTheReload() {
        Crm crm;
        crm.addClients(45, "Paged client %1");
        BookShell shell(crm);
        constexpr long long kId = 301;
        // Two of the three pages are shown, which leaves one further page for the end of the list
        // to ask for.
        QVERIFY(shell.showPages(2));
        shell.list()->scrollToRow(0);
        QTRY_VERIFY(shell.row(kId) && shell.row(kId)->isVisible());
        const QString before = shell.rowName(kId);
        const QString renamed = before + " Renamed";
        editFromTray(shell, kId);
        if (QTest::currentTestFailed()) return;
        // The reload's first page answers late.
        QVERIFY(crm.service.failNext({{"path", "/minicrm/contacts"}, {"delayMs", 1500}}));
        // Noted before the save, so the list of queries compared at the end starts with the first
        // page of the reload.
        const qsizetype asked = crm.listQueries().size();
        renameInEditor(shell, renamed);
        if (QTest::currentTestFailed()) return;
        // The reload has to be on its way before the list is scrolled, or the further page could
        // be asked for first and the test would check another order.
        QTRY_VERIFY(crm.listQueries().size() > asked);
        shell.list()->scrollToEnd();
        QCOMPARE(shell.listedName(kId), before);  // the reload has not answered
        // Page 3 can be shown only when the reload has ended and the paging after it has too. The
        // checks that follow are therefore free to look at once.
        QTRY_VERIFY_WITH_TIMEOUT(shell.state() && shell.state()->contactBook->clientsData.currentPage == 3,
                                 15000);
        QCOMPARE(shell.listedName(kId), renamed);
        QCOMPARE(shell.list()->rowCount(), 105);
        // Pages 1 and 2 come from the reload and page 3 from the scrolling. That page 3 appears
        // once and last shows that the request waited and was not sent twice.
        QCOMPARE(crm.listQueries().mid(asked),
                 (QStringList{"itemsPerPage=50&page=1", "itemsPerPage=50&page=2", "itemsPerPage=50&page=3"}));
    }

    // The reload after a save fails: the book keeps the list it shows, with
    // the same tabs, no error page and no alert; the next save's reload
    // brings both changes.
    void failedReloadKeepsTheList() {
        Crm crm;
        BookShell shell(crm);
        test::LogCapture logs;
        QTRY_VERIFY_WITH_TIMEOUT(shell.row(301) && shell.row(302), 15000);
        // Kept as a pointer: finding the same widget after the failed reload shows that the tabs
        // were not torn down and built again.
        ClientsView* tab = shell.clients();
        bool leftLoaded = false;
        QObject::connect(shell.book->bloc(), &BlocBase::stateChanged, shell.window.get(), [&] {
            if (!shell.state()) leftLoaded = true;
        });
        const QString first = shell.rowName(301) + " Renamed";
        const QString second = shell.rowName(302) + " Renamed";
        editFromTray(shell, 301);
        if (QTest::currentTestFailed()) return;
        // Set once the editor has been opened and before the save, so it is the reload of the list
        // that gets the 500, while the save itself goes through.
        QVERIFY(crm.service.failNext({{"path", "/minicrm/contacts"}, {"httpStatus", 500}}));
        renameInEditor(shell, first);
        if (QTest::currentTestFailed()) return;
        // A failed reload leaves nothing on the page to wait for, so the error line in the log
        // tells that it is over. Running the event loop once more lets a change of the view that
        // is still queued take place before the checks.
        QTRY_VERIFY_WITH_TIMEOUT(!logs.linesMatching("[E] ContactBookBloc:_onContactBookLoadEvent").isEmpty(),
                                 15000);
        QCoreApplication::processEvents();
        QVERIFY(!leftLoaded);
        QCOMPARE(shell.clients(), tab);
        QVERIFY(tab->isVisible());
        QVERIFY(!SnackBarHost::of(shell.window.get())->current());

        editFromTray(shell, 302);
        if (QTest::currentTestFailed()) return;
        renameInEditor(shell, second);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(shell.rowName(302), second, 15000);
        // The second save triggers a full reload, which brings the first change as well. No step
        // of its own is needed to make up for the reload that failed.
        QCOMPARE(shell.rowName(301), first);
        QVERIFY(!leftLoaded);
    }

    // Two saves within one fetch of the book's first page: the cache drops
    // that fetch, and every open book asks again rather than showing it as
    // a failure; both end with both changes.
    void twoSavesWithinOneFetch() {
        Crm crm;
        BookShell shell(crm);
        QTRY_VERIFY_WITH_TIMEOUT(shell.row(301) && shell.row(302), 15000);
        // A second shell with a controller of its own, so the test covers the book that made the
        // changes and one that only hears of them.
        auto other = std::make_unique<BookShell>(crm);
        QTRY_VERIFY_WITH_TIMEOUT(other->row(301) != nullptr, 15000);
        QStringList errors;
        // Collects the messages of error states in both books as they happen. An error followed by
        // a successful reload would not be visible any more at the end.
        for (BookShell* book : {&shell, other.get()})
            QObject::connect(
                book->book->bloc(), &BlocBase::stateChanged, book->window.get(), [&errors, book] {
                    if (const auto* e = std::get_if<ContactBookErrorState>(&book->book->bloc()->state()))
                        errors << e->message;
                });
        const QString before = shell.rowName(301);
        const QString first = before + " Renamed";
        const QString second = shell.rowName(302) + " Renamed";
        editFromTray(shell, 301);
        if (QTest::currentTestFailed()) return;
        // The first page fetched after the first save answers late.
        QVERIFY(crm.service.failNext({{"path", "/minicrm/contacts"}, {"delayMs", 5000}}));
        renameInEditor(shell, first);
        if (QTest::currentTestFailed()) return;
        // The list still shows the old rows at this point, so the tray of 302 can be opened during
        // the reload.
        editFromTray(shell, 302);
        if (QTest::currentTestFailed()) return;
        // These are the steps of renameInEditor(), written out so that the check before the click
        // can be made: the first change is not yet in the list, which proves that the two saves
        // overlap.
        QTRY_COMPARE(shell.top(), QString("ContactPageClientActionView"));
        QPointer<ContactPageClientActionView> editor =
            qobject_cast<ContactPageClientActionView*>(shell.navigator->currentPage());
        QVERIFY(waitLoaded(editor));
        type(editor->nameField(), second);
        QTRY_VERIFY(saveEnabled(editor));
        QCOMPARE(shell.listedName(301), before);  // the first fetch still runs
        click(editor->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!editor, 15000);
        // Once the second name has arrived, the first must be there too, because both come from
        // the same fetch. It is therefore compared without waiting.
        for (BookShell* book : {&shell, other.get()}) {
            QTRY_COMPARE_WITH_TIMEOUT(book->listedName(302), second, 15000);
            QCOMPARE(book->listedName(301), first);
        }
        // Comparing with an empty list, instead of asking whether it is empty, prints the messages
        // when the test fails.
        QCOMPARE(errors, QStringList());
        QVERIFY(!SnackBarHost::of(shell.window.get())->current());
        QVERIFY(!SnackBarHost::of(other->window.get())->current());
    }

    // A save opened from the site visitors reloads their list; in add mode
    // the page under the editor closes with it, in edit mode it stays.
    void afterSaveReloadsTheVisitors_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("top");
        QTest::newRow("edit: the page under stays") << false << "Under";
        QTest::newRow("add: the page under closes") << true << "/core";
    }
    void afterSaveReloadsTheVisitors() {
        QFETCH(bool, adding);
        QFETCH(QString, top);
        Crm crm;
        ClientsOnSiteRepository visitors(
            &crm.users, std::make_unique<ClientsOnSiteDataProvider>(
                            test::quickApiClient(), crm.service.url("/api/platform").toString()));
        ClientsOnSiteBloc bloc(&visitors, &crm.userRepository);
        test::LogCapture logs;
        bloc.add(ClientsOnSiteLoadEvent{});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ClientsOnSiteLoadedState>(bloc.state()), 15000);
        const Json seeded =
            crm.seed("Olha Visitor", Json::array({Json::array({"phone", "work", "380671230011"})}));
        Window w;
        // A page between the first one and the editor. Where the navigator ends up after the save
        // tells whether this page was closed along with the editor.
        w.navigator->push("Under", new QWidget());
        ContactPageClientActionArgs args;
        if (adding) {
            AddContactPageClientActionArgs add;
            add.contactId = idOf(seeded);
            add.contact = newPhone("380671230012");
            // The controller of the visitors' list goes along as the opener. It is what the save
            // has to reach when it ends.
            add.openerBloc = &bloc;
            args = add;
        } else {
            EditContactPageClientActionArgs edit;
            edit.contactId = idOf(seeded);
            edit.number = "380671230011";
            edit.openerBloc = &bloc;
            args = edit;
        }
        QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
        QVERIFY(waitLoaded(view));
        QTRY_VERIFY(saveEnabled(view));
        // The state is "loaded" before the save and again after the reload, so it cannot show that
        // one took place. The number of logged load events can: it has to grow beyond this value.
        const qsizetype loads = logs.matching("ClientsOnSiteBloc:_onClientsOnSiteLoadEvent").size();
        click(view->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(w.top(), top, 15000);
        QTRY_VERIFY(logs.matching("ClientsOnSiteBloc:_onClientsOnSiteLoadEvent").size() > loads);
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ClientsOnSiteLoadedState>(bloc.state()), 15000);
        QCOMPARE(crm.sent("PUT", "/minicrm/contacts/" + QString::number(idOf(seeded))).size(),
                 std::size_t(1));
        // The controller is closed first and its repository disposed of afterwards, so no load can
        // still be running on a repository that is gone.
        test::await(bloc.close());
        test::await(visitors.dispose());
    }

    // An opener controller that closed while the editor was open is not
    // reached after the save: only the editor closes.
    void openerGoneBeforeSave() {
        Crm crm;
        const Json seeded =
            crm.seed("Ivan Opener", Json::array({Json::array({"phone", "work", "380671230021"})}));
        Window w;
        w.navigator->push("Under", new QWidget());
        // Any QObject will do as the opener here, since the test is only about its being deleted
        // before the save ends.
        auto opener = std::make_unique<QObject>();
        AddContactPageClientActionArgs add;
        add.contactId = idOf(seeded);
        add.contact = newPhone("380671230022");
        add.openerBloc = opener.get();
        QPointer<ContactPageClientActionView> view = w.editor(add, crm.context());
        QVERIFY(waitLoaded(view));
        QTRY_VERIFY(saveEnabled(view));
        opener.reset();
        click(view->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!view, 15000);
        // In the test above, add mode with a living opener closes the page underneath as well.
        // With the opener gone that page stays.
        QCOMPARE(w.top(), QString("Under"));
    }

    // The client page's buttons by what the client has, its menu by its id
    // and the project's CRM, and the rows by type with their copy texts.
    // The client menu at the app bar's right end opens inside the window,
    // leftwards from its button, at every width.
    void clientMenuStaysInWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320") << QSize(320, 568);
        QTest::newRow("400") << QSize(400, 710);
        QTest::newRow("600") << QSize(600, 800);
    }
    void clientMenuStaysInWindow() {
        QFETCH(QSize, size);
        Window w(size);
        // A client with only a name is enough, since "Edit contact" is offered without an id too.
        // The menu therefore has an entry to show, and no service is needed.
        Client client;
        client.fullName = "Walk In";
        ContactBookBloc* noBook = nullptr;
        auto* page =
            new ContactPageClientView(ContactPageClientArgs{client, false}, w.root, nullptr, noBook, nullptr);
        w.navigator->push("ContactPageClientView", page);
        QToolButton* button = page->menuButton();
        QTRY_VERIFY(button && button->isVisible());
        QColor frame;
        // The helper calls back while the menu is open, which is the time to take the picture and
        // read the frame's colour. The pixel at x = 0, half way down, lies on the left edge, away
        // from the corners. The result describes what is wrong with the placement and is empty
        // when nothing is.
        const QString fault = test::menuPlacementFault(button, w.window.get(), [&](QMenu* shown) {
            ::test::shootWindowWithPopup(w.window.get(), shown, "contact_page_client_menu_open");
            frame = shown->grab().toImage().pixelColor(0, shown->height() / 2);
        });
        // The kit's thin frame, as the chats' menus draw it.
        QCOMPARE(frame, styles::kMenuFrame);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The page's three round buttons, reached by the keyboard, show a round
    // focus ring: the corners around the circle stay as they were.
    void roundButtonsShowARoundRing_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("sms") << "sms";
        QTest::newRow("call") << "call";
        QTest::newRow("scout") << "scout";
    }
    void roundButtonsShowARoundRing() {
        QFETCH(QString, button);
        // Installed here because these tests build their windows themselves, and the ring is asked
        // for through FocusRing::shows() further down.
        FocusRing::install();
        Window w;
        Client client;
        client.fullName = "Walk In";
        ContactBookBloc* noBook = nullptr;
        auto* page =
            new ContactPageClientView(ContactPageClientArgs{client, false}, w.root, nullptr, noBook, nullptr);
        w.navigator->push("ContactPageClientView", page);
        QAbstractButton* b = button == "sms"    ? page->smsButton()
                             : button == "call" ? page->callButton()
                                                : page->scoutButton();
        QTRY_VERIFY(b->isVisible());
        // Focus belongs to the active window, so the window is made active before the button is
        // given the focus.
        QApplication::setActiveWindow(w.window.get());
        // Taken before the button has the focus, as the picture to compare with. It must differ
        // from the later one as a whole, or matching corners would only mean that no ring was
        // drawn.
        const QImage idle = b->grab().toImage();
        b->setFocus(Qt::TabFocusReason);
        // A key press marks the keyboard as the device in use. Shift by itself does not trigger
        // the button, so no call, message or page is started.
        QTest::keyClick(b, Qt::Key_Shift);
        QTRY_VERIFY(FocusRing::shows(b));
        const QImage ringed = b->grab().toImage();
        QVERIFY(ringed != idle);
        const int w2 = idle.width() - 1;
        const int h2 = idle.height() - 1;
        // Each point lies 3 pixels in from both edges of a corner, so with a width of 50 the
        // columns are 3 and 46. A round ring passes inside these points, while a square one would
        // colour them.
        for (const QPoint corner :
             {QPoint(3, 3), QPoint(w2 - 3, 3), QPoint(3, h2 - 3), QPoint(w2 - 3, h2 - 3)})
            QCOMPARE(ringed.pixelColor(corner), idle.pixelColor(corner));
    }

    // Three client pages are stacked on one window: a client with only an e-mail, one with
    // everything, and the same one under a project with its own CRM. What the buttons lead to is
    // read from the recorded routes, the alerts and the list of opened links.
    void clientPageButtons() {
        RecordedRoutes routes;
        Window w;
        ContactBookBloc* noBook = nullptr;
        Client bare;  // no id, no phone, no visitor
        bare.fullName = "Walk In";
        ClientContact mail;
        mail.id = 1;
        mail.type = ClientContactType::email;
        mail.name = "work";
        mail.value = "walk@in.example";
        mail.iri = "/minicrm/contact-directions/1";
        bare.contactDirections.emails.push_back(mail);
        auto* page =
            new ContactPageClientView(ContactPageClientArgs{bare, false}, w.root, nullptr, noBook, nullptr);
        w.navigator->push("ContactPageClientView", page);
        // Without an id the client can be edited, not removed.
        QVERIFY(page->menuButton());
        QCOMPARE(page->menuItems(), QStringList({"Edit contact"}));
        page->editContact();
        QCOMPARE(routes.opened, QStringList({"edit -"}));
        routes.opened.clear();
        // The grey marks a button that has nothing to act on. The call button still answers a
        // click, but with an alert, and the visitor button opens no route.
        QCOMPARE(page->callButton()->property("colour").value<QColor>(), QColor::fromRgba(0xFF979797));
        QCOMPARE(page->smsButton()->property("colour").value<QColor>(), QColor::fromRgba(0xFF979797));
        QCOMPARE(page->scoutButton()->property("colour").value<QColor>(), QColor::fromRgba(0xFF979797));
        click(page->callButton());
        QTRY_COMPARE(w.alert(), QString("Contact has no number"));
        click(page->scoutButton());
        QCOMPARE(routes.opened, QStringList());

        Client full;
        full.id = 77;
        full.fullName = "Olena Kovalenko";
        full.googleClientId = "GA1.2.5501.1";
        full.leadId = "L-77";  // no external id
        full.organizations.items.push_back(Organization{"/o/7", "Organization", 7, 1001, "Acme", false});
        auto add = [&](ClientContactType type, const QString& name, const QString& value) {
            ClientContact c;
            // The id is the number of directions so far plus one, which gives 1, 2, 3 and 4 across
            // the three lists, so no two directions share an id.
            c.id = long(full.contactDirections.phones.size() + full.contactDirections.emails.size() +
                        full.contactDirections.messengers.size() + 1);
            c.type = type;
            c.name = name;
            c.value = value;
            c.iri = "/d/" + QString::number(c.id);
            (type == ClientContactType::phone   ? full.contactDirections.phones
             : type == ClientContactType::email ? full.contactDirections.emails
                                                : full.contactDirections.messengers)
                .push_back(c);
        };
        add(ClientContactType::phone, "work", "+38 044 123 45 67");
        add(ClientContactType::email, "home", "olena@acme.example");
        add(ClientContactType::messenger, "telegram", "https://t.me/olena_k");
        // A messenger entry whose text is not a web link. It is shown like the others, but tapping
        // it further down must not reach the opener.
        add(ClientContactType::messenger, "other", "javascript:alert(1)");
        auto* card =
            new ContactPageClientView(ContactPageClientArgs{full, false}, w.root, nullptr, noBook, nullptr);
        w.navigator->push("ContactPageClientView", card);
        QCOMPARE(card->organizationsText(), QString("Acme"));
        QCOMPARE(card->callButton()->property("colour").value<QColor>(), QColor::fromRgba(0xFF4BAE50));
        QCOMPARE(card->menuItems(), QStringList({"Edit contact"}));  // removing needs the book
        click(card->smsButton());
        click(card->scoutButton());
        // The phone is passed on as it is stored, with its plus and spaces. The last "-" is the
        // external id, which this client does not have.
        QCOMPARE(routes.opened, QStringList({"sms +38 044 123 45 67 GA1.2.5501.1",
                                             "scout GA1.2.5501.1 +38 044 123 45 67 77 L-77 -"}));
        card->editContact();
        QCOMPARE(routes.opened.last(), QString("edit 77"));

        // The rows come by kind: phones first, then e-mails, then messengers. The numbers used
        // below depend on this order, and each caption is the direction's name in capitals.
        const auto rows = card->rows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0]->caption(), QString("WORK"));
        QCOMPARE(rows[1]->caption(), QString("HOME"));
        struct Copy {
            QString clipboard;
            QString message;
        };
        // The phone is copied as digits only, so "+38 044 123 45 67" becomes "380441234567". The
        // e-mail and the link are copied as they are.
        const Copy copies[] = {{"380441234567", "Number copied to clipboard"},
                               {"olena@acme.example", "Email copied to clipboard"},
                               {"https://t.me/olena_k", "Link copied to clipboard"}};
        for (int i = 0; i < 3; ++i) {
            rows[i]->longPress();
            QCOMPARE(QApplication::clipboard()->text(), copies[i].clipboard);
            QTRY_COMPARE(w.alert(), copies[i].message);
        }
        // Only web links open; the service's other texts stay text.
        rows[2]->tap();
        rows[3]->tap();
        QTRY_COMPARE(w.alert(), QString("Could not launch javascript:alert(1)"));  // told, not opened
        rows[1]->tap();
        // Two links for three taps: the entry refused is missing, and the e-mail address was
        // turned into a mailto link. The order is that of the taps and not of the rows.
        QCOMPARE(_opened, QStringList({"https://t.me/olena_k", "mailto:olena@acme.example"}));

        Client crmClient = full;
        auto* crmCard = new ContactPageClientView(ContactPageClientArgs{crmClient, true}, w.root, nullptr,
                                                  noBook, nullptr);
        w.navigator->push("ContactPageClientView", crmCard);
        QVERIFY(!crmCard->menuButton());  // the project's own CRM edits its clients
    }

    // The employee page's three titles, which rows act, copy texts, and a
    // transfer only where the book's transfer button would allow one.
    void employeePage_data() {
        // The flags choose the page's title and which rows act. The list in `acting` follows the
        // rows from top to bottom. On the user's own page the e-mail alone acts, while for a
        // transfer the extension alone does not, and for a new call even the entry of unknown type
        // does.
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<bool>("newCall");
        QTest::addColumn<bool>("self");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<bool>>("acting");  // ext, sip, phone, unknown, e-mail
        // clang-format off
        QTest::newRow("colleague") << false << false << false << "Contact Info" << QList<bool>{true, true, true, false, true};
        QTest::newRow("oneself") << false << false << true << "Contact Info" << QList<bool>{false, false, false, false, true};
        QTest::newRow("new call") << false << true << false << "New call" << QList<bool>{true, true, true, true, true};
        QTest::newRow("transfer, oneself") << true << false << true << "Transfer to" << QList<bool>{false, true, true, true, true};
        // clang-format on
    }
    void employeePage() {
        QFETCH(bool, transfer);
        QFETCH(bool, newCall);
        QFETCH(bool, self);
        QFETCH(QString, title);
        QFETCH(QList<bool>, acting);
        Window w;
        auto* page =
            new ContactPageView(ContactPageArgs{colleague(), self, transfer, newCall}, w.root, nullptr);
        w.navigator->push("ContactPageView", page);
        QCOMPARE(page->titleText(), title);
        const auto rows = page->rows();
        // The extension and the e-mail come from the employee's own fields, and the three rows
        // between them from the contacts, the main ones before the additional one.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0]->caption(), QString("EXT. NUMBER"));
        QCOMPARE(rows[2]->caption(), QString("PHONE"));
        // Shown in groups, while the stored text has no spaces. The copy further down gives the
        // stored text and not the one shown.
        QCOMPARE(rows[2]->value(), QString("+380 67 123 4567"));
        QCOMPARE(rows[4]->caption(), QString("EMAIL"));
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY2(rows[i]->actsOnTap() == acting[i], qPrintable(QString::number(i)));
        rows[2]->longPress();
        QCOMPARE(QApplication::clipboard()->text(), QString("+380671234567"));  // unchanged, plus and all
        QTRY_COMPARE(w.alert(), QString("Number copied to clipboard"));
        rows[0]->longPress();
        QCOMPARE(QApplication::clipboard()->text(), QString("105"));
    }

    // From the transfer picker every contact row hands the talking call
    // over, an away colleague's mobile too.
    void employeeTransfers() {
        // Created before the engine, so it holds the log lines of the transfer however soon they
        // are written.
        test::LogCapture logs;
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        // The other end calls the fixture's user, who accepts. The wait for the "progress" status
        // matters, because only a call that is being talked on can be handed over.
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        e.bloc->add(AcceptCallControlVoIPEvent{e.call(0)->id});
        QTRY_VERIFY(e.bloc->state().activeCall &&
                    e.bloc->state().activeCall->extendedStatus == ExtendedCallStatuses::progress);
        Window w;
        Employee away = colleague();
        // The colleague is offline on purpose: the phone row has to hand the call over all the
        // same.
        away.status = EmployeeStatus::offline;
        auto* offline = new ContactPageView(ContactPageArgs{away, false, true, false}, w.root, e.bloc.get());
        w.navigator->push("ContactPageView", offline);
        QCOMPARE(offline->rows()[2]->caption(), QString("PHONE"));
        // One tap does it all: the page closes, an alert names the number as it is stored, and one
        // blind transfer reaches the call engine. The log is where the test sees that last step.
        offline->rows()[2]->tap();
        QTRY_COMPARE(w.top(), QString("/core"));
        QTRY_COMPARE(w.alert(), QString("Transfer to +380671234567"));
        QTRY_COMPARE(logs.matching("VoIPBloc:_blindTransferVoipEvent").size(), 1);
    }

    // A caller's mini-CRM id beyond 32 bits reaches the client editor whole
    // from the call screen's "Edit contact".
    void editFromCallScreenKeepsTheWholeId() {
        Crm crm;
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Window w;
        auto* shell = new CorePage(crm.context(e.bloc.get(), &e.telephony));
        w.navigator->push("/shell", shell);
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        TelephonyData known;
        known.name = "Big Id";
        // Cut to 32 bits this id would become 705032705. The request below has to carry all ten
        // digits.
        known.crmId = 5000000001LL;
        // Stored under the number of the ringing call, since that is the key by which the call
        // screen looks up its caller. A known mini-CRM id is what turns the button's text into
        // "Edit contact".
        e.telephony.setTelephonyData(e.call(0)->number, known);
        CallView::route(shell, e.call(0)->number);
        auto* callView = qobject_cast<CallView*>(w.navigator->currentPage());
        QVERIFY(callView);
        QTRY_COMPARE(callView->createContactText(), QString("Edit \ncontact"));
        callView->createContactButton()->click();
        QTRY_COMPARE(w.top(), QString("ContactPageClientActionView"));
        // The requested address is all that counts here, so no client with this id has been
        // seeded.
        QTRY_COMPARE(crm.sent("GET", "/minicrm/contacts/5000000001").size(), std::size_t(1));
        // The call is ended and its end awaited, so the fixture is not taken down with a call
        // still ringing.
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // A ringing call's create-contact flow: the saved client's name reaches
    // the call bar and the caller data of the number, also when the user
    // went Back to the call screen before the CRM answered the save.
    void createFromRingingCall_data() {
        QTest::addColumn<bool>("leftBeforeTheAnswer");
        QTest::newRow("saved on the page") << false;
        QTest::newRow("Back before the CRM answers") << true;
    }
    void createFromRingingCall() {
        QFETCH(bool, leftBeforeTheAnswer);
        Crm crm;
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        // Window puts a plain page at "/core", but here the shell page with its call bars has to
        // be the first route, so the window is put together by hand.
        auto window = std::make_unique<QWidget>();
        auto* navigator = new Navigator(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(320, 568);
        DisplayMetrics::instance().setWindow(window.get());
        auto* shell = new CorePage(crm.context(e.bloc.get(), &e.telephony));
        navigator->push("/core", shell);
        window->show();
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        CallView::route(shell, QString("102"));
        auto* callView = qobject_cast<CallView*>(navigator->currentPage());
        QVERIFY(callView);
        ModalOverlay* sheet = createContact(shell, callView, false, "102", 1001, TelephonyData{});
        QVERIFY(sheet);
        // The sheet's content may be the wanted widget itself or hold it somewhere inside, so both
        // are tried before the test gives up.
        auto* create = qobject_cast<CreateContactSheet*>(sheet->content());
        if (!create) create = sheet->content()->findChild<CreateContactSheet*>();
        QVERIFY(create);
        click(create->createButton());
        QTRY_COMPARE(navigator->currentRouteName(), QString("ContactPageClientActionView"));
        QPointer<ContactPageClientActionView> editor =
            qobject_cast<ContactPageClientActionView*>(navigator->currentPage());
        QVERIFY(waitLoaded(editor));
        QVERIFY(!saveEnabled(editor));  // the call screen opens it disabled
        type(editor->nameField(), "Anna Lee");
        QTRY_VERIFY(saveEnabled(editor));
        if (leftBeforeTheAnswer) {
            // A slow CRM: the user goes Back while the save is on its way.
            QVERIFY(crm.service.failNext({{"path", "/minicrm/contacts"}, {"delayMs", 1500}}));
            click(editor->saveButton());
            QTRY_COMPARE(crm.sent("POST", "/minicrm/contacts").size(), std::size_t(1));
            navigator->pop();
            // The editor no longer exists when the answer comes. The name must still reach the
            // caller data and the call, so that work cannot depend on the page.
            QTRY_VERIFY(!editor);
            QCOMPARE(navigator->currentRouteName(), QString("CallView"));
            QCOMPARE(e.telephony.getTelephonyData("102").name,
                     QString("102"));  // not answered yet: the bare number
            QTRY_COMPARE_WITH_TIMEOUT(e.telephony.getTelephonyData("102").name, QString("Anna Lee"), 15000);
            // The name is kept in two places, the caller data of the number and the call itself,
            // and both have to follow. The call bar checked at the end shows it to the user.
            QTRY_COMPARE(e.call(0)->clientName.value_or(QString()), QString("Anna Lee"));
            click(callView->backButton());
            QCOMPARE(navigator->currentRouteName(), QString("/core"));
        } else {
            click(editor->saveButton());
            // The editor and the call screen under it close.
            QTRY_COMPARE_WITH_TIMEOUT(navigator->currentRouteName(), QString("/core"), 15000);
        }
        // The shell's bar shows the ringing call with its new name.
        CoreCallingCallBarView* bar = shell->callBars()->callingBar();
        // Both ways have led back to the shell page by now, so one set of checks serves the two
        // cases.
        QTRY_VERIFY(bar && bar->isVisible());
        QTRY_COMPARE(bar->nameText(), QString("Anna Lee"));
        const auto posts = crm.sent("POST", "/minicrm/contacts");
        QCOMPARE(posts.size(), std::size_t(1));
        const TelephonyData& data = e.telephony.getTelephonyData("102");
        QCOMPARE(data.name, QString("Anna Lee"));
        // The id comes from the service's answer to the POST, so a positive one shows that the
        // saved client, and not just the typed name, has been stored for this number.
        QVERIFY(data.crmId.has_value() && *data.crmId > 0);
    }

    // The pages are compared by eye and not by the test, which only makes sure that each is in the
    // state to be shown. Every picture's name ends in the window size, such as "_320x568".
    void screenshots() {
        if (screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            const QString suffix = QString("_%1x%2").arg(size.width()).arg(size.height());
            // Each size gets its own service and window, so clients and recorded failures of the
            // first round do not carry over into the second.
            Crm crm;
            Window w(size);
            const Json seeded =
                crm.seed("Nina Shevchenko",
                         Json::array({Json::array({"phone", "work", "380671110011"}),
                                      Json::array({"email", "work", "nina@old.example"}),
                                      Json::array({"messenger", "telegram", "https://t.me/nina"})}));
            EditContactPageClientActionArgs args;
            args.contactId = idOf(seeded);
            QPointer<ContactPageClientActionView> view = w.editor(args, crm.context());
            QVERIFY(waitLoaded(view));
            QCoreApplication::processEvents();
            ::test::shootWindow(w.window.get(), "contact_editor_edit" + suffix);
            // Five digits are too few for a phone, so the field shows its message in the next
            // picture.
            type(view->rowFields(ClientContactType::phone).front(), "12345");
            ::test::shootWindow(w.window.get(), "contact_editor_invalid" + suffix);
            // Each page is closed before the next one opens, which keeps the stack and the size of
            // the window the same for every picture.
            w.navigator->pop();

            Json five = Json::array();
            for (int i = 0; i < 5; ++i)
                five.push_back(Json::array({"phone", "work", "38067000000" + std::to_string(i)}));
            const Json full = crm.seed("Full Phones", five);
            AddContactPageClientActionArgs add;
            add.contactId = idOf(full);
            add.contact = newPhone("380509999999");
            view = w.editor(add, crm.context());
            QVERIFY(waitLoaded(view));
            QTRY_VERIFY(!w.alert().isEmpty());
            ::test::shootWindow(w.window.get(), "contact_editor_five_numbers" + suffix);
            w.navigator->pop();

            view = w.editor(createArgs("", "380671234567", true), crm.context());
            QVERIFY(waitLoaded(view));
            ::test::shootWindow(w.window.get(), "contact_editor_create" + suffix);
            w.navigator->pop();

            // Fails the read of the client on the way into the editor, since the error page cannot
            // be reached any other way here.
            QVERIFY(crm.service.failNext(
                {{"path", "/minicrm/contacts/" + std::to_string(idOf(seeded))}, {"httpStatus", 500}}));
            view = w.editor(args, crm.context());
            QTRY_VERIFY(view->errorPage() && view->errorPage()->isVisible());
            QTRY_VERIFY(!w.alert().isEmpty());
            ::test::shootWindow(w.window.get(), "contact_editor_error" + suffix);
            w.navigator->pop();

            // The controller never loads a book. It is passed in because the page offers "Remove
            // contact" only when it has a book's controller.
            ContactBookBloc bloc(&crm.userRepository, crm.book.get());
            auto* card = new ContactPageClientView(ContactPageClientArgs{clientOf(seeded), false}, w.root,
                                                   nullptr, &bloc, nullptr);
            w.navigator->push("ContactPageClientView", card);
            QCoreApplication::processEvents();
            ::test::shootWindow(w.window.get(), "contact_page_client" + suffix);
            card->removeContact();
            QCoreApplication::processEvents();
            ::test::shootWindow(w.window.get(), "contact_page_client_delete" + suffix);
            // The question is closed without an answer, so the client is not deleted. That happens
            // before the page under it is closed.
            for (ModalOverlay* o : ModalOverlay::openOverlays(w.window.get()))
                o->close();
            w.navigator->pop();
            test::await(bloc.close());

            const struct {
                bool transfer;
                bool newCall;
                const char* name;
            } modes[] = {{false, false, "contact_page_employee"},
                         {false, true, "contact_page_employee_new_call"},
                         {true, false, "contact_page_employee_transfer"}};
            // The same colleague under the page's three titles, with `self` off each time, so the
            // rows that act are those of another person.
            for (const auto& m : modes) {
                w.navigator->push(
                    "ContactPageView",
                    new ContactPageView(ContactPageArgs{colleague(), false, m.transfer, m.newCall}, w.root,
                                        nullptr));
                QCoreApplication::processEvents();
                ::test::shootWindow(w.window.get(), QString(m.name) + suffix);
                w.navigator->pop();
            }
        }
    }

private:
    // Gives the five rows that employeePage() counts: extension, SIP name, phone, unknown entry
    // and e-mail. Changing the contacts here shifts the row numbers used by the employee tests and
    // the order of the `acting` lists.
    static Employee colleague() {
        Employee e;
        e.staffId = "3105";
        e.status = EmployeeStatus::online;
        e.fio = "Petro Hnatyuk";
        e.email = "petro@softdesk.example";
        e.extensionNumber = "105";
        auto contacts = std::make_shared<EmployeeContacts>();
        contacts->main = {EmployeeContact{EmployeeContactType::sip, "petro.sip"},
                          EmployeeContact{EmployeeContactType::phone, "+380671234567"}};
        contacts->additional = {EmployeeContact{EmployeeContactType::unknown, "desk 4"}};
        e.directions = contacts;
        return e;
    }

    // One server for the whole class, started in initTestCase() and checked again by init() before
    // each test.
    sip::test::KamailioRig _kamailio;
    // Filled by the opener that initTestCase() installs and cleared by init(), so each test sees
    // the links it opened itself.
    QStringList _opened;
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::ContactPagesTest)
#include "contact_pages_test.moc"
