// The messenger chat page over the local service and its pushes: messages
// arriving while it is open (and the shell's toast rule beside it), sending,
// the earlier closed dialogs, closing with its confirmation, the transfer
// through the colleague picker and the accompanying-message dialog, the
// actions menu and the bar by the dialog and the account, the phone-number
// request's languages, the five-call limit of its Call entry (real calls
// through Kamailio) and the one-time contact-request confirmation. With
// SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes its states at 320x568
// and 600x800.

#include "app/notifications/notification_taskbar.h"
#include "app/notifications/notifications_manager.h"
#include "app/translations/app_translations.h"
#include "base/app_version.h"
#include "bloc/contact_book/components/employees/transfer_dialog_modal.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/contact_book/tile/tile_transfer_dialog_button.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_page.h"
#include "bloc/messenger/chat_message_list_widget.h"
#include "bloc/messenger/chat_view.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "data_providers/api_data_providers/departments_data_provider.h"
#include "data_providers/api_data_providers/employees_data_provider.h"
#include "data_providers/api_data_providers/messenger_api_data_provider.h"
#include "data_providers/api_data_providers/mini_crm_data_provider.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "root/core_platform_adapters.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/desktop_notifications.h"
#include "support/local_service_process.h"
#include "support/outside_texts.h"
#include "support/shell_stores.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace softdesk {

namespace {

using Recorded = ::LocalServiceProcess::Json;

// The signed-in user and the service's idea of the manager must be the same person: the tests put
// this id into the user, into the pushed events and into the dialog listings, and expect it back
// as fromManagerId in a transfer.
const QString kChatTarnId = QStringLiteral("9101");
// A number of the demo mini CRM ("Olena Kovalenko") and one nobody has.
const QString kChatKnownPhone = QStringLiteral("380441234567");
const QString kChatUnknownPhone = QStringLiteral("380509990011");

// The two CRM flags are separate because the page treats them differently. In the tables below the
// enabled flag alone brings the CRM bar for a dialog with a phone, while the menu's CRM entry
// needs both flags and no phone.
User chatUser(bool crmEnabled = false, bool crmExists = false) {
    return test::signedInUser({{"tarnId", kChatTarnId.toStdString()},
                               {"crmIntegrationEnabled", crmEnabled},
                               {"crmIntegrationExists", crmExists}});
}

// The shell's controller with its event channels, the repositories of the
// chat page and a window whose navigator's root is the shell page, over
// which the chat pages are pushed as the dialog list pushes them.
struct ChatRig : test::ShellStores {
    // The order of the members matters from here on. Members are built top to bottom and destroyed
    // bottom to top, so what is pointed to has to be declared before what holds the pointer.
    EventsRepository events{&users};
    MessengerAPIRepository messenger{std::make_unique<MessengerAPIDataProvider>(test::quickApiClient()),
                                     &users};
    MiniCrmRepository miniCrm{&users, std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient())};
    ContactBookRepository book{&users, std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient()),
                               std::make_unique<DepartmentsDataProvider>(test::quickApiClient()),
                               std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient())};
    MessengerCoreMessenger coreMessenger{&messenger};
    // Written by the recorded taskbar through its address, hence declared before it. It stays
    // empty until the first number is set, which is what settle() waits for.
    std::optional<int> taskbarNumber;
    NotificationTaskbarRepository taskbar{std::make_unique<::test::RecordedTaskbar>(&taskbarNumber)};
    ::test::RecordedNotifications notifications;
    // Read through a lambda at the moment the controller asks, so a test can send the window
    // behind after the rig is built.
    bool inFront = true;
    // Declared before the list controller, which receives its raw pointer. Both are created in the
    // constructor body, once the repositories they point to exist.
    std::unique_ptr<CoreBloc> core;
    std::unique_ptr<MessengerBloc> list;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // A child of the window, so Qt's parent ownership deletes it. The initialiser uses the window,
    // which therefore has to be declared first.
    Navigator* navigator = new Navigator(window.get());
    CorePage* shell = nullptr;
    // One element for each route that completes: nothing for the back arrow, false after the
    // dialog was closed, true after it was transferred. An empty list means that no chat page has
    // left through its callback.
    QList<std::optional<bool>> results;

    // Builds the rig from the inside out: repositories, the shell controller, the list controller,
    // the shell page, and only then the visible window. The lambdas and controllers hold addresses
    // inside this object, so it has to stay where it was constructed.
    explicit ChatRig(const User& user = chatUser(), VoIPBloc* voip = nullptr, QSize size = QSize(320, 568))
        : ShellStores(user) {
        CoreRepositories r = repositories();
        r.events = &events;
        r.taskbar = &taskbar;
        CoreCollaborators c;
        c.messenger = &coreMessenger;
        c.notifications = &notifications;
        // Answers the online question at once, so the result does not depend on the network of the
        // machine running the tests.
        c.isOnline = []() -> QCoro::Task<bool> { co_return true; };
        c.isResumed = [this] { return inFront; };
        core = std::make_unique<CoreBloc>(r, c);
        list = std::make_unique<MessengerBloc>(userRepository.get(), &messenger, &events, core.get());
        CorePageContext context;
        context.voip = voip;
        context.user = userRepository.get();
        context.miniCrm = &miniCrm;
        context.events = &events;
        context.contactBook = &book;
        context.messenger = &messenger;
        shell = new CorePage(context);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        // The metrics object is shared by the process, so each rig points it at its own window.
        // This is done before the first page is pushed because sizes such as the header's name
        // length follow the window's width.
        DisplayMetrics::instance().setWindow(window.get());
        // The shell is the root route, so top() returns "/core" again once a chat page above it
        // has gone. The tests use that to recognise the return to the list.
        navigator->push("/core", shell);
        window->show();
        // Lets the pending show and layout events run, so that widgets have their geometry before
        // a test clicks them.
        QCoreApplication::processEvents();
    }
    // Takes things down from the outside in: widgets, then the list controller, then the core
    // controller the list points to, then the contact book. The closes are awaited here because
    // the members they use are destroyed as soon as this body ends. A controller that is already
    // closed is left alone.
    ~ChatRig() {
        window.reset();  // the pages close their controllers first
        if (!list->isClosed()) test::await(list->close());
        if (!core->isClosed()) test::await(core->close());
        test::await(book.dispose());
    }

    // The dialog as the list shows it.
    static MessengerDialog row(const QString& id, const QString& integration = "telegram",
                               const QString& phone = {}, const QString& fio = {},
                               const QString& userName = "Olena") {
        // The "ext-" and "gcid-" prefixes match those in entry(), so a row opened here and a
        // dialog listed in the service under the same id describe the same client. The scout and
        // editor checks expect "gcid-d-601" for that reason.
        MessengerDialog d;
        d.id = id;
        d.externalChatId = "ext-" + id;
        d.userName = userName;
        d.integrationName = integration;
        d.googleClientId = "gcid-" + id;
        d.fio = fio;
        d.phone = phone;
        return d;
    }
    // Pushes a chat page and records its result when the route completes. The page goes away with
    // its route, so tests keep it in a QPointer and see null afterwards instead of a dangling
    // pointer.
    MessengerDialogChatView* open(const MessengerDialog& dialog) {
        MessengerDialogChatArgs args{dialog, list.get(), shell};
        return MessengerDialogChatView::route(args, [this](std::optional<bool> r) { results << r; });
    }
    QString top() const { return navigator->currentRouteName(); }
    // An empty string stands for no bar, which lets the polling macros compare the text without a
    // null check of their own.
    QString snack() const {
        SnackBar* bar = SnackBarHost::of(window.get())->current();
        return bar ? bar->spec().message : QString();
    }
    // Clears the bar so that a later appearance of the same text can be told from one that has
    // simply stayed up.
    void hideSnack() { SnackBarHost::of(window.get())->hideCurrent(); }
};

// Null for a missing page, a missing controller or any state other than loaded. The pointer looks
// into the controller's current state, so fetch it again after an event instead of keeping it
// across one.
const MessengerDialogChatLoadedState* loadedOf(const MessengerDialogChatView* page) {
    return page && page->bloc() ? std::get_if<MessengerDialogChatLoadedState>(&page->bloc()->state())
                                : nullptr;
}

// Waits for the state and the widget together: the controller can already be loaded while the page
// still has another body in place. The QPointer is taken by reference, so a page deleted during
// the wait reads as null and the condition is simply false.
bool waitLoaded(const QPointer<MessengerDialogChatView>& page, int ms = 15000) {
    return QTest::qWaitFor(
        [&] { return loadedOf(page) && page->chatView() && page->body() == page->chatView(); }, ms);
}

// The texts in the order the view holds them, newest first. Callers read the newest with value(0),
// which gives an empty string for an empty list, so polling before the first message is harmless.
QStringList shownTexts(const MessengerDialogChatView* page) {
    QStringList out;
    if (!page || !page->chatView()) return out;
    for (const ChatMessage& m : page->chatView()->messages())
        out << m.text;
    return out;
}

// Sends a press and a release through the widget's own event handling, so a disabled button
// ignores them. The transfer test depends on that when it clicks a disabled Send.
void click(QWidget* w) {
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Turns the menu into one comparable string in which order counts: "4,3,0,6" is Call, Edit
// contact, Scout info, Transfer dialog. The values used here are single digits, so contains("5")
// cannot match part of a longer number.
QString entryValues(const MessengerDialogChatView* page) {
    QStringList out;
    for (const auto& e : page->menuEntries())
        out << QString::number(e.first);
    return out.join(',');
}

// Looks through the open overlays for a content widget of type W, first the content itself and
// then its descendants, and returns the first match or null. The overlay keeps ownership, so the
// pointer is good only while that overlay is open.
template <typename W>
W* overlayContent(QWidget* context) {
    for (ModalOverlay* o : ModalOverlay::openOverlays(context)) {
        if (auto* w = qobject_cast<W*>(o->content())) return w;
        if (auto* w = o->content()->findChild<W*>()) return w;
    }
    return nullptr;
}

}  // namespace

// One service process is shared by the whole class and reset before each test and each data row. A
// typical test first prepares the service with listDialogs() or failNext(), builds a rig, waits
// with settle(), opens a page and waits with waitLoaded(). Afterwards it compares what the page
// shows with what sent() says reached the service.
class MessengerChatViewTest : public QObject {
    Q_OBJECT

    LocalServiceProcess _service;

    // The requests of one messenger method since the last reset, with
    // their params, oldest first.
    std::vector<Recorded> sent(const QString& method) const {
        // A body that does not parse, or has no params, still adds an empty object. The size of
        // the result is therefore the number of requests made, which the tests count directly.
        std::vector<Recorded> out;
        for (const Recorded& r : _service.requests(method)) {
            const Recorded body =
                Recorded::parse(LocalServiceProcess::bodyOf(r).toStdString(), nullptr, false);
            out.push_back(body.is_object() ? body.value("params", Recorded::object()) : Recorded::object());
        }
        return out;
    }
    // A missing key reads as an empty string, so a comparison with QString() accepts both an
    // absent and an empty value.
    static QString textOf(const Recorded& params, const char* key) {
        return QString::fromStdString(params.value(key, std::string()));
    }
    // Both halves are needed before a test acts. Without the sockets a push would have no one to
    // reach, and without the first taskbar number the start-up count could still be running when
    // the test begins to count requests.
    bool settle(ChatRig& rig) const {
        return _service.waitForSockets(2, 10000) &&
               QTest::qWaitFor([&rig] { return rig.taskbarNumber.has_value(); }, 10000);
    }
    // One event another party causes, as the service pushes it.
    bool push(const QString& event, const QString& dialogId,
              const Recorded& extra = Recorded::object()) const {
        // The extra fields are laid over the basic three by a JSON merge patch: new keys are
        // added, equal keys replaced, and a key given as null would be removed.
        Recorded body{{"managerId", kChatTarnId.toStdString()},
                      {"event", event.toStdString()},
                      {"dialogId", dialogId.toStdString()}};
        body.merge_patch(extra);
        // The push counts as done only if at least one listener received it. A test thus fails
        // here, at the cause, and not later in a wait for a message that was never delivered.
        const auto reply = _service.control("POST", "/control/messenger-push", body);
        return reply.ok() && reply.json().value("delivered", 0) >= 1;
    }
    // The manager's open dialogs from now on: one list entry per dialog.
    bool listDialogs(const Recorded& dialogs) const {
        // Called before the chat page opens the dialog, so that the opening already finds these
        // fields in the service.
        return _service
            .control("POST", "/control/messenger",
                     Recorded{{"managerId", kChatTarnId.toStdString()}, {"dialogs", dialogs}})
            .ok();
    }
    // The service's side of row(): the same id, name and prefixes, but under the JSON keys of the
    // protocol, which mix external_chat_id with camel case. MessengerDialog::fromJson reads such
    // an entry in the outside-text test, so the keys have to stay as spelled.
    static Recorded entry(const QString& id, const QString& integration, const QString& phone,
                          const QString& fio) {
        return Recorded{{"id", id.toStdString()},
                        {"external_chat_id", "ext-" + id.toStdString()},
                        {"userName", "Olena"},
                        {"integrationName", integration.toStdString()},
                        {"googleClientId", "gcid-" + id.toStdString()},
                        {"fio", fio.toStdString()},
                        {"phone", phone.toStdString()},
                        {"lastMessage", "Hello"},
                        {"direction", 1}};
    }

private slots:
    // Runs once, before the first test; if a check in it fails, Qt Test runs none of the test
    // functions. The language is fixed here because tooltips, labels and alerts are compared with
    // English strings throughout.
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        // The English table: the accompanying message's text is a key.
        QVERIFY(appTranslations().setLanguage("en"));
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
    }
    // Qt Test calls this before each data row as well as each plain test. The request counts in
    // the tests start from zero because of the reset.
    void init() { QVERIFY(_service.reset()); }

    // ---- messages

    // A client's message reaches the open chat; the shell shows a toast
    // unless it is the dialog opened in the chat and the window is in front.
    void pushedMessageAndTheShellToast_data() {
        // The column "opened" is the dialog the shell is told is open, not the page on screen: the
        // page shows d-501 in all three rows, and the pushed message belongs to d-501 as well.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("inFront");
        QTest::addColumn<int>("toasts");
        // clang-format off
        QTest::newRow("this dialog opened, window in front") << "d-501" << true << 0;
        // Being the open dialog is not enough to silence the toast; the window has to be in front
        // too.
        QTest::newRow("this dialog opened, window behind") << "d-501" << false << 1;
        // The window is in front, but the message belongs to d-501 while the shell believes d-502
        // is open, so it is announced.
        QTest::newRow("another dialog opened") << "d-502" << true << 1;
        // clang-format on
    }
    void pushedMessageAndTheShellToast() {
        QFETCH(QString, opened);
        QFETCH(bool, inFront);
        QFETCH(int, toasts);
        ChatRig rig;
        QVERIFY(settle(rig));
        // Set after the start-up has settled. The controller reads it when the message arrives, so
        // it takes effect without rebuilding anything.
        rig.inFront = inFront;
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        // The opened dialog is set through the list's event and not taken from the page, which is
        // what lets the third row have them differ. The wait after it matters: a push sent earlier
        // would be judged by the previous value.
        rig.list->add(MessengerOpenDialogChatEvent{opened});
        QTRY_COMPARE(rig.core->openedDialogId, opened);
        // Makes sure the text is not already part of the conversation, since the later wait could
        // otherwise succeed without the push.
        QVERIFY(!shownTexts(page).contains("Is it shipped yet?"));
        QVERIFY(push("message_from_tarn", "d-501", {{"text", "Is it shipped yet?"}}));
        // Newest first.
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(page).value(0), QString("Is it shipped yet?"), 10000);
        // Checked after the chat has shown the message, so the event is known to have reached the
        // application before the toasts are counted, also in the row that expects none.
        QTRY_COMPARE(int(rig.notifications.sent.size()), toasts);
        if (toasts) QVERIFY(rig.notifications.sent.first().endsWith("Olena"));
    }

    // The field clears at once; the message shows when the server pushes it
    // back, and the text typed meanwhile stays through that update.
    void sendClearsTheFieldAndShowsThePushedMessage() {
        // Follows one message from the keyboard to the service and back through the push, with
        // more typing in between.
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        ChatView* chat = page->chatView();
        chat->input()->setFocus();
        QTest::keyClicks(chat->input(), "It ships today");
        click(chat->sendButton());
        QCOMPARE(chat->input()->toPlainText(), QString());
        // The page does not add the message on its own; it appears with the server's push. A copy
        // shown early would have to be matched with the pushed one later.
        QVERIFY(!shownTexts(page).contains("It ships today"));
        // Typed before the pushed message has been waited for, so the update arrives while the
        // field holds unsent text.
        QTest::keyClicks(chat->input(), "Anything else?");
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts(page).value(0), QString("It ships today"), 10000);
        // The update has to reuse the same chat widget. A rebuilt one would have a fresh input
        // field and lose what was typed.
        QCOMPARE(page->chatView(), chat);
        QCOMPARE(chat->input()->toPlainText(), QString("Anything else?"));
        const auto sends = sent("sendMessage");
        QCOMPARE(int(sends.size()), 1);
        QCOMPARE(textOf(sends[0], "msg"), QString("It ships today"));
        QCOMPARE(textOf(sends[0], "dialogId"), QString("d-501"));
        // The message that came back is attributed to the manager, not to the client, although it
        // arrived over the same channel as a client's message.
        QCOMPARE(chat->messages().first().user, loadedOf(page)->manager);
    }

    // A message the service does not take comes back into the box once the
    // chat is shown again (at once after a refusal, after the reload button
    // after a failure), before what was typed meanwhile.
    void failedSendKeepsTheText_data() {
        // Three ways of not taking a message: a valid answer whose result is false, a JSON-RPC
        // error object, and an HTTP failure. They may lead to different screens, which is why the
        // test below accepts two outcomes before it goes on.
        QTest::addColumn<QByteArray>("failure");
        // clang-format off
        QTest::newRow("refused") << QByteArray(R"({"method":"sendMessage","result":false})");
        QTest::newRow("error answer") << QByteArray(R"({"method":"sendMessage","rpcError":{"code":-32000,"message":"Dialog not found"}})");
        QTest::newRow("server error") << QByteArray(R"({"method":"sendMessage","httpStatus":500})");
        // clang-format on
    }
    void failedSendKeepsTheText() {
        QFETCH(QByteArray, failure);
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        // Set up before sending, since the failure is meant for the next sendMessage request.
        QVERIFY(_service.failNext(Recorded::parse(failure.toStdString())));
        page->chatView()->input()->setPlainText("It ships today");
        page->chatView()->send();
        // Stands for typing while the send is under way, because send() is asynchronous. It makes
        // the test cover the joining of two texts and not just the return of one.
        page->chatView()->input()->setPlainText("Anything else?");
        QTRY_COMPARE_WITH_TIMEOUT(int(sent("sendMessage").size()), 1, 10000);
        auto restored = [&] {
            // The returned text comes first, then a line break, then the newer text: "It ships
            // today" and "Anything else?" become two lines in that order.
            return loadedOf(page) &&
                   page->chatView()->input()->toPlainText() == "It ships today\nAnything else?";
        };
        // Ends at whichever comes first, the restored text or the error page. Only in the second
        // case is there a reload button to press.
        QTRY_VERIFY_WITH_TIMEOUT(restored() || (page->errorPage() && page->body() == page->errorPage()),
                                 15000);
        if (!restored()) click(page->errorPage()->reloadButton());
        QTRY_VERIFY_WITH_TIMEOUT(restored(), 15000);
        // The text is back in the box and must not stand in the conversation as well, or the
        // manager would take it for delivered.
        QVERIFY(!shownTexts(page).contains("It ships today"));
    }

    // Each tap loads the closed dialog before the last one reached, until
    // none is left: the button goes and a late tap only says so.
    void historyUntilNoneIsLeft() {
        // Walks back through the client's closed dialogs. Each answer names the dialog to ask for
        // next, and an empty name ends the walk.
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        QStringList asked;
        // The values are what the state holds after each tap: asking with d-501 reaches h-401,
        // asking with h-401 reaches h-301, and asking with h-301 reaches the empty id.
        for (const QString reached : {"h-401", "h-301", ""}) {
            // Fetched anew on each pass, because the page can replace its button or drop it when
            // the state changes.
            QAbstractButton* history = page->historyButton();
            QVERIFY(history);
            click(history);
            // Waiting for the new id finishes one load before the next tap; a tap made earlier
            // would ask with the old id again.
            QTRY_COMPARE_WITH_TIMEOUT(loadedOf(page)->previousDialogId, reached, 10000);
        }
        for (const Recorded& p : sent("getHistoryDialogsByClientId"))
            asked << textOf(p, "dialogId");
        QCOMPARE(asked, QStringList({"d-501", "h-401", "h-301"}));
        // The list runs from newest to oldest, so the last element is the first message of the
        // oldest dialog loaded.
        QCOMPARE(shownTexts(page).last(), QString("Do you deliver on Sundays?"));
        QVERIFY(shownTexts(page).contains("I would like to order a lamp"));
        QVERIFY(!page->historyButton());
        // The button is gone, so the handler is called directly, as a tap already under way would
        // do. It answers with the alert and sends nothing: the count stays at three.
        page->onHistory();
        QCOMPARE(rig.snack(), QString("No more closed dialogs found"));
        QCOMPARE(int(sent("getHistoryDialogsByClientId").size()), 3);
    }

    // ---- closing and transferring

    void closeWithConfirmation_data() {
        QTest::addColumn<bool>("yes");
        // clang-format off
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
        // clang-format on
    }
    void closeWithConfirmation() {
        QFETCH(bool, yes);
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->closeButton()->toolTip(), QString("Close dialog"));
        click(page->closeButton());
        // Kept in a QPointer so that the test can watch the overlay being deleted after either
        // answer.
        QPointer<ModalOverlay> confirmation = page->closeConfirmation();
        QVERIFY(confirmation);
        auto* yesButton = confirmation->content()->findChild<PrimaryButton*>("closeDialogYes");
        auto* noButton = confirmation->content()->findChild<CancelButton*>("closeDialogNo");
        QVERIFY(yesButton && noButton);
        QCOMPARE(yesButton->text(), QString("Yes"));
        QCOMPARE(noButton->text(), QString("No"));
        // The two buttons have different classes, and the conditional operator needs a common
        // type, hence the cast of one arm to QWidget.
        click(yes ? static_cast<QWidget*>(yesButton) : noButton);
        QTRY_VERIFY(!confirmation);
        if (yes) {
            // The route completes with false, which tells a closed dialog apart from a transferred
            // one (true) and from the back arrow (no value).
            QTRY_COMPARE_WITH_TIMEOUT(rig.results, QList<std::optional<bool>>({false}), 10000);
            QTRY_COMPARE(rig.top(), QString("/core"));
            QCOMPARE(int(sent("closeDialog").size()), 1);
            QCOMPARE(textOf(sent("closeDialog")[0], "dialogId"), QString("d-501"));
        } else {
            // A close would have shown the loading state at once.
            QVERIFY(loadedOf(page));
            // After "No" the page is still the top route, has delivered no result and has sent no
            // request.
            QCOMPARE(rig.top(), QString("MessengerDialogChatView"));
            QVERIFY(rig.results.isEmpty());
            QCOMPARE(int(sent("closeDialog").size()), 0);
        }
    }

    // Menu "Transfer dialog" -> the employee picker -> a colleague's button
    // -> the accompanying message. Cancel keeps the picker; Send hands the
    // dialog over once and returns to the list.
    void transferThroughThePicker() {
        // Runs through the whole hand-over twice: once cancelled at the message and once sent, so
        // that both the way back to the picker and the way out to the list are covered.
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        click(page->menuButton());
        QTRY_VERIFY(page->actionsMenu()->isVisible());
        QAction* transfer = nullptr;
        for (QAction* a : page->actionsMenu()->actions())
            if (a->data().toInt() == MessengerDialogChatView::transferDialog) transfer = a;
        QVERIFY(transfer);
        transfer->trigger();
        // Triggering an action from code does not close the popup as a user's click would. It is
        // hidden by hand so that it does not stay open over the picker.
        page->actionsMenu()->hide();
        QCOMPARE(int(ModalOverlay::openOverlays(rig.window.get()).size()), 1);
        QPointer<ModalOverlay> sheet = ModalOverlay::openOverlays(rig.window.get()).first();
        // Only the colleague with a messenger id who is not the user acts.
        QList<TileTransferDialogButton*> acting;
        // The colleagues load asynchronously, so the buttons are collected from scratch on each
        // poll. The lambda is called inside the macro's expression for that purpose; pointers from
        // an earlier poll could belong to tiles replaced since.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                acting.clear();
                for (auto* b : sheet->content()->findChildren<TileTransferDialogButton*>())
                    if (b->acts() && b->isVisible()) acting << b;
                return acting.size() == 1;
            }(),
            15000);
        // The others look what they are: disabled, and a colleague without a
        // messenger account says why.
        QStringList idle;
        for (auto* b : sheet->content()->findChildren<TileTransferDialogButton*>()) {
            if (b->acts()) continue;
            QVERIFY(!b->isEnabled());
            idle << b->toolTip();
        }
        QVERIFY2(idle.contains("The employee has no messenger account"), qPrintable(idle.join(", ")));

        click(acting.first());
        // The modal opens over the picker, so two overlays are open now; the helper finds the
        // right one by its content type.
        auto* modal = overlayContent<TransferDialogModal>(rig.window.get());
        QVERIFY(modal);
        QVERIFY(modal->subtitleText().contains("Anna Marchenko"));
        // The subtitle comes from a translation with a placeholder for the colleague's name. The
        // raw placeholder showing up would mean the name was never filled in.
        QVERIFY(!modal->subtitleText().contains("{toManagerFio}"));
        click(modal->cancelButton());
        QTRY_VERIFY(!overlayContent<TransferDialogModal>(rig.window.get()));
        // Cancelling removes only the upper overlay. The picker has to survive, because the next
        // step clicks the same colleague button again.
        QVERIFY(sheet);
        QCOMPARE(int(sent("transferDialog").size()), 0);

        click(acting.first());
        modal = overlayContent<TransferDialogModal>(rig.window.get());
        QVERIFY(modal);
        // Send follows the field in both directions: disabled when empty, enabled after "P",
        // disabled again after the backspace. An empty accompanying message therefore cannot be
        // sent from here.
        QVERIFY(!modal->sendButton()->isEnabled());
        modal->messageField()->setFocus();
        QTest::keyClicks(modal->messageField(), "P");
        QVERIFY(modal->sendButton()->isEnabled());
        QTest::keyClick(modal->messageField(), Qt::Key_Backspace);
        QVERIFY(!modal->sendButton()->isEnabled());
        click(modal->sendButton());  // disabled: nothing
        QVERIFY(overlayContent<TransferDialogModal>(rig.window.get()));
        QTest::keyClicks(modal->messageField(), "Please take over the order");
        // The demo service knows no messenger account of the colleague's:
        // it answers for the receiver.
        QVERIFY(_service.failNext({{"method", "transferDialog"}, {"result", true}}));
        click(modal->sendButton());
        // Sending closes the modal and the picker beneath it, unlike Cancel.
        QTRY_VERIFY(ModalOverlay::openOverlays(rig.window.get()).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rig.results, QList<std::optional<bool>>({true}), 10000);
        QTRY_COMPARE(rig.top(), QString("/core"));
        const auto transfers = sent("transferDialog");
        QCOMPARE(int(transfers.size()), 1);
        // 9105 is the colleague's messenger id, taken from the tile that was clicked. The sender
        // is the signed-in user, and exactly one request goes out.
        QCOMPARE(textOf(transfers[0], "toManagerId"), QString("9105"));
        QCOMPARE(textOf(transfers[0], "fromManagerId"), kChatTarnId);
        QCOMPARE(textOf(transfers[0], "dialogId"), QString("d-501"));
        QCOMPARE(textOf(transfers[0], "message"), QString("Please take over the order"));
    }

    // Any other host gets nothing, and the dialog still closes.
    void transferModalIgnoresOtherHosts() {
        // Needs no rig, as nothing beyond the overlay takes part. The window is made and
        // registered with the metrics by hand because no rig does it here.
        auto window = std::make_unique<QWidget>();
        window->resize(600, 800);
        DisplayMetrics::instance().setWindow(window.get());
        window->show();
        QObject stranger;
        // The host is passed as a plain QObject, so the modal has to find out by its type whether
        // it can hand a dialog over. This one is neither of the chat controllers.
        ModalOverlay* overlay = transferDialogModal(window.get(), "d-501", &stranger, "Anna", "9105");
        QPointer<ModalOverlay> shown(overlay);
        auto* modal = qobject_cast<TransferDialogModal*>(overlay->content());
        QVERIFY(modal);
        QTest::keyClicks(modal->messageField(), "Note");
        click(modal->sendButton());
        QTRY_VERIFY(!shown);
    }

    // From the SMS chat's picker the same dialog hands its SMS dialog over.
    void transferModalSendsToAnSmsChat() {
        ChatRig rig;
        QVERIFY(settle(rig));
        // Uses the rig's repositories and core controller by pointer, so it is declared after the
        // rig and destroyed before it.
        SMSMessengerDialogChatBloc sms("+380501234567", rig.userRepository.get(), &rig.messenger, &rig.events,
                                       &rig.miniCrm, rig.core.get());
        // Runs before the controller's destructor and also when a check above returns early, so
        // the controller is closed while the repositories it uses are still there.
        const auto closeSms = qScopeGuard([&sms] { test::await(sms.close()); });
        ModalOverlay* overlay = transferDialogModal(rig.shell, "d-503", &sms, "Anna Marchenko", "9105");
        QPointer<ModalOverlay> shown(overlay);
        auto* modal = qobject_cast<TransferDialogModal*>(overlay->content());
        QVERIFY(modal);
        QTest::keyClicks(modal->messageField(), "Yours now");
        QVERIFY(_service.failNext({{"method", "transferDialog"}, {"result", true}}));
        click(modal->sendButton());
        QTRY_VERIFY(!shown);
        QTRY_COMPARE_WITH_TIMEOUT(int(sent("transferDialog").size()), 1, 10000);
        const Recorded transfer = sent("transferDialog")[0];
        QCOMPARE(textOf(transfer, "dialogId"), QString("d-503"));
        QCOMPARE(textOf(transfer, "toManagerId"), QString("9105"));
        QCOMPARE(textOf(transfer, "message"), QString("Yours now"));
        // The request alone is not the end: the controller also has to settle in its update state
        // after the transfer.
        QTRY_VERIFY(std::holds_alternative<SMSMessengerDialogChatUpdateState>(sms.state()));
    }

    // ---- what the page offers

    void menuEntriesByDialogAndAccount_data() {
        // The entries follow from phone, look-up result and account. With a phone and both CRM
        // flags off, a found client gives 3 and an unknown one 1 and 2; with either flag on, none
        // of these appear. The name is the dialog's fio, else the client found for the phone, else
        // the user name.
        QTest::addColumn<QString>("integration");
        QTest::addColumn<QString>("fio");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("crmEnabled");
        QTest::addColumn<bool>("crmExists");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("phone, a client found") << "telegram" << "" << kChatKnownPhone << false << false << "4,3,0,6" << "Olena Kovalenko";
        QTest::newRow("phone, no client") << "telegram" << "Olga" << kChatUnknownPhone << false << false << "4,1,2,0,6" << "Olga";
        QTest::newRow("phone, CRM switched on") << "telegram" << "" << kChatKnownPhone << true << false << "4,0,6" << "Olena Kovalenko";
        QTest::newRow("phone, CRM exists") << "telegram" << "Olga" << kChatKnownPhone << false << true << "4,0,6" << "Olga";
        QTest::newRow("a long name") << "telegram" << "Oleksandra Volodymyrivna Shevchenko-Melnyk" << kChatUnknownPhone << false << false << "4,1,2,0,6" << "Oleksandra Volodymyrivna Shevchenko-Melnyk";
        QTest::newRow("no phone, no CRM") << "telegram" << "" << "" << false << false << "0,6" << "Olena";
        // Entry 5 needs both flags together with a missing phone; the next row switches one flag
        // off and loses it.
        QTest::newRow("no phone, both CRM flags") << "telegram" << "" << "" << true << true << "0,5,6" << "Olena";
        QTest::newRow("no phone, one CRM flag") << "viber" << "" << "" << false << true << "0,6" << "Olena";
        // A web chat without a name gets no entry 5 even with both flags, and a fixed name takes
        // the place of the visitor's. The following row differs only in the fio and has the entry
        // again.
        QTest::newRow("web chat without name") << "chat" << "" << "" << true << true << "0,6" << "Vexmoor Chat";
        QTest::newRow("web chat with a name") << "chat" << "Olga" << "" << true << true << "0,5,6" << "Olga";
        // clang-format on
    }
    void menuEntriesByDialogAndAccount() {
        QFETCH(QString, integration);
        QFETCH(QString, fio);
        QFETCH(QString, phone);
        QFETCH(bool, crmEnabled);
        QFETCH(bool, crmExists);
        QFETCH(QString, entries);
        QFETCH(QString, name);
        // Listed with the same fields the row carries, so that the loaded answer of the service
        // and the row from the list do not contradict each other.
        QVERIFY(listDialogs(Recorded::array({entry("d-601", integration, phone, fio)})));
        ChatRig rig(chatUser(crmEnabled, crmExists));
        QVERIFY(settle(rig));
        // A nameless web chat arrives with "Unknown User" as its user name. Passing it here shows
        // that the page replaces that text in its header and does not print it.
        const MessengerDialog row =
            ChatRig::row("d-601", integration, phone, fio, integration == "chat" ? "Unknown User" : "Olena");
        QPointer<MessengerDialogChatView> page = rig.open(row);
        QVERIFY(waitLoaded(page));
        QCOMPARE(entryValues(page), entries);
        // fullName() is the uncut name; nameText() is what the header has room for.
        QCOMPARE(page->fullName(), name);
        // Cut to the window's name length (25 characters at 320 wide).
        if (name.size() > 25) {
            // The long name has 42 characters. Its first 25 end with the space after
            // "Volodymyrivna", so the header reads "Oleksandra Volodymyrivna ..." with that space
            // kept before the dots.
            QCOMPARE(page->nameText(), name.left(25) + "...");
        } else {
            QCOMPARE(page->nameText(), name);
        }
        // The labels stand by their values.
        const QHash<int, QString> labels{
            {0, "Scout info"}, {1, "Create contact"},          {2, "Add to existing"}, {3, "Edit contact"},
            {4, "Call"},       {5, "Send client data to CRM"}, {6, "Transfer dialog"}};
        // Labels are looked up by value, not by position, since the order varies between rows. A
        // value missing from the table would give an empty label and fail the comparison.
        for (const auto& e : page->menuEntries())
            QCOMPARE(e.second, labels.value(e.first));
        if (entries.contains("5")) {
            page->triggerMenu(MessengerDialogChatView::sendToCrm);
            QTRY_COMPARE_WITH_TIMEOUT(int(sent("fillUpMessengerData").size()), 1, 10000);
            // The entry is offered only to dialogs without a phone in this table, so the request
            // carries an empty one.
            QCOMPARE(textOf(sent("fillUpMessengerData")[0], "phone"), QString());
            QTRY_COMPARE(rig.snack(), QString("Data successfully sent"));
        }
        if (!phone.isEmpty()) {
            QCOMPARE(page->phoneText(), TransformerHelper::prettyDirectionTransformer(phone));
            // Press and release are sent separately because copying happens on the press: the
            // alert is expected while the button is still held down.
            QTest::mousePress(page->phoneLabel(), Qt::LeftButton);
            QTRY_COMPARE(rig.snack(), QString("Number copied to clipboard"));
            QTest::mouseRelease(page->phoneLabel(), Qt::LeftButton);
            // The label shows the number formatted for reading, but the clipboard receives the
            // cleaned form, ready for dialling or pasting.
            QCOMPARE(QApplication::clipboard()->text(), TransformerHelper::clearedPhoneNumber(phone));
        }
    }

    // The client found for the dialog stays known through a look-up that
    // finds nobody (the client sends a number the CRM lacks) and a failed
    // action after it, whose reload reads no CRM: "Edit contact" stays,
    // "Create contact" is not offered again.
    void knownClientStaysAfterAnEmptyLookUp_data() {
        // Three different actions are made to fail, since the reload after any of them must keep
        // the client that was found earlier.
        QTest::addColumn<QString>("method");
        QTest::newRow("failed close") << "closeDialog";
        QTest::newRow("failed transfer") << "transferDialog";
        QTest::newRow("failed history") << "getHistoryDialogsByClientId";
    }
    void knownClientStaysAfterAnEmptyLookUp() {
        QFETCH(QString, method);
        QVERIFY(listDialogs(Recorded::array({entry("d-601", "telegram", kChatKnownPhone, "")})));
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-601", "telegram", kChatKnownPhone));
        QVERIFY(waitLoaded(page));
        QCOMPARE(entryValues(page), QString("4,3,0,6"));
        // Opening the page has already looked the first number up, so the count is taken now and
        // the test waits for it to grow.
        const std::size_t lookUps = _service.requests({}, "/minicrm/contacts").size();
        QVERIFY(push("receivedPhoneNumber", "d-601", {{"phone", kChatUnknownPhone.toStdString()}}));
        // Two conditions, because the request for the new number can be recorded before the new
        // state is in place. The menu may be compared only when both hold.
        QTRY_VERIFY_WITH_TIMEOUT(_service.requests({}, "/minicrm/contacts").size() > lookUps &&
                                     loadedOf(page) && loadedOf(page)->dialog.phone == kChatUnknownPhone,
                                 10000);
        QCOMPARE(entryValues(page), QString("4,3,0,6"));
        // The error state can be replaced by the reloaded conversation between two polls.
        // Listening to the signal records it even if it lasts for a moment only; the page as
        // context ends the connection with it.
        bool failed = false;
        QObject::connect(page->bloc(), &BlocBase::stateChanged, page, [&] {
            if (std::holds_alternative<MessengerDialogChatErrorState>(page->bloc()->state())) failed = true;
        });
        const Recorded failure{{"code", -32000}, {"message", "Dialog not found"}};
        QVERIFY(_service.failNext({{"method", method.toStdString()}, {"rpcError", failure}}));
        // The events go straight to the controller, without the confirmation, the picker or the
        // button. What is tested is what the controller keeps after a failure, not how the action
        // was started.
        if (method == "closeDialog") {
            page->bloc()->add(MessengerDialogChatCloseDialogEvent{});
        } else if (method == "transferDialog") {
            page->bloc()->add(MessengerDialogChatTransferDialogEvent{"d-601", "9105", "Yours now"});
        } else {
            page->bloc()->add(MessengerDialogChatLoadHistoryEvent{loadedOf(page)->dialog.clientId,
                                                                  loadedOf(page)->previousDialogId});
        }
        QTRY_VERIFY_WITH_TIMEOUT(failed, 10000);
        // No reload button is pressed here: after the failed action the conversation has to come
        // back by itself.
        QVERIFY(waitLoaded(page));
        QCOMPARE(entryValues(page), QString("4,3,0,6"));
    }

    // The client found for the dialog's number is removed in the
    // application: the chat looks the number up again and offers to create
    // or add the contact, no longer to edit the removed one.
    void removedClientIsNoLongerEdited() {
        // The menu starts as "4,3,0,6" and must end as "4,1,2,0,6": Edit contact gives way to
        // Create contact and Add to existing.
        QVERIFY(listDialogs(Recorded::array({entry("d-601", "telegram", kChatKnownPhone, "")})));
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-601", "telegram", kChatKnownPhone));
        QVERIFY(waitLoaded(page));
        QCOMPARE(entryValues(page), QString("4,3,0,6"));
        // Checks both the client and its id, as each is optional and the next line reads through
        // both.
        QVERIFY(loadedOf(page)->clientMiniCrm && loadedOf(page)->clientMiniCrm->id);
        const long long id = *loadedOf(page)->clientMiniCrm->id;
        // The removal goes through the contact book's repository and not through the chat, which
        // therefore has to learn of it from elsewhere in the application.
        QVERIFY(test::await(rig.book.removeClientContact(id)));
        QTRY_COMPARE_WITH_TIMEOUT(entryValues(page), QString("4,1,2,0,6"), 10000);
        QVERIFY(!loadedOf(page)->clientMiniCrm);
    }

    // The dialog's name and messages as the server has them, spoofing
    // controls and overlong texts included: the header and the bubbles show
    // them bounded and without bidi controls, a copy takes the message
    // whole, and "Send client data to CRM" sends back what the server gave.
    void outsideTextsShownSafelySentAsGiven_data() { test::addOutsideTextRows(); }
    void outsideTextsShownSafelySentAsGiven() {
        QFETCH(QString, outside);
        QFETCH(QString, shownName);
        QFETCH(QString, shownMessage);
        const std::string text = outside.toStdString();
        Recorded listed = entry("d-601", "telegram", "", outside);
        // The text is placed in the user name as well as in fio, because both are sent back later
        // and both are checked for being unchanged.
        listed["userName"] = text;
        QVERIFY(listDialogs(Recorded::array({listed})));
        const Recorded message{
            {"id", 1},
            {"text", text},
            {"system", false},
            {"direction", 1},
            {"timestamp",
             {{"date", "2026-12-16 10:00:00.000000"}, {"timezone_type", 3}, {"timezone", "UTC"}}}};
        const Recorded opened{{"dialog_id", "d-601"},
                              {"messages", Recorded::array({message})},
                              {"client", text},
                              {"clientId", "c-601"},
                              {"fio", text},
                              {"phone", ""},
                              {"showHistoryButton", false},
                              {"needIntroduce", false}};
        // failNext also serves to supply a prepared answer: here a whole successful conversation.
        // The method name has to be spelled exactly as the client sends it, with the double "n".
        QVERIFY(_service.failNext({{"method", "getOpennedDialog"}, {"result", opened}}));
        // Both CRM flags are on and the dialog has no phone, which is the combination that offers
        // entry 5 used at the end.
        ChatRig rig(chatUser(true, true));
        QVERIFY(settle(rig));
        // The dialog as the list reads it.
        QPointer<MessengerDialogChatView> page = rig.open(MessengerDialog::fromJson(listed));
        QVERIFY(waitLoaded(page));
        // The page keeps the original name and cleans it only for display. Cleaning the stored
        // value would change what is sent to the CRM.
        QCOMPARE(page->fullName(), outside);
        QVERIFY(!OutsideText::hasBidiControls(page->nameText()));
        // The expected header is the bounded name from the data row, shortened once more to the
        // length the window's width allows.
        QCOMPARE(page->nameText(), StrHelper::ellipsis(styles::getEllipsisLengthName(), shownName));
        ChatMessageListWidget* list = page->chatView()->findChild<ChatMessageListWidget*>();
        QVERIFY(list);
        QCOMPARE(list->count(), 1);
        // Opens the first message in the selectable text widget, whose selection and copying are
        // examined next.
        list->showSelectable(0);
        QPlainTextEdit* bubble = list->selectableText();
        QCOMPARE(bubble->toPlainText(), shownMessage);
        bubble->selectAll();
        // Emptied first, so that text left by an earlier copy cannot pass for the result of this
        // one.
        QApplication::clipboard()->clear();
        bubble->copy();
        // The bubble shows the bounded text, yet copying everything gives the original message,
        // including the parts the display leaves out.
        QTRY_COMPARE(QApplication::clipboard()->text(), outside);

        QVERIFY(entryValues(page).contains("5"));
        page->triggerMenu(MessengerDialogChatView::sendToCrm);
        QTRY_COMPARE_WITH_TIMEOUT(int(sent("fillUpMessengerData").size()), 1, 10000);
        const Recorded filled = sent("fillUpMessengerData")[0];
        // Both fields go back exactly as the service gave them, neither shortened nor stripped.
        QCOMPARE(textOf(filled, "fio"), outside);
        QCOMPARE(textOf(filled, "userName"), outside);
    }

    // What the entries open, with what: the client editor (new or found
    // client), the add-to-existing picker and the caller information.
    void menuActionsOpenTheirPages_data() {
        // The phone decides whether a client is found, and so which entries exist: creating and
        // adding use the unknown number, editing uses the known one.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("opened");
        using A = MessengerDialogChatView;
        // clang-format off
        QTest::newRow("create contact") << int(A::createContact) << kChatUnknownPhone << "create";
        QTest::newRow("edit contact") << int(A::editContact) << kChatKnownPhone << "edit";
        QTest::newRow("add to existing") << int(A::addToExisting) << kChatUnknownPhone << "sheet";
        QTest::newRow("scout info") << int(A::scoutInfo) << kChatKnownPhone << "scout";
        // clang-format on
    }
    void menuActionsOpenTheirPages() {
        QFETCH(int, action);
        QFETCH(QString, phone);
        QFETCH(QString, opened);
        QList<ContactPageClientActionArgs> editors;
        QList<ScoutInfoArgs> scouts;
        TileRoutes routes;
        // The routes are replaced by recorders, so no real editor or scout page opens and the
        // arguments can be inspected afterwards.
        routes.openClientEditor = [&](QWidget*, const ContactPageClientActionArgs& a) { editors << a; };
        routes.openScoutInfo = [&](QWidget*, const ScoutInfoArgs& a) { scouts << a; };
        tile_routes::install(routes);
        // The routes are global and the recorders refer to local lists. The guard, declared after
        // the lists, puts empty routes back before the lists are destroyed, also after a failed
        // check.
        const auto restore = qScopeGuard([] { tile_routes::install({}); });
        QVERIFY(listDialogs(Recorded::array({entry("d-601", "telegram", phone, "Olga")})));
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-601", "telegram", phone, "Olga"));
        QVERIFY(waitLoaded(page));
        page->triggerMenu(action);
        if (opened == "create") {
            QCOMPARE(editors.size(), 1);
            const auto* create = std::get_if<CreateContactPageClientActionArgs>(&editors[0]);
            QVERIFY(create);
            // The editor receives the chat's controller as its opener, the same object in the
            // create and the edit case.
            QCOMPARE(create->openerBloc.data(), static_cast<QObject*>(page->bloc()));
            QVERIFY(!create->isDisabledSave && !create->crmIntegrationExists);
            QCOMPARE(create->client.fullName, QString("Olga"));
            QCOMPARE(create->client.googleClientId, std::optional<QString>("gcid-d-601"));
            QCOMPARE(create->client.projectId, 1001LL);
            QCOMPARE(create->client.contactDirections.phones.size(), std::size_t(1));
            QCOMPARE(create->client.contactDirections.phones[0].value, phone);
        } else if (opened == "edit") {
            QCOMPARE(editors.size(), 1);
            const auto* edit = std::get_if<EditContactPageClientActionArgs>(&editors[0]);
            QVERIFY(edit);
            // 301 is the id of the client found for the known number; the editor is given the id
            // and the number, not a copy of the client.
            QCOMPARE(edit->contactId, std::optional<long long>(301));
            QCOMPARE(edit->number, phone);
            QCOMPARE(edit->openerBloc.data(), static_cast<QObject*>(page->bloc()));
        } else if (opened == "sheet") {
            // The picker is an overlay in this window and not a route, so it is counted there
            // while the editor list stays empty.
            QCOMPARE(int(ModalOverlay::openOverlays(rig.window.get()).size()), 1);
            QVERIFY(editors.isEmpty());
        } else {
            QCOMPARE(scouts.size(), 1);
            QCOMPARE(scouts[0].clientId, QString("gcid-d-601"));
            QCOMPARE(scouts[0].number, phone);
        }
        // An entry the menu does not offer does nothing: with a client
        // found there is no "Create contact", without one no "Edit contact".
        const qsizetype before = editors.size();
        // Picks the entry that is missing for this phone. For the known number that is Create
        // contact, for the unknown one Edit contact. The count taken just before leaves the first
        // action out of the comparison.
        page->triggerMenu(phone == kChatKnownPhone ? MessengerDialogChatView::createContact
                                                   : MessengerDialogChatView::editContact);
        QCOMPARE(editors.size(), before);
    }

    // The back arrow leaves without a result; the page's controller goes
    // with it and hears no more pushes.
    void backLeavesAndStopsListening() {
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        click(page->backButton());
        // The QPointer turns null when the page has really been deleted, not merely hidden.
        QTRY_VERIFY(!page);
        QCOMPARE(rig.results, QList<std::optional<bool>>({std::nullopt}));
        QCOMPARE(rig.top(), QString("/core"));
        // Two similar methods with different spelling: the first loads a conversation for the
        // page, the second recounts the manager's dialogs for the shell.
        const std::size_t loads = sent("getOpennedDialog").size();
        const std::size_t recounts = sent("getOpenedDialogsByManager").size();
        QVERIFY(push("message_from_tarn", "d-501"));
        // The shell still hears it and recounts.
        QTRY_VERIFY_WITH_TIMEOUT(sent("getOpenedDialogsByManager").size() > recounts, 10000);
        // The recount has been seen by now, so the event did arrive. That the number of
        // conversation loads is unchanged shows that the closed page no longer reacts to it.
        QCOMPARE(sent("getOpennedDialog").size(), loads);
    }

    // At most one bar, in this order: contact details, phone number, data to CRM.
    void barByDialogAndAccount_data() {
        // Several conditions can hold at once, and the first in order wins. The dialog d-501 has
        // no phone and would qualify for the phone-number bar too, but it gets the contact-details
        // bar.
        QTest::addColumn<QString>("dialogId");  // a demo dialog, or one listed with the fields below
        QTest::addColumn<QString>("integration");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("fio");
        QTest::addColumn<bool>("crmEnabled");
        QTest::addColumn<int>("bar");
        using B = MessengerDialogChatView::Bar;
        // clang-format off
        QTest::newRow("unknown client who may introduce") << "d-501" << "telegram" << "" << "" << true << int(B::requestContactDetails);
        QTest::newRow("web chat visitor who may introduce") << "d-502" << "chat" << "" << "" << false << int(B::requestContactDetails);
        QTest::newRow("named client without phone") << "d-601" << "telegram" << "" << "Olga" << true << int(B::requestPhoneNumber);
        QTest::newRow("no phone, no introduction asked") << "d-601" << "viber" << "" << "" << false << int(B::requestPhoneNumber);
        // Without a phone this would be the phone-number bar on another channel; a web chat gets
        // none, even with the CRM switched on.
        QTest::newRow("web chat without phone") << "d-601" << "chat" << "" << "Olga" << true << int(B::none);
        // With a phone present the first two bars do not apply, which leaves room for the CRM bar.
        // The enabled flag is sufficient; the other one is off in all rows.
        QTest::newRow("phone, CRM switched on") << "d-601" << "telegram" << kChatUnknownPhone << "" << true << int(B::sendDataToCrm);
        QTest::newRow("phone, no CRM") << "d-601" << "telegram" << kChatUnknownPhone << "" << false << int(B::none);
        // clang-format on
    }
    void barByDialogAndAccount() {
        QFETCH(QString, dialogId);
        QFETCH(QString, integration);
        QFETCH(QString, phone);
        QFETCH(QString, fio);
        QFETCH(bool, crmEnabled);
        QFETCH(int, bar);
        // Only d-601 is described by the columns. The demo dialogs keep the service's own data,
        // which decides whether the client may still be asked to introduce themselves.
        if (dialogId == "d-601")
            QVERIFY(listDialogs(Recorded::array({entry("d-601", integration, phone, fio)})));
        ChatRig rig(chatUser(crmEnabled, false));
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row(dialogId, integration, phone, fio));
        QVERIFY(waitLoaded(page));
        QCOMPARE(int(page->bar()), bar);
        // The button exists exactly when there is a bar, so code that uses it has to allow for
        // null.
        QCOMPARE(page->barButton() != nullptr, bar != int(MessengerDialogChatView::Bar::none));
        if (bar == int(MessengerDialogChatView::Bar::sendDataToCrm)) {
            click(page->barButton());
            QTRY_COMPARE_WITH_TIMEOUT(int(sent("fillUpMessengerData").size()), 1, 10000);
            QCOMPARE(textOf(sent("fillUpMessengerData")[0], "phone"), phone);
        }
    }

    // The list offers the four languages as they are named; each sends its
    // text whatever the application's language ("Bulgarian" the English one).
    void phoneNumberRequestLanguages_data() {
        // The option is the label in the menu and the text is what goes out to the client. The
        // interface stays English in all rows, so a text following the interface language would
        // fail the Ukrainian and Russian ones.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        const QString english = "Please, press the button in the chat menu to share your contact info";
        // clang-format off
        QTest::newRow("English") << "English" << english;
        QTest::newRow("Ukrainian") << "Ukrainian" << QString::fromUtf8("Будь ласка, натисніть на кнопку в меню чату, щоб поділитися вашими контактними даними");
        QTest::newRow("Bulgarian") << "Bulgarian" << english;
        QTest::newRow("Russian") << "Russian" << QString::fromUtf8("Пожалуйста, нажмите на кнопку в меню чата, чтобы поделиться вашими контактными данными");
        // clang-format on
    }
    void phoneNumberRequestLanguages() {
        QFETCH(QString, option);
        QFETCH(QString, text);
        // A named client on telegram without a phone: the contact-details bar does not apply, so
        // the phone-number bar is the one shown.
        QVERIFY(listDialogs(Recorded::array({entry("d-601", "telegram", "", "Olga")})));
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-601", "telegram", "", "Olga"));
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->bar(), MessengerDialogChatView::Bar::requestPhoneNumber);
        click(page->barButton());
        QMenu* menu = page->requestPhoneNumberMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QStringList offered;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            offered << a->text();
            if (a->text() == option) chosen = a;
        }
        // The order of the languages is part of the check, not just their presence.
        QCOMPARE(offered, QStringList({"English", "Ukrainian", "Bulgarian", "Russian"}));
        QVERIFY(chosen);
        // Triggered from code, so the popup is closed by hand, as in the transfer test.
        chosen->trigger();
        menu->hide();
        QTRY_COMPARE_WITH_TIMEOUT(int(sent("requestPhoneNumber").size()), 1, 10000);
        QCOMPARE(textOf(sent("requestPhoneNumber")[0], "text"), text);
        // The client's number arrives: the bar gives way to none.
        QTRY_COMPARE_WITH_TIMEOUT(loadedOf(page)->dialog.phone, QString("+380671112233"), 10000);
        // The dialog has a phone now and the account has no CRM, so none of the three bars applies
        // any more.
        QCOMPARE(page->bar(), MessengerDialogChatView::Bar::none);
    }

    // The confirmation of a contact-details request shows when it succeeds,
    // not again with each later push while the client stays unnamed; the
    // phone-number bar takes the bar's place.
    void contactRequestConfirmedOnce() {
        ChatRig rig;
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->bar(), MessengerDialogChatView::Bar::requestContactDetails);
        // The server agrees, and the client does not answer yet.
        QVERIFY(_service.failNext({{"method", "requestNeedIntroduce"}, {"result", true}}));
        click(page->barButton());
        QTRY_COMPARE_WITH_TIMEOUT(rig.snack(), QString("The contact request has been successfully sent"),
                                  10000);
        QCOMPARE(page->bar(), MessengerDialogChatView::Bar::requestPhoneNumber);
        // Hidden on purpose: only with the first confirmation gone can the loop below notice a
        // second one.
        rig.hideSnack();
        for (const char* text : {"First", "Second"}) {
            QVERIFY(push("message_from_tarn", "d-501", {{"text", text}}));
            QTRY_COMPARE_WITH_TIMEOUT(shownTexts(page).value(0), QString(text), 10000);
            // The success flag is still set in the state after each push. The page must therefore
            // show the confirmation when the request succeeds and not whenever it sees the flag.
            QVERIFY(loadedOf(page)->isSuccessRequestContactDetails);
            QCOMPARE(rig.snack(), QString());
        }
    }

    // An error: the alert with the controller's message, and the error page
    // whose reload brings the conversation back.
    void errorPageReloads() {
        ChatRig rig;
        QVERIFY(settle(rig));
        // Prepared before the page is opened, because opening it starts the load that should fail.
        QVERIFY(_service.failNext({{"method", "getOpennedDialog"}, {"httpStatus", 500}}));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
        QTRY_VERIFY_WITH_TIMEOUT(page->errorPage() && page->body() == page->errorPage(), 15000);
        QVERIFY(!rig.snack().isEmpty());
        // The actions need a loaded conversation, so their widgets are null on the error page and
        // come back with the reload.
        QVERIFY(!page->closeButton() && !page->menuButton() && !page->barButton() && !page->historyButton());
        // The name comes from the row the page was opened with, so the header is filled although
        // nothing was loaded.
        QCOMPARE(page->fullName(), QString("Olena"));
        // The failure was set for one request, so the reload gets a normal answer.
        click(page->errorPage()->reloadButton());
        QVERIFY(waitLoaded(page));
        QVERIFY(page->closeButton() && page->menuButton());
    }

    // ---- calling

    // With five live calls "Call" only alerts; with four it dials and opens
    // the call screen.
    void callObeysTheFiveCallLimit() {
        sip::test::KamailioRig kamailio;
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(kamailio.start(), "Kamailio did not start");
        Settings ringing;
        // Incoming calls must be left ringing: the five calls that fill the limit are inbound and
        // are not answered.
        ringing.voIPSettings.declineInbound = false;
        // Three parties: 101 is the application's engine, 102 fills its lines, and 103 is the
        // number in the client's dialog. The engine is declared before the rig, which uses it by
        // pointer and is therefore destroyed first.
        test::EngineFixture e("101", ringing);
        test::FarEnd caller("102");
        test::FarEnd target("103");
        QVERIFY(e.waitRegistered() && caller.waitRegistered() && target.waitRegistered());
        QVERIFY(listDialogs(Recorded::array({entry("d-601", "telegram", "103", "Olga")})));
        ChatRig rig(chatUser(), e.bloc.get());
        QVERIFY(settle(rig));
        QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-601", "telegram", "103", "Olga"));
        QVERIFY(waitLoaded(page));
        for (int i = 0; i < 5; ++i)
            caller.dial("101");
        QVERIFY(e.waitCalls(5));
        // At five calls the limit is reached, so the entry is still in the menu but ends in an
        // alert. The page stays on top and the target hears nothing.
        page->triggerMenu(MessengerDialogChatView::call);
        QCOMPARE(rig.snack(), QString("You have reached maximum active calls"));
        QCOMPARE(e.s().calls->size(), 5);
        QCOMPARE(target.count(sip::CallStateKind::CallInitiation), 0);
        QCOMPARE(rig.top(), QString("MessengerDialogChatView"));
        // One call ends, which brings the count from five to four and frees the line the next tap
        // uses.
        caller.listener.lastCall()->hangup();
        QVERIFY(e.waitCalls(4));
        page->triggerMenu(MessengerDialogChatView::call);
        QTRY_COMPARE(rig.top(), QString("CallView"));
        // Had the refused tap dialled, the target would have heard it first.
        QTRY_COMPARE_WITH_TIMEOUT(target.count(sip::CallStateKind::CallInitiation), 1, 8000);
        // Ends the four ringing calls and the dialled one, and waits until none is left before the
        // fixtures are taken down.
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // ---- screenshots

    void screenshots() {
        // Skipped unless a target directory is set, since the test's product is pictures and not
        // comparisons.
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            // The reset in init() ran once for the whole test, while the loop goes through it
            // twice. The second size must not inherit the dialogs listed at the end of the first.
            QVERIFY(_service.reset());
            const QString suffix = QString("_%1x%2").arg(size.width()).arg(size.height());
            ChatRig rig(chatUser(), nullptr, size);
            QVERIFY(settle(rig));
            QWidget* window = rig.window.get();
            // Waits briefly before grabbing so that pending layout and painting are done, then
            // names the file by state and size, for example messenger_chat_loaded_320x568.png.
            auto shoot = [&](const QString& name) {
                QTest::qWait(80);
                QVERIFY(window->grab().save(::test::screenshotsDir() + "/" + name + suffix + ".png"));
            };
            QPointer<MessengerDialogChatView> page = rig.open(ChatRig::row("d-501"));
            QVERIFY(waitLoaded(page));
            page->chatView()->input()->setPlainText("Your order left the warehouse");
            shoot("messenger_chat_loaded");

            // The menu is a window of its own: drawn over the page's picture.
            QMenu* menu = page->actionsMenu();
            click(page->menuButton());
            QTRY_VERIFY(menu->isVisible());
            QTest::qWait(80);
            QPixmap picture = window->grab();
            {
                // The menu's position is in screen coordinates and is converted to the window's.
                // The braces end the painter before the picture is saved.
                QPainter p(&picture);
                p.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
            }
            QVERIFY(picture.save(::test::screenshotsDir() + "/messenger_chat_menu" + suffix + ".png"));
            menu->hide();

            click(page->closeButton());
            shoot("messenger_chat_close_confirmation");
            page->closeConfirmation()->close();
            QTRY_VERIFY(!page->closeConfirmation());

            // Opened directly, without the picker, because only the modal's look is wanted here.
            // Nothing is sent: the overlay is closed again below.
            ModalOverlay* transfer =
                transferDialogModal(page, "d-501", page->bloc(), "Anna Marchenko", "9105");
            QTest::keyClicks(qobject_cast<TransferDialogModal*>(transfer->content())->messageField(),
                             "The client asks about a refund");
            shoot("messenger_chat_transfer_modal");
            QPointer<ModalOverlay> shown(transfer);
            transfer->close();
            QTRY_VERIFY(!shown);
            // The page is removed and its deletion awaited before the next one opens, so that two
            // chat pages never share the window in a picture.
            rig.navigator->removeRoute(page);
            QTRY_VERIFY(!page);

            // The answer is held back for three seconds while the picture is taken after about 80
            // milliseconds, so the page is still loading in it. It is then removed without waiting
            // for the answer.
            QVERIFY(_service.failNext({{"method", "getOpennedDialog"}, {"delayMs", 3000}}));
            page = rig.open(ChatRig::row("d-501"));
            shoot("messenger_chat_loading");
            rig.navigator->removeRoute(page);
            QTRY_VERIFY(!page);

            QVERIFY(_service.failNext({{"method", "getOpennedDialog"}, {"httpStatus", 500}}));
            page = rig.open(ChatRig::row("d-501"));
            QTRY_VERIFY_WITH_TIMEOUT(page->errorPage() && page->body() == page->errorPage(), 15000);
            shoot("messenger_chat_error");
            rig.navigator->removeRoute(page);
            QTRY_VERIFY(!page);

            // A named client with a number: the number under the name, the
            // client's entries in the menu.
            QVERIFY(
                listDialogs(Recorded::array({entry("d-601", "viber", kChatUnknownPhone, "Olga Melnyk")})));
            page = rig.open(ChatRig::row("d-601", "viber", kChatUnknownPhone, "Olga Melnyk"));
            QVERIFY(waitLoaded(page));
            rig.hideSnack();  // the error's alert
            click(page->menuButton());
            QTRY_VERIFY(page->actionsMenu()->isVisible());
            QTest::qWait(80);
            picture = window->grab();
            {
                // Same composition as for the first menu: the popup is a separate window and would
                // be absent from a grab of the page.
                QPainter p(&picture);
                p.drawPixmap(window->mapFromGlobal(page->actionsMenu()->pos()), page->actionsMenu()->grab());
            }
            QVERIFY(picture.save(::test::screenshotsDir() + "/messenger_chat_phone_menu" + suffix + ".png"));
            page->actionsMenu()->hide();
        }
    }
};

}  // namespace softdesk

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc source has to be
// included below it for the signals and slots to link.
SOFTDESK_TEST_MAIN(softdesk::MessengerChatViewTest)
#include "messenger_chat_view_test.moc"
