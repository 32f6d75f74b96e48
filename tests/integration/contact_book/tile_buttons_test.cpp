// The tile buttons and the contact action tray over real calls: the call
// engine over the real SIP agent through Kamailio on loopback, second agents
// or sipp as the far ends. Every tap is followed to what reaches the far end.
// With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes the rows and the
// three trays at 320x568 and 600x800 as PNG files.

#include "support/test_main.h"
#include "support/voip_engine_fixture.h"
#include "support/window_screenshots.h"

#include "bloc/contact_book/tile/menu_tile_children_widget.h"
#include "bloc/contact_book/tile/menu_tile_widget.h"
#include "bloc/contact_book/tile/tile_action_button.h"
#include "bloc/contact_book/tile/tile_add_button.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_menu_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/contact_book/tile/tile_transfer_button.h"
#include "bloc/contact_book/tile/tile_transfer_dialog_button.h"
#include "bloc/core/view/core_page.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace softdesk {

using sip::CallStateKind;
using test::EngineFixture;
using test::FarEnd;

namespace {

// Leaves an incoming call ringing while another call is up. The "second ring" row and the
// five-call test both need several incoming calls alive at once, so they start their engine with
// these settings.
Settings ringWhileTalking() {
    Settings s;
    s.voIPSettings.declineInbound = false;
    return s;
}

// A list page on the shell: the shell page is the navigator's root (so the
// call screen finds the engine), the rows lie over it at its full size.
struct Shell : QObject {
    // Member order matters: the navigator's initialiser uses the window, and the list is created
    // as a child of the page. The window alone is held by a smart pointer; the navigator is its
    // child and goes with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* page;
    QWidget* list;
    QVBoxLayout* rows;

    explicit Shell(VoIPBloc* voip, TelephonyDataStoreRepository* telephony, QSize size = QSize(320, 568))
        : page(new CorePage(CorePageContext{nullptr, voip, nullptr, telephony})), list(new QWidget(page)) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(size);
        DisplayMetrics::instance().setWindow(window.get());
        // This first push makes the page the root of the history. Tests count from it: "/core"
        // alone is one entry, and an opened call screen makes two.
        navigator->push("/core", page);
        // A child widget does not paint a background by default, so without this the page would
        // show through between the rows.
        list->setAutoFillBackground(true);
        rows = new QVBoxLayout(list);
        rows->setContentsMargins(12, 12, 12, 12);
        rows->setSpacing(4);
        // The stretch stays the last item and presses the rows to the top. add() relies on it
        // being there.
        rows->addStretch(1);
        // The list is in no layout of the page, so nothing resizes it by itself. The filter below
        // copies each new page size to it.
        page->installEventFilter(this);
        window->show();
        // Set by hand once the window is shown, so that the list also fits when no further resize
        // arrives. Raising it puts it above the other children of the page, so that taps land on
        // the rows.
        list->setGeometry(page->rect());
        list->raise();
        QCoreApplication::processEvents();
    }
    // Returning false lets the page handle its own resize as usual; the filter only looks on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == page && event->type() == QEvent::Resize) list->setGeometry(page->rect());
        return false;
    }
    // A row: the name on the left, the control at the end.
    template <typename W>
    W* add(const QString& name, W* control) {
        // Created without a parent because inserting it in the layout hands it to the list. The
        // control goes back to the caller with its own type, so a test can keep it and reach its
        // button.
        auto* row = new QWidget();
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(name);
        label->setTextFormat(Qt::PlainText);
        line->addWidget(label, 1);
        line->addWidget(control, 0, Qt::AlignVCenter);
        // Inserts before the closing stretch. With no rows the count is 1 and the row goes to
        // index 0; the next finds a count of 2 and goes to index 1, so rows keep the order in
        // which they were added.
        rows->insertWidget(rows->count() - 1, row);
        // A child added to a window that is already visible otherwise stays hidden until the event
        // loop runs. Showing it here lets click() be used straight away, since that demands a
        // visible widget.
        row->show();
        return control;
    }
    QString top() const { return navigator->currentRouteName(); }
    // Gives an empty string when no bar is up, so a comparison with an expected message fails
    // plainly and no null pointer is followed.
    QString snack() const {
        SnackBar* bar = SnackBarHost::of(window.get())->current();
        return bar ? bar->spec().message : QString();
    }
};

// A sheet over the window holding one control, as the call screen's
// new-call and transfer sheets hold the book.
template <typename W>
W* inSheet(QWidget* window, W* control, ModalOverlay** overlay) {
    // The overlay is handed back through the pointer argument and the control as the result,
    // because tests tap the one and watch the other close.
    auto* content = new QWidget();
    content->setMinimumHeight(120);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(control);
    *overlay = ModalOverlay::open(window, content, ModalOverlay::Placement::sheet);
    // Lets the sheet be laid out and shown before a test aims at the centre of its control.
    QCoreApplication::processEvents();
    return control;
}

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the calling
// test runs on to its next check.
void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The leading colons start the lookup at the global namespace, so it cannot stop at a test
// namespace inside softdesk.
void shoot(QWidget* window, const QString& name) { ::test::shootWindow(window, name); }

// What the client editor and the other later pages were asked to open.
struct RecordedRoutes {
    // The editor's arguments are kept whole so that tests can look into them. The other routes
    // leave one line of text each in the list below, in the order in which they were opened.
    std::vector<ContactPageClientActionArgs> editors;
    QStringList opened;
    RecordedRoutes() {
        // The routes are installed for the whole process and their lambdas hold this object's
        // address. It must therefore stay in place and live as long as any tap that may open a
        // route.
        TileRoutes r;
        r.openClientEditor = [this](QWidget*, const ContactPageClientActionArgs& a) {
            editors.push_back(a);
            opened << "editor";
        };
        r.openSmsChat = [this](QWidget*, const SMSMessengerDialogChatArgs& a) { opened << "sms " + a.phone; };
        r.openScoutInfo = [this](QWidget*, const ScoutInfoArgs& a) { opened << "scout " + a.clientId; };
        r.openAccompanyingMessageDialog = [this](QWidget*, const TransferDialogArgs& a) {
            opened << "transfer dialog " + a.dialogId + " " + a.tarnId;
        };
        r.openAddToExistingContactSheet = [this](QWidget*, const AddToExistingContactArgs& a) {
            opened << "add to existing " + a.phone;
        };
        tile_routes::install(r);
    }
    // Installs an empty set so that no later test calls a lambda that points at a destroyed
    // recorder.
    ~RecordedRoutes() { tile_routes::install({}); }
};

User demoUser(bool crm) {
    User u = test::demoUser("101");
    u.crmIntegrationExists = crm;
    return u;
}

}  // namespace

// The slots run in the order of their declaration and share one Kamailio. The tile routes, the
// snack bar time scale and the tooltip delay are process-wide too, so a test that changes one of
// them affects those after it unless it puts the value back.
class TileButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A failure in this slot makes Qt Test skip all the tests, so a missing certificate gives
        // one clear message and not a timeout in each test.
        QVERIFY2(QFile::exists(sip::test::certDir() + "/ca.crt"), "test certificates missing");
        QVERIFY2(_kamailio.start(), "Kamailio did not start");
        SnackBarHost::setTimeScale(0.05);
    }
    void init() {
        // Runs before every test and every data row. A server that has died is cleared away and
        // started again, so that its loss does not fail all the rows that follow.
        if (_kamailio.running()) return;
        _kamailio.stop();
        QVERIFY2(_kamailio.start(), "Kamailio did not start again");
    }

    // Which button a book row gets, and when a transfer is offered: only
    // on a talking call with nothing else ringing, never on a disabled
    // row. The buttons follow the engine as the calls change.
    void enabledPerCallState_data() {
        // The first column is a keyword that the test turns into real calls. The other two are the
        // row's own disabled flag and whether the transfer button must end up enabled.
        QTest::addColumn<QString>("calls");
        QTest::addColumn<bool>("rowDisabled");
        QTest::addColumn<bool>("transfer");
        // clang-format off
        QTest::newRow("no call")                << "none"        << false << false;
        QTest::newRow("dialled, far end rings") << "dialling"    << false << false;
        QTest::newRow("incoming rings")         << "ringing in"  << false << false;
        QTest::newRow("talking")                << "talking"     << false << true;
        QTest::newRow("talking, own row")       << "talking"     << true  << false;
        QTest::newRow("talking, another rings") << "second ring" << false << false;
        // clang-format on
    }
    void enabledPerCallState() {
        QFETCH(QString, calls);
        QFETCH(bool, rowDisabled);
        QFETCH(bool, transfer);
        // Each data row builds its own engine and far ends, so no call is carried over from the
        // row before.
        EngineFixture e("101", ringWhileTalking());
        FarEnd far("102");
        FarEnd other("103");
        QVERIFY(e.waitRegistered() && far.waitRegistered() && other.waitRegistered());
        // Declared after the engine and so destroyed before it: the buttons inside hold a pointer
        // to the engine's bloc.
        Shell s(e.bloc.get(), &e.telephony);
        TileActionButton::Options o;
        o.number = "104";
        o.isDisabled = rowDisabled;
        auto* call = s.add("call", new TileActionButton(e.bloc.get(), o));
        o.isTransferCall = true;
        auto* transferRow = s.add("transfer", new TileActionButton(e.bloc.get(), o));
        // One options object serves all three rows, so the flag of the previous row has to be
        // cleared before the next is set. Otherwise the third row would ask for a call transfer
        // and a dialog hand-over together.
        o.isTransferCall = false;
        o.isTransferDialog = true;
        o.isTransferDialogDisabled = rowDisabled;
        o.dialogId = QStringLiteral("d1");
        o.tarnId = QStringLiteral("t1");
        auto* dialog = s.add("dialog", new TileActionButton(e.bloc.get(), o));
        // The cast gives null for any other class, so the checks below prove which kind of button
        // the options selected.
        auto* transferButton = qobject_cast<TileTransferButton*>(transferRow->button());
        QVERIFY(qobject_cast<TileCallButton*>(call->button()));
        QVERIFY(transferButton);
        QVERIFY(qobject_cast<TileTransferDialogButton*>(dialog->button()));

        if (calls == "dialling") {
            e.bloc->add(CallTheNumberVoipEvent{"102", "", ExtendedCallTypes::outgoing});
            // Waits until the INVITE has really arrived at the far end. Checking earlier could
            // pass merely because no call existed yet.
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        } else if (calls == "ringing in") {
            far.dial("101");
            QVERIFY(e.waitCalls(1));
            QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::connecting, 8000);
        } else if (calls == "talking" || calls == "second ring") {
            e.bloc->add(CallTheNumberVoipEvent{"102", "", ExtendedCallTypes::outgoing});
            QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
            // lastCall() is used only after the count above has reached one, when there is a call
            // to answer.
            QVERIFY(far.listener.lastCall()->answer(far.ua.callOptions()));
            QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
            // Settles the talking state before a second call is added. In the "second ring" row
            // the button is seen enabled here, so finding it disabled later must come from the new
            // call and not from a slow start.
            QTRY_COMPARE(transferButton->isEnabled(), !rowDisabled);
            if (calls == "second ring") {
                other.dial("101");
                QVERIFY(e.waitCalls(2));
            }
        }
        // The state arrives through events, hence the retry. For "second ring" the expected value
        // turns from true to false once the other call is known.
        QTRY_COMPARE(transferButton->isEnabled(), transfer);
        QCOMPARE(transferButton->isActive(), transfer);
        // Calls and dialog hand-overs do not depend on the call state.
        QCOMPARE(call->button()->isEnabled(), !rowDisabled);
        QCOMPARE(dialog->button()->isEnabled(), !rowDisabled);

        // Ends the calls and waits for none to remain, so that the engine and the far ends are not
        // torn down in the middle of a call.
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // "Transfer to 101" from the transfer sheet on a talking call: the far
    // end gets the REFER to 101 and the sheet closes.
    void transferTo101() {
        EngineFixture e("102");
        QVERIFY(e.waitRegistered());
        sip::test::Sipp sipp;
        sipp.startAnswerer("answerer_refer.xml", 5080);
        // The answerer has to be running before the call is placed, or there would be nobody to
        // take the INVITE.
        QVERIFY(sipp.waitForStarted());
        Shell s(e.bloc.get(), &e.telephony);
        e.bloc->add(CallTheNumberVoipEvent{"sipp5080", "", ExtendedCallTypes::outgoing});
        QVERIFY(e.waitCalls(1));
        QTRY_COMPARE_WITH_TIMEOUT(e.call(0)->extendedStatus, ExtendedCallStatuses::progress, 8000);
        TileActionButton::Options o;
        o.number = "101";
        o.isTransferCall = true;
        ModalOverlay* sheet = nullptr;
        auto* row = inSheet(s.window.get(), new TileActionButton(e.bloc.get(), o), &sheet);
        // Becomes null when the overlay is destroyed. The plain pointer would dangle by then, so
        // only this one may be used to see that the sheet is gone.
        QPointer<ModalOverlay> open(sheet);
        // The button is built after the call was answered, but it may still need events to pass
        // before it is enabled. A tap before that would transfer nothing.
        QTRY_VERIFY(row->button()->isEnabled());
        click(row->button());
        QCOMPARE(s.snack(), QString("Transfer to 101"));
        QTRY_VERIFY(!open);
        // Asks first whether the scenario ran to its end, and prints the tail of its output if
        // not. Only then is the message log searched for the REFER.
        QVERIFY2(sipp.finishedOk(), qPrintable(sipp.output().right(2000) + sipp.errors()));
        QVERIFY2(sipp.messages().contains("Refer-To: <sip:101@"), qPrintable(sipp.messages().right(3000)));
        // The transferred call must also leave this engine; nothing in the test hangs it up.
        QVERIFY(e.waitCalls(0));
    }

    // A call button dials a written number as its digits: from the list
    // page it opens the call screen; from a sheet over the call screen it
    // dials, opens no second screen and closes the sheet.
    void callButtonDials() {
        EngineFixture e("101");
        FarEnd far("102");
        FarEnd second("103");
        QVERIFY(e.waitRegistered() && far.waitRegistered() && second.waitRegistered());
        Shell s(e.bloc.get(), &e.telephony);
        // A number without digits is not dialled; the user is told.
        auto* empty = s.add("Nobody", new TileCallButton(e.bloc.get(), std::nullopt, "+ ( ) -"));
        // The text holds only signs and spaces, so nothing is left once they are dropped. The
        // message must appear and the call list must stay empty.
        click(empty);
        QTRY_COMPARE(s.snack(), QString("Contact has no number"));
        QCOMPARE(e.bloc->state().calls->size(), std::size_t(0));
        auto* button = s.add("Anna", new TileCallButton(e.bloc.get(), QString("visitor-1"), "+1 02"));
        // "+1 02" loses its plus and its space and is dialled as "102", which is the number the
        // second agent registered. The call arriving there proves the clean-up.
        click(button);
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QCOMPARE(e.call(0)->number, QString("102"));
        QCOMPARE(s.top(), QString("CallView"));
        // The two entries are the shell page and the call screen. The same count is checked again
        // after the dial from the sheet, where a second call screen would make it three.
        QCOMPARE(s.navigator->history().size(), 2);

        ModalOverlay* sheet = nullptr;
        auto* inCall = inSheet(s.window.get(),
                               new TileCallButton(e.bloc.get(), std::nullopt, "103", false, true), &sheet);
        QPointer<ModalOverlay> open(sheet);
        click(inCall);
        // This far end counts only its own calls, so the one seen here is the new call and not the
        // first, which is still up.
        QTRY_COMPARE_WITH_TIMEOUT(second.count(CallStateKind::CallInitiation), 1, 8000);
        QTRY_VERIFY(!open);
        QCOMPARE(s.navigator->history().size(), 2);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // With five live calls every dial control only shows the alert and
    // sends no INVITE; with four the same button dials.
    void fiveCallLimit() {
        EngineFixture e("101", ringWhileTalking());
        FarEnd caller("102");
        FarEnd target("103");
        QVERIFY(e.waitRegistered() && caller.waitRegistered() && target.waitRegistered());
        Shell s(e.bloc.get(), &e.telephony);
        auto* plain = s.add("client", new TileCallButton(e.bloc.get(), QString("visitor-1"), "103"));
        TileActionButton::Options o;
        o.number = "103";
        auto* employee = s.add("employee", new TileActionButton(e.bloc.get(), o));
        // Changed only after the employee row was built, so it applies to the button in the sheet
        // alone.
        o.closeOnCall = true;
        ModalOverlay* sheet = nullptr;
        auto* inSheetRow = inSheet(s.window.get(), new TileActionButton(e.bloc.get(), o), &sheet);
        QPointer<ModalOverlay> open(sheet);

        for (int i = 0; i < 5; ++i)
            caller.dial("101");
        // All five must be counted before the first tap. With four, the button would dial and the
        // refusal would not be tested.
        QVERIFY(e.waitCalls(5));
        // The sheet's button comes first because the sheet lies over the list. It is closed at the
        // end of that round, and the two rows beneath are tapped afterwards. The casts give the
        // braced list a single element type.
        for (QWidget* control : {inSheetRow->button(), employee->button(), static_cast<QWidget*>(plain)}) {
            if (control != inSheetRow->button()) QVERIFY(!open);
            // Takes away the alert of the previous round. Left standing, the same text would
            // satisfy the check even if this tap had shown nothing.
            SnackBarHost::of(s.window.get())->hideCurrent();
            click(control);
            QCOMPARE(s.snack(), QString("You have reached maximum active calls"));
            QCOMPARE(e.s().calls->size(), 5);
            QCOMPARE(s.top(), QString("/core"));
            if (control == inSheetRow->button()) {
                QVERIFY(open);  // a refused call leaves the sheet open
                open->close();
                QTRY_VERIFY(!open);
            }
        }
        // One call fewer: the same button dials. Had a refused tap sent an
        // INVITE, it would have reached the target before this one.
        caller.listener.lastCall()->hangup();
        // The limit counts live calls, so the tap has to wait until the hang-up has brought the
        // engine from five to four.
        QVERIFY(e.waitCalls(4));
        click(plain);
        QTRY_COMPARE_WITH_TIMEOUT(target.count(CallStateKind::CallInitiation), 1, 8000);
        QVERIFY(e.waitCalls(5));
        // Counted again after the engine is back at five calls, so that an INVITE arriving a
        // little later than the first would also be noticed.
        QCOMPARE(target.count(CallStateKind::CallInitiation), 1);
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

    // The tray's buttons by CRM integration, linked client and visitor id;
    // every action opens what it names with the entry's data.
    void menuVariants_data() {
        // A client id of -1 means no linked client, and an empty popup list means that the tray
        // must have no "more" button. The labels are compared with their line breaks and in order,
        // so "Scout is empty" and "Scout is\nempty" are different results.
        QTest::addColumn<bool>("crm");
        QTest::addColumn<qlonglong>("contactId");  // -1: none
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("popup");
        // clang-format off
        QTest::newRow("CRM, linked") << true << 7LL << "visitor-1"
            << QStringList{"Message\n", "Scout\ninfo", "Copy\n"} << QStringList();
        QTest::newRow("CRM, no visitor") << true << -1LL << ""
            << QStringList{"Message\n", "Scout is empty", "Copy\n"} << QStringList();
        QTest::newRow("linked") << false << 7LL << "visitor-1"
            << QStringList{"Edit \ncontact", "Message\n", "Scout\ninfo", "Copy\n"} << QStringList();
        QTest::newRow("linked, no visitor") << false << 7LL << ""
            << QStringList{"Edit \ncontact", "Message\n", "Scout is\nempty", "Copy\n"} << QStringList();
        QTest::newRow("not linked") << false << -1LL << "visitor-1"
            << QStringList{"Create new\ncontact", "Add to\nexisting", "Message\n"}
            << QStringList{"Scout info", "Copy"};
        QTest::newRow("not linked, no visitor") << false << -1LL << ""
            << QStringList{"Create new\ncontact", "Add to\nexisting", "Message\n"}
            << QStringList{"Scout is empty", "Copy"};
        // clang-format on
    }
    void menuVariants() {
        QFETCH(bool, crm);
        QFETCH(qlonglong, contactId);
        QFETCH(QString, clientId);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, popup);
        RecordedRoutes routes;
        QWidget window;
        window.resize(320, 568);
        auto* layout = new QVBoxLayout(&window);
        const std::optional<long long> linked =
            contactId < 0 ? std::nullopt : std::optional<long long>(contactId);
        // A plain object is enough: the test only checks that its address reaches the editor's
        // arguments.
        QObject historyBloc;
        auto* tray = new MenuTile(linked, clientId, "", "380501234567", demoUser(crm), &historyBloc, &window);
        layout->addWidget(tray);
        window.show();

        QStringList shown;
        for (TileMenuButton* b : tray->tileButtons())
            shown << b->label();
        QCOMPARE(shown, labels);
        // The button for further actions exists exactly when some actions did not go on the tray
        // itself.
        QCOMPARE(bool(tray->moreButton()), !popup.isEmpty());
        QList<QAction*> items = tray->moreMenu() ? tray->moreMenu()->actions() : QList<QAction*>();
        QStringList itemTexts;
        for (QAction* a : items)
            itemTexts << a->text();
        QCOMPARE(itemTexts, popup);

        // Scout only with a visitor id; the picture greys with it.
        QAction* scoutItem = items.isEmpty() ? nullptr : items.first();
        TileMenuButton* scout = nullptr;
        for (TileMenuButton* b : tray->tileButtons())
            if (b->label().startsWith("Scout")) scout = b;
        // Scout is a tray button in the first four rows and the first popup entry in the last two.
        // Both forms must follow the visitor id and open the same route.
        if (scout) {
            QCOMPARE(scout->isEnabled(), !clientId.isEmpty());
            QCOMPARE(*scout->picture()->color(), clientId.isEmpty() ? kTileInactive : styles::kBodyText);
            click(scout);
        } else {
            QCOMPARE(scoutItem->isEnabled(), !clientId.isEmpty());
            scoutItem->trigger();
        }
        // The tap or trigger is made even when the entry is disabled, so this also proves that
        // nothing opens without a visitor id.
        QCOMPARE(routes.opened, clientId.isEmpty() ? QStringList() : QStringList{"scout visitor-1"});
        routes.opened.clear();

        // Copy puts the digits on the clipboard.
        QApplication::clipboard()->clear();
        // Copy comes last in either place: the last tray button when there is no popup, otherwise
        // the last popup entry.
        if (items.isEmpty())
            click(tray->tileButtons().last());
        else
            items.last()->trigger();
        // The clipboard was cleared just before, because every row copies the same number and the
        // text of an earlier row would pass here.
        QCOMPARE(QApplication::clipboard()->text(), QString("380501234567"));
        QCOMPARE(SnackBarHost::of(&window)->current()->spec().message, QString("Number copied to clipboard"));

        // Looked up by label because its place changes: index 0 with CRM, 1 for a linked client
        // and 2 for one that is not linked.
        click(tray->tileButtons().at(labels.indexOf("Message\n")));
        QCOMPARE(routes.opened, QStringList{"sms 380501234567"});
        routes.opened.clear();

        // The editor: edit the linked client, or a new one with the entry's
        // number as its only phone and an empty name.
        if (labels.first() == "Edit \ncontact") {
            click(tray->tileButtons().first());
            QCOMPARE(routes.editors.size(), 1u);
            // std::get throws if the arguments are of another kind, so this line also checks that
            // the editor was opened for editing and not for creating.
            const auto& edit = std::get<EditContactPageClientActionArgs>(routes.editors.front());
            QCOMPARE(edit.contactId, std::optional<long long>(7));
            QCOMPARE(edit.number, QString("380501234567"));
            QCOMPARE(edit.openerBloc.data(), &historyBloc);
        } else if (labels.first() == "Create new\ncontact") {
            click(tray->tileButtons().first());
            QCOMPARE(routes.editors.size(), 1u);
            const Client& c = std::get<CreateContactPageClientActionArgs>(routes.editors.front()).client;
            QCOMPARE(c.fullName, QString());
            QCOMPARE(c.contactDirections.phones.size(), 1u);
            QCOMPARE(c.contactDirections.phones.front().value, QString("380501234567"));
            QCOMPARE(c.contactDirections.phones.front().name, QString("work"));
            QVERIFY(c.contactDirections.phones.front().isNew);
            // The fallback tells a missing id from an empty one. With no visitor id the field must
            // hold an empty string; if it held nothing, "none" would come back and the comparison
            // would fail.
            QCOMPARE(c.googleClientId.value_or("none"), clientId);
            QCOMPARE(c.projectId, demoUser(crm).id);
            click(tray->tileButtons().at(1));
            QCOMPARE(routes.opened.last(), QString("add to existing 380501234567"));
        } else {
            // The CRM rows have neither an edit nor a create button, so no tap above may have
            // reached the editor.
            QVERIFY(routes.editors.empty());
        }
    }

    // The dialog hand-over needs the dialog and the manager id: without
    // the employee's, the button is disabled and its tooltip says why; the
    // add button hands the editor a new phone for the client; the call
    // button's tooltip waits.
    void otherButtons() {
        RecordedRoutes routes;
        // The delay is shared by all call buttons. It is shortened before the button is made, so
        // that the test need not sit through the usual wait, and set back at the end.
        TileCallButton::setTooltipDelayMs(50);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* noManager = new TileTransferDialogButton(QString("d1"), std::nullopt, "Anna", nullptr, false);
        auto* disabled = new TileTransferDialogButton(QString("d1"), QString("t1"), "Anna", nullptr, true);
        auto* full = new TileTransferDialogButton(QString("d1"), QString("t1"), "Anna", nullptr, false);
        Client client;
        client.id = 42;
        auto* add = new TileAddButton("380501234567", true, client, nullptr, &window);
        // No engine is passed because this button is never tapped; only its tooltip is watched.
        auto* call = new TileCallButton(nullptr, std::nullopt, "101");
        for (QWidget* w :
             {static_cast<QWidget*>(noManager), static_cast<QWidget*>(disabled), static_cast<QWidget*>(full),
              static_cast<QWidget*>(add), static_cast<QWidget*>(call)})
            layout->addWidget(w);
        window.show();
        // Read right after the window is shown, before the delay can run out. The same tooltip is
        // expected to be "Call" at the end of the test.
        QCOMPARE(call->toolTip(), QString());
        click(noManager);
        QVERIFY(!noManager->isEnabled());
        QCOMPARE(noManager->toolTip(), QString("The employee has no messenger account"));
        // The tap on the button without a manager id must not have opened the dialog.
        QCOMPARE(routes.opened, QStringList());
        QVERIFY(!disabled->acts());
        QVERIFY(!disabled->isEnabled());
        // Disabled by its caller, this button keeps the ordinary tooltip. Only the missing manager
        // id brings the explaining text.
        QCOMPARE(disabled->toolTip(), QString("Transfer dialog"));
        QVERIFY(full->isEnabled());
        QCOMPARE(full->toolTip(), QString("Transfer dialog"));
        click(full);
        QCOMPARE(routes.opened, QStringList{"transfer dialog d1 t1"});
        click(add);
        QCOMPARE(routes.editors.size(), 1u);
        const auto& a = std::get<AddContactPageClientActionArgs>(routes.editors.front());
        QCOMPARE(a.contactId.value_or(0), 42LL);
        QVERIFY(a.crmIntegrationExists);
        QCOMPARE(a.contact.value, QString("380501234567"));
        QCOMPARE(a.contact.type, ClientContactType::phone);
        // The new phone needs an id other than zero and the new mark, even though it has not been
        // saved yet.
        QVERIFY(a.contact.isNew && a.contact.id != 0);
        QTRY_COMPARE(call->toolTip(), QString("Call"));
        TileCallButton::setTooltipDelayMs(2000);
    }

    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        EngineFixture e("101");
        FarEnd far("102");
        QVERIFY(e.waitRegistered() && far.waitRegistered());
        Shell s(e.bloc.get(), &e.telephony);
        TileActionButton::Options o;
        o.number = "104";
        s.add("Employee 104: call", new TileActionButton(e.bloc.get(), o));
        o.isDisabled = true;
        s.add("Own row (It's you)", new TileActionButton(e.bloc.get(), o));
        o.isDisabled = false;
        o.isTransferCall = true;
        // The only row kept in a variable: its button becoming enabled is later the sign that the
        // call has been answered.
        auto* transfer = s.add("Employee 104: transfer", new TileActionButton(e.bloc.get(), o));
        o.isTransferCall = false;
        o.isTransferDialog = true;
        o.dialogId = "d1";
        o.tarnId = "t1";
        s.add("Employee 104: dialog", new TileActionButton(e.bloc.get(), o));
        s.add("Client: add number", new TileAddButton("380501234567", false, Client{}, nullptr, s.page));
        const User plain = demoUser(false);
        QObject bloc;
        // The trays go straight into the list without a name label, so each takes the full width.
        // The three cover an entry with no client, a linked client without a visitor id, and the
        // CRM case.
        s.rows->insertWidget(s.rows->count() - 1, new MenuTile(std::nullopt, "visitor-1", "", "380501234567",
                                                               plain, &bloc, s.page));
        s.rows->insertWidget(s.rows->count() - 1,
                             new MenuTile(7, "", "", "380501234567", plain, &bloc, s.page));
        s.rows->insertWidget(s.rows->count() - 1,
                             new MenuTile(7, "visitor-1", "", "380501234567", demoUser(true), &bloc, s.page));
        // The trays were inserted without being shown, so the event loop has to run once for them
        // to appear and be laid out before the picture is taken.
        QCoreApplication::processEvents();
        shoot(s.window.get(), "tile_buttons_idle");

        e.bloc->add(CallTheNumberVoipEvent{"102", "", ExtendedCallTypes::outgoing});
        QTRY_COMPARE_WITH_TIMEOUT(far.count(CallStateKind::CallInitiation), 1, 8000);
        QVERIFY(far.listener.lastCall()->answer(far.ua.callOptions()));
        // Waits for the change that the second picture is meant to show; a picture taken straight
        // after the answer could still have the idle look.
        QTRY_VERIFY_WITH_TIMEOUT(transfer->button()->isEnabled(), 8000);
        shoot(s.window.get(), "tile_buttons_talking");
        e.bloc->add(EndAllCallsVoIPEvent{});
        QVERIFY(e.waitCalls(0));
    }

private:
    // One server for the whole class: started once at the beginning and restarted only when it is
    // found dead before a test.
    sip::test::KamailioRig _kamailio;
};

}  // namespace softdesk

// The moc file included below holds the meta-object code for the test class. A Q_OBJECT class
// defined in a .cpp file needs it, or the program does not link.
SOFTDESK_TEST_MAIN(softdesk::TileButtonsTest)
#include "tile_buttons_test.moc"
