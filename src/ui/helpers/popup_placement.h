#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;

namespace softdesk {

// Where a pop-up of `size` opened at `at` (global) from `anchor` (the
// opener's global rectangle) goes so that it stays inside `window` (the
// window's global rectangle): past the right edge it opens leftwards, its
// right edge on the opener's (or, too wide for that, against the window's
// right edge); past the bottom it opens above the opener; what still does
// not fit is shifted in (the top-left corner wins).
QPoint popupPlacement(QPoint at, QSize size, const QRect& anchor, const QRect& window);

// Keeps `menu` inside the window of the widget it opens from (its parent),
// however it is opened: a tool button's own menu, popup() or exec().
void keepMenuInWindow(QMenu* menu);

}  // namespace softdesk
