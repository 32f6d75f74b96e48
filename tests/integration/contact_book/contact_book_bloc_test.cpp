// The contact-book controller over the repository and the local service:
// which requests a load sends (as the service records them), the cache's
// 5-second rule on a clock the test moves, superseded loads, paging, and
// what a removal and a background refresh may change.
#include "bloc/contact_book/contact_book_bloc.h"
#include "base/app_version.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/contact_book_repository.h"
#include "repositories/user_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace softdesk {

namespace {

namespace test = softdesk::test;

User demoUser() { return test::signedInUser(); }

QString query(const Json& recorded) { return QString::fromStdString(recorded.value("query", std::string())); }

// The service, the demo user in a store, one repository on a clock the test
// moves, and the controllers made over it.
struct Rig {
    LocalServiceProcess service;
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    UserRepository userRepository{&users, nullptr};
    QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<ContactBookRepository> repository;
    test::LogCapture logs;

    Rig() {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        test::await(storage.init());
        users.setUser(demoUser());
        const auto clock = [this] { return now; };
        const QString v3 = service.url("/api/v3").toString();
        repository = std::make_unique<ContactBookRepository>(
            &users, std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient(), v3),
            std::make_unique<DepartmentsDataProvider>(test::quickApiClient(), v3),
            std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient(),
                                                     service.url("/minicrm").toString(), clock),
            clock, clock);
    }
    ~Rig() { test::await(repository->dispose()); }

    std::unique_ptr<ContactBookBloc> bloc() {
        return std::make_unique<ContactBookBloc>(&userRepository, repository.get());
    }
    void addClients(int count, const QString& fullName) {
        QVERIFY(
            service
                .control("POST", "/control/minicrm-clients",
                         Json{{"projectId", 1001}, {"count", count}, {"fullName", fullName.toStdString()}})
                .ok());
    }
    int staffRequests() const { return int(service.requests("getProjectStaffList").size()); }
    int departmentRequests() const { return int(service.requests("getDepartments").size()); }
    // The queries of the clients-list requests, oldest first.
    QStringList clientQueries() const {
        QStringList out;
        for (const Json& recorded : service.requests({}, "/minicrm/contacts"))
            if (QString::fromStdString(recorded.value("method", std::string())) == "GET")
                out << query(recorded);
        return out;
    }
    // Requests the app started: the client logs each one as it sends it, so
    // this also sees a request not yet at the service.
    QStringList sent() const { return logs.matching(" >> url:"); }
};

const ContactBookLoadedState* loaded(const ContactBookBloc& bloc) {
    return std::get_if<ContactBookLoadedState>(&bloc.state());
}

// Waits for a loaded state that `accept` takes.
template <typename Accept>
bool waitLoaded(const ContactBookBloc& bloc, Accept accept, int timeoutMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (const auto* state = loaded(bloc); state && accept(*state)) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

bool waitLog(const test::LogCapture& logs, const QString& needle, int count = 1, int timeoutMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (logs.matching(needle).size() < count) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The states a controller publishes, as type names.
struct StateLog {
    QStringList kinds;
    explicit StateLog(ContactBookBloc& bloc) {
        QObject::connect(&bloc, &BlocBase::stateChanged, &bloc, [this, &bloc] {
            kinds << (std::holds_alternative<ContactBookLoadingState>(bloc.state()) ? "loading"
                      : loaded(bloc)                                                ? "loaded"
                                                                                    : "error");
        });
    }
};

bool allNamed(const ContactBook& book, const QString& part) {
    for (const Client& client : book.clientsData.clients)
        if (!client.fullName.contains(part, Qt::CaseInsensitive)) return false;
    return true;
}

}  // namespace

class ContactBookBlocTest : public QObject {
    Q_OBJECT
private slots:
    // The API client's user agent names the version.
    void initTestCase() { test::await(appVersion().ensureInitialized()); }

    // Opening sends one request of each kind; a second book within 5 s is
    // loaded at once from the cache without a request or a loading state;
    // after 5 s the old book shows at once and one set of requests
    // refreshes it.
    void openingUsesTheCacheForFiveSeconds() {
        Rig rig;
        auto first = rig.bloc();
        first->add(ContactBookLoadEvent{});
        QVERIFY(waitLoaded(*first, [](const auto&) { return true; }));
        const ContactBookLoadedState opened = *loaded(*first);
        QCOMPARE(opened.extensionNumber, QString("101"));
        QCOMPARE(opened.host, QString("sales.softdesk.local"));
        QVERIFY(opened.onlyOnline);
        QVERIFY(opened.onlyDepartments.isEmpty());
        QVERIFY(opened.search.isEmpty());
        QCOMPARE(rig.staffRequests(), 1);
        QCOMPARE(rig.departmentRequests(), 1);
        QCOMPARE(rig.clientQueries(), QStringList{"itemsPerPage=50&page=1"});
        QCOMPARE(rig.sent().size(), 4);  // with the mini-CRM login
        test::await(first->close());
        first.reset();

        rig.now = rig.now.addSecs(4);
        auto second = rig.bloc();
        StateLog secondStates(*second);
        second->add(ContactBookLoadEvent{});
        // The handler's start shows the book: no request, no loading state.
        QVERIFY(test::settle(second.get()));
        QVERIFY(loaded(*second));
        QCOMPARE(loaded(*second)->contactBook, opened.contactBook);
        QCOMPARE(secondStates.kinds, QStringList{"loaded"});
        QCOMPARE(rig.sent().size(), 4);
        test::await(second->close());
        second.reset();

        rig.now = rig.now.addSecs(2);
        auto third = rig.bloc();
        StateLog thirdStates(*third);
        third->add(ContactBookLoadEvent{});
        QVERIFY(test::settle(third.get()));
        QVERIFY(loaded(*third));
        QCOMPARE(loaded(*third)->contactBook, opened.contactBook);
        QVERIFY(waitLoaded(*third, [&](const auto& s) { return s.contactBook != opened.contactBook; }));
        QCOMPARE(thirdStates.kinds, (QStringList{"loaded", "loaded"}));
        QCOMPARE(rig.staffRequests(), 2);
        QCOMPARE(rig.departmentRequests(), 2);
        QCOMPARE(rig.clientQueries().size(), 2);
        QCOMPARE(rig.clientQueries().last(), QString("itemsPerPage=50&page=1"));
    }

    // The answer to "abc" comes late, after "abcd" was asked for: the list
    // stays the one of "abcd".
    void aNewerSearchWinsOverALateAnswer() {
        Rig rig;
        rig.addClients(2, "Abcd client %1");
        rig.addClients(3, "Abc client %1");
        auto bloc = rig.bloc();
        bloc->add(ContactBookLoadEvent{});
        QVERIFY(waitLoaded(*bloc, [](const auto&) { return true; }));
        QVERIFY(rig.service.failNext({{"path", "/minicrm/contacts"}, {"delayMs", 1500}}));

        bloc->add(ContactBookClientsSearchEvent{"abc"});
        QVERIFY(test::settle(bloc.get()));
        QCOMPARE(loaded(*bloc)->search, QString("abc"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.clientQueries().last().endsWith("search=abc"), 10000);
        bloc->add(ContactBookClientsSearchEvent{"abcd"});
        QVERIFY(waitLoaded(*bloc, [](const auto& s) { return s.contactBook->clientsData.totalItems == 2; }));
        QVERIFY(waitLog(rig.logs, "ContactBookBloc:_onContactBookLoadEvent: a newer load replaced this one"));
        const ContactBookLoadedState* shown = loaded(*bloc);
        QCOMPARE(shown->search, QString("abcd"));
        QCOMPARE(shown->contactBook->clientsData.totalItems, 2);
        QVERIFY(allNamed(*shown->contactBook, "abcd"));
    }

    // 120 clients: page 2, then page 3, then no further request; a second
    // request for a page being fetched sends nothing.
    void pagingFetchesEachPageOnce() {
        Rig rig;
        rig.addClients(60, "Added client %1");
        auto bloc = rig.bloc();
        bloc->add(ContactBookLoadEvent{});
        QVERIFY(waitLoaded(*bloc, [](const auto&) { return true; }));
        const auto next = [&bloc] {
            const ContactBook& book = *loaded(*bloc)->contactBook;
            return ContactBookLoadEvent{false, int(book.clientsData.nextPage), book.clientsData,
                                        book.departments, book.employees};
        };
        QCOMPARE(loaded(*bloc)->contactBook->clientsData.clients.size(), std::size_t(50));

        const ContactBookLoadEvent page2 = next();
        bloc->add(page2);
        bloc->add(page2);
        QVERIFY(waitLoaded(*bloc, [](const auto& s) { return s.contactBook->clientsData.currentPage == 2; }));
        QCOMPARE(loaded(*bloc)->contactBook->clientsData.clients.size(), std::size_t(100));

        bloc->add(next());
        QVERIFY(waitLoaded(*bloc, [](const auto& s) { return s.contactBook->clientsData.currentPage == 3; }));
        const ContactBookLoadedState last = *loaded(*bloc);
        QCOMPARE(last.contactBook->clientsData.clients.size(), std::size_t(120));
        QVERIFY(!last.contactBook->clientsData.hasNextPage());

        const int sentBefore = rig.sent().size();
        bloc->add(next());
        QVERIFY(test::settle(bloc.get()));
        QCOMPARE(rig.sent().size(), sentBefore);
        QCOMPARE(loaded(*bloc)->contactBook, last.contactBook);
        QCOMPARE(rig.clientQueries(),
                 (QStringList{"itemsPerPage=50&page=1", "itemsPerPage=50&page=2", "itemsPerPage=50&page=3"}));
        // The later pages reuse the staff and departments already shown.
        QCOMPARE(rig.staffRequests(), 1);
        QCOMPARE(rig.departmentRequests(), 1);
    }

    // A search typed before the book is shown is kept: the loaded state
    // carries it, its clients are those of the search, and the next page is
    // fetched with it.
    void aSearchBeforeTheFirstLoadIsKept() {
        Rig rig;
        rig.addClients(60, "Added client %1");
        auto bloc = rig.bloc();
        bloc->add(ContactBookLoadEvent{});
        QVERIFY(test::settle(bloc.get()));
        QVERIFY(!loaded(*bloc));
        bloc->add(ContactBookClientsSearchEvent{"Added"});
        QVERIFY(waitLoaded(*bloc, [](const auto&) { return true; }));
        QVERIFY(waitLog(rig.logs, "ContactBookBloc:_onContactBookLoadEvent: a newer load replaced this one"));
        const ContactBookLoadedState shown = *loaded(*bloc);
        QCOMPARE(shown.search, QString("Added"));
        QCOMPARE(shown.contactBook->clientsData.totalItems, 60);
        QVERIFY(allNamed(*shown.contactBook, "Added"));

        const ClientsData& data = shown.contactBook->clientsData;
        bloc->add(ContactBookLoadEvent{false, int(data.nextPage), data, shown.contactBook->departments,
                                       shown.contactBook->employees});
        QVERIFY(waitLoaded(*bloc, [](const auto& s) { return s.contactBook->clientsData.currentPage == 2; }));
        QCOMPARE(loaded(*bloc)->contactBook->clientsData.clients.size(), std::size_t(60));
        QVERIFY(allNamed(*loaded(*bloc)->contactBook, "Added"));
        QCOMPARE(rig.clientQueries().last(), QString("itemsPerPage=50&page=2&search=Added"));
    }

    // A background refresh carries the unsearched first page: it replaces
    // only that page.
    void aDeferredUpdateReplacesOnlyTheFirstPage_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("paged");
        QTest::addColumn<bool>("replaced");
        // clang-format off
        QTest::newRow("first page")  << QString()         << false << true;
        QTest::newRow("searched")    << QString("Demo")   << false << false;
        QTest::newRow("paged")       << QString()         << true  << false;
        // clang-format on
    }
    void aDeferredUpdateReplacesOnlyTheFirstPage() {
        QFETCH(QString, search);
        QFETCH(bool, paged);
        QFETCH(bool, replaced);
        Rig rig;
        auto bloc = rig.bloc();
        bloc->add(ContactBookLoadEvent{});
        QVERIFY(waitLoaded(*bloc, [](const auto&) { return true; }));
        if (!search.isEmpty()) {
            bloc->add(ContactBookClientsSearchEvent{search});
            QVERIFY(waitLoaded(*bloc, [&](const auto& s) { return allNamed(*s.contactBook, search); }));
        }
        if (paged) {
            const ContactBook& book = *loaded(*bloc)->contactBook;
            bloc->add(ContactBookLoadEvent{false, int(book.clientsData.nextPage), book.clientsData,
                                           book.departments, book.employees});
            QVERIFY(
                waitLoaded(*bloc, [](const auto& s) { return s.contactBook->clientsData.currentPage == 2; }));
        }
        const ContactBookLoadedState before = *loaded(*bloc);
        const ContactBookPtr fresh = test::await(rig.repository->getContactBookData());

        bloc->add(ContactBookDeferredUpdateEvent{fresh});
        QVERIFY(test::settle(bloc.get()));
        QCOMPARE(loaded(*bloc)->contactBook, replaced ? fresh : before.contactBook);
        QCOMPARE(loaded(*bloc)->search, search);
    }

    // A failed staff list fails the whole load with the error's text; Reload
    // shows the loading state again and then the book.
    void aFailedLoadShowsTheErrorUntilReload() {
        Rig rig;
        QVERIFY(rig.service.failNext({{"method", "getProjectStaffList"},
                                      {"rpcError", {{"code", -32603}, {"message", "Staff list down"}}}}));
        auto bloc = rig.bloc();
        StateLog states(*bloc);
        bloc->add(ContactBookLoadEvent{});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ContactBookErrorState>(bloc->state()), 15000);
        QVERIFY2(std::get<ContactBookErrorState>(bloc->state()).message.contains("Staff list down"),
                 qPrintable(std::get<ContactBookErrorState>(bloc->state()).message));

        bloc->add(ContactBookLoadEvent{});
        QVERIFY(waitLoaded(*bloc, [](const auto&) { return true; }));
        QCOMPARE(states.kinds, (QStringList{"error", "loading", "loaded"}));
    }

    // A removed client is gone from the reloaded book and from the cache
    // another book reads within 5 s; the filters start again from their
    // defaults.
    void aRemovalReloadsAndDropsTheCachedBook() {
        Rig rig;
        auto bloc = rig.bloc();
        bloc->add(ContactBookLoadEvent{});
        QVERIFY(waitLoaded(*bloc, [](const auto&) { return true; }));
        const ContactBookPtr opened = loaded(*bloc)->contactBook;
        const long long removed = *opened->clientsData.clients.front().id;
        const auto contains = [removed](const ContactBook& book) {
            for (const Client& client : book.clientsData.clients)
                if (client.id == removed) return true;
            return false;
        };
        bloc->add(ContactBookOnlineFilterEvent{false});
        QVERIFY(test::settle(bloc.get()));
        QVERIFY(!loaded(*bloc)->onlyOnline);

        StateLog states(*bloc);
        bloc->add(ContactBookMiniCrmRemoveContactEvent{removed});
        QVERIFY(waitLoaded(*bloc, [&](const auto& s) { return s.contactBook != opened; }));
        QCOMPARE(states.kinds, (QStringList{"loading", "loaded"}));
        QVERIFY(!contains(*loaded(*bloc)->contactBook));
        QVERIFY(loaded(*bloc)->onlyOnline);
        QCOMPARE(int(rig.service.requests({}, QString("/minicrm/contacts/%1").arg(removed)).size()), 1);
        QCOMPARE(rig.staffRequests(), 2);
        QCOMPARE(rig.departmentRequests(), 2);
        QCOMPARE(rig.clientQueries().size(), 2);

        // Within 5 s: from the cache, without a request, and without the client.
        const int sentBefore = rig.sent().size();
        auto other = rig.bloc();
        other->add(ContactBookLoadEvent{});
        QVERIFY(test::settle(other.get()));
        QVERIFY(loaded(*other));
        QVERIFY(!contains(*loaded(*other)->contactBook));
        QCOMPARE(rig.sent().size(), sentBefore);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::ContactBookBlocTest)
#include "contact_book_bloc_test.moc"
