#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace softdesk {

ModalOverlay* ModalOverlay::open(QWidget* context, QWidget* content, Placement placement, bool dismissible) {
    QWidget* window = context ? context->window() : nullptr;
    auto* overlay = new ModalOverlay(window, content, placement, dismissible);
    overlay->show();
    overlay->raise();
    overlay->takeFocus();
    return overlay;
}

ModalOverlay::ModalOverlay(QWidget* window, QWidget* content, Placement placement, bool dismissible)
    : QWidget(window), _window(window), _content(content), _placement(placement), _dismissible(dismissible) {
    setObjectName(QStringLiteral("ModalOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    // Keys that nothing inside handles (Esc above all) reach the overlay.
    setFocusPolicy(Qt::StrongFocus);
    _content->setParent(this);
    _content->setAutoFillBackground(true);
    if (_window) _window->installEventFilter(this);
    _content->installEventFilter(this);
    place();
}

QList<ModalOverlay*> ModalOverlay::openOverlays(QWidget* context) {
    QList<ModalOverlay*> out;
    QWidget* window = context ? context->window() : nullptr;
    if (!window) return out;
    for (ModalOverlay* o : window->findChildren<ModalOverlay*>(Qt::FindDirectChildrenOnly))
        if (!o->_closing) out << o;
    return out;
}

void ModalOverlay::close() {
    if (_closing) return;
    _closing = true;
    QWidget* focused = _window ? _window->focusWidget() : QApplication::focusWidget();
    const bool hadFocus = focused == this || isAncestorOf(focused);
    hide();
    // The keyboard goes back where it was, or to the overlay now on top.
    if (hadFocus) {
        const QList<ModalOverlay*> below = openOverlays(_window);
        if (!below.isEmpty() && !below.last()->isAncestorOf(_focusBefore))
            below.last()->takeFocus();
        else if (_focusBefore && _focusBefore->isVisible())
            _focusBefore->setFocus(Qt::OtherFocusReason);
    }
    emit closed();
    deleteLater();
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == _window && event->type() == QEvent::Resize) ||
        (watched == _content && event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::takeFocus() {
    // The window's focus child counts even while the window is not active.
    QWidget* current = _window ? _window->focusWidget() : QApplication::focusWidget();
    if (current != this && !isAncestorOf(current)) _focusBefore = current;
    // The first control of the content that takes Tab, else the overlay.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Only the top overlay closes, even when the key came through one below.
    const QList<ModalOverlay*> open = openOverlays(_window);
    ModalOverlay* top = open.isEmpty() ? this : open.last();
    if (top->_dismissible) top->close();
    event->accept();
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    if (_dismissible && !_content->geometry().contains(event->position().toPoint())) close();
    event->accept();
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x66));
}

void ModalOverlay::place() {
    if (!_window) return;
    setGeometry(_window->rect());
    const QSize area = size();
    const QSize hint = _content->sizeHint().expandedTo(_content->minimumSizeHint());
    if (_placement == Placement::sheet) {
        const int h = std::min(area.height(), std::max(hint.height(), _content->minimumHeight()));
        _content->setGeometry(0, area.height() - h, area.width(), h);
    } else {
        const int w = std::min(area.width() - 32, std::max(hint.width(), 280));
        const int h = std::min(area.height() - 32,
                               _content->hasHeightForWidth() ? _content->heightForWidth(w) : hint.height());
        _content->setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    }
}

}  // namespace softdesk
