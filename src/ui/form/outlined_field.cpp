/*
 * Paints a text input with an outline and a label that rests in the empty field and floats on the
 * top edge once there is focus or text. OutlinedField holds the state and the child widgets; its
 * nested Outline reads that state while painting and keeps none of its own. Changes of text,
 * focus, label, hint or error end in refresh(), which sets the hint and asks for a repaint.
 * validate() only returns the validator's result; a message appears through setErrorText().
 */
#include "ui/form/outlined_field.h"

#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

namespace {
constexpr int kTopInset = 8;        // the outline's top edge, where the floating label sits
constexpr int kOutlineHeight = 64;  // 56 of box under the label's half
constexpr double kFloatingFontSize = 12;
// Black with alpha: 97 of 255 is about 38 percent and 153 is 60, so both greys blend with the
// background.
const QColor kIdleBorder = QColor(0, 0, 0, 97);
const QColor kIdleText = QColor(0, 0, 0, 153);
}  // namespace

// The outline with the label: painted, so that the floating label can cut
// its notch into the top edge over any background.
class OutlinedField::Outline : public QWidget {
public:
    explicit Outline(OutlinedField* owner) : QWidget(owner), _owner(owner) {
        setObjectName("OutlinedFieldOutline");
        setFixedHeight(kOutlineHeight);
        setCursor(Qt::IBeamCursor);
    }

    QColor borderColor() const {
        // The error is tested before the focus, so a focused field with an error stays red.
        if (!_owner->errorText().isEmpty()) return styles::kDarkRed;
        if (_owner->_field->hasFocus()) return styles::kGreen;
        return kIdleBorder;
    }
    // The floating label is green (red with an error), the resting one grey.
    QColor labelColor() const {
        if (!_owner->errorText().isEmpty()) return styles::kDarkRed;
        // Text alone makes the label float, so a filled field without focus has a green label over
        // a grey border.
        if (_owner->isFloating()) return styles::kGreen;
        return kIdleText;
    }

protected:
    void mousePressEvent(QMouseEvent*) override { _owner->_field->setFocus(Qt::MouseFocusReason); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool floating = _owner->isFloating();
        const bool strong = _owner->_field->hasFocus() || !_owner->errorText().isEmpty();
        const double pen = strong ? 2.0 : 1.0;
        // A stroke lies half on each side of its path, so the box is pulled in by half the pen:
        // with pen 2 the top of the path is at 9 and the stroke covers 8 to 10.
        const QRectF box = QRectF(rect()).adjusted(pen / 2, kTopInset + pen / 2, -pen / 2, -pen / 2);

        const QFont small = styles::font("Open Sans", kFloatingFontSize);
        const QFont normal = styles::font("Open Sans", kFontSize);
        QRectF notch;
        if (floating && !_owner->_label.isEmpty()) {
            const QFontMetricsF m(small);
            // A label 40 px wide gives a gap from x = 10 to 58, with 4 px spare on each side. The
            // height of 16 puts its middle at 8, on the top edge.
            notch = QRectF(10, 0, m.horizontalAdvance(_owner->_label) + 8, kTopInset * 2);
        }
        // The border is clipped out of the gap, so no background colour has to be painted over it.
        // The clip must be gone before the label is drawn there, hence the save and restore.
        p.save();
        if (!notch.isEmpty()) {
            QPainterPath clip;
            clip.addRect(rect());
            QPainterPath hole;
            hole.addRect(notch);
            p.setClipPath(clip.subtracted(hole));
        }
        p.setPen(QPen(borderColor(), pen));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 8, 8);
        p.restore();

        if (_owner->_label.isEmpty()) return;
        p.setPen(labelColor());
        if (floating) {
            p.setFont(small);
            p.drawText(notch, Qt::AlignCenter, _owner->_label);
        } else {
            // Where the text goes, while the field is empty and unfocused.
            const QRect fieldRect = _owner->_field->geometry();
            p.setFont(normal);
            const QFontMetricsF m(normal);
            p.drawText(QRectF(fieldRect).adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       m.elidedText(_owner->_label, Qt::ElideRight, fieldRect.width()));
        }
    }

private:
    OutlinedField* _owner;
};

OutlinedField::OutlinedField(const QString& iconName, const QString& hint, const QString& label,
                             int maxLength, Validator validator, TextCallback onChanged,
                             TextCallback onSubmitted, const QString& errorText, QWidget* parent)
    : QWidget(parent),
      _hint(hint),
      _label(label),
      _validator(std::move(validator)),
      _onChanged(std::move(onChanged)),
      _outline(new Outline(this)),
      _icon(new QLabel(_outline)),
      _field(new QLineEdit(_outline)),
      _error(new QLabel(this)) {
    setObjectName("OutlinedField");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* row = new QHBoxLayout(_outline);
    // Centres the row in the visible box: margins of 10 and 2 leave 52 of 64 px, whose middle is
    // at 36, like that of the box from 8 to 64.
    row->setContentsMargins(12, kTopInset + 2, 6, 2);
    row->setSpacing(10);
    _icon->setObjectName("OutlinedFieldIcon");
    _icon->setFixedSize(24, 24);
    _icon->setPixmap(kitIcon(iconName, kIdleText, 24).pixmap(24, 24));
    row->addWidget(_icon, 0, Qt::AlignVCenter);

    _field->setObjectName("OutlinedFieldText");
    _field->setMaxLength(maxLength);
    _field->setFrame(false);
    _field->setFont(styles::font("Open Sans", kFontSize));
    // The resting label is painted on the outline behind the field, so an opaque field would cover
    // it.
    _field->setStyleSheet("QLineEdit { background: transparent; border: none; padding: 0; }");
    _field->installEventFilter(this);
    row->addWidget(_field, 1);

    _error->setObjectName("OutlinedFieldError");
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setFont(styles::font("Open Sans", kFloatingFontSize));
    QPalette ep = _error->palette();
    ep.setColor(QPalette::WindowText, styles::kDarkRed);
    _error->setPalette(ep);
    _error->setContentsMargins(12, 0, 12, 0);

    column->addWidget(_outline);
    column->addWidget(_error);
    column->addStretch(1);
    setErrorText(errorText);

    connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        // A silent change still refreshes label and hint; only the callback is left out.
        if (!_silent && _onChanged) _onChanged(text);
    });
    connect(_field, &QLineEdit::returnPressed, this, [this, onSubmitted = std::move(onSubmitted)] {
        if (onSubmitted) onSubmitted(_field->text());
    });
    refresh();
}

QString OutlinedField::errorText() const { return _errorText; }

QWidget* OutlinedField::outline() const { return _outline; }

QColor OutlinedField::labelColor() const { return _outline->labelColor(); }

bool OutlinedField::isFloating() const { return _field->hasFocus() || !_field->text().isEmpty(); }

void OutlinedField::setLabel(const QString& label) {
    _label = label;
    refresh();
}

void OutlinedField::setHint(const QString& hint) {
    _hint = hint;
    refresh();
}

void OutlinedField::setErrorText(const QString& text) {
    _errorText = text;
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
    refresh();
}

void OutlinedField::setTextSilently(const QString& text) {
    // setText() emits textChanged before it returns, so the flag has to cover just this call.
    _silent = true;
    _field->setText(text);
    _silent = false;
}

std::optional<QString> OutlinedField::validate() const {
    return _validator ? _validator(_field->text()) : std::nullopt;
}

void OutlinedField::addTrailingButton(QToolButton* button) {
    button->setParent(_outline);
    // The cast relies on the row layout made in the constructor. Buttons stand behind the field in
    // the order they are added.
    static_cast<QHBoxLayout*>(_outline->layout())->addWidget(button, 0, Qt::AlignVCenter);
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event) {
    // Qt moves the focus before it sends these events, so hasFocus() is already up to date in
    // refresh().
    if (watched == _field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::refresh() {
    // The hint shows only while the label floats, so the two never overlap.
    _field->setPlaceholderText(isFloating() ? _hint : QString());
    _outline->update();
}

}  // namespace softdesk
