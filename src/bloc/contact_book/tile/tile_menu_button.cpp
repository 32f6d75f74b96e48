/*
 * Builds a flat button from an icon above a text label, both child widgets in a column layout
 * instead of the button's own icon and text. A click runs the callback given at construction, and
 * hovering recolours the label through its palette.
 */
#include "bloc/contact_book/tile/tile_menu_button.h"

#include "base/app_logs.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QVBoxLayout>

namespace softdesk {

TileMenuButton::TileMenuButton(SvgPicture* icon, const QString& label, std::function<void()> onPressed,
                               QWidget* parent)
    : QPushButton(parent), _icon(icon), _label(new QLabel(label)), _onPressed(std::move(onPressed)) {
    setObjectName(QStringLiteral("TileMenuButton"));
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
    setCursor(_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // An empty callback disables the button, so a tray can show an action that has nothing to run.
    setEnabled(bool(_onPressed));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _icon->setParent(this);
    // Mouse events pass through the picture to the button, so a press on the icon counts as a
    // press of the button; the label below gets the same.
    _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(_icon, 0, Qt::AlignHCenter);
    _label->setTextFormat(Qt::PlainText);
    _label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = _label->font();
    font.setPointSizeF(styles::getFontSizeSmall());
    _label->setFont(font);
    column->addWidget(_label, 0, Qt::AlignHCenter);
    paintLabel();
    connect(this, &QPushButton::clicked, this, [this] {
        log.d("TileMenuButton:onPressed");
        if (_onPressed) _onPressed();
    });
}

// The button's own text and icon are unset, so its default hint would ignore the children; the
// layout measures them.
QSize TileMenuButton::sizeHint() const { return layout()->sizeHint(); }

void TileMenuButton::enterEvent(QEnterEvent* event) {
    _isHovered = !_isHovered;
    paintLabel();
    QPushButton::enterEvent(event);
}

void TileMenuButton::leaveEvent(QEvent* event) {
    _isHovered = !_isHovered;
    paintLabel();
    QPushButton::leaveEvent(event);
}

void TileMenuButton::paintLabel() {
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, _isHovered ? QColor(Qt::black) : styles::kBodyText);
    _label->setPalette(palette);
}

}  // namespace softdesk
