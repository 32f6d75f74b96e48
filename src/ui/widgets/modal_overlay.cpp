#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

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
    // What has the focus now gets it back on close; the window's focus
    // child counts even while the window is not active.
    for (QWidget* w = _window ? _window->focusWidget() : QApplication::focusWidget(); w && w != _window;
         w = w->parentWidget())
        _focusBefore << w;
    setObjectName(QStringLiteral("ModalOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    // Keys that nothing inside handles (Esc above all) reach the overlay.
    setFocusPolicy(Qt::StrongFocus);
    _content->setParent(this);
    _content->setAutoFillBackground(true);
    if (_window) _window->installEventFilter(this);
    _content->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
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
    // The keyboard goes back before the overlay hides, so that it never
    // passes through whatever comes next in the window's focus order: to
    // the overlay now on top, or to what had it before.
    if (hadFocus) {
        const QList<ModalOverlay*> below = openOverlays(_window);
        QWidget* back = focusBackTarget();
        if (!below.isEmpty() && !below.last()->isAncestorOf(back))
            below.last()->refocus();
        else if (back)
            back->setFocus(Qt::OtherFocusReason);
    }
    hide();
    emit closed();
    deleteLater();
}

QWidget* ModalOverlay::focusBackTarget() const {
    for (const QPointer<QWidget>& w : _focusBefore) {
        if (!w || w->isWindow()) continue;
        if (w->isVisible() && w->isEnabled() &&
            (w == _focusBefore.first() || w->focusPolicy() != Qt::NoFocus))
            return w;
    }
    return nullptr;
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == _window && event->type() == QEvent::Resize) ||
        (watched == _content && event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::takeFocus() {
    // A control of the content may have taken the focus as it was shown.
    QWidget* current = _window ? _window->focusWidget() : QApplication::focusWidget();
    if (current != this && isAncestorOf(current)) _focusInside = current;
    refocus();
}

void ModalOverlay::refocus() {
    if (_focusInside && isAncestorOf(_focusInside) && _focusInside->isVisibleTo(this) &&
        _focusInside->isEnabled()) {
        _focusInside->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The first control of the content that takes Tab, else the overlay.
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty())
        setFocus(Qt::OtherFocusReason);
    else
        stops.first()->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> ModalOverlay::tabStops() const {
    QList<QWidget*> out;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            w->isVisibleTo(this) && w->isEnabled())
            out << w;
    }
    return out;
}

ModalOverlay* ModalOverlay::top() const {
    const QList<ModalOverlay*> open = openOverlays(_window);
    return open.isEmpty() ? nullptr : open.last();
}

bool ModalOverlay::focusNextPrevChild(bool next) {
    // Every Tab inside (and the focus of a control being hidden) ends here,
    // on the way up to the window: it goes round the top overlay's controls.
    if (_closing || !_window) return QWidget::focusNextPrevChild(next);
    ModalOverlay* t = top();
    (t ? t : this)->cycleFocus(_window->focusWidget(), next);
    return true;
}

void ModalOverlay::cycleFocus(QWidget* from, bool next) {
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    QWidget* target = nullptr;
    if (from && isAncestorOf(from)) {
        // The chain runs round the whole window: past the last stop inside
        // it comes back to the first.
        const auto step = [next](QWidget* w) {
            return next ? w->nextInFocusChain() : w->previousInFocusChain();
        };
        for (QWidget* w = step(from); w && w != from; w = step(w)) {
            if (stops.contains(w)) {
                target = w;
                break;
            }
        }
    }
    if (!target) target = next ? stops.first() : stops.last();
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ModalOverlay::onFocusChanged(QWidget* now) {
    if (_closing || !_window || top() != this) return;
    if (now == this || isAncestorOf(now)) {
        if (now != this) _focusInside = now;
        return;
    }
    if (!now) {
        // The control that had it went away, or the window was left: once
        // things settle, the focus comes back when nothing holds it.
        QPointer<ModalOverlay> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && !self->_closing && self->top() == self && self->_window &&
                !self->_window->focusWidget())
                self->refocus();
        });
        return;
    }
    // A control under the overlay took it (a pop-up has a window of its own).
    if (now->window() == _window) refocus();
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
