/*
 * Draws the dial pad and turns pad and keyboard keys into a number to call or text, or into the
 * tones of a running call. A pad key goes from NumberButton through NumPad to
 * DialerView::pressKey; a typed key is offered to handleKey first, and what it refuses is edited
 * by the field and filtered by NumberCleaner. Changes of the field go to the shared DialerBloc,
 * and its states come back into the field, except the echoes of the field's own edits. With a tone
 * call id the shared number is left out and the characters go to the call.
 */
#include "bloc/dialer/dialer_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/core/view/core_page.h"
#include "bloc/dialer/dialer_bloc.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/check_helpers.h"
#include "ui/elements/tr_label.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/focus_ring.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <exception>

namespace softdesk {

namespace {

constexpr int kMaxLength = 120;
const QColor kKeyGrey = QColor::fromRgba(0xFFE9EDF0);
const QColor kCallGreen = QColor::fromRgba(0xFF4BAE50);
const QColor kPressed = QColor::fromRgba(0xFFA3BAC7);
const QColor kDeleteGrey = QColor::fromRgba(0xFF979797);
const QColor kFieldFill = QColor::fromRgba(0xFFF5F5F5);
const QColor kLabel = QColor::fromRgba(0xD8000000);
const QString kFamily = QStringLiteral("Open Sans");

// Shared by all keys and read at each press, so a new value also holds for buttons already made.
int gLongPressMs = 500;

// The order is the order on the pad, three to a row from the top; the fifteen keys make the five
// rows that resizeEvent divides the height by.
constexpr DialerKey kKeys[] = {DialerKey::one,  DialerKey::two,      DialerKey::three,  DialerKey::four,
                               DialerKey::five, DialerKey::six,      DialerKey::seven,  DialerKey::eight,
                               DialerKey::nine, DialerKey::asterisk, DialerKey::zero,   DialerKey::hash,
                               DialerKey::sms,  DialerKey::call,     DialerKey::delete_};

}  // namespace

// Empty for the keys that act instead of typing. The digits come from the key's position, so one
// to nine must stay 0 to 8 in the enum: seven is 6 and gives "7".
QString dialerKeyCharacter(DialerKey key) {
    switch (key) {
    case DialerKey::asterisk: return QStringLiteral("*");
    case DialerKey::zero: return QStringLiteral("0");
    case DialerKey::hash: return QStringLiteral("#");
    case DialerKey::sms:
    case DialerKey::call:
    case DialerKey::delete_: return {};
    default: return QString::number(static_cast<int>(key) + 1);
    }
}

QString dialerKeyLabel(DialerKey key) {
    if (key == DialerKey::asterisk) return QString(QChar(0xFF0A));
    return dialerKeyCharacter(key);
}

// The 1 has a space, not an empty text: paintEvent then counts a second line, so the 1 stands at
// the same height as the 2 and 3 beside it.
QString dialerKeySubLabel(DialerKey key) {
    switch (key) {
    case DialerKey::one: return QStringLiteral(" ");
    case DialerKey::two: return QStringLiteral("ABC");
    case DialerKey::three: return QStringLiteral("DEF");
    case DialerKey::four: return QStringLiteral("GHI");
    case DialerKey::five: return QStringLiteral("JKL");
    case DialerKey::six: return QStringLiteral("MNO");
    case DialerKey::seven: return QStringLiteral("PQRS");
    case DialerKey::eight: return QStringLiteral("TUV");
    case DialerKey::nine: return QStringLiteral("WXYZ");
    case DialerKey::zero: return QStringLiteral("+");
    default: return {};
    }
}

QColor dialerKeyBackground(DialerKey key) {
    switch (key) {
    case DialerKey::sms:
    case DialerKey::delete_: return Qt::transparent;
    case DialerKey::call: return kCallGreen;
    default: return kKeyGrey;
    }
}

// An empty path marks a key painted with its label. For call and delete_ the path just selects the
// icon branch, which draws tinted kit icons; for sms the file itself is rendered.
QString dialerKeyIcon(DialerKey key) {
    switch (key) {
    case DialerKey::sms: return QStringLiteral("assets/images/sms.svg");
    case DialerKey::call: return QStringLiteral("assets/icons/call.svg");
    case DialerKey::delete_: return QStringLiteral("assets/icons/backspace.svg");
    default: return {};
    }
}

// ---- the field ----

// The line edit runs its validator on every edit before it reports the
// change, and takes the text the validator leaves: the cleaner's place.
class NumberCleaner : public QValidator {
public:
    explicit NumberCleaner(NumTextField* field) : QValidator(field), _field(field) {}

    // Rewrites the text in place and accepts what is left, so an unwanted character disappears and
    // the edit as a whole is not refused.
    State validate(QString& input, int& pos) const override {
        if (_field->_bypassCleaner) return Acceptable;
        const DialerTextValue cleaned = NumTextField::clean(
            {_field->_committed, static_cast<int>(_field->_committed.size())}, {input, pos});
        input = cleaned.text;
        pos = cleaned.cursor;
        return Acceptable;
    }

private:
    NumTextField* _field;
};

NumTextField::NumTextField(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("_NumTextField"));
    setMaxLength(kMaxLength);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    // Flat and focused from the start: the keyboard's place shows as the ring.
    setProperty(FocusRing::kRingedField, true);
    setPlaceholderText(trKey("Type phone number"));
    setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: none; padding: 8px; }").arg(kFieldFill.name()));
    _clear = addAction(kitIcon(QStringLiteral("close"), kDeleteGrey, 26), QLineEdit::TrailingPosition);
    _clear->setObjectName(QStringLiteral("NumTextFieldClear"));
    connect(_clear, &QAction::triggered, this, [this] { clear(); });
    // Connected in the constructor, so it runs before slots added later: they already find
    // _committed equal to the new text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { _committed = text; });
    setValidator(new NumberCleaner(this));
}

// Drops brackets and blanks, then filters by kind: a leading "+" keeps digits and plus signs, a
// "*" elsewhere keeps the starred set, and the rest keeps ASCII letters, digits and "_". So "+1
// (23) 45" becomes "+12345" and "desk-12" becomes "desk12". A "#" passes none of the three
// filters; the pad's own gets into the field through setNumber.
DialerTextValue NumTextField::clean(const DialerTextValue& oldValue, const DialerTextValue& newValue) {
    if (newValue.text.isEmpty()) return newValue;
    if (newValue.text == oldValue.text) return newValue;
    try {
        static const QRegularExpression brackets(QStringLiteral("[()]"));
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        static const QRegularExpression notInternational(QStringLiteral("[^+\\d]"));
        // As a character class: keeps digits, "*", "+", "?", "$" and brackets.
        static const QRegularExpression notStarred(QStringLiteral("[^(\\d*\\*)?\\+?\\d*$]"));
        static const QRegularExpression notSipName(QStringLiteral("[^A-Za-z0-9_]"));
        QString text = newValue.text;
        text.remove(brackets);
        text.remove(blanks);
        text = text.trimmed();
        if (text.startsWith(QLatin1Char('+'))) {
            text.remove(notInternational);
        } else if (text.contains(QLatin1Char('*'))) {
            text.remove(notStarred);
        } else {
            text.remove(notSipName);
        }
        // The cursor keeps its distance from the end. In "12-34" with the cursor at 3, two
        // characters follow it, so in "1234" it goes to 2. Characters removed behind the cursor
        // can push the result below 0, as "12-" at 0 gives 2 - 3 = -1, and the clamp brings it
        // back to 0.
        const int after = static_cast<int>(newValue.text.size()) - newValue.cursor;
        const int cursor =
            std::clamp(static_cast<int>(text.size()) - after, 0, static_cast<int>(text.size()));
        return {text, cursor};
    } catch (const std::exception& e) {
        log.e("DialerView:NumTextField:TextInputFormatter", QString::fromUtf8(e.what()));
        return oldValue;
    }
}

// Sets the text without the cleaner, which would drop a "#". A changed text still emits
// textChanged, so the page hears of it. setText also puts the cursor at the end, where handleKey
// expects it for the delete key.
void NumTextField::setNumber(const QString& text) {
    _bypassCleaner = true;
    setText(text);
    _bypassCleaner = false;
}

void NumTextField::keyPressEvent(QKeyEvent* event) {
    if (keyHandler && keyHandler(event)) return;
    QLineEdit::keyPressEvent(event);
}

void NumTextField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void NumTextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // A centred line edit hides its hint while focused; the pad's field
    // has the focus from the start, so it draws the hint itself then.
    if (!hasFocus() || !text().isEmpty() || placeholderText().isEmpty()) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.setFont(font());
    QRect r = rect();
    if (_clear) r.adjust(height(), 0, -height(), 0);
    p.drawText(r, Qt::AlignCenter, placeholderText());
}

void NumTextField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) setPlaceholderText(trKey("Type phone number"));
    QLineEdit::changeEvent(event);
}

// ---- a key ----

NumberButton::NumberButton(DialerKey key, std::function<void()> onPressed,
                           std::function<void()> onLongPressed, QWidget* parent)
    : QAbstractButton(parent),
      _key(key),
      _onPressed(std::move(onPressed)),
      _onLongPressed(onLongPressed ? std::move(onLongPressed) : _onPressed) {
    // Without a long-press action of its own a key does its normal action when held: with the
    // default time, holding 5 types one 5 after 500 ms, and the release adds no second one.
    setObjectName(QStringLiteral("_NumberButton"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (key == DialerKey::sms) setToolTip(trKey("Send SMS"));
    if (key == DialerKey::delete_) setToolTip(trKey("Delete symbol"));
    setText(dialerKeyLabel(key));
    _longPress.setSingleShot(true);
    // The timer fires while the key is still down and leaves a mark, because clicked still comes
    // after the release and must then do nothing.
    connect(&_longPress, &QTimer::timeout, this, [this] {
        _longFired = true;
        if (_onLongPressed) _onLongPressed();
    });
    connect(this, &QAbstractButton::pressed, this, [this] {
        _longFired = false;
        _longPress.start(gLongPressMs);
    });
    // released also comes when the pointer is dragged off the held key, so the wait ends there
    // too.
    connect(this, &QAbstractButton::released, this, [this] { _longPress.stop(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!_longFired && _onPressed) _onPressed();
    });
}

void NumberButton::setLongPressMs(int ms) { gLongPressMs = ms; }
int NumberButton::longPressMs() { return gLongPressMs; }

void NumberButton::setDiameter(int px) {
    _diameter = px;
    setFixedSize(px, px);
    updateGeometry();
}

void NumberButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor background = isDown() ? kPressed : dialerKeyBackground(_key);
    if (background.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawEllipse(r);
    }
    const QString icon = dialerKeyIcon(_key);
    if (!icon.isEmpty()) {
        const int s = 30;
        const QRect box(width() / 2 - s / 2, height() / 2 - s / 2, s, s);
        if (_key == DialerKey::call) {
            p.drawPixmap(box, kitIcon(QStringLiteral("call"), Qt::white, s).pixmap(s, s));
        } else if (_key == DialerKey::delete_) {
            p.drawPixmap(box, kitIcon(QStringLiteral("backspace"), kDeleteGrey, s).pixmap(s, s));
        } else {
            QSvgRenderer svg(assetResource(icon));
            QSizeF natural = svg.defaultSize();
            // The picture is fitted to the width in its own proportions: 60 by 40 becomes 30 by
            // 20. The square fallback keeps the division below away from 0 when the file gives no
            // size.
            if (natural.isEmpty()) natural = QSizeF(s, s);
            const double h = s * natural.height() / natural.width();
            svg.render(&p, QRectF(width() / 2.0 - s / 2.0, height() / 2.0 - h / 2.0, s, h));
        }
        return;
    }
    const QString sub = dialerKeySubLabel(_key);
    QFont big = styles::font(kFamily, styles::getFontSizeDialPad());
    QFont small = styles::font(kFamily, styles::getDialPadTextFontSize());
    p.setPen(kLabel);
    const QFontMetricsF bm(big);
    const QFontMetricsF sm(small);
    // The two lines are centred as one block. With heights of 40 and 16 in a key of 80, the block
    // is 56 high and starts at 12; the small line starts at 48, moved 4 up into the big one's
    // space.
    const double total = bm.height() + (sub.isEmpty() ? 0 : sm.height());
    const double top = (height() - total) / 2;
    p.setFont(big);
    // Fonts without the wide asterisk show the plain one.
    const QString label = bm.inFont(text().at(0)) ? text() : dialerKeyCharacter(_key);
    p.drawText(QRectF(0, top, width(), bm.height()), Qt::AlignCenter, label);
    if (!sub.isEmpty()) {
        p.setFont(small);
        p.drawText(QRectF(0, top + bm.height() - 4, width(), sm.height()), Qt::AlignCenter, sub);
    }
}

// ---- the pad ----

NumPad::NumPad(std::function<void(DialerKey, bool)> onKey, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("_NumPad"));
    auto* grid = new QGridLayout(this);
    int i = 0;
    for (DialerKey key : kKeys) {
        std::function<void()> press = [onKey, key] { onKey(key, false); };
        std::function<void()> longPress;
        // Zero alone gets a separate long press, for the "+"; for the others NumberButton falls
        // back to the normal press, which reports longPress as false.
        if (key == DialerKey::zero) longPress = [onKey, key] { onKey(key, true); };
        auto* b = new NumberButton(key, press, longPress, this);
        _buttons << b;
        grid->addWidget(b, i / 3, i % 3, Qt::AlignCenter);
        ++i;
    }
    applySizes();
}

// Sizes the keys by the height the caller allows or by the row's width, whichever gives less, but
// not below 24. With a row of 280 and gaps of 20 the width allows 80; a maxCell of 60 gives 60,
// and one of 10 gives 24. The result tells whether the key size changed, which lets resizeEvent
// skip a needless new layout.
bool NumPad::applySizes(int maxCell) {
    auto* grid = static_cast<QGridLayout*>(layout());
    const int spacing = qRound(styles::getDialerPadding());
    const int side = qRound(styles::getDialerHorizontalPadding());
    const int rowWidth = qRound(styles::getDialPadRowWidth());
    const int cell = std::max(24, std::min(maxCell, (rowWidth - 2 * spacing) / 3));
    grid->setSpacing(spacing);
    grid->setContentsMargins(side, 10, side, 0);
    for (NumberButton* b : _buttons)
        b->setDiameter(cell);
    setFixedWidth(rowWidth + 2 * side);
    const bool changed = cell != _cell;
    _cell = cell;
    return changed;
}

// ---- the page ----

DialerView::DialerView(QWidget* opener, bool modal, QWidget* parent, QString toneCallId)
    : QWidget(parent), _opener(opener), _modal(modal), _toneCallId(std::move(toneCallId)) {
    log.d("DialerView:constructor");
    setObjectName(QStringLiteral("DialerView"));
    setFocusPolicy(Qt::ClickFocus);
    // An opener outside a CorePage leaves both controllers unset; the keys still fill the field,
    // but no call is placed and no tone is sent.
    if (CorePage* page = CorePage::of(opener)) {
        // The tones of a call are not a number to dial: they stay out of
        // the shared one.
        if (_toneCallId.isEmpty()) _dialer = page->dialerBloc();
        _voip = page->context().voip;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(_scroll);

    auto* content = new QWidget(_scroll);
    content->setObjectName(QStringLiteral("DialerContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    if (_modal) {
        auto* header = new QWidget(content);
        header->setObjectName(QStringLiteral("_ModalHeader"));
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        auto* title = new TrLabel("Dialer", header);
        title->setFont(styles::font(kFamily, 18));
        auto* close = new QToolButton(header);
        close->setObjectName(QStringLiteral("DialerClose"));
        close->setAutoRaise(true);
        close->setFocusPolicy(Qt::NoFocus);
        close->setIcon(kitIcon(QStringLiteral("close"), Qt::black, 24));
        close->setIconSize(QSize(24, 24));
        connect(close, &QToolButton::clicked, this, &DialerView::closeRequested);
        _closeButton = close;
        row->addWidget(title, 1);
        row->addWidget(close);
        column->addWidget(header);
    }
    _field = new NumTextField(content);
    _field->keyHandler = [this](QKeyEvent* e) { return handleKey(e); };
    column->addWidget(_field);
    _pad = new NumPad([this](DialerKey key, bool longPress) { pressKey(key, longPress); }, content);
    column->addWidget(_pad, 0, Qt::AlignHCenter);
    column->addStretch(1);
    _scroll->setWidget(content);
    if (isTonePad()) {
        // The tones of a call are no number: nothing here dials it or sends
        // it as an SMS, and the field only shows what went to the call.
        for (DialerKey key : {DialerKey::sms, DialerKey::call}) {
            NumberButton* b = _pad->button(key);
            QSizePolicy policy = b->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            b->setSizePolicy(policy);
            b->hide();
        }
        // Read-only stops the field's own editing. The key handler runs before that editing, so
        // typed digits still act as pad keys.
        _field->setReadOnly(true);
    }

    if (_dialer) {
        // Set before textChanged is connected below, so the first number is not sent back as an
        // edit.
        _field->setNumber(_dialer->state().number);
        // The shell page stays under the call screen, so its tab follows a
        // number typed on the call screen's pad.
        connect(_dialer, &BlocBase::stateChanged, this, [this] {
            if (!_dialer) return;
            const QString& number = _dialer->state().number;
            // The controller handles edits after they are made: a state that
            // echoes one of this field's own edits is older than the field.
            if (auto echo = std::find(_sentNumbers.begin(), _sentNumbers.end(), number);
                echo != _sentNumbers.end()) {
                // Older edits are overtaken too, so everything up to the match goes. With "1",
                // "12" and "123" sent, the state "1" leaves "12" and "123" waiting, and the field
                // keeps "123".
                _sentNumbers.erase(_sentNumbers.begin(), echo + 1);
                return;
            }
            _sentNumbers.clear();
            if (_field->text() == number) return;
            _followingState = true;
            _field->setNumber(number);
            _followingState = false;
        });
    }
    connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (_followingState || !_dialer || _dialer->isClosed()) return;
        _sentNumbers.push_back(text);
        _dialer->add(PhoneNumberChangedDialerEvent{text});
    });
}

DialerView::~DialerView() { log.d("DialerView:destructor"); }

// Asks the content, because a scroll area limits its own hint and would make a tall pad look
// smaller.
QSize DialerView::sizeHint() const {
    QWidget* content = _scroll->widget();
    return content ? content->sizeHint() : QWidget::sizeHint();
}

void DialerView::pressKey(DialerKey key, bool longPress) {
    if (isTonePad() && (key == DialerKey::sms || key == DialerKey::call)) return;
    switch (key) {
    case DialerKey::sms: smsAction(); return;
    case DialerKey::call: callAction(); return;
    case DialerKey::delete_: deleteAction(); return;
    default: break;
    }
    // The plus goes to the field alone: no tone is sent for it, even on a tone pad.
    if (key == DialerKey::zero && longPress) {
        append(QStringLiteral("+"));
        return;
    }
    const QString character = dialerKeyCharacter(key);
    // The tone does not depend on the field: with 120 characters in it append refuses the next
    // one, yet the event is still sent.
    append(character);
    if (!_toneCallId.isEmpty() && _voip && !_voip->isClosed())
        _voip->add(SendDTMFVoipEvent{character, _toneCallId});
}

void DialerView::append(const QString& character) {
    // Refuses the whole addition instead of cutting it: 120 and one more is 121. An accepted
    // character goes to the end, wherever the cursor is.
    if (_field->text().size() + character.size() > kMaxLength) return;
    _field->setNumber(_field->text() + character);
}

// A check that fails leaves the number in the field, so it can be corrected or tried again;
// callPlaced is emitted after the call event was added, not on the early returns.
void DialerView::callAction() {
    log.d("DialerView:callAction");
    const QString number = _field->text();
    if (number.isEmpty()) {
        SnackBarInfo::show(this, trKey("Please fill phone number"));
        return;
    }
    if (!_voip || _voip->isClosed()) return;
    if (_voip->state().disableOutgoingCall()) {
        SnackBarAlert::show(this, trKey("You have reached maximum active calls"));
        return;
    }
    // The engine builds the Request-URI from the number; never dial around it.
    _voip->add(CallTheNumberVoipEvent{number, QString(), ExtendedCallTypes::outgoing});
    Navigator* navigator = Navigator::of(this);
    // The call view is opened for a pad that is the bottom page of its navigator; a modal pad and
    // one that can be popped do not open it.
    if (!_modal && navigator && !navigator->canPop()) call_bars::pushCallView(this, number);
    _field->clear();
    emit callPlaced();
}

void DialerView::smsAction() {
    log.d("DialerView:smsAction");
    const QString number = _field->text();
    if (number.isEmpty()) {
        SnackBarAlert::show(this, trKey("Enter recipient's number"));
        return;
    }
    if (!checkNumberIsFull(number)) {
        SnackBarAlert::show(this, trKey("Enter full recipient's number"));
        return;
    }
    SMSMessengerDialogChatView::route(this, SMSMessengerDialogChatArgs{number, QString()});
    // The number went to the chat; left in the shared field, it would
    // prefix the next number dialled.
    _field->clear();
}

void DialerView::deleteAction() {
    QString text = _field->text();
    if (text.isEmpty()) return;
    text.chop(1);
    _field->setNumber(text);
}

// True means the key is used up. False leaves it to the field: letters, so that a SIP name can be
// typed, and shortcuts.
bool DialerView::handleKey(QKeyEvent* event) {
    // Shift and the keypad flag are ignored, because "*" or "+" may need Shift and keypad digits
    // carry the flag. With Ctrl or Alt the key is left alone, so copy and paste reach the field.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!isTonePad()) callAction();
        return true;
    case Qt::Key_Backspace:
        // Inside the text the field edits as usual; at its end the key is
        // the pad's delete key.
        if (_field->hasSelectedText() || _field->cursorPosition() != _field->text().size()) return false;
        deleteAction();
        return true;
    default: break;
    }
    const QString t = event->text();
    if (t.size() != 1) return false;
    const QChar c = t.at(0);
    if (c == QLatin1Char('+')) {
        append(QStringLiteral("+"));
        return true;
    }
    if (c == QLatin1Char('*')) return pressKey(DialerKey::asterisk), true;
    if (c == QLatin1Char('#')) return pressKey(DialerKey::hash), true;
    if (c == QLatin1Char('0')) return pressKey(DialerKey::zero), true;
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
        // Counts from '1' to match the enum: '5' gives 4, which is five.
        pressKey(static_cast<DialerKey>(c.unicode() - '1'));
        return true;
    }
    return false;
}

void DialerView::keyPressEvent(QKeyEvent* event) {
    // For keys that arrive while the page, not the field, has the focus, as after a click beside
    // the field.
    if (handleKey(event)) return;
    QWidget::keyPressEvent(event);
}

void DialerView::mousePressEvent(QMouseEvent* event) {
    // A tap outside the field takes the focus from it; the keyboard still
    // reaches the pad through this page.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void DialerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The font is set first because the field's height hint, read below, depends on it. A display
    // width of 400 gives 20; one of 200 gives 10 and is raised to 14.
    _field->setFont(styles::font(kFamily, std::max(14.0, styles::displayWidth() * 0.05)));
    // Five rows of keys under the header and the field; in the sheet the
    // window's height is the limit.
    const int spacing = qRound(styles::getDialerPadding());
    // The added numbers are the margins set in the layouts: 10 above the grid, 8 and 8 around the
    // column, and 8 between the field and the pad.
    int above = _field->sizeHint().height() + 10 + 16 + 8;
    if (_modal && _closeButton) above += _closeButton->parentWidget()->sizeHint().height() + 8;
    // Five rows have four gaps: with a height of 600, 100 above and gaps of 20, a key may take
    // (600 - 100 - 80) / 5 = 84. applySizes stands first in the condition below so that it runs
    // for the page form too.
    const int height = _modal && window() ? window()->height() - 10 : this->height();
    // The sheet of the modal form takes the pad's new height.
    if (_pad->applySizes((height - above - 4 * spacing) / 5) && _modal) updateGeometry();
}

}  // namespace softdesk
