/*
 * Paints a conversation as rows of bubbles, oldest on top, and stays at the newest message while
 * the user is there. setMessages() stores the list reversed, relayout() turns it into one Bubble
 * per message with rectangles in content coordinates, and painting and hit testing find their rows
 * by binary search over the row bottoms. The vertical scroll bar's value is what turns content
 * coordinates into viewport ones. A hidden list marks itself stale and is laid out once it is
 * shown or asked for a bubble.
 */
#include "bloc/messenger/chat_message_list_widget.h"

#include "app/translations/app_translations.h"
#include "services/helpers/outside_text.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace softdesk {

namespace {

constexpr int kChatListPadding = 8;  // above the first and under the last row
constexpr int kChatBubblePadH = 12;
constexpr int kChatBubblePadTop = 8;
constexpr int kChatBubblePadBottom = 6;
constexpr int kChatTimeGap = 2;
constexpr int kChatAvatarGap = 6;
constexpr int kChatDateLineHeight = 28;
constexpr int kChatDateLineSpaceAbove = 10;
constexpr int kChatBubbleRadius = 12;
constexpr int kChatScrollBackSize = 40;

const QColor kChatOtherBubble = QColor::fromRgba(0xFFEEEEEE);
const QColor kChatOtherTime = QColor(0, 0, 0, 138);
const QColor kChatOwnTime = QColor(255, 255, 255, 210);
const QColor kChatDateText = QColor::fromRgba(0xFF757575);
const QColor kChatDatePill = QColor::fromRgba(0xFFF3F3F3);
const QColor kChatOtherAvatar = QColor::fromRgba(0xFFBDBDBD);

QFont chatTextFont() { return styles::font(QStringLiteral("Roboto"), 14); }
QFont chatTimeFont() { return styles::font(QStringLiteral("Roboto"), 10); }
QFont chatDateFont() { return styles::font(QStringLiteral("Roboto"), 12); }

// What a bubble draws of a message: bounded and without bidi controls (the
// message itself stays whole, for a copy), line breaks as "\n". `origins`
// gets each drawn character's index in the message.
QString chatDrawnText(const QString& message, QList<qsizetype>* origins = nullptr) {
    QList<qsizetype> at;
    const QString shown =
        OutsideText::shown(message, OutsideText::kMaxMessageLength, origins ? &at : nullptr);
    // Each "\r\n" pair shrinks to one "\n" that keeps the index of its "\r": "a\r\nb" becomes
    // "a\nb" with origins 0, 1, 3. `origins` grows in step with the result, one entry per
    // character, and the copy depends on that. A "\r" on its own passes through unchanged.
    QString out;
    out.reserve(shown.size());
    if (origins) origins->clear();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // "\r\n" is one break, where the "\r" stands.
        if (shown.at(i) == QLatin1Char('\n') && i > 0 && shown.at(i - 1) == QLatin1Char('\r')) continue;
        out +=
            shown.at(i) == QLatin1Char('\r') && i + 1 < shown.size() && shown.at(i + 1) == QLatin1Char('\n')
                ? QChar(QLatin1Char('\n'))
                : shown.at(i);
        if (origins) origins->append(at.at(i));
    }
    return out;
}

// Line breaks as the text layout takes them.
QString chatLayoutText(const QString& message) {
    QString out = chatDrawnText(message);
    // QTextLayout does not start a new line at "\n", but it does at U+2028. One character replaces
    // one, so the length stays that of the drawn text.
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// The selectable text over a bubble: it holds what the bubble draws, and a
// copy takes the message's own text for what is selected (the whole message
// when the selection reaches the end of a cut one).
class ChatSelectableText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    void setMessage(const QString& message) {
        _message = message;
        // Text and origins come out of the same call, so a cursor position in this document can be
        // used as an index into _origins.
        setPlainText(chatDrawnText(message, &_origins));
    }

protected:
    // Maps the selection from drawn positions back to the message. With the message "a\r\nb" the
    // field holds "a\nb"; selecting its first two characters gives start 0 and end 2, so the copy
    // runs from 0 to _origins[2] = 3 and is "a\r\n", with the original line break.
    QMimeData* createMimeDataFromSelection() const override {
        const QTextCursor cursor = textCursor();
        const qsizetype drawn = _origins.size();
        const qsizetype start = std::clamp<qsizetype>(cursor.selectionStart(), 0, drawn);
        // `start` is the lower bound here, so `end` cannot fall before it. A position equal to
        // `drawn` has no origin and stands for the end of the message.
        const qsizetype end = std::clamp<qsizetype>(cursor.selectionEnd(), start, drawn);
        // From the message's start or up to its end, what is not drawn of it
        // there (controls, the cut rest) goes with the copy.
        const qsizetype from = start == 0 ? 0 : start < drawn ? _origins.at(start) : _message.size();
        const qsizetype to = end < drawn ? _origins.at(end) : _message.size();
        auto* data = new QMimeData();
        data->setText(_message.mid(from, to - from));
        return data;
    }

private:
    QString _message;
    QList<qsizetype> _origins;
};

// Lays `text` out in lines of at most `width`; returns the size it takes.
QSizeF chatLayoutLines(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double height = 0;
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The layout does not stack lines by itself: each one is put where the heights of those
        // before it end, or they would be drawn on top of each other.
        line.setPosition(QPointF(0, height));
        height += line.height();
        // The widest line actually used, not the width offered, so that a short text gets a narrow
        // bubble.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

// Compares ids, not pointers, so two user objects with the same id are one person. Without a
// current user, or without an author, the message counts as someone else's.
bool chatIsOwn(const ChatMessage& message, const ChatUserPtr& currentUser) {
    return message.user && currentUser && message.user->id == currentUser->id;
}

// Messages without a user share the empty id, so neighbours of that kind are grouped as one
// author's.
QString chatAuthorId(const ChatMessage& message) { return message.user ? message.user->id : QString(); }

}  // namespace

// The text field is a child of the viewport and is placed in viewport coordinates, clipped to it.
// The button is a child of the scroll area itself, beside the viewport, which is why
// placeOverlays() computes its place from the viewport's geometry.
ChatMessageListWidget::ChatMessageListWidget(QWidget* parent)
    : QAbstractScrollArea(parent),
      _label(new ChatSelectableText(viewport())),
      _scrollBack(new QToolButton(this)) {
    setObjectName(QStringLiteral("ChatMessageList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, move events would come only with a button held, and the text field could
    // not follow a hovering mouse.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette vp = viewport()->palette();
    vp.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(vp);
    verticalScrollBar()->setSingleStep(24);

    // Every text is the client's or the manager's own: never markup, never a link.
    _label->setObjectName(QStringLiteral("ChatSelectableText"));
    _label->setReadOnly(true);
    // Mouse selection only: no caret blinking in a bubble. Copying works all the same.
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _label->setFocusPolicy(Qt::ClickFocus);  // a click (to copy) focuses it, Tab never lands here
    _label->setFrameShape(QFrame::NoFrame);
    _label->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _label->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _label->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // No margin, so the field's first character starts at the corner where the painted text
    // starts; otherwise the text would jump when the mouse enters a bubble.
    _label->document()->setDocumentMargin(0);
    _label->viewport()->setAutoFillBackground(false);
    _label->viewport()->setCursor(Qt::IBeamCursor);
    _label->setContextMenuPolicy(Qt::DefaultContextMenu);
    _label->setFont(chatTextFont());
    // The text under the mouse must not stop the wheel: the list scrolls.
    _label->viewport()->installEventFilter(this);
    _label->hide();

    _scrollBack->setObjectName(QStringLiteral("ChatScrollBackButton"));
    _scrollBack->setFixedSize(kChatScrollBackSize, kChatScrollBackSize);
    _scrollBack->setIcon(kitIcon(QStringLiteral("arrow_downward"), styles::kGreen, 22));
    _scrollBack->setIconSize(QSize(22, 22));
    _scrollBack->setCursor(Qt::PointingHandCursor);
    _scrollBack->setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid %1;"
                                              " border-radius: %2px; }")
                                   .arg(styles::css(QColor(0, 0, 0, 40)))
                                   .arg(kChatScrollBackSize / 2));
    _scrollBack->hide();
    connect(_scrollBack, &QToolButton::clicked, this, [this] { scrollToNewest(); });

    // Avatars come and go with the window's width.
    followDisplay(this, [this] {
        if (_avatars != styles::isShowAvatarInMessage()) relayout();
    });
}

ChatMessageListWidget::~ChatMessageListWidget() = default;

void ChatMessageListWidget::setMessages(const QList<ChatMessage>& newestFirst,
                                        const ChatUserPtr& currentUser) {
    const int wasSelectable = _selectable;
    const ChatMessage* selected = wasSelectable >= 0 ? &_messages[wasSelectable] : nullptr;
    // A copy, since the pointer refers into _messages, which is emptied below before the
    // comparison.
    const std::optional<ChatMessage> keep = selected ? std::optional<ChatMessage>(*selected) : std::nullopt;

    _currentUser = currentUser;
    _messages.clear();
    _messages.reserve(newestFirst.size());
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        _messages.append(*it);
    // The text under the mouse stays selectable if it is still the same
    // message in the same place.
    if (!keep || wasSelectable >= count() || !(_messages[wasSelectable] == *keep)) {
        _selectable = -1;
        _label->hide();
    }
    relayout();
}

// `index` is not checked and must be below count(). The reference points into _bubbles, so take
// what is needed from it before the next layout.
const ChatMessageListWidget::Bubble& ChatMessageListWidget::bubble(int index) const {
    ensureLaidOut();
    return _bubbles[index];
}

// Lets const getters lay out on demand. While the list is hidden _stale remains true even after
// this layout, so each such query computes the places again; the cached text sizes keep that
// cheaper.
void ChatMessageListWidget::ensureLaidOut() const {
    if (_stale) const_cast<ChatMessageListWidget*>(this)->relayout(true);
}

int ChatMessageListWidget::dateLineCount() const {
    ensureLaidOut();
    return int(std::count_if(_bubbles.cbegin(), _bubbles.cend(), [](const Bubble& b) { return b.dateLine; }));
}

bool ChatMessageListWidget::isAtNewest() const {
    const QScrollBar* bar = verticalScrollBar();
    // Four pixels of tolerance: with a maximum of 500, a value of 496 still counts as the newest
    // and 495 does not. A conversation that fits the view has a maximum of 0 and counts too.
    return bar->value() >= bar->maximum() - 4;
}

void ChatMessageListWidget::scrollToNewest() {
    // Set by hand because setValue() does nothing when the bar is already at its maximum, and then
    // scrollContentsBy() is not there to set it. The button is updated explicitly for the same
    // reason.
    _followNewest = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    updateScrollBack();
}

QString ChatMessageListWidget::dateLineText(const QDate& date) {
    const QString language = appTranslations().language();
    const QLocale locale(language.isEmpty() ? QStringLiteral("en") : language);
    return locale.toString(date, QStringLiteral("d MMMM yyyy"));
}

QSize ChatMessageListWidget::textSize(const QString& text, int maxWidth) {
    // Sizes hold for one wrap width, so another width empties the cache. In a wide window the
    // bubble limit of 300 applies, the wrap width stays 300 - 24 = 276, and resizing keeps the
    // entries.
    if (_textSizesWidth != maxWidth) {
        _textSizes.clear();
        _textSizesWidth = maxWidth;
    }
    const auto found = _textSizes.constFind(text);
    if (found != _textSizes.cend()) return *found;
    QTextLayout layout(chatLayoutText(text), chatTextFont());
    const QSizeF size = chatLayoutLines(layout, maxWidth);
    // Rounded up: paintEvent() wraps the text again at the bubble's own text width, and a width
    // rounded down could push the last word of the widest line onto a line that has no room.
    const QSize out(int(std::ceil(size.width())), int(std::ceil(size.height())));
    _textSizes.insert(text, out);
    return out;
}

// Computes every row from top to bottom, then sets the scroll range and places what lies over the
// bubbles. Messages, width, avatar setting and language all feed into it, so a change to any of
// them has to come through here.
void ChatMessageListWidget::relayout(bool evenHidden) {
    _avatars = styles::isShowAvatarInMessage();
    // Set before the early return, so a layout asked for while hidden is remembered and done by
    // showEvent().
    _stale = !isVisible();
    if (_stale && !evenHidden) return;
    const int width = viewport()->width();
    const int avatarSpace = _avatars ? kAvatarSize + kChatAvatarGap : 0;
    // However narrow the view, 2 * 12 + 10 = 34 pixels remain for a bubble, which leaves the text
    // a positive wrap width of 10.
    const int available = std::max(2 * kChatBubblePadH + 10, width - 2 * kSideGap - avatarSpace);
    const int bubbleMax = std::min(kMaxBubbleWidth, available);
    const int textMax = bubbleMax - 2 * kChatBubblePadH;
    const QFontMetrics timeMetrics(chatTimeFont());
    const int timeHeight = timeMetrics.height();

    _bubbles.resize(count());
    int y = kChatListPadding;
    for (int i = 0; i < count(); ++i) {
        const ChatMessage& m = _messages[i];
        Bubble& b = _bubbles[i];
        // Starts from an empty Bubble, since the array is reused: an avatar or date left from the
        // previous layout would be painted again.
        b = Bubble{};
        b.own = chatIsOwn(m, _currentUser);
        b.dateLine = i == 0 || _messages[i - 1].createdAt.date() != m.createdAt.date();
        if (b.dateLine) {
            b.top = y + (i == 0 ? 0 : kChatDateLineSpaceAbove);
            b.dateText = dateLineText(m.createdAt.date());
            b.dateRect = QRect(0, b.top, width, kChatDateLineHeight);
            // QRect::bottom() is the last pixel inside, hence the + 1. The first date line covers
            // 8 to 35, and its bubble starts at 36.
            y = b.dateRect.bottom() + 1;  // nothing more under a date line
        } else {
            b.top = y;
            // `top` was taken before this gap is added, so the gap belongs to the row of the
            // message below it.
            y += chatAuthorId(_messages[i - 1]) == chatAuthorId(m) ? kSameAuthorGap : kAuthorChangeGap;
        }
        const QString time = m.createdAt.toString(QStringLiteral("HH:mm"));
        const QSize text = textSize(m.text, textMax);
        const int timeWidth = timeMetrics.horizontalAdvance(time);
        // The time needs room as well: under a one-letter text it decides the width. A text of 276
        // pixels gives exactly the limit, 276 + 24 = 300.
        const int bubbleWidth = std::min(bubbleMax, std::max(text.width(), timeWidth) + 2 * kChatBubblePadH);
        const int bubbleHeight =
            kChatBubblePadTop + text.height() + kChatTimeGap + timeHeight + kChatBubblePadBottom;
        // Both sides keep the avatar's column free, even in rows that draw none, so a run of
        // bubbles lines up. At width 400 with avatars, an own bubble of 100 starts at 400 - 10 -
        // 36 - 100 = 254 and ends at 354; after the gap of 6 its avatar starts at 360.
        const int left = b.own ? width - kSideGap - avatarSpace - bubbleWidth : kSideGap + avatarSpace;
        b.bubble = QRect(left, y, bubbleWidth, bubbleHeight);
        b.text = QRect(left + kChatBubblePadH, y + kChatBubblePadTop, bubbleWidth - 2 * kChatBubblePadH,
                       text.height());
        b.time = QRect(left + kChatBubblePadH, b.text.bottom() + 1 + kChatTimeGap,
                       bubbleWidth - 2 * kChatBubblePadH, timeHeight);
        y = b.bubble.bottom() + 1;
        // One past the last pixel of the row. These values grow from row to row, as both binary
        // searches require.
        b.bottom = y;
    }
    // One avatar beside the last message of each run of one author.
    if (_avatars) {
        // A second pass, because the end of a run depends on the next row's date line, which the
        // first pass has only then set. A date line ends a run even when the same author goes on
        // writing.
        for (int i = 0; i < count(); ++i) {
            const bool lastOfRun = i + 1 == count() || _bubbles[i + 1].dateLine ||
                                   chatAuthorId(_messages[i + 1]) != chatAuthorId(_messages[i]);
            if (!lastOfRun) continue;
            Bubble& b = _bubbles[i];
            const int x = b.own ? width - kSideGap - kAvatarSize : kSideGap;
            b.avatar = QRect(x, b.bubble.bottom() + 1 - kAvatarSize, kAvatarSize, kAvatarSize);
        }
    }
    _contentHeight = y + kChatListPadding;

    // Setting the range can move the value: when the content gets shorter it is clamped to the new
    // maximum, and scrollContentsBy() would take that for the user scrolling to the newest
    // message. The flag keeps _followNewest as the user left it.
    _relayouting = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, _contentHeight - viewport()->height()));
    if (_followNewest) bar->setValue(bar->maximum());
    _relayouting = false;
    // After the bar has its final value, since the field's place is computed from it.
    placeOverlays();
    updateScrollBack();
    viewport()->update();
}

QRect ChatMessageListWidget::toViewport(const QRect& contentRect) const {
    return contentRect.translated(0, -verticalScrollBar()->value());
}

int ChatMessageListWidget::bubbleAt(const QPoint& viewportPos) const {
    const int y = viewportPos.y() + verticalScrollBar()->value();
    // Finds the first row whose bottom lies below the point. With bottoms 80 and 120, y = 79
    // belongs to the first row and y = 80 to the second. The rectangle test afterwards rejects
    // gaps, date lines and the space beside a bubble.
    const auto it = std::upper_bound(_bubbles.cbegin(), _bubbles.cend(), y,
                                     [](int value, const Bubble& b) { return value < b.bottom; });
    if (it == _bubbles.cend()) return -1;
    const QPoint content(viewportPos.x(), y);
    return it->bubble.contains(content) ? int(it - _bubbles.cbegin()) : -1;
}

void ChatMessageListWidget::showSelectable(int index) {
    if (index < 0 || index >= count()) {
        _selectable = -1;
        _label->hide();
        viewport()->update();
        return;
    }
    // Mouse moves within one bubble arrive here again and again; loading the text anew each time
    // would drop the selection. isHidden() asks about the field itself, while isVisible() would
    // also be false whenever the list is hidden.
    if (index != _selectable || _label->isHidden()) {
        _selectable = index;
        static_cast<ChatSelectableText*>(_label)->setMessage(_messages[index].text);
        _label->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1; }")
                .arg(bubble(index).own ? QStringLiteral("white") : QStringLiteral("black")));
        _label->show();
    }
    placeOverlays();
    viewport()->update();
}

void ChatMessageListWidget::placeOverlays() {
    // _bubbles can be shorter than the message list until a layout has run, so the index is
    // checked against it.
    if (_selectable >= 0 && _selectable < _bubbles.size()) {
        // Exactly over the painted text, which it hides while shown.
        const QRect r = toViewport(_bubbles[_selectable].text);
        _label->setGeometry(r);
    }
    const QRect vp = viewport()->geometry();
    _scrollBack->move(vp.right() - kChatScrollBackSize - 12, vp.bottom() - kChatScrollBackSize - 12);
    _scrollBack->raise();
}

void ChatMessageListWidget::updateScrollBack() { _scrollBack->setVisible(!isAtNewest()); }

void ChatMessageListWidget::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // The list counts as visible by now, so this layout also clears _stale.
    if (_stale) relayout();
}

void ChatMessageListWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ChatMessageListWidget::scrollContentsBy(int, int) {
    // Scrolling up ends the following of new messages, and coming back within the tolerance of
    // isAtNewest() resumes it.
    if (!_relayouting) _followNewest = isAtNewest();
    placeOverlays();
    updateScrollBack();
    viewport()->update();
}

bool ChatMessageListWidget::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Follow the mouse, unless a selection is waiting to be copied.
        if (!_label->textCursor().hasSelection())
            showSelectable(bubbleAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    }
    case QEvent::MouseButtonPress:
        // A press acts even while a selection holds: on another bubble it loads that message's
        // text, which drops the selection and lets the field follow the mouse again.
        showSelectable(bubbleAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    default: break;
    }
    // Resize and paint events of the viewport pass through here too; the base class hands them to
    // resizeEvent() and paintEvent().
    return QAbstractScrollArea::viewportEvent(event);
}

bool ChatMessageListWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _label->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ChatMessageListWidget::changeEvent(QEvent* event) {
    // The date lines speak the application's language.
    if (event->type() == QEvent::LanguageChange) relayout();
    QAbstractScrollArea::changeEvent(event);
}

void ChatMessageListWidget::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // From here on everything is drawn in content coordinates, with the rectangles exactly as
    // relayout() stored them.
    p.translate(0, -top);

    const QFont textFont = chatTextFont();
    const QFont timeFont = chatTimeFont();
    const QFont dateFont = chatDateFont();
    const QFontMetrics dateMetrics(dateFont);

    // Starts at the first row that reaches into the view and stops at the first one below it, so
    // the drawing depends on the rows in view, not on the length of the conversation.
    auto it = std::upper_bound(_bubbles.cbegin(), _bubbles.cend(), top,
                               [](int value, const Bubble& b) { return value < b.bottom; });
    for (; it != _bubbles.cend() && it->top < bottom; ++it) {
        const int index = int(it - _bubbles.cbegin());
        const Bubble& b = *it;
        const ChatMessage& m = _messages[index];
        if (b.dateLine) {
            const int pillWidth = dateMetrics.horizontalAdvance(b.dateText) + 20;
            const QRect pill(b.dateRect.center().x() - pillWidth / 2, b.dateRect.center().y() - 11, pillWidth,
                             22);
            p.setPen(Qt::NoPen);
            p.setBrush(kChatDatePill);
            p.drawRoundedRect(pill, 11, 11);
            p.setPen(kChatDateText);
            p.setFont(dateFont);
            p.drawText(pill, Qt::AlignCenter, b.dateText);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(b.own ? styles::kGreen : kChatOtherBubble);
        p.drawRoundedRect(b.bubble, kChatBubbleRadius, kChatBubbleRadius);
        // The field's background is transparent, so text painted beneath it would show through and
        // appear twice.
        if (!(index == _selectable && _label->isVisible())) {
            p.setPen(b.own ? QColor(Qt::white) : QColor(Qt::black));
            QTextLayout layout(chatLayoutText(m.text), textFont);
            chatLayoutLines(layout, b.text.width());
            layout.draw(&p, b.text.topLeft());
        }
        p.setPen(b.own ? kChatOwnTime : kChatOtherTime);
        p.setFont(timeFont);
        p.drawText(b.time, Qt::AlignRight | Qt::AlignVCenter, m.createdAt.toString(QStringLiteral("HH:mm")));
        if (!b.avatar.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(b.own ? styles::kGreen.darker(115) : kChatOtherAvatar);
            p.drawEllipse(b.avatar);
            // Trimmed before the first letter is taken, so " anna" gives "A". A missing user or a
            // blank name gives "?".
            const QString name =
                m.user ? OutsideText::shown(m.user->firstName, OutsideText::kMaxNameLength).trimmed()
                       : QString();
            p.setPen(Qt::white);
            p.setFont(styles::font(QStringLiteral("Roboto"), 14, 600));
            p.drawText(b.avatar, Qt::AlignCenter,
                       name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
        }
    }
}

}  // namespace softdesk
