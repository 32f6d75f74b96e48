/*
 * Shows the power dialer's state as a strip with a title, an optional second line and buttons, on
 * a page or inside a call. The outer widget owns the room the strip takes, and the inner one draws
 * the content and reports whether it has something to show. Each state change of the bloc flows
 * into the inner view, which drops equal states, redraws itself and may open the call view. Button
 * presses go back only as events to the bloc, so the strip changes when the bloc publishes a new
 * state, not on the click itself.
 */
#include "bloc/power_dialer/power_dialer_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/call/call_view.h"
#include "bloc/power_dialer/power_dialer_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/power_dialer_buttons.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

namespace {
// The top byte is the alpha: 0x1F is 31 of 255, about 12 percent, so the page behind shows through
// the grey.
const QColor kStripGrey = QColor::fromRgba(0x1F979797);
}

PowerDialerView::PowerDialerView(CorePageContext context, bool inCall, QWidget* parent)
    : QWidget(parent), _context(context), _inCall(inCall) {
    setObjectName(QStringLiteral("PowerDialerView"));
    _layout = new QHBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    rebuild();
}

// Replaces the inner view with a new one that reads the bloc's current state. The old one is
// deleted at once, so this must not be called from within one of its own signals or button
// handlers.
void PowerDialerView::rebuild() {
    log.d("PowerDialerView:rebuild");
    delete _inner;
    _inner = new _PowerDialerView(_context.powerDialer, _context.voip, _inCall, this);
    _layout->addWidget(_inner);
    // The strip takes its room only while the inner view shows something.
    connect(_inner, &_PowerDialerView::shownChanged, this, [this](bool shown) { _setShown(shown); });
    // A collapse still waiting belonged to the old inner view; the height set next makes it void.
    _collapsePending = false;
    // The inner constructor has already emitted its first shownChanged before the connection above
    // existed, so the starting height is read from its hidden flag instead.
    setFixedHeight(_inner->isHidden() ? 0 : kHeight);
}

void PowerDialerView::_setShown(bool shown) {
    QWidget* w = window();
    // A campaign that ends (or a lost access) while the user points at the
    // shell would pull the whole page 60 px up under the pointer.
    if (!shown && !_inCall && height() > 0 && w != this && w->underMouse()) {
        if (!_collapsePending) log.d("PowerDialerView:_setShown: kept until the pointer leaves");
        _collapsePending = true;
        // The filter follows the strip if it was moved to another window since the last wait;
        // otherwise the one already installed is kept.
        if (_watchedWindow != w) {
            if (_watchedWindow) _watchedWindow->removeEventFilter(this);
            _watchedWindow = w;
            w->installEventFilter(this);
        }
        return;
    }
    // Being shown again also cancels a waiting collapse, so a later leave of the pointer does not
    // shut a strip that has content.
    _collapsePending = false;
    setFixedHeight(shown ? kHeight : 0);
}

void PowerDialerView::_collapse() {
    if (!_collapsePending) return;
    log.d("PowerDialerView:_collapse");
    _collapsePending = false;
    setFixedHeight(0);
}

// Only listens: the event is always passed on, and a leave or hide without a waiting collapse
// changes nothing.
bool PowerDialerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watchedWindow && (event->type() == QEvent::Leave || event->type() == QEvent::Hide))
        _collapse();
    return QWidget::eventFilter(watched, event);
}

_PowerDialerView::_PowerDialerView(PowerDialerBloc* bloc, VoIPBloc* voip, bool inCall, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _voip(voip), _inCall(inCall) {
    setObjectName(QStringLiteral("_PowerDialerView"));
    const QColor text = _inCall ? QColor(Qt::white) : styles::kText;
    auto* row = _row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* column = _column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    _picture = new SvgPicture(QStringLiteral("assets/images/powerDialer.svg"), 16, 16, PictureFit::contain,
                              _inCall ? std::optional<QColor>(Qt::white) : std::nullopt, this);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("PowerDialerTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(styles::font("Roboto", 14, 500));
    _second = new QLabel(this);
    _second->setObjectName(QStringLiteral("PowerDialerSecondLine"));
    // Plain text keeps a failure reason containing markup characters from being rendered as rich
    // text.
    _second->setTextFormat(Qt::PlainText);
    _second->setFont(styles::font("Roboto", 12));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, text);
    _title->setPalette(p);
    _second->setPalette(p);
    titleRow->addWidget(_picture, 0, Qt::AlignVCenter);
    titleRow->addWidget(_title, 1, Qt::AlignVCenter);
    column->addLayout(titleRow);
    column->addWidget(_second);
    row->addLayout(column, 1);
    _play = new PowerDialerPlay([this] { _onStart(); }, this);
    _play->setToolTip(trKey("Start power dialer"));
    // Next sends the same start event as Play; the two differ only in when they are shown.
    _next = new PowerDialerNext([this] { _onStart(); }, this);
    _next->setToolTip(trKey("Next call"));
    _pause = new PowerDialerPause([this] { _onPause(); }, this);
    _pause->setToolTip(trKey("Pause power dialer"));
    row->addWidget(_play, 0, Qt::AlignVCenter);
    row->addWidget(_next, 0, Qt::AlignVCenter);
    row->addWidget(_pause, 0, Qt::AlignVCenter);

    if (_bloc) connect(_bloc, &BlocBase::stateChanged, this, [this] { _onState(); });
    if (_inCall && _voip) connect(_voip, &BlocBase::stateChanged, this, [this] { _onCallState(); });
    // Must be set before the first _onState, because the build it triggers reads this flag.
    _lastResultShown = _showsLastResult();
    _onState();
}

// Tells whether the last call's failure may appear. Inside a call it may only while the active
// call is a power dialer one, so with no active call or an ordinary one the answer is false.
bool _PowerDialerView::_showsLastResult() const {
    if (!_inCall || !_voip) return true;
    const CallPtr& call = _voip->state().activeCall;
    return call && call->extendedType == ExtendedCallTypes::powerDialer;
}

// The engine's state can change often during a call; the bar is rebuilt only when the answer
// flips.
void _PowerDialerView::_onCallState() {
    const bool shown = _showsLastResult();
    if (shown == _lastResultShown) return;
    _lastResultShown = shown;
    if (_current) _build();
}

void _PowerDialerView::_onState() {
    if (!_bloc) {
        hide();
        return;
    }
    const PowerDialerState& next = _bloc->state();
    // Equal states (a new row alone) leave the bar as it is.
    if (_current && *_current == next) return;
    // Stays empty on the first state, which is how _openCallViewIfStarted tells a real change from
    // the initial display.
    _previous = _current;
    _current = next;
    _build();
    _openCallViewIfStarted();
}

// Draws _current from scratch, so callers must have set it. Everything optional is hidden first,
// and each state then shows only what it needs.
void _PowerDialerView::_build() {
    const PowerDialerState& s = *_current;
    _play->hide();
    _next->hide();
    _pause->hide();
    _second->clear();
    _second->hide();
    bool visible = true;
    bool top = false;
    if (std::holds_alternative<PowerDialerLoadingState>(s)) {
        _title->setText(trKey("Power Dialer - waiting..."));
    } else if (std::holds_alternative<PowerDialerErrorState>(s)) {
        _title->setText(trKey("Power Dialer"));
        _second->setText(trKey("Unknown error"));
        _second->show();
        _play->show();
    } else {
        const auto& l = std::get<PowerDialerLoadedState>(s);
        // Both flags are required; if either is missing, the strip disappears.
        if (!l.hasAccessToPowerDialer || !l.campaignsHasNumbersForPowerDialer) {
            visible = false;
        } else {
            _title->setText(l.isPaused ? trKey("Power Dialer - paused") : QStringLiteral("Power Dialer"));
            QString second;
            if (l.isStarted && l.isTimer)
                second = trKey("Next call in: ") + TransformerHelper::getTimeFormatFromSeconds(l.timeToCall);
            // Why the last row's call failed, beside the countdown or alone.
            if (!l.lastCallFailure.isEmpty() && _lastResultShown) {
                const QString failure = trKey(l.lastCallFailure);
                second = second.isEmpty() ? failure : second + QStringLiteral(" · ") + failure;
            }
            if (!second.isEmpty()) {
                _second->setText(second);
                _second->show();
                top = true;
            }
            // Not started or paused gives Play alone, a running countdown gives Next and Pause,
            // and started without a countdown gives Pause alone.
            _play->setVisible(!l.isStarted || l.isPaused);
            _next->setVisible(l.isStarted && !l.isPaused && l.isTimer);
            _pause->setVisible(l.isStarted && !l.isPaused);
        }
    }
    // Two lines start at the top of the strip; one line sits in its middle.
    _row->setContentsMargins(16, top ? 10 : 0, 16, 0);
    _row->setAlignment(_column, top ? Qt::AlignTop : Qt::AlignVCenter);
    setVisible(visible);
    // Emitted on every build, even if visibility did not change; the receiver copes with repeats.
    emit shownChanged(visible);
    update();
}

// Opens the call view when a changed state is started with no seconds left: a countdown step from
// 2 to 1 does nothing, a step to 0 opens it. It stays out of the way while the navigator already
// has a page to pop.
void _PowerDialerView::_openCallViewIfStarted() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator || navigator->canPop() || !_previous || *_previous == *_current) return;
    const auto* l = std::get_if<PowerDialerLoadedState>(&*_current);
    if (!l || !l->isStarted || l->timeToCall != 0) return;
    std::optional<QString> number;
    if (_bloc && _bloc->loaded() && _bloc->loaded()->powerDialerData)
        number = _bloc->loaded()->powerDialerData->phoneNumber;
    log.d("_PowerDialerView:_openCallViewIfStarted");
    ++_callViewsOpened;
    // After this frame: the state change that brought us here finishes first.
    QPointer<_PowerDialerView> self(this);
    // Using this view as the timer's context drops the call if the view is deleted before it
    // fires.
    QTimer::singleShot(0, this, [self, number] {
        if (self) CallView::route(self, number);
    });
}

// isHidden reports the explicit hidden flag, so the text is also available before the window has
// been shown.
QString _PowerDialerView::titleText() const { return isHidden() ? QString() : _title->text(); }
QString _PowerDialerView::secondLineText() const { return _second->isHidden() ? QString() : _second->text(); }

QStringList _PowerDialerView::buttonTexts() const {
    QStringList out;
    for (QWidget* b :
         {static_cast<QWidget*>(_play), static_cast<QWidget*>(_next), static_cast<QWidget*>(_pause)})
        if (!b->isHidden()) out << b->toolTip();
    return out;
}

void _PowerDialerView::_onStart() {
    log.d("_PowerDialerView:_onStart");
    // The event carries the engine that is to dial the row; nothing is added once the bloc is
    // closed.
    if (_bloc && !_bloc->isClosed()) _bloc->add(PowerDialerStartEvent{_voip.data()});
}

void _PowerDialerView::_onPause() {
    log.d("_PowerDialerView:_onPause");
    if (_bloc && !_bloc->isClosed()) _bloc->add(PowerDialerSetPauseEvent{true});
}

void _PowerDialerView::paintEvent(QPaintEvent*) {
    // Inside a call no background is painted, so what lies behind shows through under the white
    // text.
    if (_inCall) return;
    QPainter p(this);
    p.fillRect(rect(), kStripGrey);
}

}  // namespace softdesk
