/*
 * Shows the front entry of the engine's calling calls as one row and turns clicks on it into
 * engine events. Call data comes in through refresh(), which copies the id and number; answering,
 * rejecting and tapping work from those copies, not from a call record. An empty id means that no
 * call is shown, and those handlers then do nothing. Answering and tapping both end by opening the
 * call screen, while rejecting leaves the page as it is.
 */
#include "bloc/core/view/core_calling_call_bar.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/str_helper.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/elements/elided_label.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace softdesk {

// The bar starts hidden and without a call id; refresh() shows it once there is a call to present.
CoreCallingCallBarView::CoreCallingCallBarView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context), _colour(call_bars::kBlue) {
    setObjectName(QStringLiteral("CoreCallingCallBarView"));
    setFixedHeight(call_bars::kRowHeight);
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    _name = new ElidedLabel(QString(), this);
    _name->setObjectName(QStringLiteral("CallingBarName"));
    _name->setTextFormat(Qt::PlainText);
    // Its whole name up to the cap, cut only when the row runs out of room.
    _name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _name->setPalette(white);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("CallingBarStatus"));
    _status->setTextFormat(Qt::PlainText);
    _status->setPalette(white);
    // The equal stretches above and below keep the two text lines centred in the fixed row height.
    column->addStretch(1);
    column->addWidget(_name);
    column->addWidget(_status);
    column->addStretch(1);
    row->addLayout(column);
    // This stretch takes the spare width, which pushes the buttons to the right edge.
    row->addStretch(1);
    _answer = new PickUpPhone([this] { _onAnswer(); }, 0, this);
    _reject = new PutDownPhone([this] { _onReject(); }, 0, this);
    row->addWidget(_answer, 0, Qt::AlignVCenter);
    row->addWidget(_reject, 0, Qt::AlignVCenter);
    followDisplay(this, [this] { _restyle(); });
    hide();
}

// The name is capped at 60% of the display width, so a width of 400 gives it at most 240 pixels.
void CoreCallingCallBarView::_restyle() {
    _name->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 500));
    _name->setMaximumWidth(qRound(styles::displayWidth() * 0.6));
    _status->setFont(styles::font("Roboto", styles::getFontSizeMedium()));
}

void CoreCallingCallBarView::refresh(const VoIPState& state) {
    const CallPtr call =
        state.callingCalls->isEmpty() ? nullptr : state.callingCalls->entries().front().second;
    // Only the front entry counts: if it is no longer dialling, the bar hides even when a later
    // entry is. Clearing the id disarms the handlers; the old number may stay, since it is read
    // only after the id check.
    if (!call || !call->isDialingStatus()) {
        _callId.clear();
        hide();
        return;
    }
    _callId = call->id;
    _number = call->number;
    const bool incoming = call->isIncomingType();
    _colour = incoming ? call_bars::kBlue : call_bars::kGreen;
    if (_displayName.update(*call, _context.telephony)) _name->setFullText(_displayName.text());
    // Only the incoming text is cut to the length limit. The duration is appended after the cut,
    // so it is never shortened by it.
    const QString status =
        incoming ? StrHelper::ellipsis(styles::getEllipsisCallStatusLength(), trKey("Incoming call"))
                 : trKey("Calling");
    _status->setText(status + ' ' + call->duration());
    // An answered call is being connected: no second answer.
    _answer->setVisible(incoming && !call->isAnswering);
    show();
    update();
}

QString CoreCallingCallBarView::nameText() const { return _name->fullText(); }
QString CoreCallingCallBarView::statusText() const { return _status->text(); }

void CoreCallingCallBarView::_onAnswer() {
    log.d("CoreCallingCallBarView:_onAnswer");
    if (!_context.voip || _callId.isEmpty()) return;
    // The switch first: the answer's hold step then finds this call active.
    _context.voip->add(ChangeActiveControlVoipEvent{_callId});
    _context.voip->add(AcceptCallControlVoIPEvent{_callId, true});
    _openCallScreen();
}

// A callback that is set replaces the page check altogether. Without one, a bar whose page is
// covered opens nothing, although the caller has already sent its events.
void CoreCallingCallBarView::_openCallScreen() {
    if (_openCallView)
        _openCallView(_number);
    else if (call_bars::isOwnPageOnTop(this))
        call_bars::pushCallView(this, _number);
}

// The bar does not hide itself here; it goes when refresh() gets a state whose front entry is no
// longer this call.
void CoreCallingCallBarView::_onReject() {
    log.d("CoreCallingCallBarView:_onReject");
    if (!_context.voip || _callId.isEmpty()) return;
    _context.voip->add(DeclineCallControlVoIPEvent{_callId});
}

// Releasing outside the bar cancels the tap. A tap makes a ringing call active but does not answer
// it.
void CoreCallingCallBarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    log.d("CoreCallingCallBarView:tap");
    if (!_context.voip || _callId.isEmpty()) return;
    _context.voip->add(ChangeActiveControlVoipEvent{_callId});
    _openCallScreen();
}

void CoreCallingCallBarView::keyPressEvent(QKeyEvent* event) {
    // Enter presses the bar's focused button, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, so that one is masked out; Ctrl+Enter
    // still falls through to the base class. Auto-repeat is excluded so that a held key clicks
    // just once.
    const Qt::KeyboardModifiers other = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && other == Qt::NoModifier && !event->isAutoRepeat()) {
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(_answer), static_cast<QAbstractButton*>(_reject)}) {
            if (button->hasFocus() && button->isVisible()) {
                button->click();
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void CoreCallingCallBarView::paintEvent(QPaintEvent*) { call_bars::paintBackground(this, _colour); }

}  // namespace softdesk
