/*
 * Puts the given buttons into one row, which reparents them to this frame, and paints a line along
 * the top edge.
 */
#include "bloc/contact_book/tile/menu_tile_children_widget.h"

#include <QHBoxLayout>
#include <QPainter>

namespace softdesk {

MenuTileChildren::MenuTileChildren(const QList<QWidget*>& buttons, QWidget* parent)
    : QFrame(parent), _buttons(buttons) {
    setObjectName(QStringLiteral("MenuTileChildren"));
    setFixedHeight(85);
    setMaximumWidth(450);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The 8 pixels on top keep the buttons clear of the painted line.
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(0);
    // Equal space between the buttons, none before the first or after the last.
    for (int i = 0; i < _buttons.size(); ++i) {
        // Three buttons get two stretches, four get three.
        if (i > 0) row->addStretch(1);
        row->addWidget(_buttons[i], 0, Qt::AlignTop);
    }
}

void MenuTileChildren::paintEvent(QPaintEvent* event) {
    // The frame paints first so that the line lies over it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Black at alpha 0x1F, 31 of 255, or about 12 percent.
    painter.setPen(QColor::fromRgba(0x1F000000));
    painter.drawLine(0, 0, width(), 0);
}

}  // namespace softdesk
