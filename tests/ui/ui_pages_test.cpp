// The pages and the navigator: the splash page at the smallest and largest
// window, named routes with their observers, dialogs and sheets over the
// window. With SOFTDESK_SCREENSHOTS_DIR set it also writes each page at both
// sizes as PNG files (scripts/screenshots.sh).

#include "app/translations/app_translations.h"
#include "bloc/contact_book/components/clients/clients_list_widget.h"
#include "bloc/contact_book/components/departments/departments_list_widget.h"
#include "bloc/contact_book/components/employees/employees_list_widget.h"
#include "bloc/contact_page/contact_info_row_widget.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/splash/splash_page.h"
#include "services/helpers/outside_text.h"
#include "support/await.h"
#include "support/test_main.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/elided_label.h"
#include "ui/elements/tr_label.h"
#include "ui/form/search.h"
#include "ui/helpers/plain_tool_tip.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/notifications/top_notification.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/privacy_policy.h"
#include "ui/widgets/standard_pages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

namespace {
// Turns each observer callback into one line of text, so a test can compare the whole order of
// events at once. The second route may be null, which is written as "-": the first push of "/"
// gives "push / over -".
struct Recorder : NavigatorObserver {
    QStringList events;
    void didPush(const Route& r, const Route* p) override {
        // The inner parentheses are required, as + binds tighter than ?: and would otherwise take
        // p into the concatenation.
        events << "push " + r.name + " over " + (p ? p->name : "-");
    }
    void didPop(const Route& r, const Route* p) override {
        events << "pop " + r.name + " to " + (p ? p->name : "-");
    }
    void didRemove(const Route& r, const Route* p) override {
        events << "remove " + r.name + " under " + (p ? p->name : "-");
    }
};

// What a tooltip shows: Qt renders one that looks like markup as rich text.
QString shownToolTip(const QWidget* w) {
    // A null widget counts as having no tooltip, so a child that was not found fails the caller's
    // comparison with a non-empty text instead of crashing.
    const QString tip = w ? w->toolTip() : QString();
    if (!Qt::mightBeRichText(tip)) return tip;
    // Rendering and reading back gives what the user sees. Escaped markup comes back as the
    // literal "<b>", while a tag that was not escaped disappears and the comparison fails.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The page has no parent until it is handed to the navigator. Text and object name are both the
// given name.
QWidget* labelPage(const QString& name) {
    auto* l = new QLabel(name);
    l->setObjectName(name);
    return l;
}
}  // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus "_data". Each test builds its own Window, so no routes or overlays carry over from one
// to the next.
class UiPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void splashPage_data();
    void splashPage();
    void routesAndObservers();
    void dialogsAndSheets();
    void simplePageBack();
    void focusComesBackWhenRoutesGo_data();
    void focusComesBackWhenRoutesGo();
    void outsideTextToolTips_data();
    void outsideTextToolTips();
    void screenshots();
    void callBarsShowCallerIdsBoundedAndPlain_data();
    void callBarsShowCallerIdsBoundedAndPlain();

private:
    // A window of the given size holding a navigator, like the root view.
    struct Window {
        // Declared before the navigator because members are initialised in this order and the
        // navigator takes this widget as its parent. The parent also deletes the navigator, so the
        // raw pointer below must not be deleted.
        std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
        Navigator* navigator = new Navigator(widget.get());
        explicit Window(QSize size) {
            auto* layout = new QVBoxLayout(widget.get());
            // Without margins the navigator fills the window exactly, which the splash page's size
            // and the dialog's geometry are compared against.
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(navigator);
            widget->resize(size);
            // The metrics are one shared instance, so each Window registers its own widget there,
            // before it is shown.
            DisplayMetrics::instance().setWindow(widget.get());
            widget->show();
            // Delivers the pending show and layout events, so a test starts with settled geometry.
            QCoreApplication::processEvents();
        }
    };
};

// Qt Test calls this once before the first test, so the translations are initialised before any
// page is built.
void UiPagesTest::initTestCase() { softdesk::test::await(appTranslations().ensureInitialized()); }

// The markup row would lose its tags if it were rendered, the entity row would turn "&amp;" into
// "&", and the plain row must pass through unchanged.
void UiPagesTest::outsideTextToolTips_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << "<img src=x><b>Name</b>";
    QTest::newRow("entity") << "Tom &amp; <i>Jerry</i>";
    QTest::newRow("plain") << "Olena Kovalenko";
}

// Server and peer texts in tooltips show literally, never as markup.
void UiPagesTest::outsideTextToolTips() {
    QFETCH(QString, text);
    Window w(QSize(320, 568));
    QWidget* page = new QWidget();
    w.navigator->push("/tips", page);
    // Long enough to be cut in any row.
    const QString longText = text + QString(60, QLatin1Char('x'));

    auto* elided = new ElidedLabel(longText, page);
    // 40 pixels cannot hold the 60 added letters, so the label has to cut its text and leave the
    // full one to the tooltip.
    elided->resize(40, 20);
    QCOMPARE(shownToolTip(elided), longText);
    // No row is empty, so here this checks that a text does not turn into an empty tooltip.
    QCOMPARE(plainToolTip(text).isEmpty(), text.isEmpty());
    // Text that Qt would show as plain anyway must not be escaped, or the user would read the
    // escapes. Of the three rows only "plain" gets here.
    if (!Qt::mightBeRichText(text)) QCOMPARE(plainToolTip(text), text);

    ContactBookTabArgs args;
    Employee employee;
    employee.fio = text;
    employee.extensionNumber = "105";
    auto* colleague = new EmployeesListRow(employee, args, "101", page);
    QCOMPARE(shownToolTip(colleague->title()), text);

    Department department;
    department.name = text;
    department.extensionNumber = "200";
    auto* desk = new DepartmentsListRow(department, args, "host", page);
    // The label is found by its object name. Renaming it in the row makes the lookup return null,
    // which shows up here as an empty tooltip.
    QCOMPARE(shownToolTip(desk->findChild<QLabel*>("departmentName")), text);

    Client client;
    client.fullName = text;
    auto* row = new ClientsListRow(0, client, args, ContactBookLoadedState{}, false, page);
    auto* name = row->findChild<ElidedLabel*>("clientName");
    // Checked before use, because the next line dereferences the label to reach its parent, the
    // widget that carries the tooltip in this row.
    QVERIFY(name);
    QCOMPARE(shownToolTip(name->parentWidget()), text);

    auto* info = new ContactInfoRowWidget(QIcon(), "WORK", text, 42, {}, {}, page);
    // Takes the last label among the children as the one with the value, so a label added after it
    // in the widget would change what is tested.
    QCOMPARE(shownToolTip(info->findChildren<QLabel*>().last()), text);

    auto* link = new HyperlinkButton("link", text, Qt::blue, 12, page);
    QCOMPARE(shownToolTip(link), text);
}

void UiPagesTest::splashPage_data() {
    QTest::addColumn<QSize>("size");
    // clang-format off
    QTest::newRow("320x568") << QSize(320, 568);
    QTest::newRow("600x800") << QSize(600, 800);
    // clang-format on
}

void UiPagesTest::splashPage() {
    QFETCH(QSize, size);
    Window w(size);
    // Routes are registered before the push, since pushNamed returns false for a name it does not
    // know.
    w.navigator->setRoutes({{"/", [](const QVariant&) { return new SplashPage(); }}});
    QVERIFY(w.navigator->pushNamed("/"));
    // pushNamed only reports success, so the page made by the route's factory is fetched back from
    // the navigator.
    auto* splash = qobject_cast<SplashPage*>(w.navigator->currentPage());
    QVERIFY(splash);
    QCoreApplication::processEvents();
    QCOMPARE(splash->size(), size);
    SvgPicture* logo = splash->logo();
    QCOMPARE(logo->assetPath(), QString("assets/images/logo/logo_big.svg"));
    QVERIFY(logo->isValidPicture());
    // The logo keeps the same width in both windows; only its position follows the size.
    QCOMPARE(logo->width(), 210);
    const QPoint centre = logo->geometry().center();
    // One pixel of tolerance covers integer rounding. In a 320 wide window the 210 wide logo spans
    // 55 to 264, so QRect gives the centre 159 against an expected 160.
    QVERIFY(qAbs(centre.x() - size.width() / 2) <= 1);
    QVERIFY(qAbs(centre.y() - size.height() / 2) <= 1);
    // Green glows in the lower right and upper left corners, white between.
    const QImage image = splash->grab().toImage();
    // Green must lead both other channels by more than 30. White fails, as 255 is not above 285,
    // and so does any grey.
    auto greenish = [](QColor c) { return c.green() > c.red() + 30 && c.green() > c.blue() + 30; };
    // Samples lie one pixel in from the edges and are measured on the image, not the widget, so
    // they stay in the corners when the grab is scaled for a high-density screen.
    QVERIFY(greenish(image.pixelColor(image.width() - 2, image.height() - 2)));
    QVERIFY(greenish(image.pixelColor(1, 1)));
    // The upper right corner stands for the area between the two glows.
    QVERIFY(!greenish(image.pixelColor(image.width() - 2, 1)));
}

// Follows one stack through a push, a replacement, a removal from the middle and pops, and checks
// it twice: by the names the history holds and by the exact events the recorder saw.
void UiPagesTest::routesAndObservers() {
    Window w({400, 710});
    auto recorder = std::make_shared<Recorder>();
    auto history = std::make_shared<NavigationHistory>();
    w.navigator->addObserver(recorder);
    w.navigator->addObserver(history);
    w.navigator->setRoutes({{"/", [](const QVariant&) { return labelPage("splash"); }},
                            {"/login", [](const QVariant&) { return labelPage("login"); }},
                            {"/core", [](const QVariant&) { return labelPage("core"); }}});
    QVERIFY(w.navigator->pushNamed("/"));
    // An unknown name is refused and leaves no trace; the event list below has no entry for it.
    QVERIFY(!w.navigator->pushNamed("/nowhere"));
    // The new route is pushed before the old ones go, so the events read "push /core over /" and
    // then "remove / under /core".
    QVERIFY(w.navigator->pushNamedAndRemoveAll("/core"));
    // The QPointer turns null when the page is deleted, which is how the deletion is noticed
    // further down.
    QPointer<QWidget> call = labelPage("call");
    w.navigator->push("CallView", call);
    w.navigator->push("SettingsPage", labelPage("settings"));
    QCOMPARE(history->names(), (QStringList{"/core", "CallView", "SettingsPage"}));
    // CallView lies between /core and SettingsPage at this point, so this removes a page that is
    // not on top and leaves the visible one alone.
    w.navigator->removeRoute(call);
    QCOMPARE(history->names(), (QStringList{"/core", "SettingsPage"}));
    QCOMPARE(history->top(), QString("SettingsPage"));
    w.navigator->pop();
    w.navigator->pop();  // the last route stays
    QCOMPARE(w.navigator->currentRouteName(), QString("/core"));
    // Both removals name /core as the neighbour, although it lay above "/" and lies below
    // CallView. The second pop adds nothing, which leaves seven events.
    QCOMPARE(recorder->events, (QStringList{"push / over -", "push /core over /", "remove / under /core",
                                            "push CallView over /core", "push SettingsPage over CallView",
                                            "remove CallView under /core", "pop SettingsPage to /core"}));
    // Deletion may wait for the event loop, so the check is repeated until it holds or times out.
    QTRY_VERIFY(!call);  // removed pages are deleted
    w.navigator->removeObserver(recorder);
    w.navigator->pushNamed("/login");
    // Still the seven events from above: the push of /login no longer reaches the removed
    // observer.
    QCOMPARE(recorder->events.size(), 7);
}

void UiPagesTest::dialogsAndSheets() {
    Window w({400, 710});
    w.navigator->setRoutes({{"/core", [](const QVariant&) { return labelPage("core"); }},
                            {"/login", [](const QVariant&) { return labelPage("login"); }}});
    w.navigator->pushNamed("/core");
    auto* content = new QLabel("Close the application?");
    OverlayRoute* dialog = w.navigator->showDialog(content, false);
    // A spy records only what is emitted after it is made, so it is set up before the first click.
    QSignalSpy closed(dialog, &OverlayRoute::closed);
    // The overlay covers the whole window, so points in it and in the window have the same
    // coordinates.
    QCOMPARE(dialog->geometry(), w.widget->rect());
    QCOMPARE(content->geometry().center(), dialog->rect().center());
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));  // the barrier does not dismiss it
    QCOMPARE(closed.size(), 0);
    dialog->close(QVariant("yes"));
    // No event loop runs between the two lines, so the signal has to be emitted from within
    // close().
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.front().at(0).toString(), QString("yes"));

    auto* sheet = new QWidget();
    OverlayRoute* route = w.navigator->showBottomSheet(sheet);
    // For this window that is 426 - 50 = 376 pixels.
    QCOMPARE(sheet->height(), qRound(styles::getModalHeight()));  // 710 x 0.6 - 50
    QCOMPARE(sheet->geometry().bottom(), w.widget->rect().bottom());
    QCOMPARE(sheet->width(), 400);
    // An open sheet must follow the window: 800 x 0.6 - 50 = 430 pixels high, and the width grows
    // from 400 to 600.
    w.widget->resize(600, 800);
    QCoreApplication::processEvents();
    QCOMPARE(sheet->height(), 430);
    QCOMPARE(sheet->width(), 600);
    QSignalSpy sheetClosed(route, &OverlayRoute::closed);
    // The sheet is 430 high at the bottom of an 800 high window and starts at y = 370, so this
    // click lands on the barrier. Unlike the dialog above, a sheet opened with the defaults closes
    // on it.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));  // outside the sheet
    QCOMPARE(sheetClosed.size(), 1);

    w.navigator->showBottomSheet(new QWidget(), 200);
    // Only the new sheet is counted, so the closed dialog and the dismissed sheet have already
    // left the list.
    QCOMPARE(w.navigator->overlays().size(), 1);
    w.navigator->pushNamedAndRemoveAll("/login");  // a new stack closes what was over the old one
    QCOMPARE(w.navigator->overlays().size(), 0);
}

// Covers both forms of the back button: without a callback it pops the page itself, with one it
// runs the callback and leaves the stack alone.
void UiPagesTest::simplePageBack() {
    Window w({400, 710});
    w.navigator->setRoutes({{"/core", [](const QVariant&) { return labelPage("core"); }}});
    w.navigator->pushNamed("/core");
    auto* about = new SimplePage(new QLabel("Version 1.0.0"), "About");
    w.navigator->push("AboutPage", about);
    QCoreApplication::processEvents();
    QVERIFY(about->backButton()->isVisible());
    QCOMPARE(about->title()->text(), QString("About"));
    about->backButton()->click();
    QCOMPARE(w.navigator->currentRouteName(), QString("/core"));

    int returned = 0;
    auto* settings = new SimplePage(new QLabel("x"), "Settings", [&] { ++returned; });
    w.navigator->push("SettingsPage", settings);
    settings->backButton()->click();
    QCOMPARE(returned, 1);
    // The page is still on top, so a caller that passes a callback has to do its own navigation.
    QCOMPARE(w.navigator->currentRouteName(), QString("SettingsPage"));
}

namespace {
// A screen that takes the keyboard as it shows, as the call screen does.
class FocusTakingPage : public QWidget {
public:
    explicit FocusTakingPage(const QString& name) : button(new QPushButton(name, this)) {
        setObjectName(name);
        // A layout built with a widget as its parent installs itself there, which is why layout()
        // is valid on the next line.
        new QVBoxLayout(this);
        layout()->addWidget(button);
    }
    QPushButton* button;

protected:
    // Takes the focus on every show, not just the first, so the page competes with whatever the
    // navigator wants to focus at that moment.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        button->setFocus(Qt::OtherFocusReason);
    }
};
}  // namespace

// The value picks the branch in the test. Anything other than "bar", "pop" or "remove" runs the
// two-screen case, where only "two lower first" changes the order.
void UiPagesTest::focusComesBackWhenRoutesGo_data() {
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("pop")                           << "pop";
    QTest::newRow("removed on top")                << "remove";
    // Answered on a bar outside the page, which is gone when the call ends.
    QTest::newRow("answered on a bar")             << "bar";
    // A second screen placed from a sheet over the first; both go, the
    // lower one first, as the call screens do when the last call ends.
    QTest::newRow("two screens, lower first")      << "two lower first";
    QTest::newRow("two screens, upper first")      << "two upper first";
    // clang-format on
}

// A page pushed over a field and closed again hands the keyboard back to
// that field, not to whatever comes next in the focus order (the back
// arrow of the page under it).
void UiPagesTest::focusComesBackWhenRoutesGo() {
    QFETCH(QString, how);
    Window w({400, 710});
    // Widgets have keyboard focus only in the active window, so without this every hasFocus()
    // check would fail.
    w.widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
    auto* chat = new SimplePage(new QLineEdit(), "Chat");
    auto* input = qobject_cast<QLineEdit*>(chat->body());
    w.navigator->push("/core", labelPage("core"));
    w.navigator->push("MessengerDialogChatView", chat);
    // Makes the back arrow a real candidate for the focus; if it could not take the keyboard, the
    // last check would prove nothing.
    chat->backButton()->setFocusPolicy(Qt::StrongFocus);
    input->setFocus();
    QTRY_VERIFY(input->hasFocus());
    // A child added to a window that is already visible stays hidden until show(), so the bar
    // plays no part in the other cases.
    auto* bar = new QPushButton("Answer", w.widget.get());
    bar->setFocusPolicy(Qt::StrongFocus);
    // Here the focus has left the field before the call page is pushed, so remembering the focused
    // widget at that moment would remember the bar.
    if (how == "bar") {
        bar->show();
        bar->setFocus();
        QTRY_VERIFY(bar->hasFocus());
    }
    auto* call = new FocusTakingPage("call");
    w.navigator->push("CallView", call);
    QTRY_VERIFY(call->button->hasFocus());
    if (how == "bar") {
        // Hidden before the pop, so the bar cannot take the keyboard back and the navigator has to
        // find the field in the page below.
        bar->hide();
        w.navigator->pop();
    } else if (how == "pop") {
        w.navigator->pop();
    } else if (how == "remove") {
        w.navigator->removeRoute(call);
    } else {
        // The second screen is pushed from a sheet, which closes after it.
        auto* sheetButton = new QPushButton("Call");
        // Held weakly, because closing the sheet deletes it and the test waits for that.
        QPointer<ModalOverlay> sheet =
            ModalOverlay::open(call, sheetButton, ModalOverlay::Placement::sheet, true);
        // Puts the focus inside the sheet, so the widget focused when the second screen arrives is
        // one that is about to be destroyed.
        sheetButton->setFocus();
        QTRY_VERIFY(sheetButton->hasFocus());
        auto* second = new FocusTakingPage("second");
        w.navigator->push("CallView", second);
        sheet->close();
        QTRY_VERIFY(!sheet);
        // Closing the sheet late must not pull the keyboard away from the screen now on top.
        QTRY_VERIFY(second->button->hasFocus());
        // With the lower screen gone first, the page that was under the second one no longer
        // exists when the second one leaves, so the focus has to reach past it to the chat.
        if (how == "two lower first") {
            w.navigator->removeRoute(call);
            w.navigator->removeRoute(second);
        } else {
            w.navigator->removeRoute(second);
            w.navigator->removeRoute(call);
        }
    }
    QCOMPARE(w.navigator->currentPage(), chat);
    // The focus may arrive only after some events have run, so this waits for it.
    QTRY_VERIFY(input->hasFocus());
    QVERIFY(!chat->backButton()->hasFocus());
}

void UiPagesTest::screenshots() {
    const QString dir = qEnvironmentVariable("SOFTDESK_SCREENSHOTS_DIR");
    if (dir.isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
    QVERIFY(QDir().mkpath(dir));
    const QString errorKey =
        "An error occurred while retrieving data. Please reload your data using the button below.";
    // Factories instead of widgets, as every page is built anew for each size and goes away with
    // its Window.
    const QList<QPair<QString, std::function<QWidget*()>>> pages{
        {"splash", [] { return new SplashPage(); }},
        {"error_page", [errorKey] { return new SimplePage(new ErrorPage(errorKey, {}), "Call history"); }},
        {"empty_page", [] { return new SimplePage(new EmptyPage("No clients"), "Contacts"); }},
        {"no_data_view", [] { return new NoDataView("No data"); }},
        {"loading_view", [] { return new LoadingView(); }},
        {"coming_soon", [] { return new ComingSoon(); }},
        {"kit",
         [] {
             auto* body = new QWidget();
             auto* col = new QVBoxLayout(body);
             col->addWidget(new TopNotification("Unable to establish connection with PBX servers",
                                                "signal_off", QColor::fromRgba(0xFFCC561E)));
             col->addWidget(new Search({}));
             auto* row = new QHBoxLayout();
             row->addWidget(new PrimaryButton("Yes", {}));
             row->addWidget(new CancelButton("No", {}));
             col->addLayout(row);
             col->addWidget(new WarningButton("Apply changes now", {}), 0, Qt::AlignCenter);
             auto* row2 = new QHBoxLayout();
             row2->addWidget(new PrimaryButtonWithoutBg("Send", {}));
             row2->addWidget(new CancelButtonWithoutBg("Cancel", {}));
             col->addLayout(row2);
             col->addWidget(new TwoColumns({{"Visits", "12"}, {"Source", "google"}},
                                           {{"Campaign", "spring"}, {"Term", "softphone"}}));
             // The stretch takes the spare height and pushes the privacy policy to the bottom
             // edge.
             col->addStretch(1);
             col->addWidget(new PrivacyPolicy());
             return new SimplePage(body, "Settings");
         }},
    };
    // Each size gives ten pictures: the seven pages above and the three kinds of feedback below.
    for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
        for (const auto& [name, make] : pages) {
            Window w(size);
            w.navigator->push(name, make());
            // Lets the event loop run briefly, so layout and painting settle before the grab.
            QTest::qWait(30);
            // For example splash_320x568.png in the chosen directory.
            const QString file =
                QString("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
            QVERIFY(w.widget->grab().save(file));
        }
        // The feedback over a page.
        Window w(size);
        w.navigator->push("page", new SimplePage(new EmptyPage("No clients"), "Contacts"));
        SnackBarAlert::show(w.widget.get(),
                            "Your SIP account is logged in from another device. If it wasn’t you, contact ",
                            std::nullopt, "https://example.com/support", "support.", true, true);
        QTest::qWait(30);
        QVERIFY(w.widget->grab().save(
            QString("%1/snack_bar_alert_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
        // Gets no picture of its own; the next grab is the dialog's.
        SnackBarInfo::show(w.widget.get(), "Authentication in progress");
        auto* dialog = new QWidget();
        auto* col = new QVBoxLayout(dialog);
        auto* question = new QLabel("Are you sure you want to close the application?");
        // Lets the question break into lines instead of forcing the dialog wider than the small
        // window.
        question->setWordWrap(true);
        col->addWidget(question);
        auto* row = new QHBoxLayout();
        row->addWidget(new CancelButton("No", {}, 100));
        row->addWidget(new PrimaryButton("Yes", {}, 100));
        col->addLayout(row);
        w.navigator->showDialog(dialog);
        QTest::qWait(30);
        QVERIFY(w.widget->grab().save(
            QString("%1/dialog_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
        // Clears the dialog away, so the next picture has only the sheet over the page.
        w.navigator->closeOverlays();
        auto* sheet = new QLabel("  New call");
        w.navigator->showBottomSheet(sheet);
        QTest::qWait(30);
        QVERIFY(w.widget->grab().save(
            QString("%1/bottom_sheet_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
    }
}

// Caller ids come from outside: a huge number must cost the bars nothing on
// each tick of the talk time, and bidi controls must not reorder it.
void UiPagesTest::callBarsShowCallerIdsBoundedAndPlain_data() {
    QTest::addColumn<bool>("ringing");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownDigits");  // the digits shown, in order
    const QString huge(30000, QLatin1Char('7'));
    // clang-format off
    QTest::newRow("ringing, right-to-left override") << true << QString::fromUtf8("+54\u202E3238044") << QString() << "543238044";
    QTest::newRow("talking, isolates and marks") << false << QString::fromUtf8("\u2067+54\u200F323\u061C8044\u2069\u200E") << QString() << "543238044";
    // A name takes precedence over the number, so only its digits 4402 are expected.
    QTest::newRow("talking, name with embedding") << false << "543238044" << QString::fromUtf8("Ann \u202BLee\u202C 4402") << "4402";
    // One digit fewer than the limit is expected, which leaves room for at most one other
    // character in the shortened text.
    QTest::newRow("ringing, 30000 digits") << true << huge << QString() << QString(OutsideText::kMaxNameLength - 1, QLatin1Char('7'));
    QTest::newRow("talking, 30000 digits") << false << huge << QString() << QString(OutsideText::kMaxNameLength - 1, QLatin1Char('7'));
    // clang-format on
}

void UiPagesTest::callBarsShowCallerIdsBoundedAndPlain() {
    QFETCH(bool, ringing);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, shownDigits);
    auto call = std::make_shared<ExtendedCall>();
    call->id = QStringLiteral("c1");
    call->number = number;
    // Left unset for an empty name, so the bar has to fall back to the number.
    if (!name.isEmpty()) call->clientName = name;
    call->extendedType = ringing ? ExtendedCallTypes::incoming : ExtendedCallTypes::outgoing;
    call->extendedStatus = ringing ? ExtendedCallStatuses::init : ExtendedCallStatuses::progress;
    call->callStart = QDateTime::currentMSecsSinceEpoch();
    // A ringing call goes into the map of calling calls and a talking one becomes the active call.
    // Each of the two bars is later read only in its own case.
    VoIPState state;
    if (ringing)
        state.callingCalls->insert(call->id, call);
    else
        state.activeCall = call;
    CoreCallBarView active({});
    CoreCallingCallBarView calling({});
    // Both bars are refreshed from the same state on each tick, so the one without a call is
    // exercised too.
    auto refresh = [&] {
        active.refresh(state);
        calling.refresh(state);
    };
    // A minute of talk-time ticks.
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; tick < 60; ++tick)
        refresh();
    // The 60 refreshes run back to back without waiting. The bound allows about 83 ms per tick for
    // both bars together.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()) + " ms for 60 ticks"));
    const QString shown = ringing ? calling.nameText() : active.nameText();
    QVERIFY(!shown.isEmpty());
    QVERIFY2(!OutsideText::hasBidiControls(shown), qPrintable(shown));
    QVERIFY(shown.size() <= OutsideText::kMaxNameLength);
    QString digits;
    // Only digits are collected, so a plus sign, spaces, letters or a cut mark do not affect the
    // comparison.
    for (QChar c : shown)
        if (c.isDigit()) digits += c;
    QCOMPARE(digits, shownDigits);
}

}  // namespace softdesk

// The moc include after this is needed because a class with Q_OBJECT is defined in this source
// file.
SOFTDESK_TEST_MAIN(softdesk::UiPagesTest)
#include "ui_pages_test.moc"
