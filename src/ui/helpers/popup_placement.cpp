#include "ui/helpers/popup_placement.h"

#include <QEvent>
#include <QMenu>
#include <QObject>

#include <algorithm>

namespace softdesk {

namespace {

// Moves its menu when it is shown: the menu has its place by then, and Qt
// keeps a menu only inside the screen, which is far wider than a narrow
// window.
class MenuPlacementFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        QWidget* opener = menu ? menu->parentWidget() : nullptr;
        if (event->type() == QEvent::Show && opener) {
            const QRect anchor(opener->mapToGlobal(QPoint(0, 0)), opener->size());
            QWidget* window = opener->window();
            const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
            const QPoint to = popupPlacement(menu->pos(), menu->size(), anchor, frame);
            if (to != menu->pos()) menu->move(to);
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QPoint popupPlacement(QPoint at, QSize size, const QRect& anchor, const QRect& window) {
    int x = at.x();
    int y = at.y();
    if (x + size.width() > window.x() + window.width()) {
        x = anchor.x() + anchor.width() - size.width();
        // Too wide to open leftwards from the opener: as far right as it fits.
        if (x < window.x()) x = window.x() + window.width() - size.width();
    }
    if (y + size.height() > window.y() + window.height()) y = anchor.y() - size.height();
    x = std::max(std::min(x, window.x() + window.width() - size.width()), window.x());
    y = std::max(std::min(y, window.y() + window.height() - size.height()), window.y());
    return {x, y};
}

void keepMenuInWindow(QMenu* menu) {
    static const QString kName = QStringLiteral("MenuPlacementFilter");
    if (!menu || menu->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new MenuPlacementFilter(menu);
    filter->setObjectName(kName);
    menu->installEventFilter(filter);
}

}  // namespace softdesk
