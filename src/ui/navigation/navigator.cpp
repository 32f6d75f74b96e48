/*
 * Keeps a stack of named pages, shows the top one and lays dialogs and sheets over the whole
 * window. Each change of the stack is reported to the observers first and then announced by
 * historyChanged. A pushed route remembers which widgets had the focus, so that pop() or the
 * removal of the top page can give it back. Overlays are not routes: they are tracked apart, and
 * observers hear nothing of them. The pages also make room for an optional top bar.
 */
#include "ui/navigation/navigator.h"

#include "base/app_logs.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace softdesk {

const std::shared_ptr<NavigationHistory>& NavigationHistory::instance() {
    static const auto history = std::make_shared<NavigationHistory>();
    return history;
}

// The two lists run in parallel: index i is one route in both, so they must grow and shrink
// together.
void NavigationHistory::didPush(const Route& route, const Route*) {
    _names.append(route.name);
    _pages.append(route.page);
}

void NavigationHistory::didPop(const Route& route, const Route*) { didRemove(route, nullptr); }

void NavigationHistory::didRemove(const Route& route, const Route*) {
    // Searched from the newest entry, so with equal entries the latest one goes; an unknown route
    // changes nothing.
    for (qsizetype i = _pages.size() - 1; i >= 0; --i) {
        if (_pages[i] == route.page && _names[i] == route.name) {
            _pages.removeAt(i);
            _names.removeAt(i);
            return;
        }
    }
}

OverlayRoute::OverlayRoute(Kind kind, QWidget* content, QWidget* window, bool barrierDismissible,
                           int sheetHeight)
    : QWidget(window),
      _kind(kind),
      _content(content),
      _window(window),
      _barrierDismissible(barrierDismissible),
      _sheetHeight(sheetHeight) {
    setObjectName(kind == Kind::dialog ? "DialogRoute" : "BottomSheetRoute");
    setFocusPolicy(Qt::StrongFocus);
    _content->setParent(this);
    _content->setAutoFillBackground(true);
    // The overlay is a plain child of the window and in no layout, so it has to watch for resizes
    // itself.
    _window->installEventFilter(this);
    place();
    show();
    raise();
    // Key presses go to the focused widget, so without this Escape would not reach the overlay.
    setFocus();
}

void OverlayRoute::close(const QVariant& result) {
    // A second call does nothing, so closed is emitted at most once, with the first result.
    if (_closed) return;
    _closed = true;
    hide();
    emit closed(result);
    // close() can run inside the overlay's own mouse or key handler, so deletion waits until that
    // has returned.
    deleteLater();
}

void OverlayRoute::place() {
    setGeometry(_window->rect());
    if (_kind == Kind::dialog) {
        const int maxW = qMax(200, width() - 48);
        QSize s = _content->sizeHint().boundedTo(QSize(maxW, height() - 48));
        // Narrow content is widened to 280 where that fits: in a window 360 wide maxW is 312 and a
        // hint of 100 becomes 280; in one 240 wide maxW is 200, and so is the dialog.
        s.setWidth(qMax(s.width(), qMin(280, maxW)));
        // Wrapped texts grow taller when the width is bounded.
        if (_content->hasHeightForWidth())
            s.setHeight(qMin(height() - 48, _content->heightForWidth(s.width())));
        _content->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    } else {
        // A height of zero or less selects the default modal height; either one is capped at the
        // window's height.
        const int h = qMin(height(), _sheetHeight > 0 ? _sheetHeight : qRound(styles::getModalHeight()));
        _content->setGeometry(0, height() - h, width(), h);
    }
}

bool OverlayRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    // A press that the content leaves unhandled is passed up to this widget too, so the position
    // decides whether the barrier was hit.
    if (_barrierDismissible && !_content->geometry().contains(event->position().toPoint())) close();
}

void OverlayRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && _barrierDismissible)
        close();
    else
        QWidget::keyPressEvent(event);
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) { setObjectName("Navigator"); }

Navigator* Navigator::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(w)) return nav;
    }
    // A widget outside the navigator, such as an overlay, finds it through its window; the result
    // is null if there is none.
    return widget && widget->window() ? widget->window()->findChild<Navigator*>() : nullptr;
}

void Navigator::addObserver(std::shared_ptr<NavigatorObserver> observer) {
    if (observer && !_observers.contains(observer)) _observers.append(std::move(observer));
}

void Navigator::removeObserver(const std::shared_ptr<NavigatorObserver>& observer) {
    _observers.removeAll(observer);
}

void Navigator::notify(const std::function<void(NavigatorObserver&)>& call) {
    // Observers may add or remove observers during the call: the loop runs over a copy, whose
    // shared pointers also keep them alive. One that throws is logged and the rest are still
    // called.
    const auto snapshot = _observers;
    for (const auto& o : snapshot) {
        try {
            call(*o);
        } catch (...) {
            log.e("Navigator:observer", ErrorInfo::fromCurrentException());
        }
    }
}

bool Navigator::pushNamed(const QString& name, const QVariant& arguments) {
    auto it = _routes.find(name);
    if (it == _routes.end()) return false;
    push(name, (*it)(arguments), arguments);
    return true;
}

void Navigator::push(const QString& name, QWidget* page, const QVariant& arguments) {
    QList<QPointer<QWidget>> focusBefore;
    // Collected before the new page is added and shown, since that can move the focus. The
    // window's focus widget comes first, then the one the current page remembers; widgets inside
    // the new page are left out, as they go away with it.
    for (QWidget* w : {window()->focusWidget(), currentPage() ? currentPage()->focusWidget() : nullptr})
        if (w && w != page && !page->isAncestorOf(w)) focusBefore << w;
    addWidget(page);
    // A copy, because appending may move the list's storage and leave a pointer to the old top
    // dangling.
    const std::optional<Route> previous =
        _stack.isEmpty() ? std::nullopt : std::optional<Route>(_stack.back());
    _stack.append(Route{name, arguments, page, focusBefore});
    const Route route = _stack.back();
    notify([&](NavigatorObserver& o) { o.didPush(route, previous ? &*previous : nullptr); });
    showTop();
}

void Navigator::dropPage(const Route& route) {
    if (route.page) {
        removeWidget(route.page);
        // removeWidget() does not delete the page, and the page may be the one whose handler is
        // running, so it is deleted later.
        route.page->deleteLater();
    }
}

bool Navigator::pushNamedAndRemoveAll(const QString& name, const QVariant& arguments) {
    auto it = _routes.find(name);
    if (it == _routes.end()) return false;
    QWidget* page = (*it)(arguments);
    closeOverlays();
    // The new page becomes current before the old ones are dropped, so none of them comes up in
    // between. With A and B on the stack and C pushed, observers get didPush(C, B), didRemove(B,
    // C) and didRemove(A, C).
    const QList<Route> old = std::exchange(_stack, {});
    addWidget(page);
    // No focus targets are kept, as the pages that held them are about to go.
    _stack.append(Route{name, arguments, page, {}});
    setCurrentWidget(page);
    const Route route = _stack.back();
    const std::optional<Route> previous = old.isEmpty() ? std::nullopt : std::optional<Route>(old.back());
    notify([&](NavigatorObserver& o) { o.didPush(route, previous ? &*previous : nullptr); });
    for (qsizetype i = old.size() - 1; i >= 0; --i) {
        notify([&](NavigatorObserver& o) { o.didRemove(old[i], &route); });
        dropPage(old[i]);
    }
    emit historyChanged();
    return true;
}

void Navigator::pop() {
    if (!canPop()) return;
    const Route top = _stack.takeLast();
    const Route previous = _stack.back();
    notify([&](NavigatorObserver& o) { o.didPop(top, &previous); });
    dropPage(top);
    showTop();
    // Comes after showTop(), because restoreFocus() skips widgets that are not visible and the
    // page below was hidden until then.
    restoreFocus(top);
}

void Navigator::restoreFocus(const Route& gone) {
    // An overlay open over the page keeps the keyboard: it hands the focus
    // back itself when it closes.
    if (!overlays().isEmpty() || !ModalOverlay::openOverlays(this).isEmpty()) return;
    for (const QPointer<QWidget>& target : gone.focusBefore) {
        // The page that left is only scheduled for deletion, so its widgets still exist and have
        // to be ruled out by ancestry.
        if (!target || (gone.page && (gone.page == target || gone.page->isAncestorOf(target)))) continue;
        if (!target->isVisible() || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus) continue;
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void Navigator::removeRoute(QWidget* page) {
    for (qsizetype i = 0; i < _stack.size(); ++i) {
        if (_stack[i].page == page) {
            const Route r = _stack.takeAt(i);
            // The route is already taken out, so the index equals the new size only if it was
            // last: of three routes, index 2 leaves a size of 2.
            const bool wasTop = i == _stack.size();
            // The route above took the focus from this one: it hands it
            // back to what this one took it from.
            if (!wasTop) {
                Route& above = _stack[i];
                const bool lost = std::none_of(
                    above.focusBefore.cbegin(), above.focusBefore.cend(), [&r](const QPointer<QWidget>& w) {
                        return w && w != r.page && !(r.page && r.page->isAncestorOf(w));
                    });
                // With A, B and C stacked and C's targets all inside B, removing B gives C the
                // targets B had recorded, so popping C can still return the focus to A.
                if (lost) above.focusBefore = r.focusBefore;
            }
            const Route* previous = i > 0 ? &_stack[i - 1] : nullptr;
            notify([&](NavigatorObserver& o) { o.didRemove(r, previous); });
            dropPage(r);
            showTop();
            // If a lower page was removed, the visible page did not change and the focus stays
            // where it is.
            if (wasTop) restoreFocus(r);
            return;
        }
    }
}

OverlayRoute* Navigator::showDialog(QWidget* content, bool barrierDismissible) {
    // The parent is the window and not the navigator, so the dimmed area also covers what lies
    // around the pages.
    auto* overlay = new OverlayRoute(OverlayRoute::Kind::dialog, content, window(), barrierDismissible, -1);
    _overlays.append(overlay);
    return overlay;
}

OverlayRoute* Navigator::showBottomSheet(QWidget* content, int height, bool barrierDismissible) {
    auto* overlay =
        new OverlayRoute(OverlayRoute::Kind::bottomSheet, content, window(), barrierDismissible, height);
    _overlays.append(overlay);
    return overlay;
}

QList<OverlayRoute*> Navigator::overlays() const {
    QList<OverlayRoute*> out;
    for (const auto& o : _overlays) {
        // close() hides an overlay at once, so one that awaits deletion no longer counts as open.
        if (o && o->isVisible()) out << o;
    }
    return out;
}

void Navigator::closeOverlays() {
    // A separate list, since handlers of closed may open or close overlays while the loop runs.
    const auto open = overlays();
    for (OverlayRoute* o : open)
        o->close();
    _overlays.clear();
    // The dialogs and sheets the pages open over the window, newest first
    // (each hands the keyboard back as it closes).
    QList<ModalOverlay*> modals = ModalOverlay::openOverlays(this);
    while (!modals.isEmpty())
        modals.takeLast()->close();
    // A pop-up menu has a window of its own; the in-window drop-downs of the
    // pages hear overlaysClosed.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    emit overlaysClosed();
}

void Navigator::setTopBar(QWidget* bar) {
    if (_topBar == bar) return;
    // The former bar is no longer watched, but it is neither deleted nor hidden here. Passing null
    // just detaches it, and placeTopBar() then gives its space back to the pages.
    if (_topBar) _topBar->removeEventFilter(this);
    _topBar = bar;
    if (bar) {
        bar->setParent(this);
        bar->installEventFilter(this);
    }
    placeTopBar();
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _topBar) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
        // A layout request means the bar's size hint may have changed, and with it the height to
        // reserve.
        case QEvent::LayoutRequest: placeTopBar(); break;
        default: break;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

void Navigator::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    placeTopBar();
}

void Navigator::placeTopBar() {
    int margin = 0;
    if (_topBar) {
        // Placed while hidden too: a bar shown at the wrong width lays its
        // row out for that width first.
        const int height = std::max(_topBar->minimumHeight(), _topBar->sizeHint().height());
        // setGeometry() can send a resize event that leads through eventFilter() back here; the
        // comparison lets that second pass come to rest.
        if (_topBar->geometry() != QRect(0, 0, width(), height)) _topBar->setGeometry(0, 0, width(), height);
        // isHidden() looks at the bar's own flag, so the space is reserved even before the
        // navigator itself is on screen.
        if (!_topBar->isHidden()) {
            _topBar->raise();
            margin = height;
        }
    }
    // The top margin pushes the pages below the bar: a shown bar 48 high gives 48, a hidden one 0.
    if (contentsMargins().top() != margin) setContentsMargins(0, margin, 0, 0);
}

void Navigator::showTop() {
    if (auto* page = currentPage()) setCurrentWidget(page);
    // Emitted even when the top page stays the same, since a page further down may have been
    // removed.
    emit historyChanged();
}

}  // namespace softdesk
