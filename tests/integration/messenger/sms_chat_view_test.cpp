// The SMS chat page over the shell, the local service's messenger and
// pushes, and for its calls Kamailio: which sender a typed message goes
// from as the service records it, the picker and the notice when the
// choice is not clear, the page without SMS, the header's buttons, one
// alert per new error, the five-call limit, how the page leaves, the
// actions menu's entries and the dial pad's and call screen's SMS buttons.
// With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes its states at
// 320x568 and 600x800.

#include "app/notifications/notification_taskbar.h"
#include "app/notifications/notifications_manager.h"
#include "base/app_version.h"
#include "base/service_availability.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_navigation_fragment.h"
#include "bloc/core/view/core_page.h"
#include "bloc/core/view/core_ringing_over_pages_bar.h"
#include "bloc/dialer/dialer_view.h"
#include "bloc/messenger/actions_menu.h"
#include "bloc/messenger/chat_view.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "data_providers/api_data_providers/departments_data_provider.h"
#include "data_providers/api_data_providers/employees_data_provider.h"
#include "data_providers/api_data_providers/messenger_api_data_provider.h"
#include "data_providers/api_data_providers/mini_crm_data_provider.h"
#include "env/env.h"
#include "repositories/contact_book_repository.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/mini_crm_repository.h"
#include "root/core_platform_adapters.h"
#include "services/helpers/transformer_helper.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/desktop_notifications.h"
#include "support/error_page_watch.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/shell_stores.h"
#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_driving.h"
#include "support/window_screenshots.h"
#include "ui/buttons/custom_button.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace softdesk {

using test::EngineFixture;
using test::FarEnd;

namespace {

using Recorded = ::LocalServiceProcess::Json;

// The account the shell signs in with; smsChatUser() puts it into the stored user as tarnId.
const QString kTarnId = QStringLiteral("9101");
// The demo's open SMS dialog, its number and its sender; a number without a
// dialog.
const QString kSmsDialog = QStringLiteral("d-503");
// The demo project has an open dialog for this number, so a page opened on it loads with a dialog;
// kNewSmsPhone below loads without one. Many rows differ in just this choice.
const QString kSmsPhone = QStringLiteral("+380501234567");
const QString kSmsSender = QStringLiteral("+380441234567");
// A second sender that is not the open dialog's own. Listing it alone makes the dialog's sender
// count as gone.
const QString kOtherSender = QStringLiteral("+380447654321");
const QString kNewSmsPhone = QStringLiteral("+380671112233");
// Milliseconds for waits that need the service's answer. The QTRY macros return as soon as their
// condition holds, so the long limit costs time only when a test fails.
const int kWait = 15000;

// The signed-in user that Rig hands to its ShellStores base.
User smsChatUser() { return test::signedInUser(Json{{"tarnId", kTarnId.toStdString()}}); }

// The shell over the service's demo ports with its event channels and the
// repositories the chat page and its sheets read.
struct Rig : test::ShellStores {
    // The members below depend on their order. C++ builds them from top to bottom after the base,
    // so each address taken here belongs to an object that exists already, and destroys them from
    // the bottom up, so the core goes before the repositories it points to.
    EventsRepository events{&users};
    MessengerAPIRepository messenger{std::make_unique<MessengerAPIDataProvider>(test::quickApiClient()),
                                     &users};
    MiniCrmRepository miniCrm{&users, std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient())};
    ContactBookRepository book{&users, std::make_unique<EmployeesAPIDataProvider>(test::quickApiClient()),
                               std::make_unique<DepartmentsDataProvider>(test::quickApiClient()),
                               std::make_shared<MiniCrmAPIDataProvider>(test::quickApiClient())};
    // Wraps the messenger repository by address for the core, so it has to stay below it.
    MessengerCoreMessenger coreMessenger{&messenger};
    // The recorded taskbar gets this variable's address, so the variable has to come before it and
    // outlive it.
    std::optional<int> taskbarNumber;
    NotificationTaskbarRepository taskbar{std::make_unique<::test::RecordedTaskbar>(&taskbarNumber)};
    ::test::RecordedNotifications notifications;
    TelephonyDataStoreRepository telephony;
    // Last on purpose: it is built in the constructor body from the addresses of the members above
    // and is the first of them to be destroyed.
    std::unique_ptr<CoreBloc> core;

    // Starts from the repositories of the base and puts this rig's own event channels and taskbar
    // in their place, then gives the core recorded or fixed collaborators, so nothing depends on
    // the desktop the test runs on.
    Rig() : ShellStores(smsChatUser()) {
        CoreRepositories r = repositories();
        r.events = &events;
        r.taskbar = &taskbar;
        CoreCollaborators c;
        c.messenger = &coreMessenger;
        c.notifications = &notifications;
        // Online and resumed are fixed answers, so the core never sees an offline or background
        // app because of the machine's state.
        c.isOnline = []() -> QCoro::Task<bool> { co_return true; };
        c.isResumed = [] { return true; };
        core = std::make_unique<CoreBloc>(r, c);
    }
    // Runs while the members still exist: the contact book is disposed of and the core closed,
    // each awaited to its end, before the repositories they use are destroyed. The isClosed()
    // check keeps a core that a test closed itself from being closed twice.
    ~Rig() {
        test::await(book.dispose());
        if (!core->isClosed()) test::await(core->close());
    }

    // What the shell page and the pages above it get. Without arguments there is no call engine
    // and the rig's own telephony store is used. The call tests pass the engine fixture's bloc and
    // store together, so that the pages read the same call data as the engine.
    CorePageContext context(VoIPBloc* voip = nullptr, TelephonyDataStoreRepository* store = nullptr) {
        CorePageContext out;
        out.core = core.get();
        out.voip = voip;
        out.telephony = store ? store : &telephony;
        out.user = userRepository.get();
        out.miniCrm = &miniCrm;
        out.events = &events;
        out.contactBook = &book;
        out.messenger = &messenger;
        return out;
    }
};

// A window whose navigator's root is the shell page.
struct Window {
    // Owns the whole widget tree: the navigator is its child, and the pages live under the
    // navigator. A test declares its Window after its Rig, so the pages are destroyed before the
    // core and repositories they use.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* shell;

    explicit Window(const CorePageContext& context, QSize size = QSize(320, 568))
        : shell(new CorePage(context)) {
        // No margins, so the navigator and its pages get exactly the size asked for, such as
        // 320x568.
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        // The metrics get this window, already at its size, before the shell is pushed, so what
        // the pages read from them while being built and shown comes from it.
        DisplayMetrics::instance().setWindow(window.get());
        navigator->push("/core", shell);
        window->show();
        // Delivers the show and layout events, so that visibility and positions hold as soon as
        // the constructor returns.
        QCoreApplication::processEvents();
    }
    QString top() const { return navigator->currentRouteName(); }
    // Null when another page is on top, because the cast fails; the tests can ask for it at any
    // time.
    SMSMessengerDialogChatView* page() const {
        return qobject_cast<SMSMessengerDialogChatView*>(navigator->currentPage());
    }
    // Opens the chat through its own route function with the shell as the opener, as a button
    // would. The navigator may delete the page later, so tests that wait for it to leave keep the
    // result in a QPointer.
    SMSMessengerDialogChatView* open(const QString& phone, const QString& clientId = {},
                                     ChatPageResult onResult = {}) {
        return SMSMessengerDialogChatView::route(shell, {phone, clientId}, std::move(onResult));
    }
    SnackBar* snackBar() const { return SnackBarHost::of(window.get())->current(); }
    // The text of the alert now shown, or an empty string when there is none, so that a missing
    // alert fails the comparison instead of crashing the test.
    QString snack() const {
        SnackBar* s = snackBar();
        return s ? s->spec().message : QString();
    }
};

// Gives null for a missing page, a page without its bloc, or any state other than loaded. The
// pointer leads into the bloc's current state, which the next event may replace, so the tests call
// this again for each check instead of keeping the result.
const SMSMessengerDialogChatLoadedState* loadedOf(const SMSMessengerDialogChatView* page) {
    return page && page->bloc() ? std::get_if<SMSMessengerDialogChatLoadedState>(&page->bloc()->state())
                                : nullptr;
}

// Takes the QPointer by reference, so the waiting lambda notices when the page is deleted
// meanwhile; the wait then runs out and returns false. The state alone is not enough: the chat
// view must exist too, since the tests use its input next.
bool waitLoaded(const QPointer<SMSMessengerDialogChatView>& page) {
    return QTest::qWaitFor([&] { return page && loadedOf(page) && page->chatView(); }, kWait);
}

// Clicks the middle of a widget that has to be visible. A failed QVERIFY leaves only this helper:
// the test counts as failed, but the caller's next lines still run.
void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Sets the text at once rather than key by key, then calls the chat view's own send(), the path a
// typed message takes to the page.
void typeAndSend(SMSMessengerDialogChatView* page, const QString& text) {
    QVERIFY(page && page->chatView());
    page->chatView()->input()->setPlainText(text);
    page->chatView()->send();
}

// One sender in the form the service's project control takes: the number or name, and the
// integration it belongs to. That integration is what the page later sends as the transport.
Recorded smsSender(const QString& nAlias, const QString& integration = QStringLiteral("telnyx")) {
    return Recorded{{"n_alias", nAlias.toStdString()}, {"integration", integration.toStdString()}};
}
// One enabled integration for the same control. The name decides whether the project can send SMS:
// "telnyx" leads to a conversation, "telegram" to the page without numbers.
Recorded smsIntegration(const char* name, const char* bot = "") {
    return Recorded{{"integrationName", name}, {"botName", bot}, {"isEnabled", true}};
}

// Settings for the five-call test: with inbound declining off, one extension can hold several
// ringing calls at once.
Settings ringWhileTalking() {
    Settings s;
    s.voIPSettings.declineInbound = false;
    return s;
}

}  // namespace

// The service and Kamailio start once for the class, and the service is reset before each test.
// Every test then sets up the project or the failures it needs, builds its own Rig and Window,
// opens the page and checks it against the requests the service recorded. A slot ending in _data
// supplies the rows of the slot it is named after.
class SmsChatViewTest : public QObject {
    Q_OBJECT

    LocalServiceProcess _service;
    // Needed by the call tests and the first screenshot. It is not reset between tests, so these
    // end their calls before they finish.
    sip::test::KamailioRig _kamailio;

    // The params of each request of an RPC method, oldest first.
    QList<Recorded> paramsOf(const QString& method) const {
        // Keeps one entry for each recorded request, even when a body is not valid JSON: the
        // parser is told not to throw, and a body that is no object, or has no params, gives an
        // empty object. So index 0 here is the first request that countOf() counted.
        QList<Recorded> out;
        for (const Recorded& r : _service.requests(method)) {
            const Recorded body =
                Recorded::parse(LocalServiceProcess::bodyOf(r).toStdString(), nullptr, false);
            out << (body.is_object() ? body.value("params", Recorded::object()) : Recorded::object());
        }
        return out;
    }
    // Cast to int because QCOMPARE wants both sides of the same type and the tests compare with
    // plain integers.
    int countOf(const QString& method) const { return int(_service.requests(method).size()); }
    // A missing key gives an empty string, so the comparison that follows fails with a readable
    // text. It is meant for params that are strings.
    static QString textOf(const Recorded& params, const char* key) {
        return QString::fromStdString(params.value(key, std::string()));
    }
    // The project's SMS integrations and senders from now on.
    bool project(const Recorded& integrations, const Recorded& senders) const {
        // Replaces both lists in one request; the returned flag says whether the service accepted
        // it. Call it before the page opens, since the page reads integrations and senders when it
        // loads.
        return _service
            .control("POST", "/control/messenger-project",
                     Recorded{{"projectId", 1001}, {"integrations", integrations}, {"smsNumbers", senders}})
            .ok();
    }
    // The shell has opened its event channels: pushed messages reach the chat.
    bool settle() const { return _service.waitForSockets(2, kWait); }
    // A mini-CRM client with one work phone, as the service made it; its id.
    long long seedClient(const QString& fullName, const QString& phone) const {
        // Logs in to the mini-CRM first, because creating a contact needs the bearer token from
        // that answer.
        const auto login =
            _service.post("/minicrm/login", R"({"id":"7001","apitoken":"demo-crm-token-1001"})");
        const std::string token = login.json().value("token", std::string());
        const LocalServiceProcess::Headers auth{
            {"Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token)},
            {"x-project-id", "1001"},
            {"Content-Type", "application/ld+json"}};
        // The phone is a contact direction of type phone named work. The page finds the client by
        // this number, so it has to be the one the chat is opened on.
        const Recorded body{
            {"fullName", fullName.toStdString()},
            {"contactDirections", Recorded::array({Recorded{{"@type", "ContactDirections"},
                                                            {"type", "phone"},
                                                            {"name", "work"},
                                                            {"value", phone.toStdString()}}})},
            {"projectId", 1001}};
        // Only status 201 yields the new contact's id. Any other answer gives 0, which the caller
        // checks for before it opens the page.
        const auto reply = _service.send("POST", _service.url("/minicrm/contacts"),
                                         QByteArray::fromStdString(body.dump()), auth);
        return reply.status == 201 ? reply.json().value("id", 0LL) : 0;
    }

private slots:
    // The version is read before anything else starts. The certificates are checked before
    // Kamailio is started, so that missing files are reported as such and not as a server that
    // failed to start.
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        // The build's addresses name the demo ports (this test has its own
        // network namespace).
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
    }
    // The tests compare request counts with exact numbers such as 0 and 1 and rely on the demo's
    // project and dialogs, so each one, and each data row, has to begin from a freshly reset
    // service.
    void init() { QVERIFY(_service.reset()); }

    // ---- the entries of the actions menu

    void actionsMenuEntries_data() {
        // The three flags are the menu's inputs. The client and CRM flags decide which contact
        // entries exist; the dialog flag removes nothing and only changes whether the last two are
        // enabled and how the scout entry reads.
        QTest::addColumn<bool>("clientKnown");
        QTest::addColumn<bool>("crm");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QStringList>("entries");  // "value label" with "-" when disabled
        // clang-format off
        QTest::newRow("no client, no CRM, dialog") << false << false << true
            << QStringList{"1 Call", "2 Create contact", "3 Add to existing", "0 Scout info", "5 Transfer dialog"};
        // Without a dialog the last two entries keep their place and number but are disabled, and
        // the scout entry gets another label. The trailing " -" stands for that disabled state.
        QTest::newRow("no client, no CRM, no dialog") << false << false << false
            << QStringList{"1 Call", "2 Create contact", "3 Add to existing", "0 No scout info -", "5 Transfer dialog -"};
        // A known client turns "Create contact" and "Add to existing" into the single "Edit
        // contact".
        QTest::newRow("client, no CRM, dialog") << true << false << true
            << QStringList{"1 Call", "4 Edit contact", "0 Scout info", "5 Transfer dialog"};
        // With a CRM the contact entries go altogether: here entry 4, and in the next row entries
        // 2 and 3.
        QTest::newRow("client, CRM, dialog") << true << true << true
            << QStringList{"1 Call", "0 Scout info", "5 Transfer dialog"};
        QTest::newRow("no client, CRM, no dialog") << false << true << false
            << QStringList{"1 Call", "0 No scout info -", "5 Transfer dialog -"};
        // clang-format on
    }
    void actionsMenuEntries() {
        QFETCH(bool, clientKnown);
        QFETCH(bool, crm);
        QFETCH(bool, dialog);
        QFETCH(QStringList, entries);
        // Only the presence of an id matters to the entries, so any text will do; no client is an
        // empty optional rather than an empty string.
        const std::optional<QString> clientId = clientKnown ? std::optional<QString>("77") : std::nullopt;
        ActionsMenu menu(clientId, crm, dialog);
        QStringList got;
        QStringList shown;
        // Builds one line per item from the model. An item with value 5, label "Transfer dialog"
        // and no dialog becomes "5 Transfer dialog -".
        for (const ActionItem& item : menu.items())
            got << QString::number(item.value) + " " + item.label + (item.enabled ? "" : " -");
        QCOMPARE(got, entries);
        // The pop-up shows the same entries, each with its picture, and a
        // disabled one chooses nothing.
        QSignalSpy chosen(&menu, &ActionsMenu::selected);
        // The same lines are built a second time from the real QMenu, where the value travels as
        // the action's data. Triggering every action also shows which of them choose something: Qt
        // ignores trigger() on a disabled action.
        const QList<QAction*> actions = menu.popup()->actions();
        QCOMPARE(actions.size(), entries.size());
        for (QAction* a : actions) {
            shown << QString::number(a->data().toInt()) + " " + a->text() + (a->isEnabled() ? "" : " -");
            QVERIFY(!a->icon().isNull());
            a->trigger();
        }
        QCOMPARE(shown, entries);
        // Expected signals are all entries less those ending in " -". In the row without client,
        // CRM and dialog that is 5 - 2 = 3.
        QCOMPARE(chosen.size(), int(entries.size() - entries.filter(QRegularExpression(" -$")).size()));
        QCOMPARE(menu.height(), 48);
    }

    // The menu of the dots at the app bar's right end opens inside the
    // window, leftwards from the button, at every width.
    void actionsMenuStaysInWindow_data() {
        // Narrow, middle and wide windows, since the button's distance from the left edge changes
        // with the width.
        QTest::addColumn<QSize>("size");
        QTest::newRow("320") << QSize(320, 568);
        QTest::newRow("400") << QSize(400, 710);
        QTest::newRow("600") << QSize(600, 800);
    }
    void actionsMenuStaysInWindow() {
        QFETCH(QSize, size);
        Rig rig;
        Window w(rig.context(), size);
        QPointer<SMSMessengerDialogChatView> page = w.open(kSmsPhone);
        QVERIFY(waitLoaded(page));
        ActionsMenu* button = page->actionsMenu();
        QVERIFY(button && button->isVisible());
        // Filled in by the callback while the menu is open. If the callback never ran, the colour
        // would stay invalid and the comparison below would fail.
        QColor frame;
        const QString fault = test::menuPlacementFault(button, w.window.get(), [&](QMenu* shown) {
            ::test::shootWindowWithPopup(w.window.get(), shown, "sms_chat_actions_menu_open");
            // The middle pixel of the left edge: on the frame itself and far from the corners.
            frame = shown->grab().toImage().pixelColor(0, shown->height() / 2);
        });
        // A thin frame keeps the white menu apart from a white page, the
        // same on every menu of the kit.
        QCOMPARE(frame, styles::kMenuFrame);
        // The helper describes what is wrong with the menu's place; an empty text means it found
        // nothing.
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // ---- which sender a typed message goes from

    void sendRules_data() {
        // Each row names the number the chat is opened on, the project's senders and what pressing
        // send has to lead to. The last column matters for the picker rows alone.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("senders");  // "number integration"; "demo": the demo project's
        QTest::addColumn<QString>("outcome");      // "start", "send", "picker" or "notice"
        QTest::addColumn<QString>("chosen");       // the picker's entry chosen, "" for none
        // clang-format off
        QTest::newRow("no dialog, one sender: started from it") << kNewSmsPhone << QStringList{kOtherSender + " telnyx"} << "start" << "";
        // With more than one sender and no dialog nothing tells which to use, so the user has to
        // choose. The second one is picked here, so a page that simply took the first would fail.
        QTest::newRow("no dialog, two senders: the picker") << kNewSmsPhone << QStringList{kSmsSender + " telnyx", kOtherSender + " telnyx"} << "picker" << kOtherSender;
        QTest::newRow("demo senders with turbosms: the picker") << kNewSmsPhone << QStringList{"demo"} << "picker" << "Vexmoor";
        // The dialog already has its sender and the project still lists it, so no question is
        // asked and no new dialog is started.
        QTest::newRow("open dialog on a listed sender: sent into it") << kSmsPhone << QStringList{"demo"} << "send" << "";
        // The same single sender as in the first row, yet it is not used silently: the open dialog
        // belongs to another sender, so the user has to confirm the change, and the text then
        // starts a new dialog.
        QTest::newRow("dialog's sender gone: the picker starts anew") << kSmsPhone << QStringList{kOtherSender + " telnyx"} << "picker" << kOtherSender;
        QTest::newRow("no sender at all: a notice") << kNewSmsPhone << QStringList{} << "notice" << "";
        // clang-format on
    }
    void sendRules() {
        QFETCH(QString, phone);
        QFETCH(QStringList, senders);
        QFETCH(QString, outcome);
        QFETCH(QString, chosen);
        // Demo rows keep the project as the reset left it. The others replace it before the Rig is
        // built; an entry such as "+380447654321 telnyx" is split at the space into number and
        // integration.
        if (senders != QStringList{"demo"}) {
            Recorded list = Recorded::array();
            for (const QString& s : senders)
                list.push_back(smsSender(s.section(' ', 0, 0), s.section(' ', 1)));
            // The integration is listed even when the sender list is empty. Without it the page
            // would show its no-numbers text instead of a conversation, and the notice row would
            // have nothing to type into.
            QVERIFY(project(Recorded::array({smsIntegration("telnyx")}), list));
        }
        Rig rig;
        Window w(rig.context());
        // Wait for the event channels before sending: the "send" row needs the service's push to
        // bring the conversation back, and a push sent before the sockets are open would be
        // missed.
        QVERIFY(settle());
        QPointer<SMSMessengerDialogChatView> page = w.open(phone);
        QVERIFY(waitLoaded(page));
        QCOMPARE(w.top(), QString("SMSMessengerDialogChatView"));
        // The page's view of the starting point: a dialog is found for the demo's number and for
        // no other number of the rows.
        QCOMPARE(bool(loadedOf(page)->dialog), phone == kSmsPhone);
        const QString typed = QStringLiteral("Hello from the page");
        // The service must get the number in its cleaned form, so the expected value comes from
        // the same helper and not from the row's text.
        const QString to = TransformerHelper::clearedPhoneNumber(phone);
        typeAndSend(page, typed);
        // Taken once and used to the end of the test, also after the conversation was reloaded, so
        // it relies on the page keeping one chat view and its input through the reload.
        QPlainTextEdit* input = page->chatView()->input();

        if (outcome == "start") {
            // One request carries everything: sender, receiver, first text and transport. The
            // sender is the only one in the list, so the page takes it without asking.
            QTRY_COMPARE_WITH_TIMEOUT(countOf("initiateNewSmsDialogByManager"), 1, kWait);
            const Recorded p = paramsOf("initiateNewSmsDialogByManager").at(0);
            QCOMPARE(textOf(p, "from"), senders.at(0).section(' ', 0, 0));
            QCOMPARE(textOf(p, "to"), to);
            QCOMPARE(textOf(p, "text"), typed);
            QCOMPARE(textOf(p, "transport"), QString("telnyx"));
            QVERIFY(!page->senderPicker());
            // The reload finds the dialog just started.
            QTRY_VERIFY_WITH_TIMEOUT(loadedOf(page) && loadedOf(page)->dialog, kWait);
            // The text now belongs to the new dialog, so it must not come back into the box with
            // the reload.
            QVERIFY(input->toPlainText().isEmpty());
        } else if (outcome == "send") {
            // Checked without waiting: the box empties as the message is sent, before the service
            // has answered.
            QVERIFY(input->toPlainText().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(countOf("sendMessage"), 1, kWait);
            const Recorded p = paramsOf("sendMessage").at(0);
            QCOMPARE(textOf(p, "dialogId"), kSmsDialog);
            QCOMPARE(textOf(p, "msg"), typed);
            // The service's push of the message brings the conversation back.
            QTRY_VERIFY_WITH_TIMEOUT(waitLoaded(page) && page->currentBody() == page->chatView(), kWait);
            QVERIFY(input->toPlainText().isEmpty());
            // The open dialog was used, so a request to start one would mean a second conversation
            // with the same number.
            QCOMPARE(countOf("initiateNewSmsDialogByManager"), 0);
            QVERIFY(!page->senderPicker());
        } else if (outcome == "notice") {
            // The notice is there when send() returns, as nothing had to be asked of the service.
            QCOMPARE(w.snack(), QString("There is no number to send SMS from. Please contact the project "
                                        "administrator."));
            QVERIFY(!page->senderPicker());
            // The text may return to the box a turn later, hence the retry. It must not be lost,
            // since nothing was sent.
            QTRY_COMPARE(input->toPlainText(), typed);
            QCOMPARE(countOf("initiateNewSmsDialogByManager"), 0);
        } else {
            // The picker opens within send(), so it can be checked straight away.
            QVERIFY(page->senderPicker());
            // The typed text waits in the input while the picker is open.
            QTRY_COMPARE(input->toPlainText(), typed);
            const QList<SmsSenderPickerEntry*> entries = page->senderEntries();
            QStringList listed;
            for (SmsSenderPickerEntry* e : entries) {
                // Collected in display order, to be compared with the loaded state below.
                listed << e->number().nAlias;
                // A named sender has no country to show.
                QCOMPARE(e->hasFlag(), e->number().integration != "turbosms");
                // The flag widget itself must be there or missing, in line with what hasFlag()
                // says.
                QCOMPARE(bool(e->findChild<QWidget*>("SmsSenderFlag")), e->hasFlag());
                QCOMPARE(e->findChild<QLabel*>("SmsSenderIntegration")->text(),
                         "(" + e->number().integration + ")");
            }
            // The picker has to list the loaded numbers completely and in the same order; neither
            // a missing nor an extra entry passes.
            QStringList expected;
            for (const SMSMessengerNumber& n : loadedOf(page)->numbers)
                expected << n.nAlias;
            QCOMPARE(listed, expected);
            QVERIFY(listed.contains(chosen));
            // An open picker sends nothing; the first request may come only with the choice.
            QCOMPARE(countOf("initiateNewSmsDialogByManager"), 0);
            QCOMPARE(countOf("sendMessage"), 0);
            SmsSenderPickerEntry* entry = entries.at(int(listed.indexOf(chosen)));
            // Watched through a QPointer because the choice closes the sheet and deletes it;
            // becoming null is the proof.
            QPointer<ModalOverlay> sheet = page->senderPicker();
            click(entry);
            QTRY_VERIFY(!sheet);
            // Only now does the box empty: with a sender chosen the text is on its way.
            QVERIFY(input->toPlainText().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(countOf("initiateNewSmsDialogByManager"), 1, kWait);
            const Recorded p = paramsOf("initiateNewSmsDialogByManager").at(0);
            QCOMPARE(textOf(p, "from"), chosen);
            QCOMPARE(textOf(p, "to"), to);
            QCOMPARE(textOf(p, "text"), typed);
            // The transport follows the chosen sender's integration. "Vexmoor" is the named sender
            // and goes out through "turbosms", the numbers through "telnyx".
            QCOMPARE(textOf(p, "transport"), chosen == "Vexmoor" ? QString("turbosms") : QString("telnyx"));
            QTRY_VERIFY_WITH_TIMEOUT(loadedOf(page) && loadedOf(page)->dialog, kWait);
            // The first text travels inside the starting request, so no separate message may
            // follow. For the row with the dialog's sender gone it also shows that nothing went
            // into the old dialog.
            QCOMPARE(countOf("sendMessage"), 0);
        }
    }

    // ---- a project that cannot send SMS

    void withoutSmsIntegration_data() {
        // Two ways to have no SMS: no integrations at all, or one that serves a messenger. Both
        // have to end on the same page.
        QTest::addColumn<bool>("noneAtAll");
        // clang-format off
        QTest::newRow("no integration found") << true;
        QTest::newRow("only a messenger integration") << false;
        // clang-format on
    }
    void withoutSmsIntegration() {
        QFETCH(bool, noneAtAll);
        // Set before the page opens. The sender list is empty in both rows, and the integrations
        // alone make the difference.
        QVERIFY(project(noneAtAll ? Recorded::array() : Recorded::array({smsIntegration("telegram", "Bot")}),
                        Recorded::array()));
        Rig rig;
        Window w(rig.context());
        QPointer<SMSMessengerDialogChatView> page = w.open(kSmsPhone);
        QVERIFY(page);
        // The page shows a container with the text in it, so the body is compared with the label's
        // parent and not with the label.
        QTRY_VERIFY_WITH_TIMEOUT(page->currentBody() == page->noNumbersText()->parentWidget(), kWait);
        QVERIFY(page->noNumbersText()->isVisible());
        QVERIFY(page->noNumbersText()->text().startsWith("There are no numbers in the project that support"));
        // The header still tells whom the page is about, in the display form of the number, while
        // name, close button and menu stay away because there is no conversation to act on.
        QCOMPARE(page->numberLabel()->text(), TransformerHelper::prettyDirectionTransformer(kSmsPhone));
        QVERIFY(page->numberLabel()->isVisible());
        QVERIFY(!page->nameLabel()->isVisible());
        QVERIFY(!page->closeButton()->isVisible());
        QVERIFY(!page->actionsMenu());
        QVERIFY(!w.snackBar());
        // Nothing of a conversation is asked for.
        QCOMPARE(countOf("getNumbersForSms") + countOf("getOpennedDialog"), 0);
    }

    // ---- the header's buttons

    void headerButtons_data() {
        // The second column prepares the service; the last two are the buttons expected to show.
        // The close button follows the dialog, and the history button needs a dialog that has
        // earlier ones.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("historyFlag");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("history");
        // clang-format off
        QTest::newRow("no dialog") << kNewSmsPhone << false << false << false;
        QTest::newRow("open dialog, no earlier dialogs") << kSmsPhone << false << true << false;
        QTest::newRow("open dialog with earlier dialogs") << kSmsPhone << true << true << true;
        // clang-format on
    }
    void headerButtons() {
        QFETCH(QString, phone);
        QFETCH(bool, historyFlag);
        QFETCH(bool, close);
        QFETCH(bool, history);
        // The next answer to getOpennedDialog is replaced by this chat, which says that earlier
        // dialogs exist. It has to be queued before the page opens, because the page asks for the
        // dialog while loading.
        if (historyFlag) {
            const Recorded chat{{"dialog_id", kSmsDialog.toStdString()},
                                {"messages", Recorded::array()},
                                {"client", kSmsPhone.toStdString()},
                                {"clientId", "client-d-503"},
                                {"fio", ""},
                                {"phone", kSmsPhone.toStdString()},
                                {"smsNumber", kSmsSender.toStdString()},
                                {"showHistoryButton", true},
                                {"needIntroduce", false}};
            QVERIFY(_service.failNext({{"method", "getOpennedDialog"}, {"result", chat}}));
        }
        Rig rig;
        Window w(rig.context());
        QPointer<SMSMessengerDialogChatView> page = w.open(phone);
        QVERIFY(waitLoaded(page));
        // These checks need the loaded state: the header's buttons depend on the dialog that was
        // found.
        QCOMPARE(page->closeButton()->isVisible(), close);
        QCOMPARE(page->historyButton()->isVisible(), history);
        QVERIFY(page->actionsMenu() && page->actionsMenu()->isVisible());
        if (close) QCOMPARE(page->closeButton()->toolTip(), QString("Close dialog"));
        // The rest tests the history button, which a single row has.
        if (!history) return;
        // The service has no earlier dialog of this client: the id empties
        // and the button goes.
        click(page->historyButton());
        QTRY_VERIFY_WITH_TIMEOUT(loadedOf(page) && loadedOf(page)->previousDialogId.isEmpty(), kWait);
        // The client id comes from the chat queued above, so the comparison shows that the page
        // asks with the loaded dialog's own ids.
        const Recorded p = paramsOf("getHistoryDialogsByClientId").at(0);
        QCOMPARE(textOf(p, "clientId"), QString("client-d-503"));
        QCOMPARE(textOf(p, "dialogId"), kSmsDialog);
        // Only the history button goes: the dialog is still open and can still be closed.
        QVERIFY(!page->historyButton()->isVisible());
        QVERIFY(page->closeButton()->isVisible());
    }

    // A press held on the number copies its digits.
    void longPressCopiesTheNumber() {
        Rig rig;
        Window w(rig.context());
        // Opened with a plus and spaces on purpose: the clipboard must hold 380501234567, the
        // digits alone.
        QPointer<SMSMessengerDialogChatView> page = w.open("+38 050 123 45 67");
        QVERIFY(page);
        // Emptied first, so that text left from elsewhere cannot pass for the copy.
        QApplication::clipboard()->clear();
        QLabel* number = page->numberLabel();
        // Press and release are sent separately, with the wait between them: the copy has to
        // happen while the button is still down.
        QTest::mousePress(number, Qt::LeftButton, {}, number->rect().center());
        QTRY_COMPARE(QApplication::clipboard()->text(), QString("380501234567"));
        QTest::mouseRelease(number, Qt::LeftButton, {}, number->rect().center());
        QTRY_COMPARE(w.snack(), QString("Number copied to clipboard"));
        // A click copies nothing: the release stops the hold.
        QApplication::clipboard()->clear();
        QTest::mouseClick(number, Qt::LeftButton, {}, number->rect().center());
        QCoreApplication::processEvents();
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    }

    // ---- errors

    void oneAlertPerNewError_data() {
        // The server's text decides which alert is shown: the first is answered with a link to
        // support, the second without one.
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<bool>("link");
        // clang-format off
        QTest::newRow("with the support link") << "Too many messages for this number" << true;
        QTest::newRow("without a link") << "Text too long" << false;
        // clang-format on
    }
    void oneAlertPerNewError() {
        QFETCH(QString, serverText);
        QFETCH(bool, link);
        Rig rig;
        Window w(rig.context());
        QPointer<SMSMessengerDialogChatView> page = w.open(kSmsPhone);
        QVERIFY(waitLoaded(page));
        // Started after the page has loaded, so the lines counted below come from the two failed
        // sends.
        test::LogCapture logs;
        const Recorded failure{{"code", -32000}, {"message", serverText.toStdString()}};
        // Queued for two requests, one for each send below.
        QVERIFY(_service.failNext({{"method", "sendMessage"}, {"rpcError", failure}, {"times", 2}}));
        // Two sends fail alike: the same error twice.
        page->bloc()->add(SMSMessengerDialogChatSendMessageEvent{"one", kSmsDialog});
        page->bloc()->add(SMSMessengerDialogChatSendMessageEvent{"two", kSmsDialog});
        // Each failure writes one log line. Waiting for both lines first makes sure the second
        // error has been handled before the alert is looked at; otherwise a second alert could
        // still be on its way.
        QTRY_COMPARE_WITH_TIMEOUT(
            logs.linesMatching("[E] SMSMessengerDialogChatBloc:_onSMSMessengerDialogChatSendMessageEvent")
                .size(),
            qsizetype(2), kWait);
        QTRY_VERIFY(w.snackBar());
        // Kept to be compared by address later: a new alert would be another SnackBar object, even
        // with the same text.
        SnackBar* shown = w.snackBar();
        QCOMPARE(shown->hasLink(), link);
        QVERIFY(!shown->spec().message.isEmpty());
        QVERIFY(shown->spec().message != serverText);  // the user text the error stands for
        if (link) {
            QCOMPARE(shown->spec().link, Env::support());
            QCOMPARE(shown->spec().linkText, QString("support"));
        }
        QCoreApplication::processEvents();
        // Still the same object after the pending events, so the second, equal error did not put
        // up an alert of its own.
        QCOMPARE(w.snackBar(), shown);
        // The casts are there because QCOMPARE needs both sides to have the same pointer type.
        QCOMPARE(page->currentBody(), static_cast<QWidget*>(page->errorPage()));
        QVERIFY(page->errorPage()->isVisible());
        // In the error state the menu does not exist, while the close button exists but is hidden,
        // so the two are checked in different ways.
        QVERIFY(!page->actionsMenu());
        QVERIFY(!page->closeButton()->isVisible());

        // The reload fails again: after the loading state that is a new
        // error, shown again.
        const Recorded again{{"code", -32000}, {"message", serverText.toStdString()}};
        // Integrations are asked for when the page loads, so failing that request makes the reload
        // itself fail.
        QVERIFY(_service.failNext({{"method", "getActiveIntegrations"}, {"rpcError", again}}));
        click(page->errorPage()->reloadButton());
        // The old alert is used here as an address only. The test waits for an alert that is a
        // different object, which the same error text alone would not show.
        QTRY_VERIFY_WITH_TIMEOUT(w.snackBar() && w.snackBar() != shown, kWait);
        QCOMPARE(page->currentBody(), static_cast<QWidget*>(page->errorPage()));
        // The next reload brings the conversation back.
        click(page->errorPage()->reloadButton());
        // The queued failure is used up, so this load gets the service's real answer.
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->currentBody(), static_cast<QWidget*>(page->chatView()));
    }

    // A message into the open dialog, or a new dialog's first text, that the
    // service does not take comes back into the box with the conversation.
    void failedSendKeepsTheText_data() {
        // Each row gives the failure as the instruction the service takes, and the number decides
        // which request is made: the one with a dialog sends a message, the other starts a dialog.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QByteArray>("failure");
        // clang-format off
        QTest::newRow("message refused") << kSmsPhone << QByteArray(R"({"method":"sendMessage","result":false})");
        // An error answer, unlike the row before, where the call succeeds but its result is false.
        // The text must survive both.
        QTest::newRow("message, error answer") << kSmsPhone << QByteArray(R"({"method":"sendMessage","rpcError":{"code":-32000,"message":"Too many messages for this number"}})");
        QTest::newRow("first text, error answer") << kNewSmsPhone << QByteArray(R"({"method":"initiateNewSmsDialogByManager","rpcError":{"code":-32000,"message":"Invalid to"}})");
        // A failure at the HTTP level, where there is no RPC error to read.
        QTest::newRow("first text, server error") << kNewSmsPhone << QByteArray(R"({"method":"initiateNewSmsDialogByManager","httpStatus":500})");
        // clang-format on
    }
    void failedSendKeepsTheText() {
        QFETCH(QString, phone);
        QFETCH(QByteArray, failure);
        // One sender, and it is the open dialog's own. So neither number brings up the picker, and
        // the typed text goes out at once in every row.
        QVERIFY(project(Recorded::array({smsIntegration("telnyx")}),
                        Recorded::array({smsSender(kSmsSender, "telnyx")})));
        Rig rig;
        Window w(rig.context());
        QPointer<SMSMessengerDialogChatView> page = w.open(phone);
        QVERIFY(waitLoaded(page));
        const Recorded instruction = Recorded::parse(failure.toStdString());
        QVERIFY(_service.failNext(instruction));
        typeAndSend(page, "Hello from the page");
        // The method to wait for is read from the row's own instruction, so the two cannot drift
        // apart.
        const QString method = QString::fromStdString(instruction.at("method").get<std::string>());
        // A failed request is recorded as well, so this wait shows that the text was really sent
        // before its return is checked.
        QTRY_COMPARE_WITH_TIMEOUT(countOf(method), 1, kWait);
        // All three have to hold together: the loaded state, the chat in front, and the text in
        // the box. The text alone could be seen behind an error page.
        auto restored = [&] {
            return loadedOf(page) && page->currentBody() == page->chatView() &&
                   page->chatView()->input()->toPlainText() == "Hello from the page";
        };
        // Failures may take either of two ways: straight back to the conversation, or to the error
        // page first. The test accepts both and presses reload on the second.
        QTRY_VERIFY_WITH_TIMEOUT(restored() || page->currentBody() == page->errorPage(), kWait);
        if (!restored()) click(page->errorPage()->reloadButton());
        QTRY_VERIFY_WITH_TIMEOUT(restored(), kWait);
    }

    // A conversation that showed its error page and came back with the
    // service stays as it is through a later outage and return of another
    // address: no loading view, and the box keeps the text being typed and
    // the keyboard.
    void outageLaterKeepsTheConversation() {
        // Probes every 50 ms make the outage and the return quick. The availability object is
        // shared by the whole program, so the guard below restores the normal timing even when a
        // check ends the test early.
        serviceAvailability().setTiming(std::chrono::milliseconds(50), std::chrono::seconds(2));
        const auto restore = qScopeGuard([] {
            serviceAvailability().setTiming(ServiceAvailability::kProbeInterval,
                                            ServiceAvailability::kProbeTimeout);
        });
        // Counts the returns: the first outage has to give one, the later outage a second.
        QSignalSpy returned(&serviceAvailability(), &ServiceAvailability::returned);
        // One failed request is enough: the page's first load gets 503 and shows its error page,
        // and the service is already answering when the probe asks.
        QVERIFY(_service.failNext({{"method", "getActiveIntegrations"}, {"httpStatus", 503}}));
        Rig rig;
        Window w(rig.context());
        QPointer<SMSMessengerDialogChatView> page = w.open(kSmsPhone);
        // With such short probes the error page may be gone before the test looks at it, so a
        // watcher notes that it appeared.
        const test::ErrorPageWatch error(page);
        QTRY_VERIFY_WITH_TIMEOUT(error.seen(), kWait);
        QVERIFY(waitLoaded(page));  // the service answered the probe
        QCOMPARE(returned.size(), 1);
        // Kept to check that the very same chat view is in front at the end, not a new one with
        // equal content.
        ChatView* chat = page->chatView();
        chat->input()->setFocus();
        QTest::keyClicks(chat->input(), "Half a sentence");
        // Records a state that is left and entered again in between, such as loading, which the
        // checks at the end could not see. The page is the connection's context, so the lambda is
        // dropped with it.
        bool leftLoaded = false;
        QObject::connect(page->bloc(), &BlocBase::stateChanged, page, [&] {
            if (!loadedOf(page)) leftLoaded = true;
        });
        // Another address than those this page loads from. The service is in fact up, so the next
        // probe finds it and the return is announced.
        serviceAvailability().reportUnavailable(_service.url("/api/v3/calls"));
        QTRY_COMPARE_WITH_TIMEOUT(returned.size(), 2, kWait);
        // Gives handlers of the return a moment to start a reload, if any would, before the
        // checks.
        QTest::qWait(50);
        QVERIFY(!leftLoaded);
        QCOMPARE(page->currentBody(), static_cast<QWidget*>(chat));
        QCOMPARE(chat->input()->toPlainText(), QString("Half a sentence"));
        // Asks the window for its focus widget rather than the application, so the result does not
        // depend on whether the test's window is the active one.
        QCOMPARE(w.window->focusWidget(), static_cast<QWidget*>(chat->input()));
    }

    // ---- leaving

    void leavesWithItsResult_data() {
        // The value is both the way the page is left and the result its opener has to get.
        QTest::addColumn<bool>("transfer");
        // clang-format off
        QTest::newRow("closed: false") << false;
        QTest::newRow("transferred: true") << true;
        // clang-format on
    }
    void leavesWithItsResult() {
        QFETCH(bool, transfer);
        Rig rig;
        Window w(rig.context());
        // A list rather than one value, so that a second call of the callback would be noticed.
        QList<std::optional<bool>> results;
        QPointer<SMSMessengerDialogChatView> page =
            w.open(kSmsPhone, {}, [&results](std::optional<bool> r) { results << r; });
        QVERIFY(waitLoaded(page));
        test::LogCapture logs;
        // Stays null in the row that closes the dialog, so the check after the page has left holds
        // for both rows.
        QPointer<ModalOverlay> sheet;
        if (transfer) {
            // The sheet's list of colleagues comes only after the page left.
            QVERIFY(_service.failNext({{"method", "getProjectStaffList"}, {"delayMs", 600}}));
            // choose() acts as if the entry had been picked from the pop-up, without opening it.
            page->actionsMenu()->choose(ActionsMenu::transfer);
            sheet = page->contactSheet();
            QVERIFY(sheet);
            // Looked up through the window as well, to be sure the sheet is the one overlay open
            // there.
            QList<ModalOverlay*> open = ModalOverlay::openOverlays(w.window.get());
            QCOMPARE(open.size(), 1);
            auto* book = open.at(0)->content()->findChild<ContactBookView*>();
            QVERIFY(book);
            // The contact book is told that it picks a colleague for this dialog and which
            // controller to report to; without the dialog id and the host bloc its choice could
            // not reach this page.
            QVERIFY(book->options().isTransferDialog);
            QCOMPARE(book->options().dialogId, std::optional<QString>(kSmsDialog));
            QCOMPARE(book->options().hostBloc, static_cast<QObject*>(page->bloc()));
            QCOMPARE(book->options().phone, std::optional<QString>(kSmsPhone));
            // The picker's choice reaches the controller as this event.
            page->bloc()->add(SMSMessengerDialogChatTransferDialogEvent{kSmsDialog, "9201", "Yours"});
            QTRY_COMPARE_WITH_TIMEOUT(countOf("transferDialog"), 1, kWait);
            QCOMPARE(textOf(paramsOf("transferDialog").at(0), "dialogId"), kSmsDialog);
        } else {
            // "No" only closes the question.
            click(page->closeButton());
            // A QPointer, since the question is deleted when answered.
            QPointer<ModalOverlay> question = page->closeConfirmation();
            QVERIFY(question);
            QCOMPARE(question->content()->findChild<QLabel*>("closeDialogTitle")->text(),
                     QString("Are you sure you want to end the conversation?"));
            click(question->content()->findChild<QWidget*>("closeDialogNo"));
            QTRY_VERIFY(!question);
            // "No" must leave the service untouched, so the single request counted later belongs
            // to "Yes".
            QCOMPARE(countOf("closeDialog"), 0);
            click(page->closeButton());
            // The earlier question is gone, so the new one has to be fetched again.
            question = page->closeConfirmation();
            click(question->content()->findChild<QWidget*>("closeDialogYes"));
            QTRY_VERIFY(!question);
            QTRY_COMPARE_WITH_TIMEOUT(countOf("closeDialog"), 1, kWait);
            QCOMPARE(textOf(paramsOf("closeDialog").at(0), "dialogId"), kSmsDialog);
        }
        // The page deletes itself from the navigator only after the service has answered, hence
        // the long wait.
        QTRY_VERIFY_WITH_TIMEOUT(!page, kWait);
        // The sheet went with the page.
        QVERIFY(!sheet);
        // Exactly one entry: false after closing, true after transferring.
        QCOMPARE(results, QList<std::optional<bool>>{transfer});
        QCOMPARE(w.top(), QString("/core"));
        if (transfer) {
            // The late list reaches no sheet of the page that went.
            QVERIFY(ModalOverlay::openOverlays(w.window.get()).isEmpty());
            // Waits until the delayed answer is in the log, because only then does the missing log
            // line below prove that no view took the list.
            QTRY_VERIFY_WITH_TIMEOUT(!logs.matching("getProjectStaffList").filter("<<").isEmpty(), kWait);
            QCoreApplication::processEvents();
            QVERIFY(logs.matching("EmployeesView:setState").isEmpty());
        }
    }

    // ---- what the menu's entries open

    void menuActions_data() {
        // Each row is one entry of the menu. The last column says whether the number belongs to a
        // known client, which changes the menu and the title.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("client");
        // clang-format off
        QTest::newRow("create contact") << "create" << false;
        QTest::newRow("add to existing") << "add" << false;
        QTest::newRow("scout info") << "scout" << false;
        QTest::newRow("edit contact, the client's name in the title") << "edit" << true;
        // clang-format on
    }
    void menuActions() {
        QFETCH(QString, action);
        QFETCH(bool, client);
        // A name the service keeps as typed, markup included.
        const QString name = QStringLiteral("<b>Olena</b> Kovalenko-Shevchenko of the Lamp Shop");
        // Made before the page opens, because the page looks the client up by number while it
        // loads.
        const long long clientId = client ? seedClient(name, kSmsPhone) : 0;
        if (client) QVERIFY(clientId > 0);
        QStringList opened;
        std::optional<ContactPageClientActionArgs> editor;
        // Takes the place of the real editor and scout page: the handlers only note what they were
        // asked to open, so the test can check the arguments without those pages.
        TileRoutes r;
        r.openClientEditor = [&](QWidget*, const ContactPageClientActionArgs& a) {
            editor = a;
            opened << "editor";
        };
        r.openScoutInfo = [&](QWidget*, const ScoutInfoArgs& a) {
            opened << "scout " + a.clientId + " " + a.number;
        };
        tile_routes::install(r);
        // The handlers are installed for the whole program and refer to this test's local
        // variables, so they have to be removed before those go, also after an early failure.
        // Being declared before the Rig and Window, this object outlives both.
        struct Restore {
            ~Restore() { tile_routes::install({}); }
        } restore;
        Rig rig;
        Window w(rig.context());
        // The visitor id the opener knows. It shows up in the new contact below, while the scout
        // entry prefers the id found with the dialog.
        QPointer<SMSMessengerDialogChatView> page = w.open(kSmsPhone, "GA1.2.3.4");
        QVERIFY(waitLoaded(page));
        ActionsMenu* menu = page->actionsMenu();
        if (client) {
            // The name is user input: shown as plain text its tags stay visible characters. It is
            // also too long for the header, so it ends in dots and the full name is in the
            // tooltip, escaped there because Qt renders tooltips with markup as rich text.
            QVERIFY(page->nameLabel()->isVisible());
            QCOMPARE(page->nameLabel()->textFormat(), Qt::PlainText);
            QVERIFY(page->nameLabel()->text().startsWith("<b>Olena</b>"));
            QVERIFY(page->nameLabel()->text().size() < name.size());
            QVERIFY(page->nameLabel()->text().endsWith("..."));
            QVERIFY(page->nameLabel()->toolTip().contains(name.toHtmlEscaped()));
        } else {
            QVERIFY(!page->nameLabel()->isVisible());
        }
        if (action == "create") {
            menu->choose(ActionsMenu::createContact);
            QCOMPARE(opened, QStringList{"editor"});
            // std::get throws when the editor was opened with the other kind of arguments, so it
            // also checks that this is a new contact.
            const auto& a = std::get<CreateContactPageClientActionArgs>(*editor);
            // Saving starts disabled for the new contact and enabled for the existing one in the
            // edit branch.
            QVERIFY(a.isDisabledSave);
            QVERIFY(!a.crmIntegrationExists);
            QCOMPARE(a.openerBloc.data(), static_cast<QObject*>(page->bloc()));
            // The new contact comes prefilled from the chat: its number as the main phone, named
            // work, and no name yet.
            QCOMPARE(a.client.getMainPhone()->value, kSmsPhone);
            QCOMPARE(a.client.getMainPhone()->name, QString("work"));
            QCOMPARE(a.client.fullName, QString());
            QCOMPARE(a.client.googleClientId, std::optional<QString>("GA1.2.3.4"));
            QCOMPARE(a.client.projectId, 1001);
        } else if (action == "edit") {
            menu->choose(ActionsMenu::editContact);
            QCOMPARE(opened, QStringList{"editor"});
            const auto& a = std::get<EditContactPageClientActionArgs>(*editor);
            // The id the service gave the seeded client, so the page found the contact by its
            // number alone.
            QCOMPARE(a.contactId, std::optional<long long>(clientId));
            QCOMPARE(a.number, kSmsPhone);
            QVERIFY(!a.isDisabledSave);
            QCOMPARE(a.openerBloc.data(), static_cast<QObject*>(page->bloc()));
        } else if (action == "add") {
            menu->choose(ActionsMenu::addToExisting);
            QVERIFY(page->contactSheet());
            auto* book = page->contactSheet()->content()->findChild<ContactBookView*>();
            QVERIFY(book);
            // Modes of the same contact book: exactly this one may be set, as each of the others
            // would give a click on a contact another meaning.
            QVERIFY(book->options().isAddToExistingContact);
            QVERIFY(!book->options().isTransferDialog && !book->options().isNewCall &&
                    !book->options().isTransferCall && !book->options().isMainPage);
            QCOMPARE(book->options().phone, std::optional<QString>(kSmsPhone));
            QCOMPARE(book->options().hostBloc, static_cast<QObject*>(page->bloc()));
            // Kept to see the sheet disappear together with the page.
            QPointer<ModalOverlay> sheet = page->contactSheet();
            // The sheet holds this page's controller: it goes with the page.
            w.navigator->pop();
            QTRY_VERIFY(!page);
            QTRY_VERIFY(!sheet);
        } else {
            // The dialog's visitor id, found with the dialog, comes first.
            menu->choose(ActionsMenu::scoutInfo);
            QCOMPARE(opened, QStringList{"scout gcid-d-503 " + kSmsPhone});
        }
    }

    // ---- the openers

    void openers_data() {
        // The dial pad knows a number only, while a list row also hands over a visitor id.
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("opens");
        // clang-format off
        QTest::newRow("dial pad") << "dial pad" << kSmsPhone << true;
        QTest::newRow("list row") << "tile" << kSmsPhone << true;
        QTest::newRow("list row without a number") << "tile" << "" << false;
        // clang-format on
    }
    void openers() {
        QFETCH(QString, opener);
        QFETCH(QString, number);
        QFETCH(bool, opens);
        Rig rig;
        Window w(rig.context());
        if (opener == "dial pad") {
            // The dial pad is the page the shell's fragment shows at the start, so no navigation
            // is needed.
            auto* dialer = qobject_cast<DialerView*>(w.shell->fragment()->currentPage());
            QVERIFY(dialer);
            dialer->field()->setText(number);
            // The SMS key appears after a number is in the field, possibly a turn later.
            QTRY_VERIFY(dialer->pad()->button(DialerKey::sms)->isVisible());
            click(dialer->pad()->button(DialerKey::sms));
        } else {
            tile_routes::openSmsChat(w.shell, {number, QStringLiteral("GA1.2.3.4")});
        }
        // Without a number no page opens: the shell stays on top and a notice says why.
        if (!opens) {
            QCOMPARE(w.top(), QString("/core"));
            QCOMPARE(w.snack(), QString("Contact has no number"));
            return;
        }
        QCOMPARE(w.top(), QString("SMSMessengerDialogChatView"));
        QPointer<SMSMessengerDialogChatView> page = w.page();
        QVERIFY(page);
        QCOMPARE(page->args().phone, number);
        // The row's visitor id has to arrive unchanged, and the dial pad must not make one up.
        QCOMPARE(page->args().clientId, opener == "tile" ? QString("GA1.2.3.4") : QString());
        QVERIFY(waitLoaded(page));
        QCOMPARE(loadedOf(page)->dialog->dialogId, kSmsDialog);
    }

    // ---- calls (Kamailio)

    // With four live calls the page's Call dials; with five it refuses.
    void callActionKeepsTheFiveCallLimit() {
        // The engine under test is extension 101; 102 fills its lines and 103 is the number the
        // chat is opened on. All three have to be registered before anyone dials.
        EngineFixture e("101", ringWhileTalking());
        FarEnd caller("102");
        FarEnd target("103");
        QVERIFY(e.waitRegistered() && caller.waitRegistered() && target.waitRegistered());
        Rig rig;
        // The shell gets the fixture's bloc, so the limit is checked against the engine's real
        // calls.
        Window w(rig.context(e.bloc.get(), &e.telephony));
        QPointer<SMSMessengerDialogChatView> page = w.open("103");
        QVERIFY(waitLoaded(page));
        // Five calls from the same far end. None is answered: ringing calls count towards the
        // limit too.
        for (int i = 0; i < 5; ++i)
            caller.dial("101");
        QVERIFY(e.waitCalls(5));
        page->actionsMenu()->choose(ActionsMenu::call);
        // The refusal is immediate, and the chat stays on top with the number of calls unchanged.
        QCOMPARE(w.snack(), QString("You have reached maximum active calls"));
        QCOMPARE(w.top(), QString("SMSMessengerDialogChatView"));
        QCOMPARE(e.s().calls->size(), 5);
        // One call fewer: the same entry dials. Had the refused one sent an
        // INVITE, it would have reached the target before this one.
        caller.listener.lastCall()->hangup();
        // The app has to see the hang-up first; choosing the entry while it still counts five
        // calls would be refused again.
        QVERIFY(e.waitCalls(4));
        page->actionsMenu()->choose(ActionsMenu::call);
        QTRY_COMPARE_WITH_TIMEOUT(target.count(sip::CallStateKind::CallInitiation), 1, 8000);
        QCOMPARE(w.top(), QString("CallView"));
        QVERIFY(e.waitCalls(5));
        // Looked at once more after the engine has its fifth call, so that a second invitation
        // arriving late is caught as well.
        QCOMPARE(target.count(sip::CallStateKind::CallInitiation), 1);
        // The calls are ended and seen to be gone before the fixtures are destroyed; Kamailio
        // stays up for the tests that follow.
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // The call screen's Send SMS button opens the chat of the call's number;
    // a short number gets no client id even when one is known for it.
    void callScreenOpensTheChat() {
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Rig rig;
        Window w(rig.context(e.bloc.get(), &e.telephony));
        far.dial("101");
        QVERIFY(e.waitCalls(1));
        TelephonyData known;
        // Stored under the call's own number, so a lookup would find it. The check below then
        // shows that the id was left out on purpose for a short number and was not simply unknown.
        known.clientId = QStringLiteral("GA1.2.9.9");
        e.telephony.setTelephonyData(e.call(0)->number, known);
        // The call screen is opened by its route with the number, as the shell would be left on
        // its own page here.
        CallView::route(w.shell, e.call(0)->number);
        auto* view = qobject_cast<CallView*>(w.navigator->currentPage());
        QVERIFY(view);
        // A button added to the shown row becomes visible a turn later.
        QTRY_VERIFY(view->actionButton("Pick up call") && view->actionButton("Pick up call")->isVisible());
        click(view->actionButton("Pick up call"));
        // The far end's confirmation is the proof that the call was answered; the SMS button is
        // looked for in the call's row after that.
        QTRY_COMPARE_WITH_TIMEOUT(far.count(sip::CallStateKind::Confirmed), 1, 8000);
        // A button added to the shown row becomes visible a turn later.
        QTRY_VERIFY(view->actionButton("Send SMS") && view->actionButton("Send SMS")->isVisible());
        click(view->actionButton("Send SMS"));
        QCOMPARE(w.top(), QString("SMSMessengerDialogChatView"));
        QCOMPARE(w.page()->args().phone, QString("102"));
        // Empty although an id was stored for 102.
        QCOMPARE(w.page()->args().clientId, QString());
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // ---- screenshots

    void screenshots() {
        // Pictures are made on request, so an ordinary run skips this slot and is not slowed down
        // by it.
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        {
            // A call that rings while the chat is open: the shell's ringing
            // bar over the chat.
            EngineFixture e("101");
            // The engine, rig and window of this block are destroyed at its end, before the second
            // rig and window are built for the other pictures.
            FarEnd far("102");
            QVERIFY(e.waitRegistered() && far.waitRegistered());
            Rig rig;
            Window w(rig.context(e.bloc.get(), &e.telephony));
            QPointer<SMSMessengerDialogChatView> page = w.open(kSmsPhone);
            QVERIFY(waitLoaded(page));
            far.dial("101");
            QVERIFY(e.waitCalls(1));
            // The bar belongs to the shell below the chat, so its own visibility is waited for
            // before the picture is taken.
            QTRY_VERIFY(w.shell->ringingOverPages()->isVisible());
            ::test::shootWindow(w.window.get(), "sms_chat_ringing_bar");
            e.bloc->add(EndAllCallsVoIPEvent{});
            QVERIFY(e.waitCalls(0));
        }
        Rig rig;
        Window w(rig.context());
        QVERIFY(settle());
        QPointer<SMSMessengerDialogChatView> page = w.open(kSmsPhone);
        QVERIFY(waitLoaded(page));
        // Text in the box without sending it, so the picture shows the conversation in use.
        page->chatView()->input()->setPlainText("When can I pick it up?");
        ::test::shootWindow(w.window.get(), "sms_chat_loaded");
        click(page->closeButton());
        ::test::shootWindow(w.window.get(), "sms_chat_close_confirmation");
        page->closeConfirmation()->close();
        // The overlay has to be gone before the page is popped and the next state is set up, or it
        // could show in a later picture.
        QTRY_VERIFY(ModalOverlay::openOverlays(w.window.get()).isEmpty());
        w.navigator->pop();
        QTRY_VERIFY(!page);

        page = w.open(kNewSmsPhone);
        QVERIFY(waitLoaded(page));
        // The number has no dialog and the demo project has several senders, so sending opens the
        // picker.
        typeAndSend(page, "Your order is ready");
        QVERIFY(page->senderPicker());
        ::test::shootWindow(w.window.get(), "sms_chat_sender_picker");
        page->senderPicker()->close();
        QTRY_VERIFY(ModalOverlay::openOverlays(w.window.get()).isEmpty());

        const Recorded failure{{"code", -32000}, {"message", "Too many messages for this number"}};
        // Queued now for the load event further down. Opening and closing the menu in between asks
        // the service for nothing, so the failure is still there for it.
        QVERIFY(_service.failNext({{"method", "getActiveIntegrations"}, {"rpcError", failure}}));
        ActionsMenu* menu = page->actionsMenu();
        // The inner popup() gives the QMenu, the outer one shows it below the button. It returns
        // at once, where exec() would block until the menu closed.
        menu->popup()->popup(menu->mapToGlobal(QPoint(0, menu->height())));
        QTRY_VERIFY(menu->popup()->isVisible());
        // The pop-up is a window of its own.
        QVERIFY(menu->popup()->grab().save(::test::screenshotsDir() + "/sms_chat_actions_menu.png"));
        page->actionsMenu()->popup()->close();
        // Loads the same number again through the controller. The queued failure turns this into
        // the error page with its alert, and both have to be there before the picture.
        page->bloc()->add(SMSMessengerDialogChatLoadEvent{kNewSmsPhone, {}, {}});
        QTRY_VERIFY_WITH_TIMEOUT(page->currentBody() == page->errorPage() && w.snackBar(), kWait);
        ::test::shootWindow(w.window.get(), "sms_chat_error");
        w.navigator->pop();
        QTRY_VERIFY(!page);

        // Takes SMS away from the project for the last picture. The page has to be opened after
        // this.
        QVERIFY(project(Recorded::array(), Recorded::array()));
        // The alert belongs to the window and not to the page, so it would otherwise still lie
        // over the next page.
        SnackBarHost::of(w.window.get())->hideCurrent();
        page = w.open(kSmsPhone);
        QTRY_VERIFY_WITH_TIMEOUT(page->currentBody() == page->noNumbersText()->parentWidget(), kWait);
        ::test::shootWindow(w.window.get(), "sms_chat_no_numbers");
    }
};

}  // namespace softdesk

// Supplies the program's main() for this class. The moc file is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
SOFTDESK_TEST_MAIN(softdesk::SmsChatViewTest)
#include "sms_chat_view_test.moc"
