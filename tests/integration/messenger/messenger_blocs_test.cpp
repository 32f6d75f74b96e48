// The dialog list, the messenger chat and the SMS chat controllers against
// the local service and its pushes: the requests each load sends as the
// service records them, the badge reaching the shell and the launcher, pushes
// reaching only the chat of their dialog, the list's load dropping the loads
// a burst of pushes asks for, and what an action the service refuses leads to.

#include "app/notifications/notification_taskbar.h"
#include "app/notifications/notifications_manager.h"
#include "base/app_version.h"
#include "bloc/core/core_bloc.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "data_providers/api_data_providers/messenger_api_data_provider.h"
#include "data_providers/api_data_providers/mini_crm_data_provider.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "root/core_platform_adapters.h"
#include "services/helpers/outside_text.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/desktop_notifications.h"
#include "support/local_service_process.h"
#include "support/outside_texts.h"
#include "support/settle.h"
#include "support/shell_stores.h"
#include "support/test_main.h"

#include <QTest>

#include <memory>

namespace softdesk {

namespace {

using Recorded = ::LocalServiceProcess::Json;

// Shared by the signed-in user and by push(), so both ends of the event channel name the same
// manager. The chat tests also expect it as the id of a loaded chat's manager.
const QString kTarnId = QStringLiteral("9101");
// The demo's open SMS dialog and its number; a number without a dialog.
const QString kSmsDialog = QStringLiteral("d-503");
const QString kSmsPhone = QStringLiteral("+380501234567");
const QString kNewSmsPhone = QStringLiteral("+380671112233");
// The same digits as kNewSmsPhone with spaces between them. A lookup that compared the strings as
// written would miss the dialog, which is what the row using this value is there to catch.
const QString kNewSmsPhoneWritten = QStringLiteral("+38 067 111 22 33");

// Without the id the user is still signed in, but the dialog list has no messenger account to load
// for and ends in MessengerNoTarnIdState.
User demoUser(bool withTarnId = true) {
    return test::signedInUser(withTarnId ? Json{{"tarnId", kTarnId.toStdString()}} : Json::object());
}

// Every state a controller published, in order.
template <typename Bloc>
struct Seen {
    using State = std::decay_t<decltype(std::declval<Bloc>().state())>;
    QList<State> states;
    // The state is read back from the controller inside the slot, so each signal adds one entry.
    // The state held at construction is not recorded: a Seen made after a load counts just what
    // the next action causes.
    explicit Seen(Bloc& bloc) {
        QObject::connect(&bloc, &BlocBase::stateChanged, &bloc,
                         [this, &bloc] { states.append(bloc.state()); });
    }
    // Counts by variant alternative, whatever the state holds. Tests use it for states that pass
    // too quickly to be caught by polling state(), such as an error followed at once by a reload.
    // The result is an int so that QCOMPARE can set it against a plain literal.
    template <typename S>
    int count() const {
        return int(std::count_if(states.begin(), states.end(),
                                 [](const State& s) { return std::holds_alternative<S>(s); }));
    }
};

// The shell over the service's demo ports with its event channels, the
// messenger and mini-CRM repositories, and the controllers made over them.
struct Rig : test::ShellStores {
    // Members are built from top to bottom and point at the ones above them, with the user store
    // coming from the base. Keep a member below whatever it takes the address of: coreMessenger
    // below messenger, taskbar below taskbarNumber, and core and blocs last.
    EventsRepository events{&users};
    MessengerAPIRepository messenger{std::make_unique<MessengerAPIDataProvider>(test::quickApiClient()),
                                     &users};
    MiniCrmRepository miniCrm{&users, std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient())};
    MessengerCoreMessenger coreMessenger{&messenger};
    // Written by the recorded taskbar through the pointer it is given. It is empty before the
    // first badge and again when the count is zero, so the tests read "no badge" as an empty
    // optional and not as 0.
    std::optional<int> taskbarNumber;
    NotificationTaskbarRepository taskbar{std::make_unique<::test::RecordedTaskbar>(&taskbarNumber)};
    ::test::RecordedNotifications notifications;
    std::unique_ptr<CoreBloc> core;
    // Every broadcast of the shell since the rig was built. A test notes the size before it pushes
    // and waits for the difference.
    QList<CoreBroadcastEvent> broadcasts;
    std::vector<std::unique_ptr<BlocBase>> blocs;

    // Passing std::nullopt gives a shell with nobody signed in. Store-backed repositories come
    // from the base; the event channels, the taskbar and the collaborators are put in here before
    // the shell is made, since it takes both structs in its constructor.
    explicit Rig(std::optional<User> user = demoUser()) : ShellStores(user) {
        CoreRepositories r = repositories();
        r.events = &events;
        r.taskbar = &taskbar;
        CoreCollaborators c;
        c.messenger = &coreMessenger;
        c.notifications = &notifications;
        // Connectivity and the resumed state are fixed answers, so what the shell does in a test
        // does not depend on the network or window state of the machine.
        c.isOnline = []() -> QCoro::Task<bool> { co_return true; };
        c.isResumed = [] { return true; };
        core = std::make_unique<CoreBloc>(r, c);
        core->coreEvents().listen([this](const CoreBroadcastEvent& e) { broadcasts << e; });
    }
    // Controllers are closed and destroyed before the shell, because the list and the SMS chat
    // hold a pointer to it and a closing list still clears the shell's opened dialog. Each close
    // is awaited so that it has finished before the object goes. The isClosed checks are for tests
    // that closed a controller themselves. A further controller type handed to keep() needs its
    // own branch here, or it is destroyed without being closed.
    ~Rig() {
        for (auto& b : blocs) {
            if (auto* m = dynamic_cast<MessengerBloc*>(b.get()); m && !m->isClosed()) test::await(m->close());
            if (auto* m = dynamic_cast<MessengerDialogChatBloc*>(b.get()); m && !m->isClosed())
                test::await(m->close());
            if (auto* m = dynamic_cast<SMSMessengerDialogChatBloc*>(b.get()); m && !m->isClosed())
                test::await(m->close());
        }
        blocs.clear();
        if (!core->isClosed()) test::await(core->close());
    }

    template <typename Bloc>
    Bloc& keep(std::unique_ptr<Bloc> bloc) {
        // The reference is taken before the pointer is moved. It stays valid as the vector grows,
        // since moving a unique_ptr does not move the object it owns.
        Bloc& out = *bloc;
        blocs.push_back(std::move(bloc));
        return out;
    }
    // Makes a new controller at each call, as chat() and sms() do; it is not an accessor. A test
    // calls it once and keeps the reference, or it ends up with two lists reacting to the same
    // pushes.
    MessengerBloc& list() {
        return keep(std::make_unique<MessengerBloc>(userRepository.get(), &messenger, &events, core.get()));
    }
    // Unlike the list and the SMS chat, this controller is not given the shell. What it does to a
    // dialog can reach the shell through the service's events, which
    // openedDialogIsForgottenWhenClosed relies on. An empty phone means the test has no number to
    // look up in the CRM.
    MessengerDialogChatBloc& chat(const QString& dialogId, const QString& phone = {}) {
        return keep(std::make_unique<MessengerDialogChatBloc>(dialogId, phone, userRepository.get(),
                                                              &messenger, &events, &miniCrm));
    }
    SMSMessengerDialogChatBloc& sms(const QString& phone) {
        return keep(std::make_unique<SMSMessengerDialogChatBloc>(phone, userRepository.get(), &messenger,
                                                                 &events, &miniCrm, core.get()));
    }
};

// A message of the client, as the service writes one.
Recorded clientMessage(const QString& text) {
    return {
        {"id", 1},
        {"text", text.toStdString()},
        {"system", false},
        {"direction", 1},
        {"timestamp", {{"date", "2026-12-16 10:00:00.000000"}, {"timezone_type", 3}, {"timezone", "UTC"}}}};
}

}  // namespace

// One service process serves all the tests and is reset before each. The usual course of a test is
// to build a Rig, wait with settle(), note lastSeq() as a mark, add events to a controller, wait
// for its state, and then compare the requests recorded after the mark. Checks that something did
// not happen come after a wait for something that had to happen later, or after the controller has
// come to rest.
class MessengerBlocsTest : public QObject {
    Q_OBJECT

    LocalServiceProcess _service;

    // The messenger calls and mini-CRM searches the service received since
    // the last reset, oldest first: the method name, with the dialog id for
    // the calls about one dialog ("getOpennedDialog d-501").
    QStringList calls(qint64 afterSeq = -1) const {
        // Entries numbered up to and including afterSeq are left out. A missing number reads as 0,
        // so the default of -1 keeps everything. For example, with a mark of 12 the first request
        // considered is number 13.
        QStringList out;
        for (const Recorded& r : _service.requests()) {
            if (r.value("seq", qint64(0)) <= afterSeq) continue;
            const QString method = QString::fromStdString(r.value("rpcMethod", std::string()));
            const QString path = QString::fromStdString(r.value("path", std::string()));
            // CRM searches are plain HTTP requests and are recognised by path and verb, so this
            // test comes before the one on the method name, which would drop them. They go into
            // the same list, which lets a test check their order against the messenger calls.
            if (path.startsWith("/minicrm/contacts") && r.value("method", std::string()) == "GET") {
                out << QStringLiteral("searchClients");
                continue;
            }
            // Other traffic of the shell is passed over, so that the exact list comparisons in the
            // tests do not depend on it.
            if (!kMessengerMethods.contains(method)) continue;
            // With these arguments the parser returns a discarded value for a malformed body
            // instead of throwing. That value is not an object, so the params below become an
            // empty object and the call is listed by its method name alone.
            const Recorded body =
                Recorded::parse(LocalServiceProcess::bodyOf(r).toStdString(), nullptr, false);
            const Recorded params =
                body.is_object() ? body.value("params", Recorded::object()) : Recorded::object();
            const std::string dialog = params.value("dialogId", std::string());
            out << (dialog.empty() ? method : method + " " + QString::fromStdString(dialog));
        }
        return out;
    }
    // The match is on the whole entry. A call about a dialog must be asked for with its id:
    // "getOpennedDialog d-501" counts, while "getOpennedDialog" alone would give 0 for the same
    // requests.
    int callCount(const QString& call, qint64 afterSeq = -1) const {
        return int(calls(afterSeq).count(call));
    }
    // The number of the last request the service recorded.
    qint64 lastSeq() const {
        // With nothing recorded the result is -1, which as a mark lets every later request
        // through. A request still on its way when the mark is taken gets a higher number and
        // counts as new, so the rig has to be settled first.
        const Recorded all = _service.requests();
        return all.empty() ? -1 : all.back().value("seq", qint64(-1));
    }
    // The shell has opened its event channels and shown its first badge.
    bool settle(Rig& rig) const {
        // Both waits are needed before a mark is taken or an answer is prepared: the shell's own
        // startup requests would otherwise be counted as the controller's, or use up the prepared
        // answer. Each wait has its own ten seconds, and the second is skipped when the first
        // fails.
        return _service.waitForSockets(2, 10000) &&
               QTest::qWaitFor([&rig] { return rig.taskbarNumber.has_value(); }, 10000);
    }

    // The event goes to the chat channel of kTarnId, and the service must report exactly 1 for it.
    // With no channel open yet the push counts as failed here, instead of leaving a later wait to
    // time out.
    bool push(const Recorded& message) const { return _service.pushEvent("chat", kTarnId, message) == 1; }
    bool pushChatMessage(const QString& dialogId) const {
        // Just the dialog id varies; the message is the same each time, since these tests look at
        // who reacts and not at the text. The list is spelled out with Recorded::array because the
        // JSON library otherwise chooses between an array and an object from the shape of the
        // braces.
        const Recorded text{
            {"dialog_id", dialogId.toStdString()},
            {"client", "Olena"},
            {"messages",
             Recorded::array(
                 {{{"id", 1},
                   {"text", "Hello"},
                   {"system", false},
                   {"direction", 1},
                   {"timestamp",
                    {{"date", "2026-12-16 10:00:00.000000"}, {"timezone_type", 3}, {"timezone", "UTC"}}}}})}};
        return push(Recorded{{"eventid", "message_from_tarn"}, {"text", text}});
    }

    // The filter used by calls(). A method missing here is silently left out, so a check that it
    // was not called would pass whatever happened: add new messenger methods here first. Spelling
    // has to match the wire exactly, including the double n in getOpennedDialog and the single one
    // in getOpenedDialogsByManager.
    static inline const QStringList kMessengerMethods{"getOpennedDialog",
                                                      "getOpenedDialogsByManager",
                                                      "getDialogsWithOutManager",
                                                      "assignFreeDialogToManager",
                                                      "requestNeedIntroduce",
                                                      "requestPhoneNumber",
                                                      "transferDialog",
                                                      "closeDialog",
                                                      "sendMessage",
                                                      "getHistoryDialogsByClientId",
                                                      "initiateNewSmsDialogByManager",
                                                      "getActiveIntegrations",
                                                      "getNumbersForSms",
                                                      "fillUpMessengerData"};

private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        // The build's addresses name the demo ports (this test has its own
        // network namespace).
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
    }
    // Clears the record, so that calls() without a mark covers just the running test or data row.
    void init() { QVERIFY(_service.reset()); }

    // ---- the dialog list

    void listLoadSendsTheBadgeToTheShell() {
        Rig rig;
        QVERIFY(settle(rig));
        // Takes the badge off first. The shell has already shown a figure of its own at startup,
        // which may equal the expected one, and the test would then pass even if the list sent
        // nothing.
        rig.core->add(DialogsWSSCoreEvent{0});
        QTRY_VERIFY(!rig.taskbarNumber.has_value());
        const qint64 mark = lastSeq();
        MessengerBloc& list = rig.list();
        list.add(MessengerLoadEvent{});
        QTRY_VERIFY(std::holds_alternative<MessengerLoadedState>(list.state()));
        const auto& loaded = std::get<MessengerLoadedState>(list.state());
        // The badge counts what waits for the manager: dialogs nobody has taken, plus the
        // manager's own dialogs whose direction is fromClient. With 2 untaken and 3 own dialogs,
        // one of them fromClient, it is 2 + 1 = 3.
        int expected = loaded.dialogsWithoutManager;
        for (const MessengerDialog& d : loaded.dialogs)
            if (d.direction == MessengerDialogChatMessageDirection::fromClient) ++expected;
        // A zero would make the rest meaningless: the launcher shows no number for it, and the
        // lookup below gives 0 for a missing entry as well.
        QVERIFY(expected > 0);
        // The list's own two requests, and the count of the figures it read
        // on the shell's badge and the launcher.
        QCOMPARE(callCount("getDialogsWithOutManager", mark), 1);
        // A count of one for each request also shows that the shell took the figure from the list
        // and did not fetch it again for the badge.
        QCOMPARE(callCount("getOpenedDialogsByManager", mark), 1);
        QTRY_COMPARE(rig.core->state().navigationMenuNotifyValues.value(0), expected);
        // Checked without waiting: the launcher must have its number by the time the shell's state
        // shows it.
        QCOMPARE(rig.taskbarNumber, std::optional<int>(expected));
    }

    void listWithoutMessengerAccount_data() {
        QTest::addColumn<bool>("stored");
        // clang-format off
        QTest::newRow("no stored user") << false;
        QTest::newRow("no messenger id") << true;
        // clang-format on
    }
    void listWithoutMessengerAccount() {
        QFETCH(bool, stored);
        // No settle() in this test: neither row has a messenger id, so the usual wait for the chat
        // channel and the first badge does not apply.
        Rig rig(stored ? std::optional<User>(demoUser(false)) : std::nullopt);
        const qint64 mark = lastSeq();
        MessengerBloc& list = rig.list();
        list.add(MessengerLoadEvent{});
        if (stored) {
            // The two rows must end in different states. A signed-in user without a messenger id
            // gets a state of its own that carries the project id, while a missing user is an
            // error.
            QTRY_VERIFY(std::holds_alternative<MessengerNoTarnIdState>(list.state()));
            QCOMPARE(std::get<MessengerNoTarnIdState>(list.state()).projectId, 1001);
        } else {
            QTRY_VERIFY(std::holds_alternative<MessengerErrorState>(list.state()));
        }
        // Neither the refused load nor "Take a dialog" asks the server.
        list.add(MessengerGetFreeDialogEvent{});
        list.add(MessengerLoadEvent{});
        // Nothing observable is due to happen, so the test waits for the controller to come to
        // rest before it looks at the record. The qualified name picks the helper that takes a
        // controller; the member settle() would hide it.
        QVERIFY(test::settle(&list));
        QCOMPARE(calls(mark), QStringList());
        // Asks for the key itself, since reading the value would give 0 both for a badge set to
        // zero and for one that was not set.
        QVERIFY(!rig.core->state().navigationMenuNotifyValues.contains(0));
    }

    void listDropsLoadsWhileFetching() {
        Rig rig;
        QVERIFY(settle(rig));
        MessengerBloc& list = rig.list();
        Seen seen(list);
        const qint64 mark = lastSeq();
        // The list's own load waits for the server...
        QVERIFY(_service.failNext({{"method", "getOpenedDialogsByManager"}, {"delayMs", 3000}}));
        list.add(MessengerLoadEvent{});
        // Waits until the list's request is on record, so that the delayed answer is taken by it.
        // If the pushes went out sooner, one of the shell's own requests for the same method could
        // take the delay instead.
        QTRY_COMPARE(callCount("getOpenedDialogsByManager", mark), 1);
        // ... while the shell broadcasts the figures of five pushed messages.
        const int before = int(rig.broadcasts.size());
        for (int i = 0; i < 5; ++i)
            QVERIFY(pushChatMessage("d-501"));
        // The five broadcasts have to arrive while the list's request is still held, that is
        // within its 3000 ms, although the wait allows more. The check for the loading state that
        // follows fails if they come later.
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.broadcasts.size()), before + 5, 10000);
        QVERIFY2(std::holds_alternative<MessengerLoadingState>(list.state()),
                 "a list was shown while the list's own load waited");
        QCOMPARE(seen.count<MessengerLoadedState>(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<MessengerLoadedState>(list.state()), 10000);
        // Loads queued behind the first one, instead of dropped, would show up here as further
        // states.
        QCOMPARE(seen.states.size(), 2);  // loading, then the one load's list
        // Idle again: the next push is shown from the shell's figures,
        // without a request of the list's own.
        const qint64 idle = lastSeq();
        // The figure 7 is given to the shell's request that follows the push. When the list shows
        // 7 it must have come through the shell's broadcast, and the counts of one below rule out
        // a second request by the list.
        QVERIFY(_service.failNext({{"method", "getDialogsWithOutManager"}, {"result", 7}}));
        QVERIFY(pushChatMessage("d-501"));
        // std::get throws for any other alternative, so this wait also demands that the list goes
        // from one loaded state to the next without showing the loading state in between.
        QTRY_VERIFY_WITH_TIMEOUT(std::get<MessengerLoadedState>(list.state()).dialogsWithoutManager == 7,
                                 10000);
        QCOMPARE(callCount("getOpenedDialogsByManager", idle), 1);  // the shell's
        QCOMPARE(callCount("getDialogsWithOutManager", idle), 1);
    }

    void openedDialogIsForgottenWhenClosed() {
        Rig rig;
        QVERIFY(settle(rig));
        MessengerBloc& list = rig.list();
        list.add(MessengerLoadEvent{});
        QTRY_VERIFY(std::holds_alternative<MessengerLoadedState>(list.state()));
        list.add(MessengerOpenDialogChatEvent{"d-501"});
        QTRY_COMPARE(rig.core->openedDialogId, QString("d-501"));
        // The dialog is closed elsewhere; the server says so.
        MessengerDialogChatBloc& chat = rig.chat("d-501");
        // Sent without loading the chat first, as the close needs just the dialog id the
        // controller was made with. MessengerDialogChatUpdateState marks its success; the shell's
        // id is cleared separately, hence the longer wait on the next step.
        chat.add(MessengerDialogChatCloseDialogEvent{});
        QTRY_VERIFY(std::holds_alternative<MessengerDialogChatUpdateState>(chat.state()));
        QTRY_VERIFY_WITH_TIMEOUT(rig.core->openedDialogId.isEmpty(), 10000);
        // A list closing with a chat open clears it too.
        list.add(MessengerOpenDialogChatEvent{"d-502"});
        QTRY_COMPARE(rig.core->openedDialogId, QString("d-502"));
        test::await(list.close());
        // No waiting here: the id has to be cleared by the time close() has finished, because
        // afterwards no list is left to do it.
        QVERIFY(rig.core->openedDialogId.isEmpty());
    }

    // ---- the chats

    void messengerChatLoadSequence() {
        Rig rig;
        QVERIFY(settle(rig));
        const qint64 mark = lastSeq();
        MessengerDialogChatBloc& chat = rig.chat("d-501", "+380501112233");
        chat.add(MessengerDialogChatLoadEvent{false, true, std::nullopt});
        QTRY_VERIFY(std::holds_alternative<MessengerDialogChatLoadedState>(chat.state()));
        // Compares the whole list, so it checks the order and that nothing else was asked: first
        // the dialog, then one CRM search for the phone given to the controller.
        QCOMPARE(calls(mark), QStringList({"getOpennedDialog d-501", "searchClients"}));
        const auto& loaded = std::get<MessengerDialogChatLoadedState>(chat.state());
        // A fresh chat has its own id as the previous one. This is where the walk through the
        // closed dialogs starts.
        QCOMPARE(loaded.previousDialogId, QString("d-501"));
        QCOMPARE(loaded.manager->id, kTarnId);
        // The client as a chat participant is keyed by the dialog id, not by the dialog's clientId
        // that history requests use.
        QCOMPARE(loaded.client->id, QString("d-501"));
        QCOMPARE(loaded.dialog.dialogId, QString("d-501"));
    }

    // Each step asks from the dialog reached last; the end of the closed
    // dialogs empties the id and keeps what was loaded.
    void messengerChatWalksBackThroughClosedDialogs() {
        Rig rig;
        QVERIFY(settle(rig));
        MessengerDialogChatBloc& chat = rig.chat("d-501");
        chat.add(MessengerDialogChatLoadEvent{});
        QTRY_VERIFY(std::holds_alternative<MessengerDialogChatLoadedState>(chat.state()));
        // Returns a copy on purpose: every history step replaces the controller's state, and a
        // reference into the old one would dangle.
        auto loaded = [&chat] { return std::get<MessengerDialogChatLoadedState>(chat.state()); };
        const QString clientId = loaded().dialog.clientId;
        QStringList reached{"d-501"};
        // Traced: asking from d-501 reaches h-401, asking from h-401 reaches h-301, and asking
        // from h-301 finds nothing older and gives the empty id. Each answer is appended and
        // becomes the starting point of the next request.
        for (const QString expected : {"h-401", "h-301", ""}) {
            chat.add(MessengerDialogChatLoadHistoryEvent{clientId, reached.last()});
            QTRY_COMPARE(loaded().previousDialogId, expected);
            reached << expected;
        }
        // Three requests but two entries: the last one, which found no older dialog, must not add
        // an empty history.
        QCOMPARE(loaded().history.size(), 2);
        QStringList texts;
        for (const ChatMessage& m : loaded().getDashChatList())
            texts << m.text;
        // The open dialog and both closed ones come as one list, newest message first, which is
        // why answers stand before their questions. The order holds across dialogs as well as
        // within each.
        QCOMPARE(texts, QStringList({"Is my order on its way?", "Hello, how can I help?", "Hello!",
                                     "It is on its way", "I would like to order a lamp", "Yes, we do.",
                                     "Do you deliver on Sundays?"}));
        // Each message must carry the participant who wrote it. The newest is the client's and the
        // one before it the manager's, so swapped sides would be noticed.
        QCOMPARE(loaded().getDashChatList().first().user, loaded().client);
        QCOMPARE(loaded().getDashChatList().at(1).user, loaded().manager);
    }

    void smsChatLoadSequence_data() {
        QTest::addColumn<QString>("phone");
        // clang-format off
        QTest::newRow("as the list writes it") << kSmsPhone;
        // The same digits as kSmsPhone, with spaces. The dialog must be found all the same, with
        // the same requests in the same order.
        QTest::newRow("written differently") << QString("+38 050 123 45 67");
        // clang-format on
    }
    void smsChatLoadSequence() {
        QFETCH(QString, phone);
        Rig rig;
        QVERIFY(settle(rig));
        const qint64 mark = lastSeq();
        SMSMessengerDialogChatBloc& sms = rig.sms(phone);
        Seen seen(sms);
        sms.add(SMSMessengerDialogChatLoadEvent{phone, std::nullopt, std::nullopt});
        QTRY_VERIFY(std::holds_alternative<SMSMessengerDialogChatLoadedState>(sms.state()));
        QStringList got = calls(mark);
        // The list and the senders are asked together.
        QCOMPARE(got.mid(0, 2), QStringList({"getActiveIntegrations", "searchClients"}));
        // Compared as a set because these two requests run side by side and either may be recorded
        // first. What comes before and after them has a fixed order.
        QCOMPARE(QSet<QString>(got.begin() + 2, got.begin() + 4),
                 QSet<QString>({"getOpenedDialogsByManager", "getNumbersForSms"}));
        QCOMPARE(got.mid(4), QStringList({"getOpennedDialog " + kSmsDialog}));
        QVERIFY(std::holds_alternative<SMSMessengerIsEnabledState>(seen.states.value(0)));
        const auto& loaded = std::get<SMSMessengerDialogChatLoadedState>(sms.state());
        QVERIFY(loaded.dialog.has_value());
        QCOMPARE(loaded.previousDialogId, kSmsDialog);
        // The load event carried no dialog id, so the controller can have this one just from
        // matching the phone number against the opened dialogs.
        QCOMPARE(sms.dialogId(), std::optional<QString>(kSmsDialog));
        QVERIFY(!loaded.numbers.empty());
    }

    void pushesReachOnlyTheirChat() {
        Rig rig;
        QVERIFY(settle(rig));
        MessengerDialogChatBloc& first = rig.chat("d-501");
        MessengerDialogChatBloc& second = rig.chat("d-502");
        SMSMessengerDialogChatBloc& sms = rig.sms(kSmsPhone);
        first.add(MessengerDialogChatLoadEvent{});
        second.add(MessengerDialogChatLoadEvent{});
        sms.add(SMSMessengerDialogChatLoadEvent{kSmsPhone, std::nullopt, std::nullopt});
        QTRY_VERIFY(std::holds_alternative<MessengerDialogChatLoadedState>(first.state()));
        QTRY_VERIFY(std::holds_alternative<MessengerDialogChatLoadedState>(second.state()));
        QTRY_VERIFY(std::holds_alternative<SMSMessengerDialogChatLoadedState>(sms.state()));

        // Taken after all three chats are loaded, because loading sends the same getOpennedDialog
        // request as a reload and would be counted with it.
        const qint64 mark = lastSeq();
        QVERIFY(pushChatMessage("d-501"));
        QVERIFY(pushChatMessage(kSmsDialog));
        // A message of a dialog none of them shows.
        QVERIFY(pushChatMessage("d-999"));
        QVERIFY(pushChatMessage("d-501"));
        // The second reload of the first chat comes after every push was handled.
        QTRY_COMPARE_WITH_TIMEOUT(callCount("getOpennedDialog d-501", mark), 2, 10000);
        // The SMS chat may send its reload a little later than the others, so this count is waited
        // for. The two zero counts below need no wait once the last push has been handled.
        QTRY_COMPARE_WITH_TIMEOUT(callCount("getOpennedDialog " + kSmsDialog, mark), 1, 10000);
        QCOMPARE(callCount("getOpennedDialog d-502", mark), 0);
        QCOMPARE(callCount("getOpennedDialog d-999", mark), 0);
    }

    // ---- outside texts: the controllers hold them as sent, and what only
    // shows is safe

    // The dialog list, an opened chat and the shell's notification of a
    // pushed message, each given the text in every outside field: the names,
    // numbers and messages stay as the server sent them (they go back to it,
    // and a copy takes them whole); the dialog's shown name, the list's last
    // message and the notification are bounded and without bidi controls.
    void outsideTextsReachTheControllersSafely_data() { test::addOutsideTextRows(); }
    void outsideTextsReachTheControllersSafely() {
        QFETCH(QString, outside);
        QFETCH(QString, shownName);
        QFETCH(QString, shownMessage);
        Rig rig;
        QVERIFY(settle(rig));
        const std::string text = outside.toStdString();

        // Every field an outsider can fill gets the same text, while the ids stay plain, so that a
        // failed comparison points at the handling of the text and not at the lookup.
        const Recorded dialog{{"id", "d-777"},
                              {"external_chat_id", "x-777"},
                              {"userName", text},
                              {"integrationName", "telegram"},
                              {"googleClientId", "g-777"},
                              {"fio", text},
                              {"phone", text},
                              {"lastMessage", text},
                              {"direction", 1}};
        // Prepared after settle(), so that the list's request takes this answer and not one of the
        // shell's startup requests.
        QVERIFY(_service.failNext(
            {{"method", "getOpenedDialogsByManager"}, {"result", Recorded::array({dialog})}}));
        MessengerBloc& list = rig.list();
        list.add(MessengerLoadEvent{});
        QTRY_VERIFY(std::holds_alternative<MessengerLoadedState>(list.state()));
        const auto& loaded = std::get<MessengerLoadedState>(list.state());
        QCOMPARE(loaded.dialogs.size(), std::size_t(1));
        const MessengerDialog& listed = loaded.dialogs.front();
        QCOMPARE(listed.dialogName(), shownName);
        QCOMPARE(listed.userName, outside);
        QCOMPARE(listed.fio, outside);
        QCOMPARE(listed.clientName(), outside);
        QCOMPARE(listed.phone, outside);
        // The last message is already stored in its shown form, unlike the names and the phone
        // above, which keep the original and are shortened by dialogName() when shown.
        QCOMPARE(listed.lastMessage, shownMessage);

        const Recorded opened{{"dialog_id", "d-501"},
                              {"messages", Recorded::array({clientMessage(outside)})},
                              {"client", text},
                              {"clientId", "c-501"},
                              {"fio", text},
                              {"phone", text},
                              {"showHistoryButton", false},
                              {"needIntroduce", false}};
        QVERIFY(_service.failNext({{"method", "getOpennedDialog"}, {"result", opened}}));
        MessengerDialogChatBloc& chat = rig.chat("d-501");
        chat.add(MessengerDialogChatLoadEvent{});
        QTRY_VERIFY(std::holds_alternative<MessengerDialogChatLoadedState>(chat.state()));
        const MessengerDialogChat& shown = std::get<MessengerDialogChatLoadedState>(chat.state()).dialog;
        QCOMPARE(shown.client, outside);
        QCOMPARE(shown.fio, outside);
        QCOMPARE(shown.phone, outside);
        QCOMPARE(shown.messages.size(), 1);
        QCOMPARE(shown.messages.first().text, outside);
        // Done with before the push for another dialog, so the notification below is down to the
        // shell and the list alone. The reference taken from the chat's state is not used after
        // this.
        test::await(chat.close());

        const Recorded pushed{{"dialog_id", "d-502"},
                              {"client", text},
                              {"messages", Recorded::array({clientMessage(outside)})}};
        QVERIFY(push(Recorded{{"eventid", "message_from_tarn"}, {"text", pushed}}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.notifications.sent.size(), 1, 10000);
        // The whole recorded string is compared: it names the client in the shown form and does
        // not carry the message text.
        QCOMPARE(rig.notifications.sent.first(), "Dear Manager: You have a message from " + shownName);
    }

    // An action the service answers with false: an alert, then a reload that
    // ends in the conversation again.
    void refusedActionAlertsAndReloads_data() {
        QTest::addColumn<bool>("isSms");
        QTest::addColumn<QString>("method");
        // clang-format off
        QTest::newRow("messenger send") << false << "sendMessage";
        QTest::newRow("messenger close") << false << "closeDialog";
        QTest::newRow("messenger transfer") << false << "transferDialog";
        QTest::newRow("sms send") << true << "sendMessage";
        QTest::newRow("sms close") << true << "closeDialog";
        QTest::newRow("sms transfer") << true << "transferDialog";
        // clang-format on
    }
    void refusedActionAlertsAndReloads() {
        QFETCH(bool, isSms);
        QFETCH(QString, method);
        Rig rig;
        QVERIFY(settle(rig));
        // The refusal is a normal answer with false as its result, not a transport error. It is
        // tied to the method, so the chat's first load does not use it up.
        QVERIFY(_service.failNext({{"method", method.toStdString()}, {"result", false}}));
        if (!isSms) {
            MessengerDialogChatBloc& chat = rig.chat("d-501");
            chat.add(MessengerDialogChatLoadEvent{});
            QTRY_VERIFY(std::holds_alternative<MessengerDialogChatLoadedState>(chat.state()));
            // Made after the load, so the states of the first load are not in the counts.
            Seen seen(chat);
            const qint64 mark = lastSeq();
            if (method == "sendMessage") chat.add(MessengerDialogChatSendMessageEvent{"Hello"});
            if (method == "closeDialog") chat.add(MessengerDialogChatCloseDialogEvent{});
            if (method == "transferDialog")
                chat.add(MessengerDialogChatTransferDialogEvent{"d-501", "9105", "Yours"});
            // Looks for the error in the recorded states because the reload replaces it soon
            // after; polling the current state could miss it.
            QTRY_COMPARE_WITH_TIMEOUT(seen.count<MessengerDialogChatErrorState>(), 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<MessengerDialogChatLoadedState>(chat.state()),
                                     10000);
            QCOMPARE(callCount("getOpennedDialog d-501", mark), 1);
            // The update state stands for an action that went through, so a refused one must not
            // publish it, not even before the error.
            QCOMPARE(seen.count<MessengerDialogChatUpdateState>(), 0);
        } else {
            SMSMessengerDialogChatBloc& sms = rig.sms(kSmsPhone);
            sms.add(SMSMessengerDialogChatLoadEvent{kSmsPhone, std::nullopt, std::nullopt});
            QTRY_VERIFY(std::holds_alternative<SMSMessengerDialogChatLoadedState>(sms.state()));
            Seen seen(sms);
            const qint64 mark = lastSeq();
            if (method == "sendMessage") sms.add(SMSMessengerDialogChatSendMessageEvent{"Hello", kSmsDialog});
            if (method == "closeDialog") sms.add(SMSMessengerDialogChatCloseDialogEvent{kSmsDialog});
            if (method == "transferDialog")
                sms.add(SMSMessengerDialogChatTransferDialogEvent{kSmsDialog, "9105", "Yours"});
            QTRY_COMPARE_WITH_TIMEOUT(seen.count<SMSMessengerDialogChatErrorState>(), 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<SMSMessengerDialogChatLoadedState>(sms.state()),
                                     10000);
            // The search is sure to find an entry, since the count of one was checked above and a
            // failed check leaves the test function.
            const auto error = std::get<SMSMessengerDialogChatErrorState>(*std::find_if(
                seen.states.begin(), seen.states.end(),
                [](const auto& s) { return std::holds_alternative<SMSMessengerDialogChatErrorState>(s); }));
            QVERIFY(!error.error.text.isEmpty());
            QCOMPARE(callCount("getOpennedDialog " + kSmsDialog, mark), 1);
            QCOMPARE(seen.count<SMSMessengerDialogChatUpdateState>(), 0);
        }
        // The pattern accepts the method alone or followed by a dialog id: for "sendMessage" both
        // "sendMessage" and "sendMessage d-501" match, but not a longer method name. One match in
        // the whole test means the refused action was not tried again by itself.
        QCOMPARE(int(calls().filter(QRegularExpression("^" + method + "( |$)")).size()), 1);
    }

    // A failed action reloads the chat; the client's CRM record found
    // before stays known (no "Create contact" for a known client).
    void failedActionKeepsTheCrmRecord_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("httpStatus");
        QTest::newRow("transfer refused") << "transferDialog" << 0;
        QTest::newRow("close refused") << "closeDialog" << 0;
        QTest::newRow("history fails") << "getHistoryDialogsByClientId" << 500;
    }
    void failedActionKeepsTheCrmRecord() {
        QFETCH(QString, method);
        QFETCH(int, httpStatus);
        Rig rig;
        QVERIFY(settle(rig));
        MessengerDialogChatBloc& chat = rig.chat("d-501", "380441234567");
        chat.add(MessengerDialogChatLoadEvent{false, true, std::nullopt});
        // Gives nothing while the chat is in any state other than loaded, so the waits below can
        // call it during a reload. The record is returned as a copy and outlives the state it came
        // from.
        auto record = [&chat] {
            const auto* loaded = std::get_if<MessengerDialogChatLoadedState>(&chat.state());
            return loaded ? loaded->clientMiniCrm : std::nullopt;
        };
        QTRY_VERIFY(record());
        const std::optional<long long> id = record()->id;
        QVERIFY(id);
        Json failure = {{"method", method.toStdString()}};
        // A status of 0 in the table is not an HTTP status: it selects a successful answer with
        // false as its result. The history row uses 500 to cover a request that fails outright.
        if (httpStatus) {
            failure["httpStatus"] = httpStatus;
        } else {
            failure["result"] = false;
        }
        QVERIFY(_service.failNext(failure));
        Seen seen(chat);
        if (method == "transferDialog")
            chat.add(MessengerDialogChatTransferDialogEvent{"d-501", "9105", "Yours"});
        if (method == "closeDialog") chat.add(MessengerDialogChatCloseDialogEvent{});
        if (method == "getHistoryDialogsByClientId") {
            const auto& loaded = std::get<MessengerDialogChatLoadedState>(chat.state());
            // The history is asked from the open dialog itself, the first step of the walk back.
            chat.add(MessengerDialogChatLoadHistoryEvent{loaded.dialog.clientId, "d-501"});
        }
        QTRY_COMPARE_WITH_TIMEOUT(seen.count<MessengerDialogChatErrorState>(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<MessengerDialogChatLoadedState>(chat.state()), 10000);
        QVERIFY(record());
        // Compared by id, so the record must be the one found at the first load and not merely
        // some record.
        QCOMPARE(record()->id, id);
    }

    // The first SMS starts a dialog; the reload finds it (by the number in
    // any writing, else by the id the service gave it) and the next message
    // goes into it instead of starting another.
    void startedSmsDialogIsFoundOnce_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("listLacksIt");
        // clang-format off
        QTest::newRow("number written differently") << kNewSmsPhoneWritten << false;
        QTest::newRow("not yet in the list") << kNewSmsPhone << true;
        // clang-format on
    }
    void startedSmsDialogIsFoundOnce() {
        QFETCH(QString, phone);
        QFETCH(bool, listLacksIt);
        Rig rig;
        QVERIFY(settle(rig));
        SMSMessengerDialogChatBloc& sms = rig.sms(phone);
        sms.add(SMSMessengerDialogChatLoadEvent{phone, std::nullopt, std::nullopt});
        QTRY_VERIFY(std::holds_alternative<SMSMessengerDialogChatLoadedState>(sms.state()));
        // Confirms the starting point: the number has no dialog yet, so one found later was
        // started by this test.
        QVERIFY(!std::get<SMSMessengerDialogChatLoadedState>(sms.state()).dialog);
        // Copied, not referenced, because the state it comes from is replaced when the chat
        // reloads.
        const SMSMessengerNumber sender =
            std::get<SMSMessengerDialogChatLoadedState>(sms.state()).numbers.at(0);
        const qint64 mark = lastSeq();
        // Set after the first load, so the empty list answers the reload that follows the first
        // message. With no list entry to match, the dialog can be found just by the id the service
        // returned.
        if (listLacksIt)
            QVERIFY(
                _service.failNext({{"method", "getOpenedDialogsByManager"}, {"result", Recorded::array()}}));
        sms.add(SMSMessengerInitiateDialogEvent{sender.nAlias, phone, "First", sender.integration});
        // The chat is already loaded when the event is added, so the state alone says nothing; the
        // wait ends when the loaded state also has a dialog. The order of the two conditions
        // matters, as std::get throws on another state.
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<SMSMessengerDialogChatLoadedState>(sms.state()) &&
                                     std::get<SMSMessengerDialogChatLoadedState>(sms.state()).dialog,
                                 10000);
        const QString started = *sms.dialogId();
        QCOMPARE(std::get<SMSMessengerDialogChatLoadedState>(sms.state()).dialog->dialogId, started);
        sms.add(SMSMessengerDialogChatSendMessageEvent{"Second", started});
        QTRY_COMPARE_WITH_TIMEOUT(callCount("sendMessage " + started, mark), 1, 10000);
        // Checked after the second message is on record, so a second dialog started for it would
        // already have been counted.
        QCOMPARE(callCount("initiateNewSmsDialogByManager", mark), 1);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::MessengerBlocsTest)
#include "messenger_blocs_test.moc"
