/*
 * Stacks the rows of the call strip (active call, ringing call, waiting calls, one held call) and
 * makes the strip as tall as the rows it shows. Each VoIP state runs through _onVoipState, which
 * may open the call screen, closes the calls sheet once no call is left, then picks the rows and
 * records the layout flags. A tap on the waiting bar opens the sheet in an overlay, refreshed by a
 * timer that lives as long as the sheet. _onVoipState needs the VoIP controller, so its callers
 * check for it first.
 */
#include "bloc/core/view/core_call_bars_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/core/view/core_calls_list_sheet.h"
#include "bloc/voip/voip_bloc.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

CoreWaitingCallsBar::CoreWaitingCallsBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CoreWaitingCallsBar"));
    setFixedHeight(call_bars::kRowHeight);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    _label = new QLabel(this);
    _label->setAlignment(Qt::AlignCenter);
    _label->setTextFormat(Qt::PlainText);
    QPalette p = _label->palette();
    p.setColor(QPalette::WindowText, call_bars::kDark);
    _label->setPalette(p);
    layout->addWidget(_label);
    followDisplay(this, [this] { _label->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 500)); });
    hide();
}

// A count of 3 gives "3 calls waiting" in English. The translation is looked up here, so a new
// language shows only after the count is set again.
void CoreWaitingCallsBar::setCount(int count) {
    _count = count;
    _label->setText(QString::number(count) + ' ' + trKey("calls waiting"));
}

QString CoreWaitingCallsBar::text() const { return _label->text(); }

void CoreWaitingCallsBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

void CoreWaitingCallsBar::paintEvent(QPaintEvent*) { call_bars::paintBackground(this, call_bars::kYellow); }

CoreWaitingCallListCallBarView::CoreWaitingCallListCallBarView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreWaitingCallListCallBarView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _callBar = new CoreCallBarView(_context, this);
    _callingBar = new CoreCallingCallBarView(_context, this);
    _waitingBar = new CoreWaitingCallsBar(this);
    _heldRow = new CoreCallListTile(this, this);
    _heldRow->setObjectName(QStringLiteral("CoreHeldCallRow"));
    _heldRow->hide();
    layout->addWidget(_callBar);
    layout->addWidget(_callingBar);
    layout->addWidget(_waitingBar);
    layout->addWidget(_heldRow);
    // All rows start hidden, so the strip takes no room until a state gives it one.
    setFixedHeight(0);
    connect(_waitingBar, &CoreWaitingCallsBar::tapped, this, [this] { callsListSlide(); });
    if (_context.voip) {
        connect(_context.voip, &BlocBase::stateChanged, this, [this] { _onVoipState(); });
        // The signal reports later changes only; this call draws the state that already exists,
        // such as a call under way when the strip is created.
        _onVoipState();
    }
}

CoreWaitingCallListCallBarView::~CoreWaitingCallListCallBarView() {
    // The sheet lives on the window, not in the strip: it must not outlive
    // the strip its rows act through.
    if (_sheetOverlay) {
        // Disconnected before closing, so the closed handler does not run on a strip that is being
        // destroyed. The timer is a child of the strip and goes with it.
        disconnect(_sheetOverlay, nullptr, this, nullptr);
        _sheetOverlay->close();
    }
}

// The flag decides which rows appear, so the current state is laid out again at once instead of
// waiting for the next VoIP change.
void CoreWaitingCallListCallBarView::setShowCallBar(bool show) {
    if (_showCallBar == show) return;
    _showCallBar = show;
    if (_context.voip) _onVoipState();
}

// Applies to an open sheet at once and is kept for the next one opened.
void CoreWaitingCallListCallBarView::setSheetRefreshMs(int ms) {
    _sheetRefreshMs = ms;
    if (_sheetTimer) _sheetTimer->setInterval(ms);
}

QString CoreWaitingCallListCallBarView::currentPageName() {
    // With a core controller its answer is final: an unset page name gives an empty string and the
    // navigator is not asked.
    if (_context.core) return _context.core->state().currentPageName.value_or(QString());
    Navigator* navigator = Navigator::of(this);
    return navigator ? navigator->currentRouteName() : QString();
}

void CoreWaitingCallListCallBarView::_onVoipState() {
    const VoIPState& state = _context.voip->state();
    _autoRouteToCallView(state);
    if (state.calls->isEmpty() && _isSheetOpen) closeCallsSheet();
    _holdCallList(state);
    // Called for the flags and _height it stores; the widget's real height was set by
    // _holdCallList just before.
    getCallWaitingCallListCallBarViewHeight(state);
}

// Opens the call screen by itself when the state asks for it and the active call is talking or
// dialling. If another page is on top nothing is sent, so the request stays in the state and a
// later change can still fulfil it.
void CoreWaitingCallListCallBarView::_autoRouteToCallView(const VoIPState& state) {
    const CallPtr active = state.activeCall;
    if (!state.isAutoRouteToCallView || !active || _autoRoutePending) return;
    if (active->extendedStatus != ExtendedCallStatuses::progress && !active->isDialingStatus()) return;
    if (!call_bars::isOwnPageOnTop(this)) return;
    log.d("CoreWaitingCallListCallBarView:_autoRouteToCallView");
    _autoRoutePending = true;
    // After the frame, and only once: a burst of states before it runs
    // still opens one call screen.
    QTimer::singleShot(0, this, [this] {
        // Released before the checks, so an early return does not block later requests.
        _autoRoutePending = false;
        if (!_context.voip || _context.voip->isClosed()) return;
        // Withdraws the request before the page opens, so that following states do not open the
        // call screen again.
        _context.voip->add(AutoRouteToCallViewEvent{false});
        // Checked a second time because another page may have been pushed since the timer was set.
        if (call_bars::isOwnPageOnTop(this)) call_bars::pushCallView(this);
    });
}

// Chooses the rows and counts them. With the call bar allowed, a talking call plus one held call,
// two live and none ringing, gives two rows, 120 pixels. With a third live call the waiting bar
// replaces the held row, and the height is again 120.
void CoreWaitingCallListCallBarView::_holdCallList(const VoIPState& state) {
    const int live = state.calls->size();
    const int calling = state.callingCalls->size();
    const CallPtr active = state.activeCall;
    int rows = 0;

    const bool showActive =
        active && active->extendedStatus == ExtendedCallStatuses::progress && _showCallBar;
    if (showActive) {
        _callBar->refresh(state);
    } else {
        _callBar->hide();
    }
    // Counts by the bar's own hidden flag: refresh may have hidden it, and isVisible would be
    // false for every row while the strip itself is off screen.
    rows += _callBar->isHidden() ? 0 : 1;

    bool showRinging = false;
    // Exactly one ringing call makes front() valid. With more than two live calls the waiting bar
    // stands in for this row.
    if (calling == 1 && live <= 2) {
        const CallPtr ringing = state.callingCalls->entries().front().second;
        // Even with the call bar turned off, an incoming call is shown when there is an active
        // call that is not being dialled.
        showRinging = _showCallBar || (ringing->isIncomingType() && active && !active->isDialingStatus());
    }
    if (showRinging) {
        _callingBar->refresh(state);
    } else {
        _callingBar->hide();
    }
    rows += _callingBar->isHidden() ? 0 : 1;

    if (live > 2 || calling > 1) {
        _waitingBar->setCount(state.getWaitingCalls().size());
        _waitingBar->show();
        ++rows;
    } else {
        _waitingBar->hide();
    }

    const CallMap held = state.getWaitingCallsWithoutActive();
    // The limit on live calls matches the waiting bar's condition, so a held call does not get a
    // row of its own beside a bar that sums up the waiting calls.
    if (held.size() == 1 && live <= 2) {
        _heldRow->setCall(held.entries().front().second, state);
        _heldRow->show();
        ++rows;
    } else {
        _heldRow->hide();
    }
    setFixedHeight(rows * call_bars::kRowHeight);
}

// Works out 0, 60 or 120 from the state alone, without looking at the rows. A talking call with
// its bar allowed, two live calls and one of them held gives 120; a talking call alone gives 60;
// no active, held or ringing call gives 0.
double CoreWaitingCallListCallBarView::getCallWaitingCallListCallBarViewHeight(const VoIPState& state) {
    const CallPtr active = state.activeCall;
    const int held = state.getWaitingCallsWithoutActive().size();
    const int calling = state.callingCalls->size();
    const bool activeTalks = active && active->extendedStatus == ExtendedCallStatuses::progress;

    _isSeveralWaiting = held > 1 || calling > 1;
    _isOneWaiting = held == 1;
    // The count is tested first because front() on an empty map would be invalid.
    _isRingingBesideCall = calling > 0 && state.callingCalls->entries().front().second->isIncomingType() &&
                           active && !active->isDialingStatus();
    _isActiveBarShown = activeTalks && state.calls->size() == 2 && _showCallBar;

    const bool anotherRow = _isSeveralWaiting || _isOneWaiting || _isRingingBesideCall;
    if (_isActiveBarShown && anotherRow) {
        _height = 2 * call_bars::kRowHeight;
    } else if ((active && (active->isOutgoingType() || active->isIncomingType())) || anotherRow ||
               _isActiveBarShown || activeTalks) {
        _height = call_bars::kRowHeight;
    } else {
        _height = 0;
    }
    return _height;
}

void CoreWaitingCallListCallBarView::callsListSlide() {
    log.d("CoreWaitingCallListCallBarView:callsListSlide");
    // Only one sheet at a time: a second tap does nothing until the closed handler has reset the
    // flag.
    if (_isSheetOpen || !_context.voip) return;
    _isSheetOpen = true;
    _sheet = new CoreCallsListSheet(this);
    _sheetOverlay = ModalOverlay::open(this, _sheet, ModalOverlay::Placement::sheet, true);
    _sheetTimer = new QTimer(this);
    _sheetTimer->setInterval(_sheetRefreshMs);
    // The strip updates an open sheet from this timer only; _onVoipState closes it but does not
    // refresh it.
    connect(_sheetTimer, &QTimer::timeout, this, [this] {
        if (_sheet) _sheet->refresh();
    });
    _sheetTimer->start();
    // However the sheet goes (a row, the scrim, no call left), its timer
    // goes with it.
    connect(_sheetOverlay, &ModalOverlay::closed, this, [this] {
        log.d("CoreWaitingCallListCallBarView:callsListSlide:closed");
        if (_sheetTimer) {
            _sheetTimer->stop();
            // Deferred deletion keeps the timer alive should a refresh close the sheet from within
            // the timer's own timeout.
            _sheetTimer->deleteLater();
        }
        _sheetTimer = nullptr;
        _sheet = nullptr;
        _sheetOverlay = nullptr;
        // The flag and pointers are reset together, so the next tap builds a new sheet and no
        // method reaches the old one.
        _isSheetOpen = false;
    });
}

// Only asks the overlay to close; the closed handler does the cleaning up, as it does for the
// other ways of closing.
void CoreWaitingCallListCallBarView::closeCallsSheet() {
    log.d("CoreWaitingCallListCallBarView:closeCallsSheet");
    if (_sheetOverlay) _sheetOverlay->close();
}

void CoreWaitingCallListCallBarView::changeEvent(QEvent* event) {
    // The rows hold text that was translated when it was set, so they are filled again in the new
    // language.
    if (event->type() == QEvent::LanguageChange && _context.voip) _onVoipState();
    QWidget::changeEvent(event);
}

}  // namespace softdesk
