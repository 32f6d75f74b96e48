// The dialog list page on the shell page, over the shell controller and the
// local service with its pushes: the requests the page sends (as the
// service records them), the queue and "Take a dialog", the rows following
// the pushes, which chat page a row opens and what its result does, the
// empty, error and no-messenger pages, and the badge on the navigation.
// With SOFTDESK_SCREENSHOTS_DIR set, `screenshots` writes each page state
// at 320x568 and 600x800.

#include "bloc/messenger/messenger_view.h"
#include "api/api_exception.h"
#include "app/notifications/notification_taskbar.h"
#include "app/notifications/notifications_manager.h"
#include "app/translations/app_translations.h"
#include "base/app_version.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_navigation_bar.h"
#include "bloc/core/view/core_navigation_fragment.h"
#include "bloc/core/view/core_page.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_view.h"
#include "bloc/messenger/messenger_dialog_list_widget.h"
#include "bloc/messenger/messenger_view_widget.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "data_providers/api_data_providers/messenger_api_data_provider.h"
#include "env/env.h"
#include "repositories/events_repository.h"
#include "repositories/messenger_api_repository.h"
#include "root/core_platform_adapters.h"
#include "services/helpers/outside_text.h"
#include "support/await.h"
#include "support/demo_user.h"
#include "support/desktop_notifications.h"
#include "support/local_service_process.h"
#include "support/log_capture.h"
#include "support/shell_stores.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/elided_label.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/uri_helper.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace softdesk {

namespace {

using Recorded = ::LocalServiceProcess::Json;

const QString kTarnId = QStringLiteral("9101");

User messengerViewUser(bool withTarnId = true) {
    return test::signedInUser(withTarnId ? Json{{"tarnId", kTarnId.toStdString()}} : Json::object());
}

// Counts the snack bars a window shows (each is polished once, when shown).
class AlertCounter : public QObject {
public:
    int shown = 0;
    QStringList messages;
    explicit AlertCounter(QWidget* window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (auto* bar = qobject_cast<SnackBar*>(child)) {
                ++shown;
                messages << bar->spec().message;
            }
        }
        return false;
    }
};

// The shell controller over the service's demo ports with its event
// channels, and the shell page in a window with a navigator; the page
// shows navigation index 0 once open() ran.
struct Rig : test::ShellStores {
    EventsRepository events{&users};
    MessengerAPIRepository messenger{std::make_unique<MessengerAPIDataProvider>(test::quickApiClient()),
                                     &users};
    MessengerCoreMessenger coreMessenger{&messenger};
    std::optional<int> taskbarNumber;
    NotificationTaskbarRepository taskbar{std::make_unique<::test::RecordedTaskbar>(&taskbarNumber)};
    ::test::RecordedNotifications notifications;
    std::unique_ptr<CoreBloc> core;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator(window.get());
    CorePage* page = nullptr;
    std::unique_ptr<AlertCounter> alerts;

    explicit Rig(std::optional<User> user = messengerViewUser(),
                 const Settings& settings = Settings::defaultState())
        : ShellStores(user, settings) {
        CoreRepositories r = repositories();
        r.events = &events;
        r.taskbar = &taskbar;
        CoreCollaborators c;
        c.messenger = &coreMessenger;
        c.notifications = &notifications;
        c.isOnline = []() -> QCoro::Task<bool> { co_return true; };
        c.isResumed = [] { return true; };
        core = std::make_unique<CoreBloc>(r, c);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(320, 568);
        DisplayMetrics::instance().setWindow(window.get());
        alerts = std::make_unique<AlertCounter>(window.get());
    }
    ~Rig() {
        window.reset();  // the pages close their controllers first
        if (!core->isClosed()) test::await(core->close());
    }

    CorePageContext context() {
        CorePageContext context;
        context.core = core.get();
        context.user = userRepository.get();
        context.events = &events;
        context.messenger = &messenger;
        return context;
    }
    // The shell page on the Messengers item (the header first shows the
    // dialer, as at every start).
    bool open() {
        page = new CorePage(context());
        navigator->push("/core", page);
        window->show();
        core->add(NavigatePageCoreEvent{0});
        return QTest::qWaitFor([this] { return view() && view()->isVisible(); }, 5000);
    }
    MessengerView* view() const {
        return page ? qobject_cast<MessengerView*>(page->fragment()->currentPage()) : nullptr;
    }
    MessengerViewWidget* body() const { return view() ? view()->body() : nullptr; }
    MessengerBloc* bloc() const { return view() ? view()->bloc() : nullptr; }
    bool loaded() const { return bloc() && std::holds_alternative<MessengerLoadedState>(bloc()->state()); }
    QStringList rowIds() const {
        QStringList out;
        if (body())
            for (MessengerDialogRow* row : body()->rows())
                out << row->dialog().id;
        return out;
    }
    MessengerDialogRow* row(const QString& id) const {
        if (body())
            for (MessengerDialogRow* row : body()->rows())
                if (row->dialog().id == id) return row;
        return nullptr;
    }
    QString queueText() const {
        return body() && body()->queueLabel() ? body()->queueLabel()->text() : QString();
    }
    void shoot(const QString& name) { ::test::shootWindow(window.get(), name); }
};

void tap(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace

class MessengerViewTest : public QObject {
    Q_OBJECT

    LocalServiceProcess _service;

    // The list's calls the service received after `afterSeq`, by method,
    // each with the messenger id it named.
    QStringList listCalls(qint64 afterSeq) const {
        QStringList out;
        for (const Recorded& r : _service.requests()) {
            if (r.value("seq", qint64(0)) <= afterSeq) continue;
            const QString method = QString::fromStdString(r.value("rpcMethod", std::string()));
            if (!kListMethods.contains(method)) continue;
            const Recorded body =
                Recorded::parse(LocalServiceProcess::bodyOf(r).toStdString(), nullptr, false);
            const Recorded params =
                body.is_object() ? body.value("params", Recorded::object()) : Recorded::object();
            out << method + " " + QString::fromStdString(params.value("managerId", std::string("?")));
        }
        return out;
    }
    int callCount(const QString& method, qint64 afterSeq) const {
        return int(listCalls(afterSeq).filter(QRegularExpression("^" + method + " ")).size());
    }
    qint64 lastSeq() const {
        const Recorded all = _service.requests();
        return all.empty() ? -1 : all.back().value("seq", qint64(-1));
    }
    // The shell has opened its event channels and shown its first badge.
    bool settle(Rig& rig) const {
        return _service.waitForSockets(2, 10000) &&
               QTest::qWaitFor([&rig] { return rig.taskbarNumber.has_value(); }, 10000);
    }
    bool controlPush(const Recorded& body) const {
        Recorded message = body;
        message["managerId"] = kTarnId.toStdString();
        const LocalServiceProcess::Reply reply = _service.control("POST", "/control/messenger-push", message);
        return reply.ok() && reply.json().value("delivered", -1) == 1;
    }
    bool setFigures(const Recorded& figures) const {
        Recorded body = figures;
        body["managerId"] = kTarnId.toStdString();
        return _service.control("POST", "/control/messenger", body).ok();
    }
    // The shell page open on the loaded list.
    bool openLoaded(Rig& rig) const {
        return settle(rig) && rig.open() && QTest::qWaitFor([&rig] { return rig.loaded(); }, 10000);
    }

    static inline const QStringList kListMethods{"getDialogsWithOutManager", "getOpenedDialogsByManager",
                                                 "assignFreeDialogToManager"};

private slots:
    void initTestCase() {
        test::await(appVersion().ensureInitialized());
        SnackBarHost::setTimeScale(0.05);
        // The build's addresses name the demo ports (this test has its own
        // network namespace).
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
    }
    void init() { QVERIFY(_service.reset()); }
    void cleanup() {
        UriHelper::setOpener({});
        appTranslations().setLanguage("en");
    }

    // Opening asks for the queue and the manager's dialogs once each, shows
    // them in the service's order and hands the badge to the shell's
    // navigation; connectivity coming back asks again without the loading
    // view, and a resize lays the rows out again without a request.
    void openLoadsAndFollowsConnectivity() {
        Rig rig;
        QVERIFY(settle(rig));
        rig.core->add(DialogsWSSCoreEvent{0});
        QTRY_VERIFY(!rig.core->state().navigationMenuNotifyValues.contains(0));
        const qint64 opened = lastSeq();
        QVERIFY(rig.open());
        QVERIFY(qobject_cast<LoadingView*>(rig.body()->content()));
        QTRY_VERIFY(rig.loaded());
        const QStringList onOpen = listCalls(opened);
        QCOMPARE(onOpen.size(), 2);
        QCOMPARE(QSet<QString>(onOpen.begin(), onOpen.end()),
                 QSet<QString>({"getDialogsWithOutManager 9101", "getOpenedDialogsByManager 9101"}));
        QCOMPARE(rig.queueText(), QString("New requests: 1"));
        // The newest first, as the controller holds them.
        QCOMPARE(rig.rowIds(), QStringList({"d-503", "d-502", "d-501"}));
        QStringList held;
        for (const MessengerDialog& d : std::get<MessengerLoadedState>(rig.bloc()->state()).dialogs)
            held << d.id;
        QCOMPARE(rig.rowIds(), held);

        // One queued dialog and d-501 waiting for the manager.
        CoreNavigationBarItem* messengers = rig.page->navigationBar()->items().value(0);
        QVERIFY(messengers);
        QTRY_COMPARE(messengers->count(), 2);
        QCOMPARE(rig.taskbarNumber, std::optional<int>(2));

        // What each row shows.
        MessengerDialogRow* olena = rig.row("d-501");
        MessengerDialogRow* visitor = rig.row("d-502");
        MessengerDialogRow* sms = rig.row("d-503");
        QVERIFY(olena && visitor && sms);
        QCOMPARE(olena->title()->fullText(), QString("Olena"));
        QCOMPARE(visitor->title()->fullText(), QString("Vexmoor Chat"));
        QCOMPARE(sms->title()->fullText(), sms->dialog().dialogName());
        QVERIFY(sms->title()->fullText() != sms->dialog().phone);  // formatted for display
        QCOMPARE(olena->pictureAsset(), QString("assets/images/telegram.svg"));
        QCOMPARE(visitor->pictureAsset(), QString("assets/images/chat.svg"));
        QCOMPARE(sms->pictureAsset(), QString("assets/images/sms.svg"));
        QVERIFY(olena->unreadDot() && olena->unreadDot()->isVisible());
        QCOMPARE(olena->unreadDot()->geometry(), QRect(38, 38, 10, 10));
        QVERIFY(!visitor->unreadDot() && !sms->unreadDot());
        QCOMPARE(olena->subtitle()->prefix(), QString());
        QCOMPARE(olena->subtitle()->text(), QString("Is my order on its way?"));
        QCOMPARE(visitor->subtitle()->prefix(), QString("You: "));
        QCOMPARE(visitor->subtitle()->shownLines().value(0), QString("You: Thank you!"));

        // A resize: the rows follow the width, nothing is asked.
        const qint64 beforeResize = lastSeq();
        const double smallTitle = rig.row("d-501")->title()->font().pointSizeF();
        rig.window->resize(600, 800);
        QTRY_VERIFY(rig.row("d-501") && rig.row("d-501")->title()->font().pointSizeF() > smallTitle);
        QCOMPARE(rig.rowIds(), QStringList({"d-503", "d-502", "d-501"}));
        QCOMPARE(listCalls(beforeResize), QStringList());

        // Connectivity back: asked again, the list stays on screen meanwhile.
        QWidget* shown = rig.body()->content();
        QVERIFY(_service.failNext({{"method", "getDialogsWithOutManager"}, {"result", 4}}));
        const qint64 online = lastSeq();
        rig.bloc()->onInternetOnline();
        QCOMPARE(rig.body()->content(), shown);
        QTRY_COMPARE(rig.queueText(), QString("New requests: 4"));
        QCOMPARE(rig.body()->content(), shown);
        QCOMPARE(callCount("getDialogsWithOutManager", online), 1);
        QCOMPARE(callCount("getOpenedDialogsByManager", online), 1);
        QTRY_COMPARE(messengers->count(), 5);
    }

    void takeButtonFollowsQueue_data() {
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("enabled");
        // clang-format off
        QTest::newRow("empty queue") << 0 << false;
        QTest::newRow("one queued") << 1 << true;
        // clang-format on
    }
    void takeButtonFollowsQueue() {
        QFETCH(int, queued);
        QFETCH(bool, enabled);
        QVERIFY(setFigures({{"queued", queued}}));
        Rig rig;
        QVERIFY(openLoaded(rig));
        PrimaryDelayButton* take = rig.body()->takeButton();
        QVERIFY(take);
        QCOMPARE(take->text(), QString("Take a dialog"));
        QCOMPARE(take->size(), QSize(160, 48));
        QCOMPARE(take->isEnabled(), enabled);
        QCOMPARE(rig.queueText(), QString("New requests: %1").arg(queued));
        // A press on a disabled button asks nothing.
        const qint64 mark = lastSeq();
        QTest::mouseClick(take, Qt::LeftButton);
        if (enabled)
            QTRY_COMPARE(callCount("assignFreeDialogToManager", mark), 1);
        else
            QCOMPARE(callCount("assignFreeDialogToManager", mark), 0);
    }

    // "Take a dialog" shows its whole text in every language at every width
    // (the button's inner spacing grows with the window).
    void takeButtonTextFits_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const QString& language : AppTranslations::supportedLanguages())
            for (const QSize size : {QSize(320, 568), QSize(400, 710), QSize(600, 800)})
                QTest::newRow(qPrintable(QString("%1, %2").arg(language).arg(size.width())))
                    << language << size;
    }
    void takeButtonTextFits() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        test::await(appTranslations().ensureInitialized());
        // The shell starts in the stored language.
        Settings settings = Settings::defaultState();
        settings.applicationSettings.lang = language;
        Rig rig(messengerViewUser(), settings);
        rig.window->resize(size);
        QVERIFY(openLoaded(rig));
        PrimaryDelayButton* take = rig.body()->takeButton();
        QVERIFY(take);
        QCOMPARE(take->text(), trKey("Take a dialog"));
        const int needs = QFontMetrics(take->font()).horizontalAdvance(take->text()) +
                          2 * qRound(styles::getCrmBtnPadding());
        QTRY_VERIFY2(take->width() >= needs, qPrintable(QString("\"%1\" is %2 wide, its text needs %3")
                                                            .arg(take->text())
                                                            .arg(take->width())
                                                            .arg(needs)));
        QVERIFY(take->width() >= 160 && take->height() == 48);
        if (size.width() == 600) rig.shoot("messenger_list_" + language);
    }

    // Two quick presses take one dialog; the server's dialog-taken push
    // then brings the taken dialog into the list and empties the queue.
    void twoQuickPressesTakeOneDialog() {
        Rig rig;
        QVERIFY(openLoaded(rig));
        const qint64 mark = lastSeq();
        PrimaryDelayButton* take = rig.body()->takeButton();
        QTest::mouseClick(take, Qt::LeftButton);
        QTest::mouseClick(take, Qt::LeftButton);
        QVERIFY(take->isLocked());
        QTRY_COMPARE(rig.rowIds().size(), 4);
        QCOMPARE(callCount("assignFreeDialogToManager", mark), 1);
        QCOMPARE(rig.queueText(), QString("New requests: 0"));
        QVERIFY(!rig.body()->takeButton()->isEnabled());
        // The same button: a new list does not end its delay.
        QCOMPARE(rig.body()->takeButton(), take);
        QCOMPARE(rig.row(rig.rowIds().first())->dialog().integrationName, QString("viber"));
    }

    // The list follows the server's pushes through the shell.
    void listFollowsPushes_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QStringList>("ids");
        const QString longText = QString("Where is my parcel? ").repeated(12);
        // clang-format off
        QTest::newRow("new dialog") << "new_dialog_tarn" << "" << "New requests: 2" << QStringList{"d-503", "d-502", "d-501"};
        QTest::newRow("client message") << "message_from_tarn" << "<b>Any news?</b>" << "New requests: 1" << QStringList{"d-503", "d-502", "d-501"};
        QTest::newRow("long message") << "message_from_tarn" << longText << "New requests: 1" << QStringList{"d-503", "d-502", "d-501"};
        QTest::newRow("dialog closed") << "dialog_closed_tarn" << "" << "New requests: 1" << QStringList{"d-503", "d-501"};
        // clang-format on
    }
    void listFollowsPushes() {
        QFETCH(QString, event);
        QFETCH(QString, text);
        QFETCH(QString, queue);
        QFETCH(QStringList, ids);
        Rig rig;
        QVERIFY(openLoaded(rig));
        Recorded push{{"event", event.toStdString()}, {"dialogId", "d-502"}};
        if (!text.isEmpty()) push["text"] = text.toStdString();
        QVERIFY(controlPush(push));
        QTRY_COMPARE_WITH_TIMEOUT(rig.queueText(), queue, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowIds(), ids, 10000);
        if (event != "message_from_tarn") return;
        // The client's message: shown as written, no "You: ", and the dot.
        QTRY_COMPARE_WITH_TIMEOUT(rig.row("d-502")->subtitle()->text(), text, 10000);
        MessengerDialogRow* row = rig.row("d-502");
        QCOMPARE(row->subtitle()->prefix(), QString());
        QVERIFY(row->unreadDot());
        const QStringList lines = row->subtitle()->shownLines();
        if (text.size() > 100) {
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        } else {
            QCOMPARE(lines, QStringList({text}));
        }
    }

    // A row opens the chat page of its kind with what that page needs, and
    // tells the shell which dialog is open.
    void rowOpensItsChat_data() {
        QTest::addColumn<QString>("dialogId");
        QTest::addColumn<QString>("route");
        // clang-format off
        QTest::newRow("sms") << "d-503" << "SMSMessengerDialogChatView";
        QTest::newRow("telegram") << "d-501" << "MessengerDialogChatView";
        QTest::newRow("web chat") << "d-502" << "MessengerDialogChatView";
        // clang-format on
    }
    void rowOpensItsChat() {
        QFETCH(QString, dialogId);
        QFETCH(QString, route);
        Rig rig;
        QVERIFY(openLoaded(rig));
        MessengerDialogRow* row = rig.row(dialogId);
        QVERIFY(row);
        const MessengerDialog dialog = row->dialog();
        tap(row);
        QTRY_COMPARE(rig.navigator->currentRouteName(), route);
        QTRY_COMPARE(rig.core->openedDialogId, dialogId);
        QWidget* top = rig.navigator->currentPage();
        if (auto* sms = qobject_cast<SMSMessengerDialogChatView*>(top)) {
            QCOMPARE(sms->args().phone, dialog.phone);
            QCOMPARE(sms->args().clientId, dialog.googleClientId);
            QVERIFY(!dialog.googleClientId.isEmpty());
        } else {
            auto* chat = qobject_cast<MessengerDialogChatView*>(top);
            QVERIFY(chat);
            QCOMPARE(chat->args().dialog, dialog);
            QCOMPARE(chat->args().messengerBloc, rig.bloc());
            QVERIFY(chat->args().context);
            QCOMPARE(CorePage::of(chat->args().context), rig.page);
        }
    }

    // A dialog list update between press and release (a dialog above
    // closed, so the others move up) does not hand the click to the dialog
    // that moved under the pointer: the pressed one opens, or none when the
    // pressed one is gone.
    void clickOpensTheDialogItWasPressedOn_data() {
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("toTheRowUnder");
        // clang-format off
        QTest::newRow("a dialog above closes")      << "d-503" << "d-502" << false;
        QTest::newRow("the pressed dialog closes")  << "d-502" << ""      << false;
        // The release handed to the row now under the pointer, as it reaches
        // a row made after the press on some platforms.
        QTest::newRow("released on the row under")  << "d-503" << ""      << true;
        // clang-format on
    }
    void clickOpensTheDialogItWasPressedOn() {
        QFETCH(QString, closed);
        QFETCH(QString, opened);
        QFETCH(bool, toTheRowUnder);
        Rig rig;
        QVERIFY(openLoaded(rig));
        QTRY_COMPARE_WITH_TIMEOUT(rig.rowIds(), (QStringList{"d-503", "d-502", "d-501"}), 10000);
        MessengerDialogRow* pressed = rig.row("d-502");
        QVERIFY(pressed && pressed->isVisible());
        // Through the window, as the platform delivers a click.
        QWindow* window = rig.window->windowHandle();
        QVERIFY(window);
        const QPoint at = pressed->mapTo(rig.window.get(), pressed->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QVERIFY(controlPush({{"event", "dialog_closed_tarn"}, {"dialogId", closed.toStdString()}}));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.rowIds().contains(closed), 10000);
        QCoreApplication::processEvents();
        if (toTheRowUnder) {
            QWidget* under = rig.window->childAt(at);
            while (under && !qobject_cast<MessengerDialogRow*>(under))
                under = under->parentWidget();
            QVERIFY(under);
            QCOMPARE(qobject_cast<MessengerDialogRow*>(under)->dialog().id, QString("d-501"));
            QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(rig.window.get(), at));
        } else {
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        }
        if (opened.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(rig.navigator->currentRouteName(), QString("/core"));
            QCOMPARE(rig.core->openedDialogId, QString());
        } else {
            QTRY_COMPARE(rig.navigator->currentRouteName(), QString("MessengerDialogChatView"));
            QTRY_COMPARE(rig.core->openedDialogId, opened);
        }
    }

    // What the chat page's result does to the list.
    void chatResultReloadsUnlessClosed_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reloads");
        // clang-format off
        QTest::newRow("back") << "back" << true;
        QTest::newRow("transferred") << "true" << true;
        QTest::newRow("closed") << "false" << false;
        QTest::newRow("sms back") << "sms back" << true;
        QTest::newRow("sms closed") << "sms false" << false;
        // clang-format on
    }
    void chatResultReloadsUnlessClosed() {
        QFETCH(QString, how);
        QFETCH(bool, reloads);
        Rig rig;
        QVERIFY(openLoaded(rig));
        const QString dialogId = how.startsWith("sms") ? "d-503" : "d-501";
        tap(rig.row(dialogId));
        QTRY_VERIFY(rig.navigator->history().size() == 2);
        QWidget* chat = rig.navigator->currentPage();
        const qint64 mark = lastSeq();
        if (how.endsWith("back")) {
            rig.navigator->pop();
        } else {
            const bool result = how.endsWith("true");
            if (auto* page = qobject_cast<SMSMessengerDialogChatView*>(chat)) page->leave(result);
            if (auto* page = qobject_cast<MessengerDialogChatView*>(chat)) page->leave(result);
        }
        QTRY_COMPARE(rig.navigator->history().size(), 1);
        if (reloads) {
            QTRY_COMPARE(callCount("getOpenedDialogsByManager", mark), 1);
            QTRY_COMPARE(callCount("getDialogsWithOutManager", mark), 1);
            QVERIFY(rig.core->openedDialogId.isEmpty());
        } else {
            // The close event would have cleared the open dialog at once.
            QCOMPARE(rig.core->openedDialogId, dialogId);
            QCOMPARE(listCalls(mark), QStringList());
        }
    }

    // A chat page that outlives the list (the user went to another item
    // meanwhile) adds nothing to the closed controller.
    void chatOutlivingTheListAddsNothing() {
        Rig rig;
        QVERIFY(openLoaded(rig));
        tap(rig.row("d-501"));
        QTRY_COMPARE(rig.navigator->currentRouteName(), QString("MessengerDialogChatView"));
        test::LogCapture logs;
        rig.core->add(NavigatePageCoreEvent{1});
        QTRY_VERIFY(!rig.view());
        QVERIFY(rig.core->openedDialogId.isEmpty());  // the list closing forgets it
        const qint64 mark = lastSeq();
        rig.navigator->pop();
        QTRY_COMPARE(rig.navigator->history().size(), 1);
        QCOMPARE(listCalls(mark), QStringList());
        QCOMPARE(logs.linesMatching("after calling close"), QStringList());
    }

    // Leaving the item while the list's load waits for the server: the late
    // failure reaches the closed controller only, and nothing is shown.
    void leavingWhileLoadingShowsNothingLater() {
        Rig rig;
        QVERIFY(settle(rig));
        QVERIFY(_service.failNext({{"method", "getOpenedDialogsByManager"},
                                   {"delayMs", 1500},
                                   {"rpcError", {{"code", -32000}, {"message", "Server is busy"}}}}));
        test::LogCapture logs;
        const qint64 mark = lastSeq();
        QVERIFY(rig.open());
        QTRY_COMPARE(callCount("getOpenedDialogsByManager", mark), 1);
        rig.core->add(NavigatePageCoreEvent{1});
        QTRY_VERIFY(!rig.view());
        QTRY_VERIFY_WITH_TIMEOUT(!logs.linesMatching("[E] MessengerBloc:_onMessengerLoadEvent").isEmpty(),
                                 10000);
        QCoreApplication::processEvents();
        QCOMPARE(rig.alerts->shown, 0);
        QCOMPARE(logs.linesMatching("after calling close"), QStringList());
    }

    // Ten thousand open dialogs: rows are made for the view only, each laid
    // out as the row lays itself out, with the rule under it; scrolling,
    // the keyboard and a tap reach the last ones; a resize lays them out
    // again at the new width.
    void longListMakesTheRowsInView() {
        const QString longText = QString("Where is my parcel? ").repeated(8);
        Recorded many = Recorded::array();
        for (int i = 0; i < 10000; ++i) {
            const std::string id = "d-" + std::to_string(i);
            many.push_back({{"id", id},
                            {"external_chat_id", "ext-" + id},
                            {"userName", "Client " + std::to_string(i)},
                            {"integrationName", i % 2 ? "telegram" : "chat"},
                            {"googleClientId", "gcid-" + id},
                            {"fio", ""},
                            {"phone", ""},
                            {"lastMessage", i % 3 ? std::string("Thanks") : longText.toStdString()},
                            {"direction", i % 4 ? 1 : 0}});
        }
        QVERIFY(setFigures({{"dialogs", many}}));
        Rig rig;
        QVERIFY(openLoaded(rig));
        MessengerDialogListWidget* list = rig.body()->list();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->rowCount(), 10000);
        // The newest first: the server's last one.
        QCOMPARE(rig.rowIds().value(0), QString("d-9999"));
        const auto checkRows = [&] {
            const QList<MessengerDialogRow*> rows = rig.body()->rows();
            QVERIFY2(rows.size() > 0 && rows.size() < 30, qPrintable(QString::number(rows.size())));
            for (MessengerDialogRow* row : rows) {
                QCOMPARE(row->width(), list->viewport()->width());
                QCOMPARE(row->height(), row->heightForWidth(row->width()));
                QVERIFY(row->height() >= 72);
            }
        };
        checkRows();

        // PageDown and an arrow scroll the focused list.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_PageDown);
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->pageStep());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->verticalScrollBar()->value(),
                 list->verticalScrollBar()->pageStep() + list->verticalScrollBar()->singleStep());

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(rig.row("d-0"));
        checkRows();
        QVERIFY(rig.row("d-0")->isVisible());
        const MessengerDialog last = rig.row("d-0")->dialog();
        tap(rig.row("d-0"));
        QTRY_COMPARE(rig.core->openedDialogId, QString("d-0"));
        QTRY_COMPARE(rig.navigator->currentRouteName(), QString("MessengerDialogChatView"));
        QCOMPARE(qobject_cast<MessengerDialogChatView*>(rig.navigator->currentPage())->args().dialog, last);
        rig.navigator->pop();
        QTRY_COMPARE(rig.navigator->history().size(), 1);

        rig.window->resize(600, 800);
        QTRY_COMPARE(rig.body()->rows().value(0) ? rig.body()->rows().value(0)->width() : 0,
                     list->viewport()->width());
        checkRows();
    }

    // A list answer beyond any real one (here ~9 MB) is refused: the error
    // page and an alert saying the data could not be processed.
    void oversizedListIsRefused() {
        Recorded many = Recorded::array();
        for (int i = 0; i < 2400; ++i) {
            const std::string id = "d-" + std::to_string(i);
            many.push_back({{"id", id},
                            {"external_chat_id", id},
                            {"userName", "Client"},
                            {"integrationName", "chat"},
                            {"googleClientId", id},
                            {"fio", ""},
                            {"phone", ""},
                            {"lastMessage", std::string(4000, 'x')},
                            {"direction", 1}});
        }
        QVERIFY(setFigures({{"dialogs", many}}));
        Rig rig;
        // The shell's own count fails alike: no badge to wait for.
        QVERIFY(_service.waitForSockets(2, 10000));
        QVERIFY(rig.open());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ErrorPage*>(rig.body()->content()), 10000);
        QTRY_COMPARE(rig.alerts->shown, 1);
        QCOMPARE(rig.alerts->messages.first(), QString("Unable to process the data"));
    }

    // A server's error text is outside text: an error page's markup is cut
    // to a few lines of the alert, which leaves most of the page in sight, and a
    // bidi override in it takes no effect.
    void serverErrorTextIsBoundedAndClean() {
        const QString page = "<html><body><h1>\u202E502 Bad Gateway</h1>" +
                             QString("<p>upstream</p>").repeated(330) + "</body></html>";
        Rig rig;
        QVERIFY(settle(rig));
        QVERIFY(_service.failNext({{"method", "getOpenedDialogsByManager"},
                                   {"rpcError", {{"code", 5}, {"message", page.toStdString()}}}}));
        QVERIFY(rig.open());
        QTRY_COMPARE(rig.alerts->shown, 1);
        const QString shown = rig.alerts->messages.first();
        QVERIFY(shown.startsWith("<html><body><h1>502 Bad Gateway</h1>"));
        QCOMPARE(shown.size(), ErrorResponse::kMaxMessageLength);
        QVERIFY(!OutsideText::hasBidiControls(shown));
        SnackBar* bar = SnackBarHost::of(rig.window.get())->current();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->height() < rig.window->height() / 2, qPrintable(QString::number(bar->height())));
        rig.shoot("messenger_error_long_text");
    }

    void emptyListShowsTheEmptyPage() {
        QVERIFY(setFigures({{"dialogs", Recorded::array()}}));
        Rig rig;
        QVERIFY(openLoaded(rig));
        EmptyPage* empty = rig.body()->emptyPage();
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text()->key(), QString("empty_messengers"));
        QVERIFY(!rig.body()->list());
        QVERIFY(rig.body()->takeButton()->isVisible());
    }

    // Two failures in a row, a load and a take whose answer comes later:
    // the error page and one alert; a resize shows no second one; Reload
    // brings the list back.
    void errorPageWithOneAlert() {
        Rig rig;
        QVERIFY(openLoaded(rig));
        test::LogCapture logs;
        QVERIFY(_service.failNext({{"method", "assignFreeDialogToManager"},
                                   {"delayMs", 500},
                                   {"rpcError", {{"code", -32000}, {"message", "No free dialogs"}}}}));
        QVERIFY(_service.failNext({{"method", "getDialogsWithOutManager"},
                                   {"rpcError", {{"code", -32000}, {"message", "Server is busy"}}}}));
        const qint64 mark = lastSeq();
        QTest::mouseClick(rig.body()->takeButton(), Qt::LeftButton);
        QTRY_COMPARE(callCount("assignFreeDialogToManager", mark), 1);
        rig.bloc()->onInternetOnline();
        QTRY_VERIFY(qobject_cast<ErrorPage*>(rig.body()->content()));
        auto* error = qobject_cast<ErrorPage*>(rig.body()->content());
        QCOMPARE(error->text()->key(), QString::fromLatin1(ErrorPage::kLoadErrorText));
        QTRY_COMPARE(rig.alerts->shown, 1);
        QVERIFY2(rig.alerts->messages.first().contains("Server is busy"),
                 qPrintable(rig.alerts->messages.first()));
        // The take's failure arrives on the error page.
        QTRY_VERIFY_WITH_TIMEOUT(
            !logs.linesMatching("[E] MessengerBloc:_onMessengerGetFreeDialogEvent").isEmpty(), 10000);
        rig.window->resize(600, 800);
        QTRY_VERIFY(qobject_cast<ErrorPage*>(rig.body()->content()) && rig.body()->content()->width() > 320);
        QCoreApplication::processEvents();
        QCOMPARE(rig.alerts->shown, 1);
        const qint64 reload = lastSeq();
        tap(qobject_cast<ErrorPage*>(rig.body()->content())->reloadButton());
        QTRY_VERIFY(rig.loaded());
        QTRY_COMPARE(rig.rowIds().size(), 3);
        QCOMPARE(callCount("getDialogsWithOutManager", reload), 1);
        QCOMPARE(rig.alerts->shown, 1);
    }

    // An account without a messenger: the integrations page, whose links
    // are the settings with the project id appended; nothing is asked.
    void noMessengerPageLinks() {
        QStringList opened;
        UriHelper::setOpener([&opened](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        Rig rig(messengerViewUser(false));
        const qint64 mark = lastSeq();
        QVERIFY(rig.open());
        QTRY_VERIFY(!rig.body()->integrationLinks().isEmpty());
        QVERIFY(rig.body()->content()->findChild<TrLabel*>("MessengerNoTarnIdText"));
        QStringList labels, urls;
        for (HyperlinkButton* link : rig.body()->integrationLinks()) {
            labels << link->fullText();
            urls << link->url();
        }
        QCOMPARE(labels, QStringList({"Telegram", "Viber", "Messenger"}));
        QCOMPARE(urls, QStringList({Env::telegramIntegration() + "1001", Env::viberIntegration() + "1001",
                                    Env::messengerIntegration() + "1001"}));
        QCOMPARE(Env::telegramIntegration(), QString("http://127.0.0.1:18080/pages/integrations/telegram/"));
        tap(rig.body()->integrationLinks().first());
        QTRY_COMPARE(opened, QStringList({"http://127.0.0.1:18080/pages/integrations/telegram/1001"}));
        QCOMPARE(listCalls(mark), QStringList());
    }

    void screenshots() {
        if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR is not set");
        // The error's alert stays on screen for the pictures.
        SnackBarHost::setTimeScale(1);
        {
            Rig rig;
            QVERIFY(openLoaded(rig));
            rig.shoot("messenger_list");
        }
        {
            QVERIFY(setFigures({{"dialogs", Recorded::array()}}));
            Rig rig;
            QVERIFY(openLoaded(rig));
            rig.shoot("messenger_empty");
        }
        {
            QVERIFY(_service.reset());
            Rig rig;
            QVERIFY(settle(rig));
            QVERIFY(_service.failNext({{"method", "getOpenedDialogsByManager"},
                                       {"rpcError", {{"code", -32000}, {"message", "Manager not found"}}}}));
            QVERIFY(rig.open());
            QTRY_VERIFY(qobject_cast<ErrorPage*>(rig.body()->content()));
            QTRY_COMPARE(rig.alerts->shown, 1);
            rig.shoot("messenger_error");
        }
        {
            Rig rig(messengerViewUser(false));
            QVERIFY(rig.open());
            QTRY_VERIFY(!rig.body()->integrationLinks().isEmpty());
            rig.shoot("messenger_no_manager");
        }
        SnackBarHost::setTimeScale(0.05);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::MessengerViewTest)
#include "messenger_view_test.moc"
