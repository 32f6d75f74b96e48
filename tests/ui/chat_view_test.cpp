// The conversation component of the chat pages: the SMS counter, the input's
// label in both modes, sending with Enter and the send button, the message
// list (order, sides, gaps, date lines, avatars by window width, plain
// text, selection), the scroll-back button and a long conversation. With
// SOFTDESK_SCREENSHOTS_DIR set it also writes a conversation and the SMS
// counter at both window sizes (scripts/screenshots.sh).

#include "bloc/messenger/chat_view.h"
#include "app/translations/app_translations.h"
#include "bloc/messenger/chat_message_list_widget.h"
#include "support/await.h"
#include "support/outside_texts.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"
#include "ui/painting/styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace softdesk {

namespace {

// The two sides of the test conversations. ChatWindow hands kManager to the view as its own user,
// so messages by kManager count as own (right side, primary colour) and sent messages carry it;
// messages by kClient land on the left.
const ChatUserPtr kManager = makeChatUser(QStringLiteral("9101"), QStringLiteral("Manager"));
const ChatUserPtr kClient = makeChatUser(QStringLiteral("client-77"), QStringLiteral("Olena"));

// Parses a local time to the minute. A text that doesn't match the format gives an invalid
// QDateTime without any failure here, so a typo in a test row surfaces later, in the date lines.
QDateTime chatAt(const QString& text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

ChatMessage chatMessage(const ChatUserPtr& user, const QString& at, const QString& text) {
    return ChatMessage{user, chatAt(at), text};
}

// A window of the given size with the view filling it; the styles follow it.
struct ChatWindow {
    // Owns everything shown: adding the view to the window's layout makes the window its parent,
    // so `view` is a plain pointer that is valid for as long as the window is.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ChatView* view = nullptr;
    QList<ChatMessage> sent;
    QList<QString> fieldAtSend;

    // Builds the window and brings it to a state where geometry and focus can be read. The send
    // handler captures `this`, which stays valid because the struct can't be copied (it holds a
    // unique_ptr) and, having its own destructor, isn't movable either.
    ChatWindow(QSize size, QList<ChatMessage> messages, bool isSms) {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ChatView(
            kManager, std::move(messages),
            [this](const ChatMessage& m, QPlainTextEdit* input) {
                sent << m;
                // Recorded during the handler call, before the view clears its field, so
                // sendButton can check which text was still there at that moment.
                fieldAtSend << input->toPlainText();
            },
            isSms);
        layout->addWidget(view);
        window->resize(size);
        // The order matters: the window has its size before DisplayMetrics gets it, and is shown
        // after. Activating it lets the input take keyboard focus, and processing the events
        // settles the layout, so tests can read bubble positions right after construction.
        DisplayMetrics::instance().setWindow(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    // The destructor body runs before the members are destroyed, so the shared DisplayMetrics lets
    // go of the window while it still exists. It also means that two ChatWindows shouldn't overlap
    // in time: the end of one would clear the window set by the other.
    ~ChatWindow() { DisplayMetrics::instance().setWindow(nullptr); }

    ChatMessageListWidget* list() const { return view->messageList(); }
    QScrollBar* bar() const { return list()->verticalScrollBar(); }
};

// The conversation of the screenshots: two sides over two days, newest first.
QList<ChatMessage> chatConversation() {
    // The list shows these oldest first, so its indexes run the other way: 0 is the client's "Hi!
    // Where is my order", 3 is "Good morning!" and 4, which is count() - 2, is "Could you call me
    // back?". Index 0 opens 15 December and index 3 opens 16 December; several tests rely on these
    // places.
    return {
        chatMessage(kManager, "2026-12-16 10:05", "Sure. I will call you in five minutes."),
        chatMessage(kClient, "2026-12-16 10:04", "Could you call me back? <b>today</b> please"),
        chatMessage(kClient, "2026-12-16 10:03", "Good morning!"),
        chatMessage(kManager, "2026-12-15 18:21", "Your order has been shipped."),
        chatMessage(kManager, "2026-12-15 18:20", "Hello, Olena! Thank you for your order."),
        chatMessage(kClient, "2026-12-15 18:19", "Hi! Where is my order #1042?"),
    };
}

// `count` messages, newest first, alternating runs of the two sides, a new
// day every 40.
QList<ChatMessage> chatMany(int count) {
    QList<ChatMessage> out;
    const QDateTime start = chatAt("2026-11-01 09:00");
    // Counts down so that the highest number, the newest message, comes first. Message 45, for
    // example, belongs to the second day (45 / 40 = 1) at 09:05 (45 % 40 = 5 minutes on), is by
    // the manager (45 / 3 = 15, odd) and ends in 45 letters (45 % 7 * 15). The varying lengths
    // give bubbles of different heights.
    for (int i = count - 1; i >= 0; --i) {
        const ChatUserPtr& user = (i / 3) % 2 ? kManager : kClient;
        out << ChatMessage{
            user, start.addSecs(qint64(i / 40) * 86400 + (i % 40) * 60),
            QStringLiteral("Message %1: %2").arg(i).arg(QString(i % 7 * 15, QLatin1Char('w')))};
    }
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot named like a test with
// "_data" added supplies its rows and must keep the matching name; initTestCase and cleanup are
// names Qt Test treats specially. A new test has to be declared here as a private slot to run.
class ChatViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void smsCounter_data();
    void smsCounter();
    void inputLabel_data();
    void inputLabel();
    void inputLabelTranslated();
    void inputLabelPlacement_data();
    void inputLabelPlacement();
    void enterKeys_data();
    void enterKeys();
    void sendButton();
    void sendHandlerMayDropTheView();
    void inputGrows();
    void orderSidesAndGaps();
    void dateLines_data();
    void dateLines();
    void avatars_data();
    void avatars();
    void plainText();
    void selectableWrapsAsPainted_data();
    void selectableWrapsAsPainted();
    void selectAndCopy();
    void outsideTextsDrawnSafelyCopiedWhole_data();
    void outsideTextsDrawnSafelyCopiedWhole();
    void scrollBack();
    void newStateKeepsTextAndPlace();
    void thousandMessages();
    void screenshots();
};

// Runs once before the first test. The labels and date lines compared below are translated texts,
// so the translations are awaited before any view is built.
void ChatViewTest::initTestCase() { test::await(appTranslations().ensureInitialized()); }

// Runs after each test and each data row, also after a failed one. inputLabelTranslated leaves
// Russian set, and without this reset the tests after it would compare their English labels with
// Russian ones.
void ChatViewTest::cleanup() { appTranslations().setLanguage(QStringLiteral("en")); }

// The rows stand on both sides of the limits: a GSM text fits 160 characters in one message and
// 153 per part when split, any other text 70 and 67. So 306 = 2 * 153 is still two parts and 307
// is three; 134 = 2 * 67 is two and 135 is three.
void ChatViewTest::smsCounter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gsm");
    QTest::addColumn<QString>("counter");
    const QString a(1, QLatin1Char('a'));
    // clang-format off
    QTest::newRow("45 Latin")            << a.repeated(45) << true << "45/1 SMS";
    QTest::newRow("160 Latin")           << a.repeated(160) << true << "160/1 SMS";
    QTest::newRow("161 Latin")           << a.repeated(161) << true << "161/2 SMS";
    QTest::newRow("306 Latin")           << a.repeated(306) << true << "306/2 SMS";
    QTest::newRow("307 Latin")           << a.repeated(307) << true << "307/3 SMS";
    // One character outside the GSM set moves the whole text to the shorter limits: 70 characters
    // just fit, although 69 of them are plain Latin.
    QTest::newRow("70 with Cyrillic")    << QStringLiteral("Д") + a.repeated(69) << false << "70/1 SMS";
    QTest::newRow("71 with Cyrillic")    << QStringLiteral("Д") + a.repeated(70) << false << "71/2 SMS";
    QTest::newRow("134 with Cyrillic")   << QStringLiteral("Д") + a.repeated(133) << false << "134/2 SMS";
    QTest::newRow("135 with Cyrillic")   << QStringLiteral("Д") + a.repeated(134) << false << "135/3 SMS";
    // The length of 80 is chosen so that the classification decides the count: as a GSM text it
    // would be one message, as any other it is over 70 and takes two. The straight apostrophe, the
    // backtick, the euro sign and the lower-case delta are all expected to be non-GSM.
    QTest::newRow("apostrophe")          << QString("it's") + a.repeated(76) << false << "80/2 SMS";
    QTest::newRow("backtick")            << QString("`") + a.repeated(79) << false << "80/2 SMS";
    // Each of the seven extension characters adds one to the counter: 7 + 140 = 147. Counted
    // double, as two GSM units, they would show 154.
    QTest::newRow("extension chars")     << QString("{}[]~|^") + a.repeated(140) << true << "147/1 SMS";
    QTest::newRow("euro sign")           << QStringLiteral("€") + a.repeated(79) << false << "80/2 SMS";
    // The 19 characters in front and 141 letters make exactly 160, the most that fits one GSM
    // message. If a single one of the accents or capitals were taken for non-GSM, the text would
    // need three parts (160 / 67, rounded up).
    QTest::newRow("GSM accents, greek")  << QStringLiteral("Grüße à Ñ ¿ § ΔΦΓ ø") + a.repeated(141) << true << "160/1 SMS";
    QTest::newRow("lower-case greek")    << QStringLiteral("δ") + a.repeated(79) << false << "80/2 SMS";
    QTest::newRow("line breaks")         << QString("a\nb\nc") << true << "5/1 SMS";
    // The length is counted in UTF-16 units, as QString does: the emoji takes two, so 2 + 69 = 71
    // passes the limit of 70, though a reader sees 70 characters.
    QTest::newRow("emoji: 2 units")      << QStringLiteral("😀") + a.repeated(69) << false << "71/2 SMS";
    QTest::newRow("dash, dot, comma")    << QString("-.,/") + a.repeated(157) << true << "161/2 SMS";
    // clang-format on
}

void ChatViewTest::smsCounter() {
    QFETCH(QString, text);
    QFETCH(bool, gsm);
    QFETCH(QString, counter);
    QCOMPARE(isGsmSmsText(text), gsm);
    QCOMPARE(smsCounterText(text), counter);
    // The SMS chat's label shows the same.
    ChatWindow w(QSize(320, 568), {}, true);
    w.view->input()->setPlainText(text);
    QCOMPARE(w.view->inputLabel(), counter);
}

// `label` is the text the view reports even while it isn't drawn, so the messenger rows with text
// expect the prompt together with `shown` false. In the SMS mode the label doesn't disappear:
// focus or text makes it float, and text turns it into the counter.
void ChatViewTest::inputLabel_data() {
    QTest::addColumn<bool>("isSms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<bool>("shown");
    const QString write = QStringLiteral("Write message ...");
    // clang-format off
    QTest::newRow("messenger, empty")          << false << ""      << false << write << false << true;
    QTest::newRow("messenger, empty, focus")   << false << ""      << true  << write << false << true;
    QTest::newRow("messenger, text, focus")    << false << "Hello" << true  << write << false << false;
    QTest::newRow("messenger, long text")      << false << QString(200, 'a') << false << write << false << false;
    QTest::newRow("sms, empty")                << true  << ""      << false << write << false << true;
    QTest::newRow("sms, empty, focus")         << true  << ""      << true  << write << true  << true;
    QTest::newRow("sms, text")                 << true  << "Hello" << false << "5/1 SMS" << true << true;
    QTest::newRow("sms, text, focus")          << true  << QStringLiteral("Привет") << true << "6/1 SMS" << true << true;
    // clang-format on
}

void ChatViewTest::inputLabel() {
    QFETCH(bool, isSms);
    QFETCH(QString, text);
    QFETCH(bool, focus);
    QFETCH(QString, label);
    QFETCH(bool, floating);
    QFETCH(bool, shown);
    ChatWindow w(QSize(320, 568), chatConversation(), isSms);
    QCOMPARE(w.view->isSms(), isSms);
    // An opened chat gives its input the keyboard; the rows without focus
    // take it away.
    QTRY_VERIFY(w.view->input()->hasFocus());
    if (!focus) {
        // Focus changes arrive through events, so both the arrival and the loss are waited for.
        // Going on too early would read the label's state for the wrong focus.
        w.view->input()->clearFocus();
        QTRY_VERIFY(!w.view->input()->hasFocus());
    }
    w.view->input()->insertPlainText(text);
    QCOMPARE(w.view->input()->toPlainText(), text);
    QCOMPARE(w.view->inputLabel(), label);
    QCOMPARE(w.view->isInputLabelFloating(), floating);
    QCOMPARE(w.view->isInputLabelShown(), shown);
    // Emptied again: the messenger label, resting unless an SMS field has focus.
    w.view->input()->clear();
    QCOMPARE(w.view->inputLabel(), QStringLiteral("Write message ..."));
    // With the text gone, focus alone decides, and just in the SMS mode; the messenger label rests
    // in the field whether it has focus or not.
    QCOMPARE(w.view->isInputLabelFloating(), isSms && focus);
    QVERIFY(w.view->isInputLabelShown());
}

void ChatViewTest::inputLabelTranslated() {
    ChatWindow w(QSize(320, 568), chatConversation(), true);
    // Bubble 0 is the oldest message, the first of 15 December, so it carries a date line.
    // Checking the English text first proves that the later Russian one comes from the language
    // change.
    QCOMPARE(w.list()->bubble(0).dateText, QStringLiteral("15 December 2026"));
    QVERIFY(appTranslations().setLanguage(QStringLiteral("ru")));
    // The input's label is expected in the new language as soon as setLanguage returns, while the
    // date line below gets time to follow through the event loop.
    QCOMPARE(w.view->inputLabel(), QStringLiteral("Написать сообщение ..."));
    // The date lines speak the language too.
    QTRY_COMPARE(w.list()->bubble(0).dateText, QStringLiteral("15 декабря 2026"));
    // The counter is no text of ours to translate.
    w.view->input()->setPlainText(QStringLiteral("Hi"));
    QCOMPARE(w.view->inputLabel(), QStringLiteral("2/1 SMS"));
}

// Nine rows: three window sizes, each with a resting label (empty, no focus), a floating prompt
// (empty, focus) and a floating counter (text, focus). The prompt and the counter differ in width,
// so both are measured.
void ChatViewTest::inputLabelPlacement_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focus");
    for (const QSize size : {QSize(320, 568), QSize(400, 710), QSize(600, 800)}) {
        const QString at = QString::number(size.width());
        QTest::newRow(qPrintable(at + ", empty")) << size << QString() << false;
        QTest::newRow(qPrintable(at + ", empty, focus")) << size << QString() << true;
        QTest::newRow(qPrintable(at + ", text, focus")) << size << QString("When can I pick it up?") << true;
    }
}

// The SMS input's label stays in its outline: resting, inside it; floating,
// on the straight part of the top edge, clear of the rounded corners (just
// under its ends, the outline's inside).
void ChatViewTest::inputLabelPlacement() {
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QFETCH(bool, focus);
    ChatWindow w(size, chatConversation(), true);
    QTRY_VERIFY(w.view->input()->hasFocus());
    if (!focus) {
        w.view->input()->clearFocus();
        QTRY_VERIFY(!w.view->input()->hasFocus());
    }
    w.view->input()->insertPlainText(text);
    const QPainterPath outline = w.view->inputOutline();
    const QRectF label = w.view->inputLabelRect();
    // Puts both rectangles in the failure message, since a failed contains() alone wouldn't tell
    // by how much the label is off or on which side.
    const auto where = [&] {
        return QString("label %1,%2 %3x%4 in an outline at %5,%6 %7x%8")
            .arg(label.x())
            .arg(label.y())
            .arg(label.width())
            .arg(label.height())
            .arg(outline.boundingRect().x())
            .arg(outline.boundingRect().y())
            .arg(outline.boundingRect().width())
            .arg(outline.boundingRect().height());
    };
    if (w.view->isInputLabelFloating()) {
        // Two pixels below the top edge a point near a rounded corner lies outside the path, while
        // a point under the straight part lies inside. Testing the label's left and right ends at
        // this height therefore shows whether it reaches into a corner. The third check asks that
        // the label straddles the edge itself, starting above it and ending below.
        const double under = outline.boundingRect().top() + 2;
        QVERIFY2(outline.contains(QPointF(label.left(), under)), qPrintable(where()));
        QVERIFY2(outline.contains(QPointF(label.right(), under)), qPrintable(where()));
        QVERIFY2(label.top() < outline.boundingRect().top() && label.bottom() > outline.boundingRect().top(),
                 qPrintable(where()));
    } else {
        QVERIFY2(outline.contains(label), qPrintable(where()));
    }
}

void ChatViewTest::enterKeys_data() {
    // Each row is a small script played in order. In "two messages" the first Enter sends "one"
    // and empties the field, the second finds it empty and sends nothing, and the third sends
    // "two", so two messages are expected from three presses.
    QTest::addColumn<QStringList>("steps");  // "t:<text>" types, "enter", "shift+enter", "keypad"
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("left");  // the field afterwards
    // clang-format off
    QTest::newRow("enter sends")         << QStringList{"t:Hi", "enter"} << QStringList{"Hi"} << "";
    QTest::newRow("keypad enter sends")  << QStringList{"t:Hi", "keypad"} << QStringList{"Hi"} << "";
    QTest::newRow("empty enter")         << QStringList{"enter", "enter"} << QStringList{} << "";
    QTest::newRow("shift+enter breaks")  << QStringList{"t:Hi", "shift+enter", "t:there"} << QStringList{}
                                         << "Hi\nthere";
    QTest::newRow("two lines sent")      << QStringList{"t:Hi", "shift+enter", "t:there", "enter"}
                                         << QStringList{"Hi\nthere"} << "";
    QTest::newRow("two messages")        << QStringList{"t:one", "enter", "enter", "t:two", "enter"}
                                         << QStringList{"one", "two"} << "";
    // clang-format on
}

void ChatViewTest::enterKeys() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sent);
    QFETCH(QString, left);
    ChatWindow w(QSize(320, 568), {}, false);
    QPlainTextEdit* input = w.view->input();
    input->setFocus();
    // The "t:" prefix is tested first and cut off with mid(2), so "t:enter" would type the word
    // rather than press the key. A step that matches none of the branches does nothing, so a new
    // kind of step needs its own branch here. Return and the keypad's Enter are different key
    // codes in Qt and are pressed separately.
    for (const QString& step : steps) {
        if (step.startsWith("t:"))
            QTest::keyClicks(input, step.mid(2));
        else if (step == "enter")
            QTest::keyClick(input, Qt::Key_Return);
        else if (step == "keypad")
            QTest::keyClick(input, Qt::Key_Enter, Qt::KeypadModifier);
        else if (step == "shift+enter")
            QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    }
    QStringList texts;
    for (const ChatMessage& m : w.sent)
        texts << m.text;
    QCOMPARE(texts, sent);
    QCOMPARE(input->toPlainText(), left);
}

void ChatViewTest::sendButton() {
    ChatWindow w(QSize(320, 568), chatConversation(), true);
    QAbstractButton* send = w.view->sendButton();
    QVERIFY(send->isVisible());
    // Nothing to send: nothing sent.
    send->click();
    QVERIFY(w.sent.isEmpty());

    w.view->input()->setPlainText(QStringLiteral("Line one\nline two"));
    // The view stamps the message itself, so the exact time can't be known here. Taking the clock
    // before and after the click bounds it.
    const QDateTime before = QDateTime::currentDateTime();
    send->click();
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(w.sent.size(), 1);
    const ChatMessage& m = w.sent.first();
    QCOMPARE(m.user, kManager);
    QCOMPARE(m.text, QStringLiteral("Line one\nline two"));
    QVERIFY(m.createdAt >= before && m.createdAt <= after);
    // The handler saw the text still in the field; the view emptied it after.
    QCOMPARE(w.fieldAtSend.first(), QStringLiteral("Line one\nline two"));
    QVERIFY(w.view->input()->toPlainText().isEmpty());
    QCOMPARE(w.view->inputLabel(), QStringLiteral("Write message ..."));
    // Sending adds nothing to the list by itself: the page's next state does.
    QCOMPARE(w.list()->count(), chatConversation().size());
}

// The handler may delete the view while ChatView::send() is still running. send() must therefore
// not touch its own members after the handler returns unless it knows the view is alive, although
// in the usual case it clears the field at that point.
void ChatViewTest::sendHandlerMayDropTheView() {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    // A QPointer becomes null when the object is deleted, so the last check can tell that the view
    // is gone without touching freed memory. The handler captures it by reference and reads it
    // when called, after it was assigned.
    QPointer<ChatView> view;
    int calls = 0;
    view = new ChatView(
        kManager, {},
        [&](const ChatMessage&, QPlainTextEdit*) {
            ++calls;
            delete view.data();  // a page that builds a new view for its new state
        },
        false);
    layout->addWidget(view);
    window->show();
    // An empty field sends nothing, so without some text the handler wouldn't be called and the
    // case wouldn't be tried at all.
    view->input()->setPlainText(QStringLiteral("bye"));
    view->send();
    QCOMPARE(calls, 1);
    QVERIFY(view.isNull());
}

void ChatViewTest::inputGrows() {
    ChatWindow w(QSize(320, 568), {}, false);
    QPlainTextEdit* input = w.view->input();
    // An empty field counts as one line, so its height serves as the base that the field must
    // return to after clear().
    QCOMPARE(w.view->inputLineCount(), 1);
    // The height is taken from the input's parent widget, the one that grows along with the text,
    // and not from the edit itself.
    const int oneLine = input->parentWidget()->height();
    input->setPlainText(QStringLiteral("1\n2\n3"));
    QCOMPARE(w.view->inputLineCount(), 3);
    const int threeLines = input->parentWidget()->height();
    QVERIFY(threeLines > oneLine);
    // A long line wraps and grows the field as well.
    input->setPlainText(QString(30, QLatin1Char(' ')).replace(" ", "word "));
    QVERIFY(w.view->inputLineCount() > 1);
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QString::number(i);
    input->setPlainText(many.join('\n'));
    // Thirty lines are reported as the maximum and not as 30. The comparison below, with just the
    // first 11 of them, must give the same height, so the field has stopped growing by the
    // eleventh line.
    QCOMPARE(w.view->inputLineCount(), ChatView::kMaxInputLines);
    const int elevenLines = input->parentWidget()->height();
    input->setPlainText(many.mid(0, 11).join('\n'));
    QCOMPARE(input->parentWidget()->height(), elevenLines);
    // The list keeps the room the field leaves.
    QVERIFY(w.list()->height() > 200);
    input->clear();
    QCOMPARE(input->parentWidget()->height(), oneLine);
}

void ChatViewTest::orderSidesAndGaps() {
    // 420 is the widest window without avatars (see avatars_data), so the bubbles can be compared
    // with the side gap alone.
    ChatWindow w(QSize(420, 800), {}, false);  // no avatars
    const QString longText = QString("long ").repeated(100);
    // Newest first, as the controllers give them.
    const QList<ChatMessage> given{
        chatMessage(kManager, "2026-12-16 10:09", longText),
        chatMessage(kManager, "2026-12-16 10:08", "me again"),
        chatMessage(kManager, "2026-12-16 10:07", "me"),
        chatMessage(kClient, "2026-12-16 10:06", "you, later"),
        chatMessage(kClient, "2026-12-16 10:05", "you"),
    };
    w.view->setMessages(given);
    QCoreApplication::processEvents();
    ChatMessageListWidget* list = w.list();
    QCOMPARE(list->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(list->message(i), given[4 - i]);
    QCOMPARE(w.view->messages(), given);

    const int width = list->viewport()->width();
    for (int i = 0; i < 5; ++i) {
        const auto& b = list->bubble(i);
        QCOMPARE(b.own, i >= 2);
        if (b.own)
            QCOMPARE(b.bubble.right(), width - 1 - ChatMessageListWidget::kSideGap);
        else
            QCOMPARE(b.bubble.left(), ChatMessageListWidget::kSideGap);
        QVERIFY(b.bubble.width() <= ChatMessageListWidget::kMaxBubbleWidth);
        // The time under the text.
        QVERIFY(b.time.top() > b.text.bottom());
        QVERIFY(b.bubble.contains(b.time));
    }
    // A long text fills the bubble's width up to its last whole word.
    const int word = QFontMetrics(list->selectableText()->font()).horizontalAdvance("long ");
    // If a whole word's width or more were left over, one more "long " would have fitted on the
    // line, so the bubble must come within one word of the maximum.
    QVERIFY(list->bubble(4).bubble.width() > ChatMessageListWidget::kMaxBubbleWidth - word);
    QVERIFY(list->bubble(4).bubble.height() > 5 * list->bubble(3).bubble.height());
    const auto gap = [&](int i) {
        // bottom() is the last row inside the bubble, so the free rows are one fewer than the
        // difference: a bottom at 99 and the next top at 103 leave rows 100 to 102, a gap of 3.
        return list->bubble(i).bubble.top() - list->bubble(i - 1).bubble.bottom() - 1;
    };
    QCOMPARE(list->bubble(0).bubble.top(), list->bubble(0).dateRect.bottom() + 1);
    QCOMPARE(gap(1), ChatMessageListWidget::kSameAuthorGap);
    QCOMPARE(gap(2), ChatMessageListWidget::kAuthorChangeGap);
    QCOMPARE(gap(3), ChatMessageListWidget::kSameAuthorGap);

    // Colours as drawn: the own side in the primary colour, the other light
    // grey; the corners are rounded off.
    list->verticalScrollBar()->setValue(0);
    const QImage image = list->viewport()->grab().toImage();
    const auto at = [&](int i, QPoint offset) {
        // Reads the drawn pixel at an offset from the bubble's top-left corner. Four pixels in at
        // half height is past the rounding and shows the fill; offset (0, 0) is the cut-off corner
        // and must show the white behind it.
        return image.pixelColor(list->toViewport(list->bubble(i).bubble).topLeft() + offset);
    };
    QCOMPARE(at(2, QPoint(4, list->bubble(2).bubble.height() / 2)), styles::kGreen);
    // Equal channels make it a grey, and the upper bound of 255 is left out because that would be
    // white, the same as the background.
    const QColor grey = at(0, QPoint(4, list->bubble(0).bubble.height() / 2));
    QVERIFY2(
        grey.red() == grey.green() && grey.green() == grey.blue() && grey.red() >= 200 && grey.red() < 255,
        qPrintable(grey.name()));
    QCOMPARE(at(0, QPoint(0, 0)), QColor(Qt::white));
    QCOMPARE(at(2, QPoint(0, 0)), QColor(Qt::white));
}

void ChatViewTest::dateLines_data() {
    QTest::addColumn<QStringList>("times");  // oldest first
    QTest::addColumn<int>("lines");
    // List indexes, oldest message first. A line depends on the calendar day and not on the time
    // passed: two minutes across midnight give two lines, while 09:00 to 23:59 gives one.
    QTest::addColumn<QList<int>>("above");  // the messages under a date line
    // clang-format off
    QTest::newRow("none")              << QStringList{} << 0 << QList<int>{};
    QTest::newRow("one day")           << QStringList{"2026-12-16 09:00", "2026-12-16 12:00", "2026-12-16 23:59"}
                                       << 1 << QList<int>{0};
    QTest::newRow("over midnight")     << QStringList{"2026-12-15 23:59", "2026-12-16 00:01"} << 2 << QList<int>{0, 1};
    QTest::newRow("three days")        << QStringList{"2026-12-01 10:00", "2026-12-01 11:00", "2026-12-05 10:00",
                                                      "2026-12-16 08:00", "2026-12-16 09:00"}
                                       << 3 << QList<int>{0, 2, 3};
    // Same day, month and hour, a year apart: the year must take part in the comparison, and in
    // the text as well, since neighbouring lines are required to differ.
    QTest::newRow("same time, new year") << QStringList{"2025-12-16 10:00", "2026-12-16 10:00"} << 2 << QList<int>{0, 1};
    // clang-format on
}

void ChatViewTest::dateLines() {
    QFETCH(QStringList, times);
    QFETCH(int, lines);
    QFETCH(QList<int>, above);
    QList<ChatMessage> messages;
    // The rows list the times oldest first; prepending turns them into the newest-first order the
    // view takes. The authors alternate, so a change of author within a day is also shown not to
    // add a line.
    for (int i = 0; i < times.size(); ++i)
        messages.prepend(chatMessage(i % 2 ? kManager : kClient, times[i], QString::number(i)));
    ChatWindow w(QSize(320, 568), messages, false);
    ChatMessageListWidget* list = w.list();
    QCOMPARE(list->dateLineCount(), lines);
    QList<int> marked;
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->bubble(i).dateLine) continue;
        marked << i;
        texts << list->bubble(i).dateText;
        // Nothing between the date line and the message under it.
        QCOMPARE(list->bubble(i).bubble.top(), list->bubble(i).dateRect.bottom() + 1);
    }
    QCOMPARE(marked, above);
    // Each line names its own day.
    for (int i = 0; i < texts.size(); ++i) {
        QVERIFY(!texts[i].isEmpty());
        if (i > 0) QVERIFY(texts[i] != texts[i - 1]);
    }
}

// Both sides of the limit: 420 has no avatars, 421 has them.
void ChatViewTest::avatars_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("avatars");
    // clang-format off
    QTest::newRow("420") << 420 << false;
    QTest::newRow("421") << 421 << true;
    QTest::newRow("600") << 600 << true;
    QTest::newRow("320") << 320 << false;
    // clang-format on
}

void ChatViewTest::avatars() {
    QFETCH(int, width);
    QFETCH(bool, avatars);
    ChatWindow w(QSize(width, 700), chatConversation(), false);
    ChatMessageListWidget* list = w.list();
    QCOMPARE(list->showsAvatars(), avatars);
    bool ownAvatar = false;
    bool otherAvatar = false;
    for (int i = 0; i < list->count(); ++i) {
        const auto& b = list->bubble(i);
        if (!avatars) {
            QVERIFY(b.avatar.isEmpty());
            if (!b.own) QCOMPARE(b.bubble.left(), ChatMessageListWidget::kSideGap);
            continue;
        }
        // Beside the bubbles, never over them.
        if (b.own) {
            // With avatars on, a bubble leaves the room beside it free even where no avatar is
            // drawn, so the bubbles of one side stay in line.
            QVERIFY(b.bubble.right() < list->viewport()->width() - 1 - ChatMessageListWidget::kAvatarSize);
        } else {
            QVERIFY(b.bubble.left() > ChatMessageListWidget::kSideGap + ChatMessageListWidget::kAvatarSize);
        }
        // A bubble may have an empty avatar rectangle even in a wide window, so the loop just
        // notes whether each side has at least one, and the comparisons after it check that.
        if (b.avatar.isEmpty()) continue;
        QVERIFY(!b.avatar.intersects(b.bubble));
        (b.own ? ownAvatar : otherAvatar) = true;
        // Own avatars stand to the right of their bubble, the other side's to the left.
        QCOMPARE(b.own, b.avatar.left() > b.bubble.right());
    }
    QCOMPARE(ownAvatar, avatars);
    QCOMPARE(otherAvatar, avatars);

    // The window crosses the width: the avatars follow.
    w.window->resize(avatars ? 420 : 421, 700);
    // The resize goes to the other side of the limit, from any wide row to 420 and from any narrow
    // one to 421, so the list must switch without being rebuilt by the test.
    QTRY_COMPARE(list->showsAvatars(), !avatars);
}

void ChatViewTest::plainText() {
    const QString bold = QStringLiteral("<b>x</b> and <i>y</i>");
    const QString link = QStringLiteral("<a href=\"http://x.io\">here</a>");
    ChatWindow w(
        QSize(600, 800),
        {chatMessage(kClient, "2026-12-16 10:01", link), chatMessage(kClient, "2026-12-16 10:00", bold)},
        false);
    ChatMessageListWidget* list = w.list();
    // Measured as the characters they are: the markup takes room.
    const QFontMetrics metrics(list->selectableText()->font());
    // Drawn as rich text, the tags would vanish and the text would be narrower than its
    // characters. The link is the newer message, so the bold one is index 0 and the link index 1.
    // One pixel is allowed for rounding.
    QVERIFY(list->bubble(0).text.width() >= metrics.horizontalAdvance(bold) - 1);
    QVERIFY(list->bubble(1).text.width() >= metrics.horizontalAdvance(link) - 1);
    for (int i = 0; i < 2; ++i) {
        // Hovering a bubble moves the one selectable text field over it, so the same field is
        // checked twice with different contents.
        QTest::mouseMove(list->viewport(), list->toViewport(list->bubble(i).bubble).center());
        QTRY_COMPARE(list->selectableIndex(), i);
        QPlainTextEdit* label = list->selectableText();
        QCOMPARE(label->toPlainText(), i == 0 ? bold : link);
        QVERIFY(label->isReadOnly());
        QVERIFY(!(label->textInteractionFlags() & Qt::LinksAccessibleByMouse));
        // The markup stays characters: escaped in the field's own document, no anchor.
        const QString html = label->document()->toHtml();
        QVERIFY(html.contains(i == 0 ? "&lt;b&gt;x&lt;/b&gt;" : "&lt;a href="));
        QVERIFY(!html.contains("<a href") && !html.contains("font-weight:700"));
    }
}

void ChatViewTest::selectableWrapsAsPainted_data() {
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("one long word")  << QString(500, QLatin1Char('w'));
    QTest::newRow("many words")     << QString("word ").repeated(60);
    QTest::newRow("line breaks")    << QString("a\nb\n\nc");
    QTest::newRow("link")           << QString("https://example.com/a/very/long/path/without/spaces?with=query&and=more");
    QTest::newRow("mixed scripts")  << QStringLiteral("Привет, как дела? 😀😀 ") + QString(50, QLatin1Char('x'));
    // clang-format on
}

// The selectable text lies over the painted one: it must break its lines
// in the same places, or selecting would show another text layout.
void ChatViewTest::selectableWrapsAsPainted() {
    QFETCH(QString, text);
    for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
        ChatWindow w(size, {chatMessage(kClient, "2026-12-16 10:00", text)}, false);
        ChatMessageListWidget* list = w.list();
        list->showSelectable(0);
        QPlainTextEdit* overlay = list->selectableText();
        // The field must cover the painted text exactly; a different width would already wrap
        // differently.
        QCOMPARE(overlay->geometry(), list->toViewport(list->bubble(0).text));
        int lines = 0;
        auto* layout = qobject_cast<QPlainTextDocumentLayout*>(overlay->document()->documentLayout());
        QVERIFY(layout);
        for (QTextBlock b = overlay->document()->begin(); b.isValid(); b = b.next()) {
            // QPlainTextDocumentLayout lays its blocks out lazily, and a block not laid out yet
            // reports no lines, so each one is laid out before its lines are counted. For
            // "a\nb\n\nc" the four blocks give 4, the blank one included.
            layout->ensureBlockLayout(b);
            lines += b.layout()->lineCount();
        }
        const double lineHeight = overlay->document()->begin().layout()->lineAt(0).height();
        // The painted text's height divided by the height of one line gives the painted line
        // count, for example 68 / 17 = 4. The check after it makes sure that the row breaks lines
        // at all; with a single line the comparison would prove nothing.
        QCOMPARE(lines, qRound(list->bubble(0).text.height() / lineHeight));
        QVERIFY(lines > 1);
    }
}

void ChatViewTest::selectAndCopy() {
    ChatWindow w(QSize(600, 800), chatConversation(), false);
    ChatMessageListWidget* list = w.list();
    const int index = list->count() - 2;  // "Could you call me back? ..."
    const QRect text = list->toViewport(list->bubble(index).text);
    QTest::mouseMove(list->viewport(), text.center());
    QTRY_COMPARE(list->selectableIndex(), index);
    QPlainTextEdit* label = list->selectableText();
    QVERIFY(label->isVisible());
    QCOMPARE(label->geometry().topLeft(), text.topLeft());
    // Drag over the first word with the mouse.
    const int y = QFontMetrics(label->font()).height() / 2;
    // The press is one pixel inside the left edge, before the first letter, and the release one
    // pixel past the measured width of "Could you", so the selection ends at that word's end. Both
    // are at half the height of the first line.
    QTest::mousePress(label->viewport(), Qt::LeftButton, {}, QPoint(1, y));
    QTest::mouseMove(label->viewport(),
                     QPoint(QFontMetrics(label->font()).horizontalAdvance("Could you") + 1, y));
    QTest::mouseRelease(label->viewport(), Qt::LeftButton, {},
                        QPoint(QFontMetrics(label->font()).horizontalAdvance("Could you") + 1, y));
    QTRY_VERIFY(label->textCursor().hasSelection());
    QCOMPARE(label->textCursor().selectedText(), QStringLiteral("Could you"));
    // A selection waiting to be copied stays when the mouse passes over another bubble.
    QTest::mouseMove(list->viewport(), list->toViewport(list->bubble(0).bubble).center());
    // Without this rule the field would move to the hovered bubble and the selection would be lost
    // before it could be copied.
    QCOMPARE(list->selectableIndex(), index);
    // Emptied first, so that text left from an earlier copy can't make the comparison pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("Could you"));
}

void ChatViewTest::outsideTextsDrawnSafelyCopiedWhole_data() { test::addOutsideTextRows(); }

// A message the client sent, spoofing controls and overlong texts included:
// the bubble and its selectable text show it bounded and without bidi
// controls; a copy of it all, or of a selection reaching the end of a cut
// one, takes the message as sent, and a selection inside takes its part.
void ChatViewTest::outsideTextsDrawnSafelyCopiedWhole() {
    QFETCH(QString, outside);
    QFETCH(QString, shownMessage);
    ChatWindow w(QSize(600, 800), {chatMessage(kClient, "2026-12-16 10:00", outside)}, false);
    ChatMessageListWidget* list = w.list();
    list->showSelectable(0);
    QPlainTextEdit* overlay = list->selectableText();
    QCOMPARE(overlay->toPlainText(), shownMessage);
    QApplication::clipboard()->clear();
    overlay->selectAll();
    overlay->copy();
    QTRY_COMPARE(QApplication::clipboard()->text(), outside);
    // Rows that don't end in an ellipsis were not cut, and the comparison of the whole copy has
    // covered them.
    if (!shownMessage.endsWith(QChar(0x2026))) return;
    // A cut message: its last four characters drawn, the "…" among them,
    // stand for the rest of it; its first four are its first four.
    QTextCursor cursor = overlay->textCursor();
    // Positions in the shown text are used as positions in the sent one. With 300 characters
    // shown, the selection is 296 to 300 and the copy must be everything sent from 296 on. A cut
    // row must therefore match the sent text one to one up to the ellipsis.
    cursor.setPosition(int(shownMessage.size()) - 4);
    cursor.setPosition(int(shownMessage.size()), QTextCursor::KeepAnchor);
    overlay->setTextCursor(cursor);
    overlay->copy();
    QTRY_COMPARE(QApplication::clipboard()->text(), outside.mid(shownMessage.size() - 4));
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    overlay->setTextCursor(cursor);
    overlay->copy();
    QTRY_COMPARE(QApplication::clipboard()->text(), outside.left(4));
}

void ChatViewTest::scrollBack() {
    ChatWindow w(QSize(320, 568), chatMany(60), false);
    ChatMessageListWidget* list = w.list();
    QToolButton* back = list->scrollBackButton();
    // Opens at the newest message.
    QVERIFY(w.bar()->maximum() > 0);
    QCOMPARE(w.bar()->value(), w.bar()->maximum());
    QVERIFY(list->toViewport(list->bubble(list->count() - 1).bubble).bottom() < list->viewport()->height());
    QVERIFY(!back->isVisible());

    w.bar()->setValue(0);
    QTRY_VERIFY(back->isVisible());
    QVERIFY(!list->isAtNewest());
    // Round, over the list.
    QCOMPARE(back->width(), back->height());
    QVERIFY(list->viewport()->geometry().contains(back->geometry()));
    // The wheel scrolls the list also over the selectable text under the mouse.
    const int index = 0;  // the oldest, in view at the top
    const QPoint over = list->toViewport(list->bubble(index).text).center();
    QTest::mouseMove(list->viewport(), over);
    QTRY_COMPARE(list->selectableIndex(), index);
    QWidget* overlay = list->selectableText()->viewport();
    // The event is sent straight to the selectable field's viewport, as it would be with the mouse
    // over it, so the position has to be in that widget's coordinates. A delta of -120 is one
    // notch downwards; starting from 0, the value can then just grow if the list gets the event.
    const QPoint local = overlay->mapFrom(list->viewport(), over);
    QWheelEvent wheel(local, overlay->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(overlay, &wheel);
    QVERIFY(w.bar()->value() > 0);

    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(w.bar()->value(), w.bar()->maximum());
    QTRY_VERIFY(!back->isVisible());
}

void ChatViewTest::newStateKeepsTextAndPlace() {
    QList<ChatMessage> messages = chatMany(60);
    ChatWindow w(QSize(320, 568), messages, false);
    QTest::keyClicks(w.view->input(), "half typed");
    // At the newest: a new message pushed keeps the view at the newest.
    messages.prepend(chatMessage(kClient, "2026-12-20 10:00", QString("new ").repeated(40)));
    const int maxBefore = w.bar()->maximum();
    w.view->setMessages(messages);
    // The 160-character message must have made the list taller. Otherwise the old position would
    // still equal the maximum and the next comparison would pass without the view having followed.
    QVERIFY(w.bar()->maximum() > maxBefore);
    QCOMPARE(w.bar()->value(), w.bar()->maximum());
    QCOMPARE(w.view->input()->toPlainText(), QStringLiteral("half typed"));

    // Scrolled back into the history: the view stays where the user is.
    w.bar()->setValue(100);
    messages.prepend(chatMessage(kManager, "2026-12-20 10:01", "another"));
    w.view->setMessages(messages);
    // New messages are added below, so the older ones keep their places and the same scroll value
    // still shows the same ones.
    QCOMPARE(w.bar()->value(), 100);
    QVERIFY(w.list()->scrollBackButton()->isVisible());
    QCOMPARE(w.view->input()->toPlainText(), QStringLiteral("half typed"));
}

void ChatViewTest::thousandMessages() {
    QList<ChatMessage> messages = chatMany(1000);
    ChatWindow w(QSize(600, 800), messages, true);
    ChatMessageListWidget* list = w.list();
    QCOMPARE(list->count(), 1000);
    // chatMany starts a new day every 40 messages: 1000 / 40 = 25.
    QCOMPARE(list->dateLineCount(), 25);
    QCOMPARE(w.bar()->value(), w.bar()->maximum());
    QCOMPARE(list->message(999), messages.first());
    // No widget per message.
    QVERIFY(list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() <= 2);
    // Scrolled through and drawn on the way.
    for (int value = w.bar()->maximum(); value >= 0; value -= 2000) {
        w.bar()->setValue(value);
        QVERIFY(!list->viewport()->grab().isNull());
    }
    w.bar()->setValue(0);
    // bubbleAt takes viewport coordinates, so the rectangle goes through toViewport after the
    // scrolling; the same conversion made before it would point elsewhere.
    QCOMPARE(list->bubbleAt(list->toViewport(list->bubble(0).bubble).center()), 0);
    messages.prepend(chatMessage(kClient, "2026-12-20 10:00", "one more"));
    w.view->setMessages(messages);
    QCOMPARE(list->count(), 1001);
    // Scrolled back at the very top, the view stays there even though a newer message came in;
    // scrollToNewest is what brings index 1000, the last of 1001, into view.
    QCOMPARE(w.bar()->value(), 0);
    list->scrollToNewest();
    QCOMPARE(list->bubbleAt(list->toViewport(list->bubble(1000).bubble).center()), 1000);
}

void ChatViewTest::screenshots() {
    // Skips instead of passing silently, so the test report shows that no pictures were written.
    if (::test::screenshotsDir().isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
    {
        // Each picture has a block of its own, so that one ChatWindow is gone, and has cleared
        // DisplayMetrics, before the next one sets its window.
        ChatWindow w(QSize(600, 800), chatConversation(), false);
        ::test::shootWindow(w.window.get(), "chat_view_conversation");
    }
    {
        ChatWindow w(QSize(600, 800), chatConversation(), true);
        w.view->input()->setFocus();
        w.view->input()->insertPlainText(
            QStringLiteral("Добрый день! Ваш заказ отправлен, номер отслеживания 1042-77. Спасибо!"));
        ::test::shootWindow(w.window.get(), "chat_view_sms_counter");
    }
    {
        // A word of the client's and one of the manager's being selected.
        ChatWindow w(QSize(600, 800), chatConversation(), false);
        ChatMessageListWidget* list = w.list();
        list->showSelectable(list->count() - 2);
        QTextCursor cursor = list->selectableText()->textCursor();
        // "Could you " is ten characters long, so positions 10 to 14 select the word "call".
        // Moving with KeepAnchor extends the selection from the first position instead of dropping
        // it.
        cursor.setPosition(10);
        cursor.setPosition(14, QTextCursor::KeepAnchor);
        list->selectableText()->setTextCursor(cursor);
        ::test::shootWindow(w.window.get(), "chat_view_selection");
    }
    {
        ChatWindow w(QSize(600, 800), chatMany(200), true);
        // Halfway up a long history, away from the newest message, so that the scroll-back button
        // is in the picture.
        w.bar()->setValue(w.bar()->maximum() / 2);
        ::test::shootWindow(w.window.get(), "chat_view_scrolled_back");
    }
}

}  // namespace softdesk

// Stands outside the namespace and so names the class in full. The class with Q_OBJECT is defined
// in a .cpp file, which is why its moc output has to be included at the end of this same file;
// without it the class's meta-object would be undefined at link time.
SOFTDESK_TEST_MAIN(softdesk::ChatViewTest)
#include "chat_view_test.moc"
