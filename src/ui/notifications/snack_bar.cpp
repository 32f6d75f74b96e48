/*
 * Shows short messages as strips along the bottom of a window, one at a time. A window's host is
 * made on first use; it creates the bar, runs its timer and decides where it lies, while the bar
 * builds its contents and reports its dismissal by a signal. A new bar, a dismissal, a window
 * resize or a watched widget moving all end in the same placing step, which also opens and
 * collapses the docks. Alerts are tied to the page they came from; confirmations are not.
 */
#include "ui/notifications/snack_bar.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "ui/helpers/uri_helper.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QToolButton>

namespace softdesk {

namespace {
double gTimeScale = 1.0;
}

SnackBar::SnackBar(Spec spec, QWidget* parent) : QWidget(parent), _spec(std::move(spec)) {
    setObjectName("SnackBar");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("#SnackBar { background: %1; }").arg(styles::css(_spec.background)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 8, 14);
    _text = new QLabel(this);
    _text->setObjectName("SnackBarText");
    _text->setWordWrap(true);
    _text->setFont(styles::font("Roboto", 14));
    if (hasLink()) {
        // Rich text of our own making: the message and link text are escaped.
        _text->setTextFormat(Qt::RichText);
        // One arg() call fills the places in a single pass, so a "%1" inside the message stays
        // text. The href is only a marker: the click opens the link held in the spec.
        _text->setText(
            QString("<span style='color:%1'>%2<a href='#link' style='color:%1; text-decoration:underline'>"
                    "%3</a></span>")
                .arg(_spec.textColor.name(), _spec.message.toHtmlEscaped(), _spec.linkText.toHtmlEscaped()));
        _text->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(_text, &QLabel::linkActivated, this, [this](const QString&) { activateLink(); });
    } else {
        _text->setTextFormat(Qt::PlainText);
        _text->setText(_spec.message);
        QPalette p = _text->palette();
        p.setColor(QPalette::WindowText, _spec.textColor);
        _text->setPalette(p);
    }
    row->addWidget(_text, 1);
    if (_spec.action) {
        auto* action = new QPushButton(_spec.action->label, this);
        action->setObjectName("SnackBarAction");
        action->setFlat(true);
        action->setCursor(Qt::PointingHandCursor);
        action->setStyleSheet(QString("QPushButton { color: %1; border: none; padding: 4px 8px; }")
                                  .arg(styles::css(_spec.textColor)));
        connect(action, &QPushButton::clicked, this, [this] { triggerAction(); });
        row->addWidget(action);
    }
    if (_spec.showCloseIcon) {
        auto* close = new QToolButton(this);
        close->setObjectName("SnackBarClose");
        close->setAutoRaise(true);
        close->setIcon(kitIcon("close", _spec.textColor, 20));
        connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
        row->addWidget(close);
    }
}

QString SnackBar::shownText() const { return hasLink() ? _spec.message + _spec.linkText : _spec.message; }

// The signal goes out first, so the host can let go of the bar while it still exists. Deletion is
// deferred because this may run inside a click of the bar's own button, which must outlive its
// signal.
void SnackBar::dismiss() {
    emit dismissed();
    hide();
    deleteLater();
}

void SnackBar::activateLink() {
    if (!hasLink()) return;
    try {
        UriHelper::launch(parentWidget(), _spec.link);
    } catch (...) {
        log.e("SnackBar:link", ErrorInfo::fromCurrentException());
    }
}

void SnackBar::triggerAction() {
    // The copy keeps the callback independent of the bar. Dismissing before the call lets the
    // callback show a new bar that this dismissal does not touch; an empty callback just closes
    // the bar.
    const auto action = _spec.action;
    dismiss();
    if (action && action->onPressed) action->onPressed();
}

SnackBarHost::SnackBarHost(QWidget* window) : QObject(window), _window(window) {
    setObjectName("SnackBarHost");
    _window->installEventFilter(this);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { hideCurrent(); });
}

SnackBarHost* SnackBarHost::of(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    // Only direct children count, so the host of a dialog nested in this window is not taken for
    // the window's own.
    if (auto* host = window->findChild<SnackBarHost*>("SnackBarHost", Qt::FindDirectChildrenOnly))
        return host;
    return new SnackBarHost(window);
}

void SnackBarHost::setTimeScale(double scale) { gTimeScale = scale; }

SnackBar* SnackBarHost::show(SnackBar::Spec spec) {
    hideCurrent();
    _currentPage = nullptr;
    const int duration = spec.durationMs;
    auto* bar = new SnackBar(std::move(spec), _window);
    _current = bar;
    connect(bar, &SnackBar::dismissed, this, [this, bar] {
        if (_current != bar) return;
        _timer.stop();
        _current = nullptr;
        place();
    });
    place();
    bar->show();
    bar->raise();
    // A duration of 0 starts no timer. A scaled one is kept at 1 ms or more: 4000 at a scale of
    // 0.0001 gives 0.4, cut to 0, then raised to 1.
    if (duration > 0) _timer.start(qMax(1, int(duration * gTimeScale)));
    return bar;
}

void SnackBarHost::hideCurrent() {
    _timer.stop();
    if (_current) {
        SnackBar* bar = _current;
        // Cleared before dismissing, so the handler connected in show() finds the bar no longer
        // current and returns; the placing is then done once, below.
        _current = nullptr;
        bar->dismiss();
    }
    place();
}

void SnackBarHost::keepClear(QWidget* widget) {
    SnackBarHost* host = widget ? of(widget) : nullptr;
    if (!host || host->_keptClear.contains(widget)) return;
    // Screens come and go: the ones gone leave no entry behind.
    host->_keptClear.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    host->_keptClear.append(widget);
    widget->installEventFilter(host);
    host->place();
}

void SnackBarHost::setDock(QWidget* dock) {
    SnackBarHost* host = dock ? of(dock) : nullptr;
    if (!host || host->_docks.contains(dock)) return;
    host->_docks.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    host->_docks.append(dock);
    dock->installEventFilter(host);
    host->place();
}

// Searches from the newest dock back. Widgets on a page that is not on show count as hidden, so of
// several pages' docks the one on screen is found.
QWidget* SnackBarHost::_shownDock() const {
    for (qsizetype i = _docks.size() - 1; i >= 0; --i) {
        QWidget* dock = _docks.at(i);
        if (dock && dock->isVisible() && dock->window() == _window) return dock;
    }
    return nullptr;
}

void SnackBarHost::markPage(QWidget* page) {
    if (page) page->setProperty("snackBarPage", true);
}

void SnackBarHost::belongTo(SnackBar* bar, QWidget* context) {
    if (!bar || bar != _current || !context || context == _window) return;
    QWidget* page = context;
    // Climbs to the nearest ancestor that is marked or sits directly in a stacked widget, so a tab
    // inside a route is found before the route. Without one the bar stays untied.
    while (page && !page->property("snackBarPage").toBool() &&
           !qobject_cast<QStackedWidget*>(page->parentWidget()))
        page = page->parentWidget();
    if (!page || page == _window) return;
    _currentPage = page;
    QPointer<SnackBarHost> host(this);
    // The bar is the context, so the connection ends with it. The host may go first when the
    // window is torn down, hence the guarded pointer.
    connect(page, &QObject::destroyed, bar, [host, bar] {
        if (host && host->_current == bar) host->hideCurrent();
    });
    // A tab hears nothing when a route covers the shell: the route's page
    // (a navigator's child) is watched as well.
    for (QWidget* w = page; w && w != _window; w = w->parentWidget()) {
        if (w == page || qobject_cast<QStackedWidget*>(w->parentWidget())) w->installEventFilter(this);
    }
}

int SnackBarHost::_bottomEdge() const {
    int edge = _window->height();
    for (const QPointer<QWidget>& w : _keptClear) {
        if (!w || !w->isVisible() || w->window() != _window) continue;
        edge = qMin(edge, w->mapTo(_window, QPoint(0, 0)).y());
    }
    return qMax(0, edge);
}

void SnackBarHost::place() {
    // The dock's new height moves and resizes it, which places the bar again.
    if (_placing) return;
    const QScopedValueRollback<bool> placing(_placing, true);
    QWidget* dock = _current ? _shownDock() : nullptr;
    // Only the dock under the bar keeps room, and only while there is one.
    for (const QPointer<QWidget>& other : std::as_const(_docks))
        if (other && other != dock && other->maximumHeight() != 0) other->setFixedHeight(0);
    // Left only after the docks are collapsed, so a dismissed bar gives its room back to the page.
    if (!_current) return;
    const int w = dock ? dock->width() : _window->width();
    // The message wraps, so the height depends on the width; when the layout offers no such height
    // the answer is -1 and the size hint serves.
    const int h =
        _current->heightForWidth(w) > 0 ? _current->heightForWidth(w) : _current->sizeHint().height();
    if (dock) {
        // The page gives the dock the bar's height; the bar lies on it.
        if (dock->minimumHeight() != h || dock->maximumHeight() != h) dock->setFixedHeight(h);
        const QPoint at = dock->mapTo(_window, QPoint(0, 0));
        _current->setGeometry(at.x(), at.y(), w, h);
        return;
    }
    // With kept-clear widgets starting at 700 and 650 the edge is 650, and a bar 48 high starts at
    // 602. A bar taller than the edge starts at 0 and reaches past it.
    _current->setGeometry(0, qMax(0, _bottomEdge() - h), w, h);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
    // Its page was left (another route or tab shown over it); a minimised
    // window is no leaving.
    if (event->type() == QEvent::Hide && !event->spontaneous() && _current && _currentPage &&
        (watched == _currentPage.data() || !_currentPage->isVisible()))
        hideCurrent();
    if (watched == _window && event->type() == QEvent::Resize) place();
    if (watched != _window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize: place(); break;
        default: break;
        }
    }
    // A child added later is stacked on top of its siblings and would cover the bar.
    if (watched == _window && event->type() == QEvent::ChildAdded && _current) _current->raise();
    return QObject::eventFilter(watched, event);
}

SnackBar* SnackBarAlert::show(QWidget* context, const QString& message, std::optional<SnackBarAction> action,
                              const QString& link, const QString& linkText, bool showCloseIcon,
                              bool persistent) {
    SnackBarHost* host = SnackBarHost::of(context);
    if (!host) return nullptr;
    SnackBar::Spec spec;
    spec.message = message;
    spec.background = QColor::fromRgba(0xFF78261E);
    spec.textColor = Qt::white;
    spec.durationMs = persistent ? 0 : 20000;
    spec.action = action ? action : std::optional<SnackBarAction>(SnackBarAction{trKey("Dismiss"), {}});
    spec.link = link;
    spec.linkText = linkText;
    spec.showCloseIcon = showCloseIcon;
    SnackBar* bar = host->show(std::move(spec));
    // Comes after show(), which forgets the last bar's page and makes this bar the current one;
    // belongTo() ignores a bar that is not current.
    host->belongTo(bar, context);
    return bar;
}

// Not tied to a page, so the confirmation stays up when the page it was shown from is left.
SnackBar* SnackBarInfo::show(QWidget* context, const QString& message) {
    SnackBarHost* host = SnackBarHost::of(context);
    if (!host) return nullptr;
    SnackBar::Spec spec;
    spec.message = message;
    spec.background = QColor::fromRgba(0xFFC1E4C2);
    spec.textColor = QColor::fromRgba(0xFF1D221D);
    spec.durationMs = 4000;
    return host->show(std::move(spec));
}

}  // namespace softdesk
