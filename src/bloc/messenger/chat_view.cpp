/*
 * Puts a message list above an input row and turns what is typed into ChatMessage objects for the
 * caller's handler. Sending does not add to the list: the new message appears when the caller
 * passes a list containing it to setMessages(). The nested InputBox holds the text field, sizes
 * itself to the field's line count and paints the outline and label from the state of the view.
 * Key and focus events of the field reach the view through its event filter.
 */
#include "bloc/messenger/chat_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/messenger/chat_message_list_widget.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace softdesk {

// The pattern spans the whole text, so a single character outside the set makes the result false:
// "Grüße" passes, "Grüße ™" does not. An empty text passes.
bool isGsmSmsText(const QString& text) {
    static const QRegularExpression gsm(QStringLiteral(
        u"^[@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1bÆæßÉ !\"#%&()*+,\\-./0-9:;<=>?A-ZÄÖÑÜ§¿a-zäöñüà^{}\\[\\]~|]*$"));
    return gsm.match(text).hasMatch();
}

// A text that fits one SMS may have 160 characters of the GSM set or 70 otherwise; a longer one is
// split into parts of 153 or 67, since joined parts give up some room. The division rounds up: 160
// gives 320 / 161 = 1, 161 gives 313 / 153 = 2, and 71 outside the set gives 137 / 67 = 2. An
// empty text has 0 parts.
int smsPartsOf(const QString& text) {
    const int length = int(text.size());
    const bool gsm = isGsmSmsText(text);
    const int partSize = gsm ? (length <= 160 ? 161 : 153) : (length <= 70 ? 71 : 67);
    return (length + partSize - 1) / partSize;
}

// 161 characters of the GSM set read "161/2 SMS". The length is in UTF-16 units, the same count
// smsPartsOf() divides.
QString smsCounterText(const QString& text) {
    return QStringLiteral("%1/%2 SMS").arg(text.size()).arg(smsPartsOf(text));
}

namespace {
constexpr int kChatInputTopInset = 8;  // the outline's top edge, where the floating label sits
constexpr int kChatInputPadH = 14;
constexpr int kChatInputPadV = 10;
constexpr int kChatInputRadius = 20;
constexpr double kChatInputFontSize = 15;
constexpr double kChatInputFloatingFontSize = 12;
const QColor kChatInputIdleBorder = QColor(0, 0, 0, 97);
const QColor kChatInputIdleText = QColor(0, 0, 0, 153);
}  // namespace

// The rounded outline around the text field with its label: painted, so
// the floating label can cut its notch into the top edge.
class ChatView::InputBox : public QWidget {
public:
    // Stores the owner and nothing more: the view creates its _input after this box, as a child of
    // it, so the field cannot be touched here yet.
    explicit InputBox(ChatView* owner) : QWidget(owner), _owner(owner) {
        setObjectName(QStringLiteral("ChatInputBox"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::IBeamCursor);
    }

    // The label floats in SMS chats alone, where it turns into the counter. In other chats it acts
    // as a placeholder and goes away with the first character.
    bool isFloating() const {
        const QPlainTextEdit* edit = _owner->_input;
        return _owner->_isSms && (edit->hasFocus() || !edit->document()->isEmpty());
    }
    bool isLabelShown() const { return isFloating() || _owner->_input->document()->isEmpty(); }

    // Visual lines of the text at the field's width.
    int textLines() const {
        QTextDocument* doc = _owner->_input->document();
        auto* layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
        int lines = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // The plain-text layout works out blocks lazily; one not laid out yet would report no
            // lines and the field would come out too low.
            if (layout) layout->ensureBlockLayout(block);
            lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
        }
        return std::clamp(lines, 1, ChatView::kMaxInputLines);
    }

    // Sizes the field and then the box around it for one to kMaxInputLines lines. A new height
    // brings resizeEvent(), which calls this again; the same text at the same width gives the same
    // height, so that settles.
    void fitHeight() {
        QPlainTextEdit* edit = _owner->_input;
        const int lines = textLines();
        // Beyond the last line it may grow to, the field scrolls.
        edit->setVerticalScrollBarPolicy(lines >= ChatView::kMaxInputLines ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
        // The height of a line as really laid out, which can differ from the font's nominal one;
        // the font metrics stand in until the first block has a line.
        const QTextBlock first = edit->document()->begin();
        const double lineHeight = first.layout() && first.layout()->lineCount() > 0
                                      ? first.layout()->lineAt(0).height()
                                      : QFontMetricsF(edit->font()).height();
        const int editHeight = int(std::ceil(lines * lineHeight)) + 2 * edit->frameWidth() + 2;
        setFixedHeight(kChatInputTopInset + kChatInputPadV + editHeight + kChatInputPadV);
        edit->setGeometry(kChatInputPadH, kChatInputTopInset + kChatInputPadV, width() - 2 * kChatInputPadH,
                          editHeight);
        // Needed even when the height stays the same: the counter in the label changes with each
        // character typed.
        update();
    }

    double penWidth() const { return _owner->_input->hasFocus() ? 2.0 : 1.0; }
    // The rounded outline, its top edge at the middle of the floating label.
    QRectF outlineRect() const {
        // A stroke lies half on each side of its path, so the path moves in by half the pen. With
        // focus the pen is 2, the path's top is at 9 and the line covers 8 to 10, all within the
        // widget.
        const double pen = penWidth();
        return QRectF(rect()).adjusted(pen / 2, kChatInputTopInset + pen / 2, -pen / 2, -pen / 2);
    }
    // The floating label's notch in the top edge: on its straight part,
    // clear of the rounded corner (with the field's radius the corner is
    // wider than the field's inner spacing).
    QRectF notchRect() const {
        const QFontMetricsF m(styles::font(QStringLiteral("Roboto"), kChatInputFloatingFontSize));
        // Eight pixels more than the label, which is centred, leave 4 free on each side. The width
        // is measured in the same font that paintEvent() draws with; otherwise the line would
        // touch the text.
        return QRectF(kChatInputRadius, 0, m.horizontalAdvance(_owner->inputLabel()) + 8,
                      kChatInputTopInset * 2);
    }

    // Where the resting label goes: on the text's first line.
    QRect restingRect() const {
        const QRect field = _owner->_input->geometry();
        return QRect(field.x(), field.y(), field.width(),
                     QFontMetrics(_owner->_input->font()).lineSpacing() + 2);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The width goes in first, because fitHeight() counts the lines at the width the field has
        // at that moment.
        _owner->_input->setGeometry(kChatInputPadH, kChatInputTopInset + kChatInputPadV,
                                    width() - 2 * kChatInputPadH, _owner->_input->height());
        // The wrap width changed: the text may take other lines now.
        fitHeight();
    }
    void mousePressEvent(QMouseEvent*) override { _owner->_input->setFocus(Qt::MouseFocusReason); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focus = _owner->_input->hasFocus();
        const double pen = penWidth();
        const QRectF box = outlineRect();
        const QString label = _owner->inputLabel();
        const bool floating = isFloating();
        const QFont small = styles::font(QStringLiteral("Roboto"), kChatInputFloatingFontSize);

        QRectF notch;
        if (floating) notch = notchRect();
        p.save();
        if (!notch.isEmpty()) {
            QPainterPath all;
            all.addRect(rect());
            QPainterPath hole;
            hole.addRect(notch);
            // Clips the outline out of the label's place instead of painting over it, so whatever
            // lies behind the box stays as it is.
            p.setClipPath(all.subtracted(hole));
        }
        p.setPen(QPen(focus ? styles::kGreen : kChatInputIdleBorder, pen));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, kChatInputRadius, kChatInputRadius);
        // Takes the clip away again before the label is drawn, as the label stands exactly in the
        // part cut out.
        p.restore();

        if (floating) {
            p.setPen(focus ? styles::kGreen : kChatInputIdleText);
            p.setFont(small);
            p.drawText(notch, Qt::AlignCenter, label);
        } else if (isLabelShown()) {
            // Where the text goes, while the field is empty.
            const QRect resting = restingRect();
            const QFont normal = _owner->_input->font();
            p.setPen(kChatInputIdleText);
            p.setFont(normal);
            const QFontMetrics m(normal);
            p.drawText(resting, Qt::AlignLeft | Qt::AlignVCenter,
                       m.elidedText(label, Qt::ElideRight, resting.width()));
        }
    }

private:
    ChatView* _owner;
};

ChatView::ChatView(ChatUserPtr currentUser, QList<ChatMessage> messages, OnSend onSend, bool isSms,
                   QWidget* parent)
    : QWidget(parent), _currentUser(std::move(currentUser)), _onSend(std::move(onSend)), _isSms(isSms) {
    setObjectName(QStringLiteral("ChatView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _list = new ChatMessageListWidget(this);
    column->addWidget(_list, 1);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(8, 4, 4, 8);
    bar->setSpacing(4);
    _box = new InputBox(this);
    _input = new QPlainTextEdit(_box);
    _input->setObjectName(QStringLiteral("ChatInput"));
    _input->setFrameShape(QFrame::NoFrame);
    _input->setFont(styles::font(QStringLiteral("Roboto"), kChatInputFontSize));
    _input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _input->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _input->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _input->setTabChangesFocus(true);
    _input->document()->setDocumentMargin(0);
    _input->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    _input->installEventFilter(this);
    bar->addWidget(_box, 1, Qt::AlignBottom);

    auto* send = new QToolButton(this);
    send->setObjectName(QStringLiteral("ChatSendButton"));
    send->setIcon(kitIcon(QStringLiteral("send"), styles::kGreen, 26));
    send->setIconSize(QSize(26, 26));
    send->setFixedSize(44, 44);
    send->setAutoRaise(true);
    send->setCursor(Qt::PointingHandCursor);
    // A click on the button leaves the focus in the field, so the user can go on typing after
    // sending.
    send->setFocusPolicy(Qt::NoFocus);
    // Written with this->, since the local variable `send` hides the method of that name.
    connect(send, &QToolButton::clicked, this, [this] { this->send(); });
    _send = send;
    bar->addWidget(_send, 0, Qt::AlignBottom);
    column->addLayout(bar);

    connect(_input, &QPlainTextEdit::textChanged, this, [this] { _box->fitHeight(); });
    // The lines change with the wrap width too (a narrower window).
    connect(_input->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, _box,
            [this] { _box->fitHeight(); });
    // A first fit by hand: an empty field has sent no text change yet, and the box would have no
    // height of its own.
    _box->fitHeight();
    setMessages(std::move(messages));
}

ChatView::~ChatView() = default;

void ChatView::setMessages(QList<ChatMessage> messages) {
    _messages = std::move(messages);
    _list->setMessages(_messages, _currentUser);
}

// Drawing and notch width both take the label from here, so the gap always fits the text shown in
// it.
QString ChatView::inputLabel() const {
    const QString text = _input->toPlainText();
    if (_isSms && !text.isEmpty()) return smsCounterText(text);
    return trKey(QStringLiteral("Write message")) + QStringLiteral(" ...");
}

bool ChatView::isInputLabelFloating() const { return _box->isFloating(); }

bool ChatView::isInputLabelShown() const { return _box->isLabelShown(); }

// In the coordinates of the input box, not of this view, and the same holds for inputLabelRect().
QPainterPath ChatView::inputOutline() const {
    QPainterPath path;
    path.addRoundedRect(_box->outlineRect(), kChatInputRadius, kChatInputRadius);
    return path;
}

// Gives the resting place even when no label is drawn there, as in a chat without SMS once text is
// typed; isInputLabelShown() tells the two apart.
QRectF ChatView::inputLabelRect() const {
    return _box->isFloating() ? _box->notchRect() : QRectF(_box->restingRect());
}

int ChatView::inputLineCount() const { return _box->textLines(); }

void ChatView::send() {
    const QString text = _input->toPlainText();
    // Just an empty text is held back; one made of spaces or line breaks goes out as typed.
    if (text.isEmpty()) return;
    log.d("ChatView:send");
    const ChatMessage message{_currentUser, QDateTime::currentDateTime(), text};
    // The page may replace this view from inside its handler: keep the
    // handler alive for its call, and touch nothing after it if the view went.
    const OnSend onSend = _onSend;
    const QPointer<ChatView> self(this);
    if (onSend) onSend(message, _input);
    if (!self) return;
    // Emptied after the handler, which is given the field and can still read the text in it. A
    // restoreUnsent() from inside the handler would be wiped out here, so it has to come after
    // send() has returned.
    _input->clear();
}

// Puts a text back above whatever was typed in the meantime: "hello" returned while "more" stands
// in the field gives "hello\nmore". The cursor is then moved to the end, because setPlainText()
// leaves it at the start.
void ChatView::restoreUnsent(const QString& text) {
    if (text.isEmpty()) return;
    const QString typed = _input->toPlainText();
    _input->setPlainText(typed.isEmpty() ? text : text + "\n" + typed);
    _input->moveCursor(QTextCursor::End);
}

bool ChatView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _input) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) break;
            if (key->modifiers() & Qt::ShiftModifier) {
                // A plain line break (the field's own would be a Unicode line separator).
                _input->textCursor().insertText(QStringLiteral("\n"));
            } else {
                // The view may be gone when this returns, so nothing of it is used on the way out.
                // Returning true keeps the field from adding a line break of its own.
                send();
            }
            return true;
        }
        case QEvent::FocusIn:
        // Pen width, colours and floating all depend on the focus. update() only schedules the
        // painting, so hasFocus() has its new value by then, and the field still receives the
        // event.
        case QEvent::FocusOut: _box->update(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChatView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An opened chat is there to write in: the input has the keyboard.
    if (!_shownOnce) {
        _shownOnce = true;
        _input->setFocus(Qt::OtherFocusReason);
    }
}

void ChatView::changeEvent(QEvent* event) {
    // The label is translated each time it is painted, so a repaint is enough to change its
    // language.
    if (event->type() == QEvent::LanguageChange) _box->update();
    QWidget::changeEvent(event);
}

}  // namespace softdesk
