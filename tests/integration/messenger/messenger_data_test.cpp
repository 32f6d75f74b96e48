// The messenger's records, API client and repository against the local
// service: each call as it reaches the wire, the records' reading rules,
// the failures the callers meet, the message times and the pushes the
// service sends after the actions that cause them.
#include "api/api_exception.h"
#include "api/translatable_error.h"
#include "base/app_version.h"
#include "base/type_name.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "models/messenger/messenger_request_phone_number_options.h"
#include "models/messenger/messenger_wss_dialog_chat.h"
#include "repositories/messenger_api_repository.h"
#include "services/storage/preferences_local_storage.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/local_service_process.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWebSocket>

#include <ctime>
#include <functional>

namespace softdesk {

namespace {

// Builds the manager whose messenger id the service knows. The id is an argument because
// withoutMessengerId needs a user without one: demoUser() gives "9101", the managerId in the
// posted bodies, while demoUser(std::nullopt) leaves tarnId empty.
User demoUser(std::optional<QString> tarnId = QStringLiteral("9101")) {
    User user = test::signedInUser({{"apiToken", nullptr}});
    user.tarnId = std::move(tarnId);
    return user;
}

// What a call threw: "Class:message", "std:what", or "nothing".
template <typename F>
QString thrown(F&& f) {
    // The ApiException handler stands first so that such an exception is reported under its own
    // class name; the second handler takes the other standard exceptions. Whatever derives from
    // neither leaves the function and fails the running test.
    try {
        f();
    } catch (const ApiException& e) {
        // The exception is caught by reference, so typeid gives the class that was really thrown,
        // not ApiException. A refused sender therefore comes out as "ErrorResponse:Invalid from".
        return demangledTypeName(typeid(e)) + ":" + e.message();
    } catch (const std::exception& e) {
        return QString("std:") + e.what();
    }
    // Reached when the callable returned normally. Callers compare with this word to choose
    // between the result they captured and the error text, so the callable must store its result
    // in a variable outside itself.
    return "nothing";
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Joins the message ids in list order, each followed by its author: m for the manager, c for
// anyone else. Message 2 from the manager followed by message 3 from the client gives "2m,3c", so
// one comparison covers filtering, order and direction. An empty list gives an empty string.
QString ids(const QList<MessengerDialogChatMessage>& messages) {
    QStringList out;
    for (const auto& m : messages)
        out << m.id + (m.isFromManager() ? "m" : "c");
    return out.join(',');
}

// One record read from JSON, summed up in a line; "error" when it failed.
QString readRecord(const QString& record, const Json& j) {
    // Only ModelError becomes "error", which is how the rows tell a refused record from one that
    // was read. Another exception type passes through and fails the test, so a reader that breaks
    // in an unexpected way cannot pass for a proper refusal.
    try {
        if (record == "dialog") {
            const MessengerDialog d = MessengerDialog::fromJson(j);
            // toString gives the enum value with a prefix before a dot, and section('.', 1) keeps
            // what follows the first dot, for example "fromManager". The two flags at the end
            // print "-" when false, so the number of fields stays the same in each dialog row.
            return QStringList{d.lastMessage, toString(d.direction).section('.', 1), d.dialogName(),
                               d.isChat() ? "chat" : "-", d.isSmsMessengerDialog() ? "sms" : "-"}
                .join('|');
        }
        if (record == "message") {
            const MessengerDialogChatMessage m = MessengerDialogChatMessage::fromJson(j);
            return QStringList{m.id, m.text, toString(m.direction).section('.', 1), m.system ? "system" : "-",
                               m.timestamp.date}
                .join('|');
        }
        if (record == "chat") {
            const MessengerDialogChat c = MessengerDialogChat::fromJson(j);
            // A missing contactId is spelled out as "no contact", which keeps it apart from any
            // number. The "sms=" label stays even when the number is empty, so a chat without
            // messages and without a number reads "d9||sms=|no contact|-|-".
            return QStringList{c.dialogId,
                               ids(c.messages),
                               "sms=" + c.smsNumber,
                               c.contactId ? QString::number(*c.contactId) : "no contact",
                               c.showHistoryButton ? "history" : "-",
                               c.needIntroduce ? "introduce" : "-"}
                .join('|');
        }
        if (record == "history") {
            const MessengerHistoryDialogChat h = MessengerHistoryDialogChat::fromJson(j);
            return h.id + "|" + h.externalChatId + "|" + ids(h.messages);
        }
        if (record == "wss") {
            const MessengerWSSDialogChat w = MessengerWSSDialogChat::fromJson(j);
            return w.dialogId + "|" + w.client + "|" + ids(w.messages);
        }
        if (record == "integration") {
            const SMSMessengerIntegration i = SMSMessengerIntegration::fromJson(j);
            return i.integrationName + "|" + i.botName;
        }
        if (record == "number") {
            const SMSMessengerNumber n = SMSMessengerNumber::fromJson(j);
            return n.nAlias + "|" + n.integration;
        }
    } catch (const ModelError&) {
        return "error";
    }
    // A misspelled record name in a data row ends here and fails the comparison, since none of the
    // rows expects this text.
    return "unknown record";
}

// The service on free ports for the whole test, a store with the demo
// manager, and the repository over a provider of its own.
struct Rig {
    // The member order matters. Members are destroyed from last to first, and the repository holds
    // a raw pointer to users, which was itself given a raw pointer to storage. Declared this way,
    // each pointer's target outlives its holder, and the service is stopped last.
    LocalServiceProcess service;
    QTemporaryDir dir;
    std::unique_ptr<PreferencesLocalStorage> storage;
    std::unique_ptr<UserDataProvider> users;
    std::unique_ptr<MessengerAPIRepository> repository;

    // Must run once before any other member is used: until then the three pointers are null. The
    // steps depend on each other, since the storage is initialised before the user provider is
    // built on it, and the provider has to exist before the repository receives its pointer.
    void start() {
        // Nothing in this class can run without the service, so a failed start ends the whole
        // program with the service's own error text instead of letting each test fail in turn.
        if (!service.start()) qFatal("%s", qPrintable(service.errorString()));
        storage = std::make_unique<PreferencesLocalStorage>(dir.filePath("preferences.json"));
        test::await(storage->init());
        users = std::make_unique<UserDataProvider>(storage.get());
        // The data provider gets two base addresses, and each call goes to one of them. The path
        // column of calls_data records which: for example getNumbersForSms goes to /api/softdesk
        // while getActiveIntegrations goes to /api/tarn.
        repository = std::make_unique<MessengerAPIRepository>(
            std::make_unique<MessengerAPIDataProvider>(test::quickApiClient(),
                                                       service.url("/api/tarn").toString(),
                                                       service.url("/api/softdesk").toString()),
            users.get());
    }
    QByteArray lastBody(const QString& method) const {
        const Json sent = service.requests(method);
        return sent.empty() ? QByteArray("<none>") : LocalServiceProcess::bodyOf(sent.back());
    }
    // Posts to the service's control interface and reports success as a bool. It raises nothing
    // itself on a refused request, so callers wrap it in QVERIFY.
    bool control(const QString& path, const Json& body) const {
        return service.control("POST", path, body).ok();
    }
};

// The manager's chat channel as the app's socket sees it.
struct ChatChannel {
    QWebSocket socket;
    QStringList received;

    // Blocks until the socket is open. The message handler is connected before open() so that an
    // event sent right after the handshake is not lost. The handler captures this, so the object
    // must stay where it was built; its QWebSocket member cannot be copied or moved, which
    // enforces that.
    explicit ChatChannel(const LocalServiceProcess& service, const QString& tarnId = "9101") {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { received << text; });
        QUrl url = service.url("/ws/chat" + tarnId);
        // The same url() helper also serves the HTTP calls, while QWebSocket needs a ws or wss
        // address, so the scheme is replaced and the host, port and path are kept.
        url.setScheme("ws");
        // The spy records signals emitted after its own creation, so it has to exist before open()
        // is called. Its wait() runs the event loop for at most five seconds and returns false
        // when the signal did not come.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(url);
        if (!connected.wait(5000)) qFatal("the chat channel did not connect");
    }
    // The events received so far, by name.
    QList<Json> events() const {
        // Parses the raw texts again on each call. The texts themselves stay in received, so that
        // a failing test can print exactly what arrived.
        QList<Json> out;
        for (const QString& text : received)
            out << Json::parse(text.toStdString());
        return out;
    }
    // Looks for the first event with this id among those received, including ones that came before
    // the call, up to 500 times with 10 ms between, so for about five seconds. On a timeout it
    // returns a null Json, which callers must check before reading members.
    Json waitFor(const std::string& eventId) const {
        for (int round = 0; round < 500; ++round) {
            for (const Json& e : events())
                if (e.value("eventid", std::string()) == eventId) return e;
            // qWait runs the event loop while it waits. A plain sleep would block the loop, the
            // socket could not deliver its messages, and received would never grow.
            QTest::qWait(10);
        }
        return Json();
    }
};

// Shared by all tests: created in initTestCase, deleted in cleanupTestCase. Starting the service
// once saves time, and the reset in init() is what keeps one test's changes from reaching the
// next.
Rig* rig = nullptr;

}  // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row. initTestCase and cleanupTestCase
// frame the whole run, and init() comes before each test and each row, so every row starts from
// the same service state and the same user.
class MessengerDataTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Message times are shown in local time: a zone with daylight saving.
        qputenv("TZ", "Europe/Kyiv");
        // Makes the C library take up the new TZ value. Both steps come before anything converts a
        // time, so that no conversion is done in the machine's own zone.
        tzset();
        test::await(appVersion().ensureInitialized());
        // The constructor leaves the pointers empty; start() does the work that can fail. The
        // global is set first, so cleanupTestCase finds the object to delete.
        rig = new Rig;
        rig->start();
    }
    void cleanupTestCase() {
        // Deleting a null pointer does nothing, so this also holds when no rig was created.
        // Deleting the rig here, not at program exit, ends the service while the application
        // object still exists.
        delete rig;
        rig = nullptr;
    }
    // Runs before each data row as well as before each plain test. The reset is why rows can
    // expect exact generated ids such as "d-100001" and exactly one recorded request. Setting the
    // user again undoes withoutMessengerId, which removes the messenger id and then the whole
    // user. If the reset fails, Qt Test skips the test itself.
    void init() {
        QVERIFY(rig->control("/control/reset", Json::object()));
        rig->users->setUser(demoUser());
    }

    // The reading rules of every record.
    void records_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // A dialog with five places to fill: user name, integration, fio, phone, and a raw tail.
        // The tail has to bring its own leading comma, since it follows the phone directly; an
        // empty tail closes the object there and so leaves out lastMessage and direction.
        const QString d = R"({"id":"d1","external_chat_id":"e1","userName":"%1","integrationName":"%2",)"
                          R"("googleClientId":"g1","fio":"%3","phone":"%4"%5})";
        const QString ts =
            R"("timestamp":{"date":"2026-01-15 10:00:00.000000","timezone_type":3,"timezone":"UTC"})";
        // The first place occurs twice, as the id and inside the text, so m.arg("42", "false",
        // "0") gives id 42 with text "t42". The values are inserted as raw JSON, so a row can
        // choose between a number, a quoted text and a boolean.
        const QString m = R"({"id":%1,"text":"t%1","system":%2,)" + ts + R"(,"direction":%3})";
        // clang-format off
        QTest::newRow("dialog: direction 0") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":"hi","direction":0)") << "hi|fromManager|Ann|-|-";
        // The direction is accepted as a number or as a text, and both 0 and "0" mean the manager.
        // The rows below show that the other values, and a missing one, count as the client.
        QTest::newRow("dialog: direction \"0\"") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":"hi","direction":"0")") << "hi|fromManager|Ann|-|-";
        QTest::newRow("dialog: direction 1") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":"hi","direction":1)") << "hi|fromClient|Ann|-|-";
        QTest::newRow("dialog: direction \"1\"") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":"hi","direction":"1")") << "hi|fromClient|Ann|-|-";
        QTest::newRow("dialog: direction null") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":"hi","direction":null)") << "hi|fromClient|Ann|-|-";
        // 0.0 is a JSON floating-point number, not the integer 0, and the reader keeps them apart:
        // the dialog counts as the client's. A looser numeric comparison would turn this row into
        // "fromManager".
        QTest::newRow("dialog: direction 0.0") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":"hi","direction":0.0)") << "hi|fromClient|Ann|-|-";
        QTest::newRow("dialog: no direction, no last message") << "dialog" << d.arg("Ann", "telegram", "", "", "") << "This is not text message|fromClient|Ann|-|-";
        // Null, an empty text and a missing member lead to the same replacement line, so a list
        // entry is never blank. A message without text reads the same way further down.
        QTest::newRow("dialog: last message null") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":null)") << "This is not text message|fromClient|Ann|-|-";
        QTest::newRow("dialog: last message empty") << "dialog" << d.arg("Ann", "telegram", "", "", R"(,"lastMessage":"")") << "This is not text message|fromClient|Ann|-|-";
        // For an SMS dialog the phone wins over both names. The stored digits 380501234567 are
        // grouped for display as country 380, operator 50, then 123 and 4567, with a plus in
        // front.
        QTest::newRow("name: SMS shows the phone over the fio") << "dialog" << d.arg("Ann", "telnyx", "Anna K", "380501234567", "") << "This is not text message|fromClient|+380 50 123 4567|-|sms";
        // The replacement title needs three things together: the web-chat integration, the user
        // name "Unknown User" and an empty fio. The next two rows each change one of them: with a
        // fio the fio is shown, and in another channel the name stays "Unknown User".
        QTest::newRow("name: unknown web-chat visitor") << "dialog" << d.arg("Unknown User", "chat", "", "", "") << "This is not text message|fromClient|Vexmoor Chat|chat|-";
        QTest::newRow("name: web chat with a fio") << "dialog" << d.arg("Unknown User", "chat", "Anna K", "", "") << "This is not text message|fromClient|Anna K|chat|-";
        QTest::newRow("name: unknown telegram user") << "dialog" << d.arg("Unknown User", "telegram", "", "", "") << "This is not text message|fromClient|Unknown User|-|-";
        // Integration names are compared with case. With a capital letter the dialog is not an SMS
        // dialog, so the phone is ignored and the user name is shown.
        QTest::newRow("name: integration name in another case") << "dialog" << d.arg("Ann", "Telnyx", "", "380501234567", "") << "This is not text message|fromClient|Ann|-|-";
        // A dialog id has to be a JSON text; a number is refused, not converted. Message ids are
        // looser, as the numeric 42 below shows.
        QTest::newRow("dialog: id a number") << "dialog" << R"({"id":1,"external_chat_id":"e","userName":"u","integrationName":"chat","googleClientId":"g","fio":"","phone":""})" << "error";
        // The member has to be present even though it may be empty, as it is in the telegram rows
        // above. An absent phone makes the whole dialog unreadable.
        QTest::newRow("dialog: no phone") << "dialog" << R"({"id":"1","external_chat_id":"e","userName":"u","integrationName":"chat","googleClientId":"g","fio":""})" << "error";
        QTest::newRow("dialog: not an object") << "dialog" << R"(["d1"])" << "error";
        QTest::newRow("message: numeric id, manager") << "message" << m.arg("42", "false", "0") << "42|t42|fromManager|-|2026-01-15 10:00:00.000000";
        // Here the id is a quoted text, and the template would also put those quotes inside the
        // message text, which breaks the JSON. The replace() swaps that piece, t"m-7", for a plain
        // x. The id itself is untouched, because no t stands before its opening quote.
        QTest::newRow("message: text id") << "message" << m.arg("\"m-7\"", "false", "\"1\"").replace("t\"m-7\"", "x") << "m-7|x|fromClient|-|2026-01-15 10:00:00.000000";
        QTest::newRow("message: no text") << "message" << (R"({"id":3,"system":false,)" + ts + "}") << "3|This is not text message|fromClient|-|2026-01-15 10:00:00.000000";
        QTest::newRow("message: text null") << "message" << (R"({"id":3,"text":null,"system":true,)" + ts + "}") << "3|This is not text message|fromClient|system|2026-01-15 10:00:00.000000";
        // A missing id does not refuse the message: it reads with the four-letter text "null" as
        // its id. Two such messages would therefore carry equal ids.
        QTest::newRow("message: no id") << "message" << (R"({"text":"a","system":false,)" + ts + "}") << "null|a|fromClient|-|2026-01-15 10:00:00.000000";
        // The system flag has no default, because it decides whether a message is shown in a chat
        // at all. It must be a real boolean: the text "false" in the next row is refused too.
        QTest::newRow("message: no system") << "message" << (R"({"id":3,"text":"a",)" + ts + "}") << "error";
        QTest::newRow("message: system a text") << "message" << (R"({"id":3,"text":"a","system":"false",)" + ts + "}") << "error";
        QTest::newRow("message: no timestamp") << "message" << R"({"id":3,"text":"a","system":false})" << "error";
        // The timestamp's members are checked for type as well as presence: timezone_type has to
        // be a number, and the next row shows that the timezone may not be left out. The date's
        // form is not checked here, since localDateTime deals with it later.
        QTest::newRow("message: timezone_type a text") << "message" << R"({"id":3,"system":false,"timestamp":{"date":"d","timezone_type":"3","timezone":"UTC"}})" << "error";
        QTest::newRow("message: no timezone") << "message" << R"({"id":3,"system":false,"timestamp":{"date":"d","timezone_type":3}})" << "error";
        // A chat with two places: the inside of the messages array, and a raw tail that starts
        // with a comma. The flags showHistoryButton and needIntroduce are left to the tail so that
        // rows can omit either one and meet the error.
        const QString chat = R"({"dialog_id":"d9","messages":[%1],"client":"Ann","clientId":"c9","fio":"","phone":""%2})";
        // Four messages, of which 1 and 4 are system messages, one from each side. The readers
        // drop both, so what remains is 2 from the manager and 3 from the client: "2m,3c". The
        // same list serves the chat, history and pushed-message rows, which shows that all three
        // records filter alike.
        const QString three = m.arg("1", "true", "1") + "," + m.arg("2", "false", "0") + "," + m.arg("3", "false", "1") + "," + m.arg("4", "true", "0");
        QTest::newRow("chat: system messages dropped, order kept") << "chat" << chat.arg(three, R"(,"showHistoryButton":true,"needIntroduce":false)") << "d9|2m,3c|sms=|no contact|history|-";
        // When every message is a system message the chat still reads, with an empty list; that is
        // the gap between the two bars after d9.
        QTest::newRow("chat: only system messages") << "chat" << chat.arg(m.arg("1", "true", "1"), R"(,"showHistoryButton":false,"needIntroduce":true)") << "d9||sms=|no contact|-|introduce";
        QTest::newRow("chat: sms number and contact") << "chat" << chat.arg("", R"(,"smsNumber":"+380441234567","showHistoryButton":false,"contactId":77,"needIntroduce":false)") << "d9||sms=+380441234567|77|-|-";
        QTest::newRow("chat: sms number null") << "chat" << chat.arg("", R"(,"smsNumber":null,"showHistoryButton":false,"needIntroduce":false)") << "d9||sms=|no contact|-|-";
        QTest::newRow("chat: no showHistoryButton") << "chat" << chat.arg("", R"(,"needIntroduce":false)") << "error";
        QTest::newRow("chat: no needIntroduce") << "chat" << chat.arg("", R"(,"showHistoryButton":false)") << "error";
        // contactId may be absent, but when it is there it has to be a number. A text is an error,
        // not a missing contact.
        QTest::newRow("chat: contactId a text") << "chat" << chat.arg("", R"(,"showHistoryButton":false,"contactId":"77","needIntroduce":false)") << "error";
        QTest::newRow("chat: no messages") << "chat" << R"({"dialog_id":"d9","client":"Ann","clientId":"c9","fio":"","phone":"","showHistoryButton":false,"needIntroduce":false})" << "error";
        QTest::newRow("chat: a message not an object") << "chat" << chat.arg("\"hi\"", R"(,"showHistoryButton":false,"needIntroduce":false)") << "error";
        QTest::newRow("history") << "history" << (R"({"id":"h1","external_chat_id":"e1","messages":[)" + three + "]}") << "h1|e1|2m,3c";
        QTest::newRow("history: no external id") << "history" << R"({"id":"h1","messages":[]})" << "error";
        QTest::newRow("pushed message") << "wss" << (R"({"dialog_id":"d1","client":"Ann","messages":[)" + three + "]}") << "d1|Ann|2m,3c";
        QTest::newRow("pushed message: no client") << "wss" << R"({"dialog_id":"d1","messages":[]})" << "error";
        QTest::newRow("integration") << "integration" << R"({"integrationName":"turbosms","botName":"Shop","isEnabled":true})" << "turbosms|Shop";
        QTest::newRow("integration: no bot name") << "integration" << R"({"integrationName":"turbosms"})" << "error";
        QTest::newRow("number") << "number" << R"({"n_alias":"+380441234567","integration":"telnyx"})" << "+380441234567|telnyx";
        QTest::newRow("number: alias a number") << "number" << R"({"n_alias":380441234567,"integration":"telnyx"})" << "error";
        // clang-format on
    }
    // Json::parse runs while the arguments are evaluated, outside readRecord's try block. A row
    // with broken JSON therefore ends the test with a parse exception and cannot be mistaken for
    // an expected "error".
    void records() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(readRecord(record, Json::parse(json.toStdString())), expected);
    }

    // Two chats count as equal when they differ in smsNumber and contactId, but not when the phone
    // differs. Code that uses == to detect a change will not notice a new contact id or sender
    // number.
    void chatEqualityAndCopy() {
        const Json j = Json::parse(
            R"({"dialog_id":"d9","messages":[],"client":"Ann","clientId":"c9","fio":"","phone":"1",)"
            R"("smsNumber":"+1","showHistoryButton":true,"contactId":5,"needIntroduce":false})");
        const MessengerDialogChat a = MessengerDialogChat::fromJson(j);
        MessengerDialogChat b = a;
        b.smsNumber = "+2";
        b.contactId.reset();
        QVERIFY(a == b);
        b.phone = "2";
        QVERIFY(!(a == b));
        // copyWith replaces the contact id when given one and keeps the old value otherwise: 9
        // gives 9, and no argument leaves the 5. Because the missing argument means "keep", this
        // call as used here cannot empty the field; b needed reset() for that.
        QCOMPARE(a.copyWith(9).contactId, std::optional<long long>(9));
        QCOMPARE(a.copyWith().contactId, std::optional<long long>(5));
        QCOMPARE(a.copyWith(9).smsNumber, QString("+1"));
    }

    void phoneNumberRequests_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        const QString english = "Please, press the button in the chat menu to share your contact info";
        QTest::newRow("English") << "English" << english;
        QTest::newRow("Ukrainian") << "Ukrainian"
                                   << "Будь ласка, натисніть на кнопку в меню чату, щоб поділитися вашими "
                                      "контактними даними";
        // This option is offered in the list but has no text of its own, so it yields the English
        // one.
        QTest::newRow("Bulgarian: the English text") << "Bulgarian" << english;
        QTest::newRow("Russian") << "Russian"
                                 << "Пожалуйста, нажмите на кнопку в меню чата, чтобы поделиться вашими "
                                    "контактными данными";
        // Options are matched with case, so the lower-case spelling is unknown. The failure is a
        // standard exception, not an ApiException, hence the "std:" prefix.
        QTest::newRow("another option") << "english"
                                        << "std:Unknown option: english";
    }
    // The option list is compared in full, order included, in every row. The message is captured
    // inside the lambda, so a single comparison handles both the rows that expect a text and the
    // one that expects an exception.
    void phoneNumberRequests() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QCOMPARE(RequestPhoneNumberOptions::options(),
                 QStringList({"English", "Ukrainian", "Bulgarian", "Russian"}));
        QString got;
        const QString error = thrown([&] { got = RequestPhoneNumberOptions::getMessage(option); });
        QCOMPARE(error == "nothing" ? got : error, expected);
    }

    // A message time is UTC; it is shown with the local offset of its own
    // moment (Kyiv: +2 in winter, +3 in summer), whatever today's is.
    void messageTimes_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("offsetHours");
        QTest::newRow("winter") << "2026-01-15 10:00:00.000000"
                                << "2026-01-15 12:00:00.000" << 2;
        QTest::newRow("summer") << "2026-07-15 10:00:00.000000"
                                << "2026-07-15 13:00:00.000" << 3;
        // Summer time starts at 01:00 UTC on this day. A quarter of a second short of 00:59:59.5
        // still gets +2, so local time is 02:59:59.250. In the next row, at 01:00:00, the offset
        // is +3 and the clock reads 04:00; the local hour from three to four does not exist that
        // day.
        QTest::newRow("just before the change") << "2026-03-29 00:59:59.250000"
                                                << "2026-03-29 02:59:59.250" << 2;
        QTest::newRow("just after the change") << "2026-03-29 01:00:00.000000"
                                               << "2026-03-29 04:00:00.000" << 3;
        QTest::newRow("ISO with a T") << "2026-07-15T10:00:00"
                                      << "2026-07-15 13:00:00.000" << 3;
        // An offset written in the date wins over the "UTC" given beside it: 10:00+01:00 is 09:00
        // UTC, which is 11:00 in a winter of +2. Reading it as plain UTC would give 12:00.
        QTest::newRow("its own offset") << "2026-01-15T10:00:00+01:00"
                                        << "2026-01-15 11:00:00.000" << 2;
        QTest::newRow("Z") << "2026-01-15T10:00:00.5Z"
                           << "2026-01-15 12:00:00.500" << 2;
        // An unreadable date gives an invalid QDateTime, which the test turns into an empty
        // string. The offset of this row is not compared.
        QTest::newRow("not a date") << "yesterday"
                                    << "" << 0;
    }
    void messageTimes() {
        QFETCH(QString, date);
        QFETCH(QString, local);
        QFETCH(int, offsetHours);
        // Confirms that the zone set in initTestCase is really in effect; otherwise each row would
        // fail with a puzzling hour. Both spellings of the city are accepted because time zone
        // databases use either one.
        QVERIFY2(
            QTimeZone::systemTimeZoneId().contains("Kyiv") || QTimeZone::systemTimeZoneId().contains("Kiev"),
            QTimeZone::systemTimeZoneId().constData());
        const QDateTime at = MessengerDialogChatMessageTimestamp{date, 3, "UTC"}.localDateTime();
        QCOMPARE(at.isValid() ? at.toString("yyyy-MM-dd HH:mm:ss.zzz") : QString(), local);
        // The offset is checked apart from the clock time. A result with the right digits but
        // marked with a wrong offset would pass the text comparison and still sort or convert
        // wrongly.
        if (at.isValid()) QCOMPARE(at.offsetFromUtc(), offsetHours * 3600);
    }

    // Every call through the repository: the exact bytes posted (member
    // order and JSON types, the history call's own "999" envelope), the
    // endpoint, and what the demo answer reads as.
    void calls_data() {
        // call is the method name on the wire, used to find the recorded request. It can differ
        // from the repository's method, which the row's name holds: getOpenedDialog is posted as
        // getOpennedDialog, and getDialogsWithoutManager as getDialogsWithOutManager. These wire
        // spellings must be kept, since the bodies are compared byte for byte.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("getOpenedDialog") << "getOpennedDialog" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"getOpennedDialog","params":{"managerId":"9101","dialogId":"d-501","showHistoryButton":true,"needIntroduce":true}})"
            << "d-501|7002c,7003m,7004c|sms=|no contact|history|introduce|Olena|client-d-501";
        QTest::newRow("getOpenedDialogsByManager") << "getOpenedDialogsByManager" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"getOpenedDialogsByManager","params":{"managerId":"9101"}})"
            << "d-503,d-502,d-501";
        QTest::newRow("getDialogsWithoutManager") << "getDialogsWithOutManager" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"getDialogsWithOutManager","params":{"managerId":"9101"}})"
            << "1";
        QTest::newRow("assignFreeDialogToManager") << "assignFreeDialogToManager" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"assignFreeDialogToManager","params":{"managerId":"9101"}})"
            << "d-100001";
        QTest::newRow("requestContactDetails") << "requestNeedIntroduce" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"requestNeedIntroduce","params":{"managerId":"9101","dialogId":"d-501"}})"
            << "true";
        QTest::newRow("requestPhoneNumber") << "requestPhoneNumber" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"requestPhoneNumber","params":{"managerId":"9101","dialogId":"d-501","text":"Please, press the button in the chat menu to share your contact info"}})"
            << "true";
        // The parameter order differs from the C++ call, which takes dialog, message, project and
        // receiver. The sender's id is not passed at all: it comes from the stored user. The
        // project id travels as a number, the manager ids as texts.
        QTest::newRow("transferDialog") << "transferDialog" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"transferDialog","params":{"projectId":1001,"dialogId":"d-501","fromManagerId":"9101","toManagerId":"9201","message":"Over to you"}})"
            << "true";
        QTest::newRow("closeDialog") << "closeDialog" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"closeDialog","params":{"managerId":"9101","dialogId":"d-502"}})"
            << "true";
        // The message contains quotation marks, so the expected body shows them escaped on the
        // wire. The row would fail if the text were inserted into the JSON without escaping.
        QTest::newRow("sendMessage") << "sendMessage" << "/api/tarn"
            << "{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"method\":\"sendMessage\",\"params\":{\"managerId\":\"9101\",\"dialogId\":\"d-501\",\"msg\":\"On its way \\\"today\\\"\"}}"
            << "true";
        QTest::newRow("getOpenedDialogHistory") << "getHistoryDialogsByClientId" << "/api/tarn"
            << R"({"id":"999","jsonrpc":"2.0","method":"getHistoryDialogsByClientId","params":{"managerId":"9101","clientId":"client-d-501","dialogId":"d-501"}})"
            << "h-401|ext-h-401|6102c,6103m";
        // The recipient is posted just as it was typed, spaces included. Bringing it to one form
        // is the service's work, as serviceState shows for a number in two spellings.
        QTest::newRow("initiateSmsDialog") << "initiateNewSmsDialogByManager" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"initiateNewSmsDialogByManager","params":{"projectId":1001,"managerId":"9101","from":"+380441234567","to":"380 50 765 4321","text":"Hello","transport":"telnyx"}})"
            << "sms-100002";
        QTest::newRow("getActiveSMSIntegrations") << "getActiveIntegrations" << "/api/tarn"
            << R"({"id":"1","jsonrpc":"2.0","method":"getActiveIntegrations","params":{"projectId":1001}})"
            << "telnyx|,turbosms|Vexmoor";
        QTest::newRow("getNumbersForSms") << "getNumbersForSms" << "/api/softdesk"
            << R"({"id":"1","jsonrpc":"2.0","method":"getNumbersForSms","params":{"projectId":1001,"managerId":"9101"}})"
            << "+380441234567|telnyx,+380447654321|telnyx";
        // The dialog's fields go out under other names: integrationName as messengerName,
        // googleClientId as clientId. projectId and staffId are not arguments of the call; they
        // come from the stored user. The demo service answers without a text, which reads as an
        // empty optional and prints as "none".
        QTest::newRow("fillUpMessengerData") << "fillUpMessengerData" << "/api/softdesk"
            << R"({"id":"1","jsonrpc":"2.0","method":"fillUpMessengerData","params":{"fio":"","userName":"Olena","phone":"+380671112233","type":"messenger","projectId":1001,"messengerName":"telegram","staffId":3101,"clientId":"gcid-d-501"}})"
            << "none";
        // clang-format on
    }
    void calls() {
        QFETCH(QString, call);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, result);
        MessengerAPIRepository& r = *rig->repository;
        // The branch is chosen by the row's name, not by the call column. A new row without a
        // matching branch leaves got empty and sends no request, so it fails on the checks at the
        // end.
        const QString row = QTest::currentDataTag();
        QString got;
        if (row == "getOpenedDialog") {
            const MessengerDialogChat c = test::await(r.getOpenedDialog("d-501"));
            got = QStringList{c.dialogId,
                              ids(c.messages),
                              "sms=" + c.smsNumber,
                              c.contactId ? QString::number(*c.contactId) : "no contact",
                              c.showHistoryButton ? "history" : "-",
                              c.needIntroduce ? "introduce" : "-",
                              c.client,
                              c.clientId}
                      .join('|');
        } else if (row == "getOpenedDialogsByManager") {
            QStringList list;
            for (const MessengerDialog& d : test::await(r.getOpenedDialogsByManager()))
                list << d.id;
            got = list.join(',');
        } else if (row == "getDialogsWithoutManager") {
            got = QString::number(test::await(r.getDialogsWithoutManager()));
        } else if (row == "assignFreeDialogToManager") {
            got = test::await(r.assignFreeDialogToManager());
        } else if (row == "requestContactDetails") {
            got = test::await(r.requestContactDetails("d-501")) ? "true" : "false";
        } else if (row == "requestPhoneNumber") {
            got = test::await(r.requestPhoneNumber("d-501", RequestPhoneNumberOptions::getMessage("English")))
                      ? "true"
                      : "false";
        } else if (row == "transferDialog") {
            got = test::await(r.transferDialog("d-501", "Over to you", 1001, "9201")) ? "true" : "false";
        } else if (row == "closeDialog") {
            got = test::await(r.closeDialog("d-502")) ? "true" : "false";
        } else if (row == "sendMessage") {
            got = test::await(r.sendMessage("d-501", "On its way \"today\"")) ? "true" : "false";
        } else if (row == "getOpenedDialogHistory") {
            const auto h = test::await(r.getOpenedDialogHistory("client-d-501", "d-501"));
            got = h ? h->id + "|" + h->externalChatId + "|" + ids(h->messages) : "none";
        } else if (row == "initiateSmsDialog") {
            got =
                test::await(r.initiateSmsDialog(1001, "+380441234567", "380 50 765 4321", "Hello", "telnyx"));
        } else if (row == "getActiveSMSIntegrations") {
            QStringList list;
            for (const SMSMessengerIntegration& i : test::await(r.getActiveSMSIntegrations(1001)))
                list << i.integrationName + "|" + i.botName;
            got = list.join(',');
        } else if (row == "getNumbersForSms") {
            QStringList list;
            for (const SMSMessengerNumber& n : test::await(r.getNumbersForSms(1001)))
                list << n.nAlias + "|" + n.integration;
            got = list.join(',');
        } else if (row == "fillUpMessengerData") {
            MessengerDialog d;
            d.userName = "Olena";
            d.integrationName = "telegram";
            d.googleClientId = "gcid-d-501";
            got = test::await(r.fillUpMessengerData(d, "+380671112233")).value_or("none");
        }
        QCOMPARE(got, result);
        const Json sent = rig->service.requests(call);
        // Exactly one request of this method may have gone out since the reset in init(). A call
        // that is repeated or sent twice fails here even when its result is right.
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(q(sent[0].value("path", std::string())), path);
        // Compares raw bytes, not parsed JSON, so a changed member order, a number sent as a text
        // or added whitespace all fail.
        QCOMPARE(LocalServiceProcess::bodyOf(sent[0]), body.toUtf8());
    }

    // The service's state follows the actions: the reversed list, a walk
    // back through the closed dialogs, a new SMS dialog found again.
    void serviceState() {
        MessengerAPIRepository& r = *rig->repository;
        // The walk back: newest closed dialog first, then none.
        auto h = test::await(r.getOpenedDialogHistory("client-d-501", "d-501"));
        // The second argument is where the walk stands. Starting from the open dialog d-501 gives
        // the newest closed one, h-401; passing h-401 gives h-301; passing h-301 gives an empty
        // optional, which marks the end and is not an error.
        QVERIFY(h);
        QCOMPARE(h->id, QString("h-401"));
        h = test::await(r.getOpenedDialogHistory("client-d-501", h->id));
        QVERIFY(h);
        QCOMPARE(h->id, QString("h-301"));
        QCOMPARE(ids(h->messages), QString("6001c,6002m"));
        QVERIFY(!test::await(r.getOpenedDialogHistory("client-d-501", h->id)));
        // This client has no closed dialogs yet, so the walk ends at once. The same client is
        // asked about again below, after d-502 has been closed.
        QVERIFY(!test::await(r.getOpenedDialogHistory("client-d-502", "d-502")));

        // A closed dialog leaves the list and opens the client's history.
        QVERIFY(test::await(r.closeDialog("d-502")));
        QStringList open;
        for (const MessengerDialog& d : test::await(r.getOpenedDialogsByManager()))
            open << d.id;
        QCOMPARE(open, QStringList({"d-503", "d-501"}));
        // The id "x" belongs to no dialog, and the answer is still the client's newest closed one,
        // the d-502 closed just above. It appears as history under the id it had while open.
        h = test::await(r.getOpenedDialogHistory("client-d-502", "x"));
        QVERIFY(h);
        QCOMPARE(h->id, QString("d-502"));

        // A new SMS dialog: newest first in the list, its phone as the
        // service writes it, its sender kept; a second SMS to the same
        // digits goes into that dialog.
        const QString id =
            test::await(r.initiateSmsDialog(1001, "Vexmoor", "380507654321", "Hi", "turbosms"));
        const std::vector<MessengerDialog> dialogs = test::await(r.getOpenedDialogsByManager());
        QCOMPARE(dialogs.front().id, id);
        QCOMPARE(dialogs.front().phone, QString("+380507654321"));
        QVERIFY(dialogs.front().isSmsMessengerDialog());
        // The two spellings differ in the plus and the spaces, but their digits are the same,
        // 380507654321. The service matches on the digits and returns the id of the first dialog,
        // so no second one is opened.
        QCOMPARE(test::await(r.initiateSmsDialog(1001, "Vexmoor", "+380 50 765 43 21", "Again", "turbosms")),
                 id);
        const MessengerDialogChat chat = test::await(r.getOpenedDialog(id));
        QCOMPARE(chat.smsNumber, QString("Vexmoor"));
        // "Hi" from the opening call and "Again" from the second one. The count shows that the
        // second SMS was added to the dialog and did not replace the first.
        QCOMPARE(chat.messages.size(), 2);
        QCOMPARE(chat.messages.last().text, QString("Again"));
        QVERIFY(chat.messages.last().isFromManager());

        // Sent messages land in the dialog; the queue hands out its dialog once.
        QVERIFY(test::await(r.sendMessage("d-501", "Tomorrow")));
        QCOMPARE(test::await(r.getOpenedDialog("d-501")).messages.last().text, QString("Tomorrow"));
        // The queue starts with one dialog. Taking it brings the count to 0, and a further request
        // is refused with an error, not answered with an empty id, so callers have to handle the
        // exception.
        QVERIFY(!test::await(r.assignFreeDialogToManager()).isEmpty());
        QCOMPARE(test::await(r.getDialogsWithoutManager()), 0);
        QCOMPARE(thrown([&] { test::await(r.assignFreeDialogToManager()); }),
                 QString("ErrorResponse:No free dialogs"));

        // A project's SMS data as a control sets it; none left: SMS is off.
        QVERIFY(rig->control(
            "/control/messenger-project",
            Json::parse(R"({"projectId":1001,"smsNumbers":[],"integrations":)"
                        R"([{"integrationName":"turbosms","botName":"Shop","isEnabled":true}]})")));
        const std::vector<SMSMessengerIntegration> integrations =
            test::await(r.getActiveSMSIntegrations(1001));
        QCOMPARE(integrations.size(), std::size_t(1));
        QCOMPARE(integrations[0].botName, QString("Shop"));
        // A project without SMS numbers gives an empty list, while one without integrations, a few
        // lines below, is refused with an error. The two calls thus report "nothing there" in
        // different ways.
        QVERIFY(test::await(r.getNumbersForSms(1001)).empty());
        QVERIFY(rig->control("/control/messenger-project",
                             Json::parse(R"({"projectId":1001,"integrations":[]})")));
        QCOMPARE(thrown([&] { test::await(r.getActiveSMSIntegrations(1001)); }),
                 QString("ErrorResponse:No integration found"));
    }

    // What each failure reaches the caller as.
    void failures_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("fail");  // the armed failure, JSON
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("transfer: server error, no prefix") << "transferDialog" << R"({"method":"transferDialog","rpcError":{"code":-32000,"message":"Manager not found"}})" << "ErrorResponse:Manager not found";
        QTest::newRow("close: server error") << "closeDialog" << R"({"method":"closeDialog","rpcError":{"code":-32000,"message":"Manager not found"}})" << "ErrorResponse:Manager not found";
        // A null result is neither true nor false, so the call throws. Reading it as false would
        // tell the caller that the service had refused a message whose fate is really unknown. The
        // text "true" in the next row is not accepted as a boolean either.
        QTest::newRow("send: null answer is no false") << "sendMessage" << R"({"method":"sendMessage","result":null})" << "UnableToProcess";
        QTest::newRow("transfer: text answer") << "transferDialog" << R"({"method":"transferDialog","result":"true"})" << "UnableToProcess";
        // A plain false is a valid answer and comes back as a return value, so callers have to
        // check the result as well as catch exceptions.
        QTest::newRow("close: false") << "closeDialog" << R"({"method":"closeDialog","result":false})" << "false";
        QTest::newRow("transfer: HTTP 503") << "transferDialog" << R"({"method":"transferDialog","httpStatus":503})" << "ServiceUnavailable";
        // This one server text is turned into an empty optional, because it means that the client
        // has no earlier dialogs. The match is exact: with a small first letter, in the next row,
        // it remains an ErrorResponse.
        QTest::newRow("history: not found") << "getHistoryDialogsByClientId" << R"({"method":"getHistoryDialogsByClientId","rpcError":{"code":-32000,"message":"Closed dialog not found"}})" << "none";
        QTest::newRow("history: other case") << "getHistoryDialogsByClientId" << R"({"method":"getHistoryDialogsByClientId","rpcError":{"code":-32000,"message":"closed dialog not found"}})" << "ErrorResponse:closed dialog not found";
        QTest::newRow("history: HTTP 500") << "getHistoryDialogsByClientId" << R"({"method":"getHistoryDialogsByClientId","httpStatus":500})" << "InternalServerError";
        QTest::newRow("history: result not an object") << "getHistoryDialogsByClientId" << R"({"method":"getHistoryDialogsByClientId","result":[]})" << "UnableToProcess";
        // One unreadable element fails the whole list; the good ones are not returned without it.
        // An empty list, in the next row, is a normal answer.
        QTest::newRow("list: an element not a dialog") << "getOpenedDialogsByManager" << R"({"method":"getOpenedDialogsByManager","result":[{"id":"1"}]})" << "UnableToProcess";
        QTest::newRow("list: empty") << "getOpenedDialogsByManager" << R"({"method":"getOpenedDialogsByManager","result":[]})" << "";
        // A count below zero cannot be a queue length, so it is treated like any other malformed
        // answer and does not reach the caller.
        QTest::newRow("queue: negative") << "getDialogsWithOutManager" << R"({"method":"getDialogsWithOutManager","result":-1})" << "UnableToProcess";
        QTest::newRow("assign: no dialog id") << "assignFreeDialogToManager" << R"({"method":"assignFreeDialogToManager","result":{"id":"d1"}})" << "UnableToProcess";
        // Two of the three entries fall out: the first is not an SMS channel, and the second is
        // one but is switched off. What is left is "turbosms".
        QTest::newRow("integrations: SMS filter") << "getActiveIntegrations" << R"({"method":"getActiveIntegrations","result":[{"integrationName":"telegram","botName":"b","isEnabled":true},{"integrationName":"telnyx","botName":"","isEnabled":false},{"integrationName":"turbosms","botName":"Shop","isEnabled":true}]})" << "turbosms";
        // The channel is looked at before isEnabled, so an entry that will be dropped anyway may
        // lack the flag. An SMS entry without it, in the next row, fails the whole answer, and so
        // does an entry without a name, whose channel cannot be told.
        QTest::newRow("integrations: other channel without isEnabled") << "getActiveIntegrations" << R"({"method":"getActiveIntegrations","result":[{"integrationName":"viber","botName":"b"},{"integrationName":"didww","botName":"","isEnabled":true}]})" << "didww";
        QTest::newRow("integrations: SMS one without isEnabled") << "getActiveIntegrations" << R"({"method":"getActiveIntegrations","result":[{"integrationName":"didww","botName":""}]})" << "UnableToProcess";
        QTest::newRow("integrations: no integrationName") << "getActiveIntegrations" << R"({"method":"getActiveIntegrations","result":[{"botName":"b","isEnabled":true}]})" << "UnableToProcess";
        QTest::newRow("fill up: text answer") << "fillUpMessengerData" << R"({"method":"fillUpMessengerData","result":"saved"})" << "saved";
        QTest::newRow("fill up: number answer") << "fillUpMessengerData" << R"({"method":"fillUpMessengerData","result":5})" << "UnableToProcess";
        // clang-format on
    }
    void failures() {
        QFETCH(QString, call);
        QFETCH(QString, fail);
        QFETCH(QString, expected);
        // The failure is armed by method name before the call is made, and the service then
        // answers that call with it. This is why the method in the JSON and the call column have
        // to agree in each row.
        QVERIFY(rig->service.failNext(Json::parse(fail.toStdString())));
        MessengerAPIRepository& r = *rig->repository;
        QString got;
        const QString error = thrown([&] {
            if (call == "transferDialog") {
                got = test::await(r.transferDialog("d-501", "note", 1001, "9201")) ? "true" : "false";
            } else if (call == "closeDialog") {
                got = test::await(r.closeDialog("d-501")) ? "true" : "false";
            } else if (call == "sendMessage") {
                got = test::await(r.sendMessage("d-501", "hi")) ? "true" : "false";
            } else if (call == "getHistoryDialogsByClientId") {
                const auto h = test::await(r.getOpenedDialogHistory("client-d-501", "d-501"));
                got = h ? h->id : "none";
            } else if (call == "getOpenedDialogsByManager") {
                QStringList list;
                for (const MessengerDialog& d : test::await(r.getOpenedDialogsByManager()))
                    list << d.id;
                got = list.join(',');
            } else if (call == "getDialogsWithOutManager") {
                got = QString::number(test::await(r.getDialogsWithoutManager()));
            } else if (call == "assignFreeDialogToManager") {
                got = test::await(r.assignFreeDialogToManager());
            } else if (call == "getActiveIntegrations") {
                QStringList list;
                for (const SMSMessengerIntegration& i : test::await(r.getActiveSMSIntegrations(1001)))
                    list << i.integrationName;
                got = list.join(',');
            } else if (call == "fillUpMessengerData") {
                // An empty dialog is enough, because the armed answer does not depend on what is
                // sent. value_or keeps an empty optional apart from the text "saved".
                got = test::await(r.fillUpMessengerData(MessengerDialog{}, "1")).value_or("none");
            }
        });
        // The class alone where the message is the translated user text.
        QCOMPARE(error == "nothing" ? got : (expected.contains(':') ? error : error.section(':', 0, 0)),
                 expected);
    }

    // The SMS service's refusals as the SMS chat meets them: "No
    // integration found" (with or without "Exception: ") means SMS is off;
    // the others look their user text up in the error table, a transfer's
    // failure too (no prefix of its own).
    void smsErrors_data() {
        // smsOff says whether the message counts as "SMS is off", supportLink whether the user's
        // text comes with a link to support. They are separate: "No integration found" switches
        // SMS off without a link, and "Text too long" has a user text of its own but no link.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("serverMessage");
        QTest::addColumn<bool>("smsOff");
        QTest::addColumn<bool>("supportLink");
        // clang-format off
        QTest::newRow("no integration") << "getActiveIntegrations" << "No integration found" << true << false;
        QTest::newRow("invalid from") << "initiateNewSmsDialogByManager" << "Invalid from" << false << true;
        QTest::newRow("too many messages") << "initiateNewSmsDialogByManager" << "Too many messages for this number" << false << true;
        QTest::newRow("text too long") << "sendMessage" << "Text too long" << false << false;
        QTest::newRow("transfer: manager gone") << "transferDialog" << "Manager not found" << false << true;
        // A server text that the table does not know is shown to the user unchanged and without a
        // link.
        QTest::newRow("unknown text") << "transferDialog" << "Something else" << false << false;
        // clang-format on
    }
    void smsErrors() {
        QFETCH(QString, call);
        QFETCH(QString, serverMessage);
        QFETCH(bool, smsOff);
        QFETCH(bool, supportLink);
        // The match is exact apart from the one allowed prefix: a small first letter is refused,
        // and so is the prefix in front of another message. These checks need no service and are
        // repeated in each row.
        QVERIFY(SMSMessengerIntegration::meansNoSmsIntegration("No integration found"));
        QVERIFY(SMSMessengerIntegration::meansNoSmsIntegration("Exception: No integration found"));
        QVERIFY(!SMSMessengerIntegration::meansNoSmsIntegration("no integration found"));
        QVERIFY(!SMSMessengerIntegration::meansNoSmsIntegration("Exception: Manager not found"));
        QVERIFY(rig->service.failNext(
            Json{{"method", call.toStdString()},
                 {"rpcError", {{"code", -32000}, {"message", serverMessage.toStdString()}}}}));
        MessengerAPIRepository& r = *rig->repository;
        try {
            if (call == "getActiveIntegrations") test::await(r.getActiveSMSIntegrations(1001));
            if (call == "initiateNewSmsDialogByManager")
                test::await(r.initiateSmsDialog(1001, "+380441234567", "380507654321", "Hi", "telnyx"));
            if (call == "sendMessage") test::await(r.sendMessage("d-503", "Hi"));
            if (call == "transferDialog") test::await(r.transferDialog("d-503", "note", 1001, "9201"));
            // Reached when the armed failure did not make the call throw, or when the call name
            // matched none of the branches above. Without it such a row would pass with nothing
            // checked.
            QFAIL("no failure");
        } catch (const ApiException& e) {
            QCOMPARE(demangledTypeName(typeid(e)), QString("ErrorResponse"));
            QCOMPARE(e.toString(), serverMessage);
            QCOMPARE(SMSMessengerIntegration::meansNoSmsIntegration(e.toString()), smsOff);
            const TranslatableError shown = TranslatableError::getErrorByException(e);
            QCOMPARE(shown.supportLink, supportLink);
            // The shown text must differ from the server's exactly when the table has an entry.
            // With "Invalid from" both sides are true; with "Something else" the text is unchanged
            // and both are false. "Text too long" is named separately because it has an entry but
            // no support link.
            QCOMPARE(shown.text != serverMessage, supportLink || serverMessage == "Text too long");
        }
    }

    // The local service's own refusals and false answers.
    void serviceRefusals_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("SMS off: project without integrations") << "integrations 1003" << "ErrorResponse:No integration found";
        // The project has integrations, none of them for SMS, so the result is an empty list. The
        // row above has no integrations at all and gets an error. Code that asks whether SMS is
        // off has to accept both forms.
        QTest::newRow("SMS off: only other channels") << "integrations 1002" << "";
        QTest::newRow("SMS: sender not the project's") << "sms from" << "ErrorResponse:Invalid from";
        QTest::newRow("SMS: recipient not a number") << "sms to" << "ErrorResponse:Invalid to";
        QTest::newRow("SMS: integration off") << "sms didww" << "ErrorResponse:No integration found";
        // An empty text is answered with false, while an unknown dialog is an error. The transfers
        // below divide the same way: to oneself is false, to an unknown manager an error.
        QTest::newRow("send: empty text") << "send empty" << "false";
        QTest::newRow("send: unknown dialog") << "send unknown" << "ErrorResponse:Dialog not found";
        QTest::newRow("transfer: to oneself") << "transfer self" << "false";
        QTest::newRow("transfer: unknown manager") << "transfer unknown" << "ErrorResponse:Manager not found";
        // clang-format on
    }
    void serviceRefusals() {
        QFETCH(QString, call);
        QFETCH(QString, expected);
        MessengerAPIRepository& r = *rig->repository;
        QString got;
        const QString error = thrown([&] {
            // The project id is part of the call text: in "integrations 1003" section(' ', 1)
            // takes what follows the first space, and toLongLong makes it 1003.
            if (call.startsWith("integrations")) {
                QStringList list;
                for (const SMSMessengerIntegration& i :
                     test::await(r.getActiveSMSIntegrations(call.section(' ', 1).toLongLong())))
                    list << i.integrationName;
                got = list.join(',');
            } else if (call == "sms from") {
                got = test::await(r.initiateSmsDialog(1001, "+380000000000", "380507654321", "Hi", "telnyx"));
            } else if (call == "sms to") {
                got = test::await(r.initiateSmsDialog(1001, "+380441234567", "Olena", "Hi", "telnyx"));
            } else if (call == "sms didww") {
                got = test::await(r.initiateSmsDialog(1001, "+380441234567", "380507654321", "Hi", "didww"));
            } else if (call == "send empty") {
                got = test::await(r.sendMessage("d-501", "")) ? "true" : "false";
            } else if (call == "send unknown") {
                got = test::await(r.sendMessage("d-999", "hi")) ? "true" : "false";
            } else if (call == "transfer self") {
                got = test::await(r.transferDialog("d-501", "", 1001, "9101")) ? "true" : "false";
            } else if (call == "transfer unknown") {
                got = test::await(r.transferDialog("d-501", "", 1001, "9999")) ? "true" : "false";
            }
        });
        // Here the error is compared with its message, unlike in failures(), because the service's
        // own wording is what these rows check.
        QCOMPARE(error == "nothing" ? got : error, expected);
    }

    // Without a messenger id nothing that needs it is sent; the SMS
    // integrations are still asked for.
    void withoutMessengerId() {
        rig->users->setUser(demoUser(std::nullopt));
        MessengerAPIRepository& r = *rig->repository;
        // The calls fail with a standard exception, not an ApiException, so code that catches just
        // the latter will not handle a user without a messenger id.
        QVERIFY(thrown([&] { test::await(r.getOpenedDialog("d-501")); }).startsWith("std:"));
        QVERIFY(thrown([&] { test::await(r.sendMessage("d-501", "hi")); }).startsWith("std:"));
        QVERIFY(thrown([&] { test::await(r.getNumbersForSms(1001)); }).startsWith("std:"));
        // Counts requests of every method. Zero shows that the three calls stopped before the
        // network, not that the service turned them down.
        QCOMPARE(rig->service.requests().size(), std::size_t(0));
        QCOMPARE(test::await(r.getActiveSMSIntegrations(1001)).size(), std::size_t(2));
        QCOMPARE(rig->service.requests("getActiveIntegrations").size(), std::size_t(1));
        // fillUpMessengerData needs the stored user, not its messenger id.
        QCOMPARE(test::await(r.fillUpMessengerData(MessengerDialog{}, "1")), std::optional<QString>());
        rig->users->clear();
        QVERIFY(
            thrown([&] { test::await(r.fillUpMessengerData(MessengerDialog{}, "1")); }).startsWith("std:"));
        // Still one, from the call made while a user was stored. The call after clear() threw
        // before anything was posted.
        QCOMPARE(rig->service.requests("fillUpMessengerData").size(), std::size_t(1));
    }

    // The events the service pushes on the manager's chat channel after the
    // actions that cause them, and on the control.
    void pushes_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("eventId");
        // The events do not share one naming style: receivedClientData has dialogId and
        // clientPhoneNumber, receivedPhoneNumber has dialog_id and phone. The rows hold the exact
        // JSON so that a renamed member shows. An expected "{}" is a real check for an empty
        // object, unlike "", which turns the check off.
        QTest::addColumn<QString>("text");  // the event's "text", JSON; "" to skip the check
        // clang-format off
        QTest::newRow("sent message") << "send" << "message_from_tarn" << "";
        QTest::newRow("taken from the queue") << "assign" << "dialog_taken_tarn" << R"({"dialogId":"d-100001"})";
        QTest::newRow("closed") << "close" << "dialog_closed_tarn" << R"({"dialogId":"d-502"})";
        QTest::newRow("contact details asked") << "introduce" << "receivedClientData" << R"({"dialogId":"d-501","clientPhoneNumber":"+380671112233"})";
        QTest::newRow("phone number asked") << "phone" << "receivedPhoneNumber" << R"({"dialog_id":"d-501","phone":"+380671112233"})";
        QTest::newRow("control: client's message") << "control message_from_tarn" << "message_from_tarn" << "";
        QTest::newRow("control: new dialog") << "control new_dialog_tarn" << "new_dialog_tarn" << "";
        QTest::newRow("control: dialog taken") << "control dialog_taken_tarn" << "dialog_taken_tarn" << "{}";
        QTest::newRow("control: dialog closed") << "control dialog_closed_tarn" << "dialog_closed_tarn" << R"({"dialogId":"d-501"})";
        QTest::newRow("control: client data") << "control receivedClientData" << "receivedClientData" << R"({"dialogId":"d-501","clientPhoneNumber":"+380931234567"})";
        QTest::newRow("control: phone number") << "control receivedPhoneNumber" << "receivedPhoneNumber" << R"({"dialog_id":"d-501","phone":"+380931234567"})";
        // clang-format on
    }
    void pushes() {
        QFETCH(QString, action);
        QFETCH(QString, eventId);
        QFETCH(QString, text);
        // The channel has to be open before the action, since the test counts on hearing the event
        // live. The wait after it covers the service's side: the client can see its connection as
        // open before the service has the socket on its list.
        ChatChannel channel(rig->service);
        QVERIFY(rig->service.waitForSockets(1));
        MessengerAPIRepository& r = *rig->repository;
        // Taken before the action as the base for the queue checks at the end, which compare
        // differences and so do not depend on how many dialogs the demo data holds.
        int queuedBefore = test::await(r.getDialogsWithoutManager());
        if (action == "send") QVERIFY(test::await(r.sendMessage("d-501", "On its way")));
        if (action == "assign") QCOMPARE(test::await(r.assignFreeDialogToManager()), QString("d-100001"));
        if (action == "close") QVERIFY(test::await(r.closeDialog("d-502")));
        if (action == "introduce") QVERIFY(test::await(r.requestContactDetails("d-501")));
        if (action == "phone")
            QVERIFY(
                test::await(r.requestPhoneNumber("d-501", RequestPhoneNumberOptions::getMessage("Russian"))));
        if (action.startsWith("control ")) {
            // Makes the service act as if the event had come from outside. The same set of fields
            // is sent for each event, whether or not that event uses them, and the event name is
            // the part of the action after "control ".
            const LocalServiceProcess::Reply reply =
                rig->service.control("POST", "/control/messenger-push",
                                     Json{{"managerId", "9101"},
                                          {"event", action.section(' ', 1).toStdString()},
                                          {"dialogId", "d-501"},
                                          {"text", "Any news?"},
                                          {"phone", "+380931234567"}});
            QVERIFY2(reply.ok(), reply.body.constData());
            // The push has to reach exactly one socket, the channel opened above. The default of
            // -1 makes an answer without the member fail as well.
            QCOMPARE(reply.json().value("delivered", -1), 1);
        }
        const Json event = channel.waitFor(eventId.toStdString());
        // On a timeout the raw texts received so far are printed, which shows whether the event
        // was missing or came under another name.
        QVERIFY2(!event.is_null(), qPrintable(channel.received.join('\n')));
        // One action causes one event. A second event, for instance a push sent twice, fails here
        // if it has arrived by now.
        QCOMPARE(channel.events().size(), 1);
        // dump() writes the members in the order in which they came, so the comparison covers
        // order as well as names and values.
        if (!text.isEmpty()) QCOMPARE(q(event.at("text").dump()), text);
        if (eventId == "message_from_tarn") {
            // It reads as the app reads it: the new message alone, by its author.
            const MessengerWSSDialogChat chat = MessengerWSSDialogChat::fromJson(event.at("text"));
            QCOMPARE(chat.dialogId, QString("d-501"));
            QCOMPARE(chat.client, QString("Olena"));
            QCOMPARE(chat.messages.size(), 1);
            QCOMPARE(chat.messages[0].text, action == "send" ? QString("On its way") : QString("Any news?"));
            // The same event carries messages from both sides. Sent through the API it is the
            // manager's, pushed by the control it is the client's, so a receiver has to look at
            // the direction to know who wrote it.
            QCOMPARE(chat.messages[0].isFromManager(), action == "send");
            QVERIFY(chat.messages[0].timestamp.localDateTime().isValid());
            // The dialog holds the message too.
            QCOMPARE(test::await(r.getOpenedDialog("d-501")).messages.last(), chat.messages[0]);
        }
        // The pushed changes are what the next calls see.
        const int queued = test::await(r.getDialogsWithoutManager());
        // A new dialog raises the count by one, and a dialog taken lowers it by one, whether the
        // manager asked for it or the control announced it. The event is therefore backed by a
        // real change in the service's state.
        if (action == "control new_dialog_tarn") QCOMPARE(queued, queuedBefore + 1);
        if (action == "control dialog_taken_tarn" || action == "assign") QCOMPARE(queued, queuedBefore - 1);
        if (action == "control dialog_closed_tarn")
            QCOMPARE(thrown([&] { test::await(r.getOpenedDialog("d-501")); }),
                     QString("ErrorResponse:Dialog not found"));
        if (action == "control receivedPhoneNumber")
            QCOMPARE(test::await(r.getOpenedDialog("d-501")).phone, QString("+380931234567"));
    }

    // A failed call changes nothing and pushes nothing.
    void failedCallPushesNothing() {
        ChatChannel channel(rig->service);
        QVERIFY(rig->service.waitForSockets(1));
        // Armed for sendMessage alone, so the closeDialog further down goes through normally.
        QVERIFY(rig->service.failNext(Json{{"method", "sendMessage"}, {"httpStatus", 500}}));
        MessengerAPIRepository& r = *rig->repository;
        QCOMPARE(thrown([&] { test::await(r.sendMessage("d-501", "lost")); }).section(':', 0, 0),
                 QString("InternalServerError"));
        // Closing another dialog serves as a marker. Waiting for an event that should not come
        // proves little, so the test waits for one that should: once it has arrived, the channel
        // is known to work, and a count of one shows that the failed send pushed nothing before
        // it.
        QVERIFY(test::await(r.closeDialog("d-502")));
        QVERIFY(!channel.waitFor("dialog_closed_tarn").is_null());
        QCOMPARE(channel.events().size(), 1);
        // The last message is still the client's question from the demo data, so the text "lost"
        // was not stored.
        QCOMPARE(test::await(r.getOpenedDialog("d-501")).messages.last().text,
                 QString("Is my order on its way?"));
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::MessengerDataTest)
#include "messenger_data_test.moc"
