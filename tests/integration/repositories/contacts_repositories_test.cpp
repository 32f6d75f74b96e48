// The mini-CRM, contact-book, visitor and caller-information repositories
// against the local service (free ports; the providers get its URLs).
#include "api/api_exception.h"
#include "base/app_version.h"
#include "data_providers/events_data_providers/desktop_events_data_provider.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "repositories/clients_on_site_repository.h"
#include "repositories/contact_book_repository.h"
#include "repositories/scout_info_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace softdesk {

namespace {

namespace test = softdesk::test;

// The demo manager; with another user id, the test operator.
User demoUser(long long userId = 7001, long long projectId = 1001) {
    // The key "id" carries the project and "userId" the person. demoUser(7001, 1002) is therefore
    // the same manager in another project, while demoUser(7002, 1003) is somebody else.
    Json changes{{"id", projectId}, {"userId", userId}};
    // Keys, tokens, staff id and extension change together with the user id, so a recorded header
    // or body tells by itself which of the two users it came from. Any id other than 7001 gets
    // this second set.
    if (userId != 7001)
        changes.update(Json{{"kongAuthKey", "demo-key-1003"},
                            {"employeeFio", "Test Operator"},
                            {"extensionNumber", "104"},
                            {"staffId", 3201},
                            {"sipForQvd", Json::array({"104"})},
                            {"apiToken", "demo-crm-token-1003"},
                            {"username", "testuser"},
                            {"qvdSip", "104"}});
    return test::signedInUser(changes);
}

QString header(const Json& recorded, const char* name) {
    for (const Json& pair : recorded.at("headers")) {
        if (QString::fromStdString(pair[0].get<std::string>()).compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromStdString(pair[1].get<std::string>());
    }
    return "<none>";
}

// A missing key reads as "", so a comparison with "" also passes when the record has no such key.
// A value that is present but not a string makes value() throw.
QString text(const Json& recorded, const char* key) {
    return QString::fromStdString(recorded.value(key, std::string()));
}

// The secrets the rigs of the running test put on the wire or in the store:
// none of them may reach a log line.
QStringList gSecrets;

// The empty string must stay out: every log line contains it, so cleanup() would fail on the first
// line logged. Duplicates are dropped because one rig sees the same token on many requests.
void addSecret(const QString& secret) {
    if (!secret.isEmpty() && !gSecrets.contains(secret)) gSecrets << secret;
}

// The service, a store with the demo user and a clock the test moves.
struct Rig {
    // The order of these members matters: the storage takes its path from dir, and both providers
    // keep the address of the storage. Destruction runs the other way round, so the providers go
    // before the store they point to.
    LocalServiceProcess service;
    QTemporaryDir dir;
    PreferencesLocalStorage storage{dir.filePath("preferences.json")};
    UserDataProvider users{&storage};
    SettingsDataProvider settings{&storage};
    // Time stands still until a test assigns a new value. Expiries and cache ages can therefore be
    // compared to the second, however long the real requests take.
    QDateTime now = QDateTime::currentDateTime();

    // A service that does not start ends the whole run. A QVERIFY here would merely return from
    // the constructor, and the test body would go on against a service that is not there.
    Rig() {
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        // The store is initialised before anything is written to it. After these three calls every
        // test starts with user 7001 signed in, no mini-CRM login made by the rig, and default
        // settings.
        test::await(storage.init());
        users.setUser(demoUser());
        settings.setDefaultSettings();
    }
    // Runs when the test function returns, also after a failed check, and thus before cleanup(),
    // which needs the collected secrets to search the log.
    ~Rig() {
        // Every token sent (Bearer), every "apitoken" of a mini-CRM login and
        // what the store holds at the end.
        for (const Json& request : service.requests()) {
            const QString auth = header(request, "Authorization");
            if (auth.startsWith("Bearer ")) addSecret(auth.mid(7));
            const QByteArray body = LocalServiceProcess::bodyOf(request);
            // Parsing with exceptions off turns an empty or non-JSON body, such as that of a GET,
            // into a discarded value that fails is_object(). An exception leaving this destructor
            // would end the process.
            const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
            if (json.is_object() && json.contains("apitoken") && json["apitoken"].is_string())
                addSecret(QString::fromStdString(json["apitoken"].get<std::string>()));
        }
        // A test may have signed the user out, in which case there is no record to read. The token
        // and the mini-CRM access are optional in their turn.
        if (const std::optional<User> user = users.getUser()) {
            if (user->apiToken) addSecret(*user->apiToken);
            if (user->miniCrmAccess) addSecret(user->miniCrmAccess->token);
        }
    }
    QString url(const QString& path) const { return service.url(path).toString(); }
    // The lambda reads `now` at each call instead of copying it, so a repository built earlier
    // sees the time a test sets later. It holds `this`, hence the rig has to outlive the
    // repositories; the tests declare it first for that.
    std::function<QDateTime()> clock() {
        return [this] { return now; };
    }
    // Each call makes a new provider. Repositories of one test therefore meet only in the
    // signed-in user's record, and that is where one finds the token another has fetched.
    std::shared_ptr<MiniCrmAPIDataProvider> miniCrm() {
        return std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient(), url("/minicrm"), clock());
    }
    // Both clock arguments read the same `now`, so a test moves them together. The repository
    // keeps a pointer to the rig's user provider and must not outlive the rig.
    std::unique_ptr<ContactBookRepository> contactBook() {
        return std::make_unique<ContactBookRepository>(
            &users, std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient(), url("/api/v3")),
            std::make_unique<DepartmentsDataProvider>(test::quickApiClient(), url("/api/v3")), miniCrm(),
            clock(), clock());
    }
    // The last address of the scout provider is a fixed text and not a service URL: it is the
    // start of the call-log links that siteData() compares.
    std::unique_ptr<ScoutInfoRepository> scoutInfo() {
        return std::make_unique<ScoutInfoRepository>(
            &users, &settings,
            std::make_unique<ScoutInfoAPIDataProvider>(test::quickApiClient(), url("/api/analytics"),
                                                       url("/api/platform"), "http://127.0.0.1/reports/"),
            miniCrm(), clock());
    }
    // The empty first argument leaves the choice to the path alone. JSON-RPC calls are looked up
    // by their method name through service.requests(name) instead.
    Json requests(const QString& path) const { return service.requests({}, path); }
    // Plants a token and an expiry text of the test's choice in the stored user. Somebody has to
    // be signed in, since the record is dereferenced without a check.
    void setAccess(const QString& token, const QString& expired) {
        users.setUser(users.getUser()->copyWith({.miniCrmAccess = MiniCrmAccess{token, expired}}));
    }
};

// The client editor's rows for a client as read: every shown direction unchanged.
std::vector<TextFieldData> rowsOf(const Client& client) {
    // The rows come in the order phones, emails, messengers. The client's `others` get no row, so
    // whoever saves these rows has to hand `others` to saveClient() separately.
    std::vector<TextFieldData> rows;
    for (const auto* list : {&client.contactDirections.phones, &client.contactDirections.emails,
                             &client.contactDirections.messengers}) {
        for (const ClientContact& direction : *list) {
            TextFieldData row;
            row.id = direction.id;
            row.type = direction.type;
            row.name = direction.name;
            row.iri = direction.iri;
            // The starting value and the text in the field are set to the same string, which makes
            // the row stand for a field the user has not touched. A test that wants an edit gives
            // the two different values.
            row.initialValue = direction.value;
            row.controller->text = direction.value;
            rows.push_back(row);
        }
    }
    return rows;
}

// Only E is named at the call; T follows from the task. The handler takes a reference, so types
// derived from E count as well. False means either that the task succeeded or that it threw
// something else.
template <typename E, typename T>
bool throwsKind(QCoro::Task<T> task) {
    try {
        test::await(std::move(task));
    } catch (const E&) {
        // The second handler swallows every other exception, so a wrong kind shows up as a failed
        // QVERIFY at the caller instead of leaving the test function.
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace

// Every test builds its own Rig, so service data, store and clock never carry over from one to the
// next. The order around a test is init(), the test with its rig, the rig's destructor, cleanup():
// the log capture opens before the first request and is searched once the rig is gone.
class ContactsRepositoriesTest : public QObject {
    Q_OBJECT
private slots:
    // The API client's user agent names the version.
    void initTestCase() { test::await(appVersion().ensureInitialized()); }

    void init() {
        // The login tokens of both demo users are listed in advance. The rig learns secrets from
        // the recorded requests and the final store, and a test that resets the service or changes
        // the user can lose them from both.
        gSecrets = {"demo-crm-token-1001", "demo-crm-token-1003"};
        _logs = std::make_unique<test::LogCapture>();
    }
    // No test's log holds a mini-CRM token or an apitoken: neither those the
    // rigs saw nor any token of the form the service issues ("crm-" + hex),
    // which also covers tokens of requests a service reset forgot.
    void cleanup() {
        // Moving the capture into a local ends it with this function, even when a check below
        // returns early. The next init() then starts with a fresh one.
        const std::unique_ptr<test::LogCapture> logs = std::move(_logs);
        // At least six hex digits must follow the prefix, so the made-up "crm-old" and
        // "crm-revoked" do not match. Those two are caught through gSecrets: one is still in the
        // store at the end, the other went out as a Bearer token.
        const QRegularExpression issued("crm-[0-9a-f]{6,}");
        for (const QString& line : logs->lines()) {
            QVERIFY2(!issued.match(line).hasMatch(), qPrintable(line));
            for (const QString& secret : std::as_const(gSecrets))
                QVERIFY2(!line.contains(secret), qPrintable(secret + " in: " + line));
        }
    }

    // With no token in the store, the first list call has to log in, store the token and only then
    // read the page. The demo project has 60 clients and a page holds 50, so page 1 is full and
    // page 2 follows.
    void firstUseLogsInAndStoresTheToken() {
        Rig rig;
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        const ClientsData page = test::await(repo.getClientsList(""));
        QCOMPARE(page.clients.size(), std::size_t(50));
        QCOMPARE(page.totalItems, 60);
        QCOMPARE(page.currentPage, 1);
        QCOMPARE(page.nextPage, 2);

        const auto access = rig.users.getUser()->miniCrmAccess;
        QVERIFY(access && access->token.startsWith("crm-"));
        // The expiry is stored as text without a zone, one hour after the rig's clock. An exact
        // comparison works because that clock did not move during the login.
        QCOMPARE(access->expired, rig.now.addSecs(3600).toString("yyyy-MM-dd HH:mm:ss"));

        const Json login = rig.requests("/minicrm/login");
        QCOMPARE(login.size(), std::size_t(1));
        // The user id goes out as a string although the record holds a number. The whole body is
        // compared byte for byte, so a change of type or of key order fails here.
        QCOMPARE(LocalServiceProcess::bodyOf(login[0]),
                 QByteArray(R"({"id":"7001","apitoken":"demo-crm-token-1001"})"));
        // The login proves itself by the "apitoken" in its body and carries no Bearer header. The
        // list request after it is the first to use the new token.
        QCOMPARE(header(login[0], "Authorization"), QString("<none>"));
        const Json list = rig.requests("/minicrm/contacts");
        QCOMPARE(text(list[0], "query"), QString("itemsPerPage=50&page=1"));
        QCOMPARE(header(list[0], "Authorization"), "Bearer " + access->token);
        QCOMPARE(header(list[0], "x-project-id"), QString("1001"));
    }

    // The rows close in on a margin of one minute: 61 s left still uses the token, 59 s left
    // already logs in again although the token has not run out.
    void tokenRenewedByItsExpiry_data() {
        QTest::addColumn<int>("secondsLeft");  // 0: an expiry that cannot be read
        QTest::addColumn<bool>("login");
        // clang-format off
        QTest::newRow("61 s left") << 61 << false;
        QTest::newRow("59 s left") << 59 << true;
        QTest::newRow("expired") << -10 << true;
        QTest::newRow("unreadable expiry") << 0 << true;
        // clang-format on
    }
    void tokenRenewedByItsExpiry() {
        QFETCH(int, secondsLeft);
        QFETCH(bool, login);
        Rig rig;
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        // This first call logs in, so the token below is one the service accepts. Only its expiry
        // text is then replaced, which leaves the expiry as the sole reason for a second login.
        test::await(repo.getAccess());  // a token the service knows
        const QString token = rig.users.getUser()->miniCrmAccess->token;
        // A 0 from the data row becomes "soon", which does not parse as a date. Such an expiry has
        // to count as run out, since nothing else would ever renew the token.
        rig.setAccess(token,
                      secondsLeft ? rig.now.addSecs(secondsLeft).toString("yyyy-MM-dd HH:mm:ss") : "soon");
        // No reset here: it would make the service forget the token.
        const std::size_t logins = rig.requests("/minicrm/login").size();
        test::await(repo.getClientsList(""));
        // The login made by getAccess() above is in the count already, so the difference is what
        // the list call added: 1 for a renewal, else 0.
        QCOMPARE(rig.requests("/minicrm/login").size() - logins, std::size_t(login ? 1 : 0));
        // The inner comparison comes first and gives a bool, which must equal `login`: a renewed
        // token differs from the old one, a kept one is the same text.
        QCOMPARE(rig.users.getUser()->miniCrmAccess->token != token, login);
    }

    void tokenRefusedEarlyIsRenewedAtOnce() {
        Rig rig;
        // The stored token looks fresh but the service does not know it.
        rig.setAccess("crm-revoked", rig.now.addSecs(1800).toString("yyyy-MM-dd HH:mm:ss"));
        // With 1800 s left, the expiry check sees no reason to renew. The refusal of the service
        // is the only sign that the token is no good.
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        const Client client = test::await(repo.getClientById("301"));
        QCOMPARE(client.fullName, QString("Olena Kovalenko"));
        const Json sent = rig.service.requests();
        // Three requests make up the recovery: the read with the refused token, the login, and the
        // same read with the new token. The caller gets the client and never sees the refusal.
        QCOMPARE(sent.size(), std::size_t(3));
        QCOMPARE(header(sent[0], "Authorization"), QString("Bearer crm-revoked"));
        QCOMPARE(text(sent[1], "path"), QString("/minicrm/login"));
        QCOMPARE(header(sent[2], "Authorization"), "Bearer " + rig.users.getUser()->miniCrmAccess->token);
    }

    void failedLoginKeepsTheStoredRecord() {
        Rig rig;
        // Five seconds past its expiry, this token forces a login before the list can be read, and
        // that login is made to fail with 503.
        const MiniCrmAccess old{"crm-old", rig.now.addSecs(-5).toString("yyyy-MM-dd HH:mm:ss")};
        rig.setAccess(old.token, old.expired);
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        rig.service.failNext({{"path", "/minicrm/login"}, {"httpStatus", 503}});
        QVERIFY(throwsKind<ServiceUnavailable>(repo.getClientsList("")));
        // The old record has to survive whole, token and expiry. No contacts request follows
        // either: without a fresh token the list is not even tried.
        QCOMPARE(rig.users.getUser()->miniCrmAccess, std::optional<MiniCrmAccess>(old));
        QVERIFY(rig.requests("/minicrm/contacts").empty());
    }

    void tokenWriteBackRespectsWhoIsSignedIn_data() {
        QTest::addColumn<bool>("anotherUser");
        // clang-format off
        QTest::newRow("signed out during the login") << false;
        QTest::newRow("another user signed in") << true;
        // clang-format on
    }
    // A login that ends after its user has gone must neither bring that user back nor put the
    // token into the record of the next one. The waiting caller gets RequestCancelled in both
    // cases.
    void tokenWriteBackRespectsWhoIsSignedIn() {
        QFETCH(bool, anotherUser);
        Rig rig;
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        // Only a delay is set here, no error status: the login is held for 300 ms, which leaves
        // time to change the user while it is pending.
        rig.service.failNext({{"path", "/minicrm/login"}, {"delayMs", 300}});
        // A QCoro task starts at the call and runs until it first has to wait. The login is thus
        // under way for user 7001 before the lines below change the store; awaiting it at once
        // would leave no such gap.
        QCoro::Task<MiniCrmAccess> login = repo.getAccess();  // on the wire now
        if (anotherUser) {
            rig.users.setUser(demoUser(7002, 1003));
        } else {
            rig.users.clear();
        }
        QVERIFY(throwsKind<RequestCancelled>(std::move(login)));
        if (anotherUser) {
            QCOMPARE(rig.users.getUser()->userId, 7002);
            // User 7002 has not logged in to the mini CRM yet. Any access found here would be the
            // token fetched for 7001.
            QCOMPARE(rig.users.getUser()->miniCrmAccess, std::nullopt);
        } else {
            QVERIFY(!rig.users.getUser());
        }
    }

    // Both repositories live through the change of user, so whatever they or their API clients
    // keep from the first one would show in the requests of the second. Each is used before the
    // change to fill that state.
    void laterUserNeverSendsEarlierCredentials() {
        Rig rig;
        auto book = rig.contactBook();
        auto scout = rig.scoutInfo();
        test::await(book->getContactBookData());
        test::await(scout->getQVDScoutInfo("GA1.2.5501.1"));
        // The token is copied before the user is replaced, because the new record no longer holds
        // it and the checks below need it for comparison.
        const QString firstToken = rig.users.getUser()->miniCrmAccess->token;

        rig.users.setUser(demoUser(7002, 1003));  // sign-out, then another user
        // The reset empties the list of recorded requests, so every request examined below was
        // sent for the second user.
        rig.service.reset();
        const ContactBookPtr second = test::await(book->getContactBookData());
        QCOMPARE(second->clientsData.clients.at(0).fullName, QString("QA Client"));
        test::await(scout->getCallerDataFromCRM("380505550000"));

        const Json login = rig.requests("/minicrm/login");
        // The book and the caller lookup both need a mini-CRM token, yet one login serves them:
        // the book stores it in the user's record and the lookup finds it there.
        QCOMPARE(login.size(), std::size_t(1));
        QCOMPARE(header(login[0], "Authorization"), QString("<none>"));
        QCOMPARE(header(login[0], "x-project-id"), QString("<none>"));
        for (const Json& request : rig.requests("/minicrm/contacts")) {
            QVERIFY(header(request, "Authorization") != "Bearer " + firstToken);
            QCOMPARE(header(request, "x-project-id"), QString("1003"));
        }
        for (const Json& request : rig.requests("/api/v3"))
            QCOMPARE(header(request, "auth-key"), QString("demo-key-1003"));

        // With a CRM integration the lookup goes to the platform with the new
        // user's key, not the one the earlier site-data query left.
        User second2 = demoUser(7002, 1003);
        // This flag decides where a caller is looked up: without it in the mini CRM, as a few
        // lines above, with it by the platform's getCallerDataFromCRM.
        second2.crmIntegrationExists = true;
        rig.users.setUser(second2);
        test::await(scout->getCallerDataFromCRM("380505550000"));
        QCOMPARE(header(rig.service.requests("getCallerDataFromCRM").at(0), "apikey"),
                 QString("demo-key-1003"));
        // No request since the change carries anything of the first user.
        for (const Json& request : rig.service.requests()) {
            for (const Json& pair : request.at("headers")) {
                const QString value = QString::fromStdString(pair[1].get<std::string>());
                // The values of all headers are searched, whatever their names, so a credential of
                // the first user left under an unexpected header is found too.
                QVERIFY2(!value.contains("demo-key-1001") && !value.contains(firstToken), qPrintable(value));
            }
        }
    }

    // A cached book or visitor list is never handed to the next user, even
    // when the cache was not disposed at the sign-out.
    void cachesBelongToTheSignedInUser() {
        Rig rig;
        auto book = rig.contactBook();
        ClientsOnSiteRepository visitors(
            &rig.users,
            std::make_unique<ClientsOnSiteDataProvider>(test::quickApiClient(), rig.url("/api/platform")),
            rig.clock());
        // Both caches are filled for user 7001, project 1001, which has three visitors. Project
        // 1003 has none, so a list that leaks over is easy to tell.
        const ContactBookPtr first = test::await(book->getCachedContactBookData());
        QCOMPARE(test::await(visitors.getCachedClientsOnSite()).size(), std::size_t(3));
        rig.users.setUser(demoUser(7002, 1003));  // within the 5 s
        const ContactBookPtr second = test::await(book->getCachedContactBookData());
        // ContactBookPtr compares by address: a different pointer means that the book was built
        // anew, an equal one further down that the cached object itself was returned.
        QVERIFY(second != first);
        QCOMPARE(second->clientsData.clients.at(0).fullName, QString("QA Client"));
        QVERIFY(test::await(visitors.getCachedClientsOnSite()).empty());
        // The same user again within the 5 s: the cache answers.
        QCOMPARE(test::await(book->getCachedContactBookData()), second);
        // Three reads of the book make two staff requests: one for each user, and none for the
        // second read of user 7002.
        QCOMPARE(rig.service.requests("getProjectStaffList").size(), std::size_t(2));
    }

    void searchTextsAndIdsAreEncoded() {
        Rig rig;
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        const ClientsData found = test::await(repo.getClientsList("Demo client 1"));
        QCOMPARE(found.totalItems, 11);  // 1 and 10..19
        // Sent raw, "&page=2" would become a parameter of its own and the search would be just
        // "Levy". Encoded, it is part of a name that no client has.
        QVERIFY(test::await(repo.getClientsList("Levy&page=2")).clients.empty());
        const Json list = rig.requests("/minicrm/contacts");
        QCOMPARE(text(list[0], "query"), QString("itemsPerPage=50&page=1&search=Demo%20client%201"));
        QCOMPARE(text(list[1], "query"), QString("itemsPerPage=50&page=1&search=Levy%26page%3D2"));
        // Not encoded, this id would read client 302.
        QVERIFY(throwsKind<NotFound>(repo.getClientById("302?x=1")));

        // The caller lookup encodes a name and a client id the same way.
        auto scout = rig.scoutInfo();
        // A lookup without a match gives an empty card and no exception, unlike the read by client
        // id below, which fails with NotFound.
        QVERIFY(test::await(scout->getCallerDataFromCRM("Sales manager&page=2")) == CRMCallData{});
        QCOMPARE(text(rig.requests("/minicrm/contacts").back(), "query"),
                 QString("search=Sales%20manager%26page%3D2&itemsPerPage=1&page=1"));
        QVERIFY(throwsKind<NotFound>(scout->getCallerDataFromCRM("380441234567", QString("302?x=1"))));
        // The service got it whole in the path (it records paths decoded), no query.
        QCOMPARE(text(rig.service.requests().back(), "path"), QString("/minicrm/contacts/302?x=1"));
        // The empty query shows that the "?" went out encoded. Otherwise "x=1" would stand here
        // and the path would end at 302.
        QCOMPARE(text(rig.service.requests().back(), "query"), QString(""));
    }

    // The paging rules of a Hydra collection, on answers the service is made to give.
    void clientPagesFromHydraCollections_data() {
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("view");  // "-": no "hydra:view"
        QTest::addColumn<int>("total");     // -1: no "hydra:totalItems"
        QTest::addColumn<int>("current");   // 0: the answer is refused
        QTest::addColumn<int>("next");
        // A full page of 50 whose links agree with the request: "@id" names page 2 and
        // "hydra:next" names page 3.
        const QString full =
            R"({"@id":"/minicrm/contacts?itemsPerPage=50&page=2","hydra:next":"/minicrm/contacts?itemsPerPage=50&page=3"})";
        // clang-format off
        QTest::newRow("full page, next 3") << 50 << full << 160 << 2 << 3;
        // One member short of 50, the links are ignored: neither page 7 nor page 8 is taken. The
        // current page is the requested 2, and the page counts as the last.
        QTest::newRow("49: the requested page, no next")
            << 49 << R"({"@id":"/minicrm/contacts?page=7","hydra:next":"/minicrm/contacts?page=8"})" << 149 << 2 << 2;
        // The two links are read independently: an "@id" without a page falls back to the
        // requested 2, and the 3 of "hydra:next" still counts.
        QTest::newRow("full page, @id without page")
            << 50 << R"({"@id":"/minicrm/contacts","hydra:next":"/minicrm/contacts?page=3"})" << 160 << 2 << 3;
        // Fifty members alone do not promise another page. Without "hydra:next", page 4 is the
        // last, so next stays 4.
        QTest::newRow("full last page") << 50 << R"({"@id":"/minicrm/contacts?page=4"})" << 200 << 4 << 4;
        // An empty view is accepted and a missing total reads as 0. The row below, without any
        // view, is refused even though it has members and a total.
        QTest::newRow("no totalItems") << 0 << "{}" << -1 << 2 << 2;
        QTest::newRow("no hydra:view") << 3 << "-" << 3 << 0 << 0;
        QTest::newRow("page not a number") << 50 << R"({"@id":"/minicrm/contacts?page=two"})" << 160 << 0 << 0;
        // clang-format on
    }
    void clientPagesFromHydraCollections() {
        QFETCH(int, members);
        QFETCH(QString, view);
        QFETCH(int, total);
        QFETCH(int, current);
        QFETCH(int, next);
        Rig rig;
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        // The provider is called directly further down, without the repository. This login puts a
        // token into the user record that is handed to it.
        test::await(repo.getAccess());
        Json answer = Json::object();
        // A negative total leaves the key out altogether, which is a different answer from a total
        // of 0.
        if (total >= 0) answer["hydra:totalItems"] = total;
        answer["hydra:member"] = Json::array();
        for (int i = 0; i < members; ++i) {
            answer["hydra:member"].push_back({{"@id", "/minicrm/contacts/" + std::to_string(2000 + i)},
                                              {"@type", "Contact"},
                                              {"id", 2000 + i},
                                              {"projectId", 1001},
                                              {"fullName", "Client " + std::to_string(i)},
                                              {"contactDirections", Json::array()},
                                              {"organizations", Json::array()}});
        }
        // "-" leaves the key out, while "{}" puts in an empty object. The rows need both, since
        // one is refused and the other accepted.
        if (view != "-") answer["hydra:view"] = Json::parse(view.toStdString());
        rig.service.failNext({{"path", "/minicrm/contacts"}, {"result", answer}});
        auto provider = rig.miniCrm();
        if (!current) {
            // ApiException is the wide check: the answer is refused as a whole, and no page with
            // part of the members comes back.
            QVERIFY(throwsKind<ApiException>(provider->getClientsList(2, "", *rig.users.getUser())));
            return;
        }
        const ClientsData page = test::await(provider->getClientsList(2, "", *rig.users.getUser()));
        QCOMPARE(int(page.clients.size()), members);
        // A total of -1 stands for the missing key and is expected as 0, hence the max().
        QCOMPARE(page.totalItems, std::max(total, 0));
        QCOMPARE(page.currentPage, current);
        QCOMPARE(page.nextPage, next);
        QCOMPARE(page.hasNextPage(), current < next);
    }

    // An editor shows rows for phones, emails and messengers alone. A save has to send the other
    // directions along as well, so that the list the service receives is still complete.
    void savesKeepDirectionsOfUnknownKinds() {
        Rig rig;
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        const Client levy = test::await(repo.getClientById("304"));
        QCOMPARE(levy.contactDirections.others.size(), std::size_t(2));  // a fax and an "unknown"
        TextFieldData phone;
        // The row keeps the id and iri of the existing phone and differs only in its text. In the
        // body it becomes the new value plus "@id", without name or type.
        phone.id = levy.contactDirections.phones[0].id;
        phone.type = ClientContactType::phone;
        phone.name = "work";
        phone.iri = levy.contactDirections.phones[0].iri;
        phone.initialValue = levy.contactDirections.phones[0].value;
        phone.controller->text = "380672223345";
        TextFieldData email;
        // The id of a new row never reaches the wire: 9999 does not appear in the body. isNew is
        // what makes the entry carry name, "@type" and type in place of an "@id".
        email.id = 9999;
        email.type = ClientContactType::email;
        email.name = "work";
        email.isNew = true;
        email.controller->text = "mark@levy.example";
        const Client saved =
            test::await(repo.saveClient({phone, email}, levy.id, "Mark Levy", levy.contactDirections.others));

        const Json put = rig.requests("/minicrm/contacts/304").back();
        QCOMPARE(text(put, "method"), QString("PUT"));
        QCOMPARE(header(put, "Content-Type"), QString("application/ld+json"));
        // One list holds three forms: the edited phone as value and "@id", the new email as a full
        // entry, and the two unknown directions as bare "@id" references that change nothing in
        // them. The comparison also fixes the order of entries and keys.
        QCOMPARE(
            LocalServiceProcess::bodyOf(put),
            QByteArray(
                R"({"fullName":"Mark Levy","contactDirections":[)"
                R"({"value":"380672223345","@id":"/minicrm/contact_directions/7"},)"
                R"({"value":"mark@levy.example","name":"work","@type":"ContactDirections","type":"email"},)"
                R"({"@id":"/minicrm/contact_directions/8"},{"@id":"/minicrm/contact_directions/9"}],)"
                R"("projectId":1001})"));
        QCOMPARE(saved.contactDirections.phones.at(0).value, QString("380672223345"));
        QCOMPARE(saved.contactDirections.emails.size(), std::size_t(1));
        QVERIFY(saved.contactDirections.others == levy.contactDirections.others);

        // A new client; the ld+json content type stays for later reads.
        TextFieldData number;
        // No type is set on this row, and the body below has "phone", so that is what a row starts
        // with. The id 1 is again not sent.
        number.id = 1;
        number.isNew = true;
        number.name = "work";
        number.controller->text = "380441112233";
        const Client created = test::await(repo.saveClient({number}, std::nullopt, "New client", {}));
        // The id comes from the service's answer, as std::nullopt was passed for a client that
        // does not exist yet. The read below relies on it.
        QVERIFY(created.id.has_value());
        const Json post = rig.requests("/minicrm/contacts").back();
        QCOMPARE(LocalServiceProcess::bodyOf(post),
                 QByteArray(
                     R"({"fullName":"New client","contactDirections":[{"value":"380441112233","name":"work",)"
                     R"("@type":"ContactDirections","type":"phone"}],"projectId":1001})"));
        test::await(repo.getClientById(QString::number(*created.id)));
        QCOMPARE(header(rig.service.requests().back(), "Content-Type"), QString("application/ld+json"));
    }

    // The book is read again from the service after each attempt: 60 clients become 59 with the
    // first removal, and the refused one leaves 59.
    void removal() {
        Rig rig;
        auto book = rig.contactBook();
        QVERIFY(test::await(book->removeClientContact(1000)));
        QCOMPARE(text(rig.requests("/minicrm/contacts/1000").back(), "method"), QString("DELETE"));
        QCOMPARE(test::await(book->getContactBookData())->clientsData.totalItems, 59);
        // A success status with a refusal message is a failure; the client stays.
        try {
            test::await(book->removeClientContact(305));
            // QFAIL records the failure and returns, so the handler below sees only what the await
            // throws and never this line.
            QFAIL("the refused removal succeeded");
        } catch (const ErrorResponse& refusal) {
            QCOMPARE(refusal.message(),
                     QString("The contact is linked to an open deal and cannot be deleted"));
        }
        QCOMPARE(test::await(book->getContactBookData())->clientsData.totalItems, 59);
    }

    void contactBookAndPaging() {
        Rig rig;
        auto repo = rig.contactBook();
        const ContactBookPtr first = test::await(repo->getContactBookData());
        QStringList staff;
        for (const Employee& e : first->employees)
            staff << e.staffId;
        // The service's order is not taken as it is: the signed-in user's entry, "3101", heads the
        // list and is marked as the current one.
        QCOMPARE(staff, (QStringList{"3101", "3105", "3106", "3107"}));  // the signed-in user first
        QVERIFY(first->employees[0].isCurrentUser);
        QCOMPARE(first->departments.size(), std::size_t(2));
        QCOMPARE(first->clientsData.clients.size(), std::size_t(50));

        const Json staffCall = rig.service.requests("getProjectStaffList").at(0);
        QCOMPARE(
            LocalServiceProcess::bodyOf(staffCall),
            QByteArray(
                R"({"id":"1","jsonrpc":"2.0","method":"getProjectStaffList","params":{"projectId":1001,"sip":"101"}})"));
        QCOMPARE(header(staffCall, "auth-key"), QString("demo-key-1001"));

        rig.service.reset();
        // A further page is joined to the clients already shown: 50 handed in plus the 10 of page
        // 2 make 60. The departments and employees passed along come back without a new request.
        const ContactBookPtr more = test::await(
            repo->getContactBookData("", 2, first->clientsData, first->departments, first->employees));
        QCOMPARE(more->clientsData.clients.size(), std::size_t(60));
        QCOMPARE(more->clientsData.currentPage, 2);
        // Page 2 is the last, and next equal to current says so; hasNextPage() is false by the
        // same rule as in the paging test.
        QCOMPARE(more->clientsData.nextPage, 2);
        QVERIFY(!more->clientsData.hasNextPage());
        QVERIFY(rig.service.requests("getProjectStaffList").empty());  // the shown lists are reused

        // A "result" of null is an empty list, not a failure.
        rig.service.failNext({{"method", "getProjectStaffList"}, {"result", nullptr}});
        rig.service.failNext({{"method", "getDepartments"}, {"result", nullptr}});
        // Each of the two prepared answers is tied to its own RPC method. The clients come from
        // the mini CRM and are not affected, so the book still has its first 50.
        const ContactBookPtr empty = test::await(repo->getContactBookData());
        QVERIFY(empty->employees.empty() && empty->departments.empty());
        QCOMPARE(empty->clientsData.clients.size(), std::size_t(50));
    }

    void contactBookFailsWithAnyRequest() {
        Rig rig;
        auto repo = rig.contactBook();
        // One of the three requests behind a book, the departments, answers with an RPC error.
        // There is no partial book: the error's own message reaches the caller.
        rig.service.failNext(
            {{"method", "getDepartments"}, {"rpcError", {{"code", -32000}, {"message", "No access"}}}});
        try {
            test::await(repo->getContactBookData());
            QFAIL("the book loaded");
        } catch (const ErrorResponse& e) {
            QCOMPARE(e.message(), QString("No access"));
        }
        // The other two requests still ran to their end.
        QCOMPARE(rig.service.requests("getProjectStaffList").size(), std::size_t(1));
    }

    void contactBookCache() {
        Rig rig;
        auto repo = rig.contactBook();
        // The number of staff requests stands for the number of book loads. It rises by one for
        // each load in this test, those for a search or a further page included.
        const auto staffCalls = [&] { return rig.service.requests("getProjectStaffList").size(); };
        std::vector<ContactBookPtr> deferred;
        auto onDone = [&deferred](const ContactBookPtr& book) { deferred.push_back(book); };

        // Nothing is stored yet, so the caller waits for the load and gets the book as the result.
        // onDone is not called for it, which the empty `deferred` further down confirms.
        const ContactBookPtr stored =
            test::await(repo->getCachedContactBookData("", 1, std::nullopt, onDone));
        QCOMPARE(staffCalls(), std::size_t(1));
        rig.now = rig.now.addSecs(3);
        QCOMPARE(test::await(repo->getCachedContactBookData("", 1, std::nullopt, onDone)), stored);
        QCOMPARE(staffCalls(), std::size_t(1));

        // A search or a further page goes to the server and is not cached.
        const ContactBookPtr searched =
            test::await(repo->getCachedContactBookData("Olena", 1, std::nullopt, onDone));
        QCOMPARE(searched->clientsData.clients.size(), std::size_t(1));
        // Loading page 2 makes the third staff request, and the stored first page stays as it was:
        // the stale read below still returns `stored`.
        test::await(repo->getCachedContactBookData("", 2, stored->clientsData, onDone));
        QCOMPARE(staffCalls(), std::size_t(3));

        // Stale: a search still goes straight to the server; it starts no
        // background refresh and its callback never gets a book.
        rig.now = rig.now.addSecs(3);
        QCOMPARE(test::await(repo->getCachedContactBookData("Olena", 1, std::nullopt, onDone))
                     ->clientsData.clients.size(),
                 std::size_t(1));
        QCOMPARE(staffCalls(), std::size_t(4));
        // An unwanted refresh leaves nothing to wait for, so the test runs the event loop for 50
        // ms to let one show itself.
        QTest::qWait(50);
        QVERIFY(deferred.empty());

        // Stale: the stored book at once, then one background refresh.
        QCOMPARE(test::await(repo->getCachedContactBookData("", 1, std::nullopt, onDone)), stored);
        // The second stale read comes while the refresh is still running. It gets the old book too
        // and joins in no second load: the count goes from 4 to 5, and one book is delivered.
        QCOMPARE(test::await(repo->getCachedContactBookData("", 1, std::nullopt, onDone)), stored);
        QTRY_COMPARE(deferred.size(), std::size_t(1));
        QCOMPARE(staffCalls(), std::size_t(5));
        QVERIFY(deferred[0] != stored);
        QCOMPARE(deferred[0]->clientsData.clients.size(), std::size_t(50));  // the unsearched first page
        // The refreshed book has taken the place of the old one, and its age counts from the
        // refresh, so this read makes no request.
        QCOMPARE(test::await(repo->getCachedContactBookData()), deferred[0]);

        // A failed refresh leaves the shown book and empties the cache.
        rig.now = rig.now.addSecs(6);
        rig.service.failNext({{"method", "getProjectStaffList"}, {"httpStatus", 500}});
        // Six seconds after the refresh the book is stale again. The caller still gets it at once;
        // the prepared 500 hits the background request only.
        QCOMPARE(test::await(repo->getCachedContactBookData("", 1, std::nullopt, onDone)), deferred[0]);
        QTRY_COMPARE(staffCalls(), std::size_t(6));
        QTest::qWait(50);
        QCOMPARE(deferred.size(), std::size_t(1));
        // The failed refresh emptied the cache, so this read has to wait for a load of its own,
        // which is request 7. Keeping the old book would have returned deferred[0] here.
        const ContactBookPtr reloaded = test::await(repo->getCachedContactBookData());
        QVERIFY(reloaded != deferred[0]);
        QCOMPARE(staffCalls(), std::size_t(7));

        // dispose() drops a book that is still fresh, since the clock has not moved. The next read
        // builds another one with request 8.
        test::await(repo->dispose());
        QVERIFY(test::await(repo->getCachedContactBookData()) != reloaded);
        QCOMPARE(staffCalls(), std::size_t(8));
    }

    void clientsOnSite() {
        Rig rig;
        ClientsOnSiteRepository repo(
            &rig.users,
            std::make_unique<ClientsOnSiteDataProvider>(test::quickApiClient(), rig.url("/api/platform")),
            rig.clock());
        std::vector<std::vector<ClientOnSite>> deferred;
        // The callback given here stays silent: with an empty cache the list is the direct result.
        // The single entry expected in `deferred` later comes from the background refresh.
        const auto visitors =
            test::await(repo.getCachedClientsOnSite([&](const auto& list) { deferred.push_back(list); }));
        QCOMPARE(visitors.size(), std::size_t(3));
        QCOMPARE(visitors[0].clientId, QString("GA1.2.5501.1"));
        QCOMPARE(visitors[1].name, QString("Sofia Bondar"));  // "fio" null: "fullName"
        QCOMPARE(visitors[2].name, QString(""));
        QCOMPARE(
            LocalServiceProcess::bodyOf(rig.service.requests("getRealtimeUsers").at(0)),
            QByteArray(
                R"({"id":"1","jsonrpc":"2.0","method":"getRealtimeUsers","params":{"projectId":1001}})"));
        rig.now = rig.now.addSecs(4);
        // Four seconds after the load the list is still fresh and no request goes out. Two more
        // make it six, past the limit of 5 s, and the next read returns the old list while a
        // refresh runs.
        test::await(repo.getCachedClientsOnSite());
        QCOMPARE(rig.service.requests("getRealtimeUsers").size(), std::size_t(1));
        rig.now = rig.now.addSecs(2);
        QCOMPARE(
            test::await(repo.getCachedClientsOnSite([&](const auto& list) { deferred.push_back(list); })),
            visitors);
        QTRY_COMPARE(deferred.size(), std::size_t(1));

        // An empty "result" is no visitor, not a failure.
        rig.users.setUser(demoUser(7001, 1002));
        // The user id is the same, only the project is another one. The cache is disposed of here
        // by hand, so the read certainly goes to the service.
        test::await(repo.dispose());
        QVERIFY(test::await(repo.getCachedClientsOnSite()).empty());
        rig.service.failNext({{"method", "getRealtimeUsers"}, {"result", Json::array({1})}});
        // A list holding the number 1 has an entry that is no visitor. The whole answer is
        // refused, where an empty list is accepted.
        QVERIFY(throwsKind<UnableToProcess>(repo.getClientsOnSiteList()));
    }

    void siteData() {
        Rig rig;
        auto repo = rig.scoutInfo();
        const ScoutInfo info = test::await(repo->getQVDScoutInfo("GA1.2.5501.1"));
        QVERIFY(!info.isEmptyData());
        // The two sessions carry calls whose links the client builds itself: the reports address,
        // the project, then the call's ids and the visitor's id as parameters.
        QCOMPARE(info.allSessions.size(), std::size_t(2));
        QCOMPARE(info.allSessions[0].sessionData[1].callLogLink,
                 QString("http://127.0.0.1/reports/call_log/1001/client-card?uniqueId=1765800000.17"
                         "&linkedId=1765800000.17&clientId=GA1.2.5501.1"));
        const Json sent = rig.service.requests("getQvdScoutData").at(0);
        // In this request the project id and the limits are strings, but the offset is a number;
        // getRealtimeUsers sends its project id as a number. The exact bytes guard that mixture.
        QCOMPARE(
            LocalServiceProcess::bodyOf(sent),
            QByteArray(
                R"({"id":"999","jsonrpc":"2.0","method":"getQvdScoutData","params":{"projectId":"1001",)"
                R"("clientId":"GA1.2.5501.1","periodInDays":"7","allSessionsLimit":"10","allSessionsOffset":0}})"));
        QCOMPARE(header(sent, "apikey"), QString("demo-key-1001"));

        // 32404: nothing to show; the same digits negative are a failure.
        QVERIFY(test::await(repo->getQVDScoutInfo("GA1.2.0000.0")).isEmptyData());
        // Only the sign differs from the code that means "nothing to show". A test on the absolute
        // value would hide this error and return empty data.
        rig.service.failNext(
            {{"method", "getQvdScoutData"}, {"rpcError", {{"code", -32404}, {"message", "Broken"}}}});
        try {
            test::await(repo->getQVDScoutInfo("GA1.2.5501.1"));
            QFAIL("no failure");
        } catch (const ErrorResponse& e) {
            QCOMPARE(e.message(), QString("Broken"));
        }
    }

    void crmCardFromTheIntegration_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("leadId");
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("found");
        // clang-format off
        QTest::newRow("number cleared") << "+380 (44) 123-45-67" << ""
                                        << R"({"projectId":"1001","callerId":"380441234567","leadId":"","contactId":""})" << true;
        // A lead id takes over the lookup: the caller id becomes null although a number was given,
        // while "contactId" stays empty.
        QTest::newRow("by lead id") << "+380 (44) 123-45-67" << "L-77"
                                    << R"({"projectId":"1001","callerId":null,"leadId":"L-77","contactId":""})" << true;
        // A caller with letters is no phone number and is sent untouched. Cutting it down to
        // digits would leave nothing to search for.
        QTest::newRow("SIP name as it stands") << "sales.manager" << ""
                                               << R"({"projectId":"1001","callerId":"sales.manager","leadId":"","contactId":""})" << false;
        // clang-format on
    }
    void crmCardFromTheIntegration() {
        QFETCH(QString, number);
        QFETCH(QString, leadId);
        QFETCH(QString, params);
        QFETCH(bool, found);
        Rig rig;
        User user = demoUser();
        user.crmIntegrationExists = true;
        rig.users.setUser(user);
        auto repo = rig.scoutInfo();
        // The client id "301" goes unused on this path, as the expected params never contain it.
        // An empty lead column becomes std::nullopt, because the data table holds plain strings.
        const CRMCallData card = test::await(repo->getCallerDataFromCRM(
            number, QString("301"), leadId.isEmpty() ? std::nullopt : std::optional(leadId)));
        QCOMPARE(card.id.has_value(), found);
        if (found) QCOMPARE(card.getClientName(), std::optional<QString>("Olena Kovalenko"));
        const Json sent = rig.service.requests("getCallerDataFromCRM").at(0);
        const Json body = Json::parse(LocalServiceProcess::bodyOf(sent).toStdString());
        // Parsing and dumping the params compares their content and key order without the envelope
        // around them.
        QCOMPARE(QString::fromStdString(body.at("params").dump()), params);
        // The token is kept fresh for every user; the mini CRM is not asked.
        QCOMPARE(rig.requests("/minicrm/login").size(), std::size_t(1));
        QVERIFY(rig.requests("/minicrm/contacts").empty());
    }

    void crmCardFromTheMiniCrm() {
        Rig rig;
        auto repo = rig.scoutInfo();
        // Spaces and the plus sign are removed before the search, giving 380441234567. One item
        // per page is enough, since a card shows one client.
        const CRMCallData byNumber = test::await(repo->getCallerDataFromCRM("+380 44 123 45 67"));
        QCOMPARE(byNumber.id, std::optional<long long>(301));
        QCOMPARE(byNumber.firstName, QString("Olena Kovalenko"));
        QCOMPARE(byNumber.getOrganizationsNames(), QString("Acme"));
        QCOMPARE(text(rig.requests("/minicrm/contacts").at(0), "query"),
                 QString("search=380441234567&itemsPerPage=1&page=1"));
        // The number belongs to client 301, yet the card is that of 303: a known client id goes
        // before the number.
        QCOMPARE(test::await(repo->getCallerDataFromCRM("380441234567", QString("303"))).id,
                 std::optional<long long>(303));
        const CRMCallData none = test::await(repo->getCallerDataFromCRM("380990000000"));
        QVERIFY(none == CRMCallData{});
        // Without the integration flag, all three lookups above stay within the mini CRM.
        QVERIFY(rig.service.requests("getCallerDataFromCRM").empty());
    }

    // The local service's demo events over a real socket, into the dispatch
    // and on to what their handlers do with them (the shell, the caller-information panels).
    void serverEventsReachTheirHandlers() {
        Rig rig;
        DesktopEventsDataProvider events(rig.service.wsUrl("/ws/notify").toString(),
                                         rig.service.wsUrl("/ws/chat").toString());
        auto listener = std::make_shared<EventsListener>();
        QStringList live;
        std::vector<std::pair<QString, Json>> crm;
        int synced = 0;
        // The handlers only record what arrives in locals of this test. The checks below then feed
        // those values to the repositories, as the panels would.
        listener->onLiveEvent = [&](QString clientId) { live << clientId; };
        listener->onCrmData = [&](QString caller, Json text) { crm.emplace_back(caller, std::move(text)); };
        listener->onContactsSyncedMiniCrm = [&] { ++synced; };
        events.addListener(listener);
        // The user is set before connect(). The demo events below are addressed to "1001", the
        // project of this user.
        events.setup(*rig.users.getUser());
        test::await(events.connect());
        // An event pushed before the socket is open would find no receiver, so the test waits for
        // the connection first.
        QVERIFY(rig.service.waitForSockets(1));
        // Returns how many sockets got the event. The -1 for an answer without "delivered" keeps a
        // broken control call apart from an event that reached nobody.
        auto demo = [&](const char* name) {
            return rig.service
                .control("POST", "/control/events",
                         Json{{"channel", "notify"}, {"id", "1001"}, {"demo", name}})
                .json()
                .value("delivered", -1);
        };
        auto scout = rig.scoutInfo();

        // "live": the visitor's id; the site-sessions panel reloads that visitor.
        QCOMPARE(demo("live"), 1);
        // The control call returns before the event has passed through the client's event loop, so
        // the check is repeated until it holds or times out.
        QTRY_COMPARE(live, QStringList{"GA1.2.5501.1"});
        QVERIFY(!test::await(scout->getQVDScoutInfo(live[0])).isEmptyData());

        // "crmData": the caller and a card with a name (the shell names the call).
        QCOMPARE(demo("crmData"), 1);
        QTRY_COMPARE(crm.size(), std::size_t(1));
        QCOMPARE(crm[0].first, QString("380441234567"));
        const CRMCallData pushed = CRMCallData::fromJson(crm[0].second);
        QCOMPARE(pushed.getClientName(), std::optional<QString>("Olena Kovalenko"));
        QVERIFY(!pushed.contact.isEmpty() && !pushed.deal.isEmpty());

        // A save in the mini CRM: "contactsSyncedMiniCrm", after which the
        // caller's card (looked up again) carries the new name. The save sends
        // the client back as read: every direction and organisation is kept.
        MiniCrmRepository repo(&rig.users, rig.miniCrm(), rig.clock());
        const Client olena = test::await(repo.getClientById("301"));
        // The shown rows and `others` together cover all directions of the client, so the name is
        // the only thing that changes. Leaving out `others` would send an incomplete list.
        const Client saved = test::await(
            repo.saveClient(rowsOf(olena), olena.id, "Olena Shevchenko", olena.contactDirections.others));
        QCOMPARE(saved.fullName, QString("Olena Shevchenko"));
        QVERIFY(saved.contactDirections == olena.contactDirections);
        QVERIFY(saved.organizations == olena.organizations);
        // No demo event is requested for this one: the service sends it because of the save. The
        // fresh lookup after it finds the client by number and shows the new name.
        QTRY_COMPARE(synced, 1);
        QCOMPARE(test::await(scout->getCallerDataFromCRM("380441234567")).getClientName(),
                 std::optional<QString>("Olena Shevchenko"));
        // The events are shut down while the locals the handlers write to still exist.
        test::await(events.dispose());
    }

private:
    // Filled by init() and taken away by cleanup(), so it is set exactly while a test runs and
    // also covers what the rig's destructor logs.
    std::unique_ptr<test::LogCapture> _logs;
};

}  // namespace softdesk

// A class with Q_OBJECT defined in a .cpp file needs its moc output included in the same file,
// after the class; without that the slots have no meta-object code and the test does not link.
SOFTDESK_TEST_MAIN(softdesk::ContactsRepositoriesTest)
#include "contacts_repositories_test.moc"
