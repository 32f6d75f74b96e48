/*
 * Builds call rows and keeps the sheet's list of them in step with the engine; the strip also uses
 * the row type for its held call. Data flows one way: the sheet reads the engine's state, matches
 * the number of rows to it and gives each row its call through setCall(). Clicks go back as engine
 * events, and a row shows their effect only at its next setCall(). Rows reach the engine, the page
 * name and the sheet through the strip, so the strip must outlive their use of it.
 */
#include "bloc/core/view/core_calls_list_sheet.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/core/view/core_call_bars_view.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/elements/elided_label.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

namespace {
// Both tests need the dialling status, so a call that is already talking matches neither.
bool isRingingIn(const ExtendedCall& call) { return call.isIncomingType() && call.isDialingStatus(); }
bool isDialledOut(const ExtendedCall& call) { return call.isOutgoingType() && call.isDialingStatus(); }

// Labels draw their text with WindowText and tool buttons with ButtonText; setting both lets one
// helper serve either kind.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
}
}  // namespace

// The strip must not be null, because setCall() and the handlers use it unchecked. Until setCall()
// supplies a call, the handlers do nothing.
CoreCallListTile::CoreCallListTile(CoreWaitingCallListCallBarView* strip, QWidget* parent)
    : QWidget(parent), _strip(strip), _colour(call_bars::kGreen), _transferColour(call_bars::kGrey) {
    setObjectName(QStringLiteral("CoreCallListTile"));
    setFixedHeight(call_bars::kRowHeight);
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _name = new ElidedLabel(QString(), this);
    _name->setObjectName(QStringLiteral("CallRowName"));
    _name->setTextFormat(Qt::PlainText);
    // Its whole name up to the cap, cut only when the row runs out of room.
    _name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _duration = new QLabel(this);
    _duration->setObjectName(QStringLiteral("CallRowDuration"));
    _duration->setTextFormat(Qt::PlainText);
    // This colour never changes, since the duration is shown only on the yellow row of a held
    // call.
    setTextColour(_duration, call_bars::kDark);
    column->addStretch(1);
    column->addWidget(_name);
    column->addWidget(_duration);
    column->addStretch(1);
    row->addLayout(column);

    // Cut with an ellipsis rather than hold the row (and the window) wider
    // than the narrowest window, whatever the language and the font size.
    _status = new ElidedLabel(QString(), this);
    _status->setObjectName(QStringLiteral("CallRowStatus"));
    _status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(_status, 0, Qt::AlignVCenter);
    row->addStretch(1);

    _transfer = new QToolButton(this);
    _transfer->setObjectName(QStringLiteral("CallRowTransfer"));
    _transfer->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    _transfer->setAutoRaise(true);
    _transfer->setIconSize(QSize(30, 30));
    _transfer->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(_transfer, &QToolButton::clicked, this, [this] { _onTransfer(); });
    row->addWidget(_transfer, 0, Qt::AlignVCenter);
    _answer = new PickUpPhone([this] { _onAnswer(); }, 0, this);
    _hangUp = new PutDownPhone([this] { _onHangUp(); }, 0, this);
    row->addWidget(_answer, 0, Qt::AlignVCenter);
    row->addWidget(_hangUp, 0, Qt::AlignVCenter);
    followDisplay(this, [this] { _restyle(); });
}

// The name gets at most 30% of the display width, for instance 150 pixels of 500, because the
// status and the buttons share the row with it.
void CoreCallListTile::_restyle() {
    _name->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 500));
    _name->setMaximumWidth(qRound(styles::displayWidth() * 0.3));
    _duration->setFont(styles::font("Roboto", styles::getFontSizeSmall()));
    _status->setFont(styles::font("Roboto", styles::getFontSizeSmall()));
    _transfer->setFont(styles::font("Roboto", styles::getFontSizeSmall()));
}

// Rows are reused for other calls, so this sets every call-dependent part anew and leaves nothing
// from the previous call. A null call only disarms the handlers; the old drawing stays.
void CoreCallListTile::setCall(const CallPtr& call, const VoIPState& state) {
    _call = call;
    if (!call) return;
    const bool held = call->isHold();
    // Hold wins over direction: a held incoming call is yellow. Without hold, an incoming call is
    // blue even after it has been answered.
    _colour = held ? call_bars::kYellow : call->isIncomingType() ? call_bars::kBlue : call_bars::kGreen;
    // Dark text on the yellow of a held call, white on blue and green.
    const QColor text = held ? call_bars::kDark : QColor(Qt::white);
    setTextColour(_name, text);
    setTextColour(_status, text);
    _name->setFullText(call_bars::displayName(*call, _strip->context().telephony));
    _duration->setText(call->duration());
    _duration->setVisible(held);

    // A call that is neither held nor dialling keeps an empty status, and its label is hidden.
    QString status;
    if (held) {
        status = trKey("On hold");
    } else if (isRingingIn(*call)) {
        status = trKey("Incoming call") + ' ';
    } else if (isDialledOut(*call)) {
        status = trKey("Calling") + ' ';
    }
    _status->setFullText(StrHelper::ellipsis(styles::getEllipsisCallStatusLength(), status));
    _status->setVisible(!status.isEmpty());

    _transfer->setVisible(held);
    // A transfer needs an active call in progress and nothing ringing or being dialled. With one
    // held call, one in progress and a third ringing, the button is grey and disabled until the
    // third leaves the calling list.
    const bool canTransfer = state.activeCall &&
                             state.activeCall->extendedStatus == ExtendedCallStatuses::progress &&
                             state.callingCalls->isEmpty();
    _transfer->setEnabled(held && canTransfer);
    // The colour ignores whether the call is held; that makes no visible difference, as the button
    // is hidden on other rows.
    _transferColour = canTransfer ? call_bars::kDark : call_bars::kGrey;
    _transfer->setIcon(kitIcon(QStringLiteral("route"), _transferColour, 30));
    _transfer->setText(trKey("Transfer"));
    setTextColour(_transfer, _transferColour);
    _answer->setVisible(isRingingIn(*call));
    update();
}

QString CoreCallListTile::nameText() const { return _name->fullText(); }
QString CoreCallListTile::shownName() const { return _name->text(); }
// isHidden() reports what setCall() chose for the label itself, so the answer holds even while the
// sheet or window around it is not on screen.
QString CoreCallListTile::statusText() const { return _status->isHidden() ? QString() : _status->fullText(); }
QString CoreCallListTile::durationText() const { return _duration->text(); }
bool CoreCallListTile::showsDuration() const { return !_duration->isHidden(); }

// The active call's number serves only the notice, with a fixed text when there is no active call
// or its number is empty. The event carries just the held call's id.
void CoreCallListTile::_onTransfer() {
    log.d("CoreCallListTile:_onTransfer");
    VoIPBloc* voip = _strip->context().voip;
    if (!voip || !_call) return;
    const CallPtr active = voip->state().activeCall;
    const QString number =
        active && !active->number.isEmpty() ? active->number : QStringLiteral("unknown user");
    SnackBarInfo::show(this, "Transfer to " + TransformerHelper::prettyDirectionTransformer(number));
    voip->add(AttendedTransferTheNumberVoipEvent{_call->id});
}

void CoreCallListTile::_onAnswer() {
    log.d("CoreCallListTile:_onAnswer");
    VoIPBloc* voip = _strip->context().voip;
    if (!voip || !_call) return;
    const CallPtr call = _call;  // closing the sheet deletes this row
    // The strip is copied for the same reason as the call: once the sheet is closed, only these
    // locals may be used, not the row's members.
    CoreWaitingCallListCallBarView* strip = _strip;
    voip->add(AcceptCallControlVoIPEvent{call->id, true});
    strip->closeCallsSheet();
    voip->add(ChangeActiveControlVoipEvent{call->id});
    // The check keeps a second call screen from being stacked on one that is already on top.
    if (strip->currentPageName() != QLatin1String("CallView")) call_bars::pushCallView(strip, call->number);
}

// The row may be older than the engine's state, so the id is looked up in the current calls first;
// a call that has already gone gets no event.
void CoreCallListTile::_onHangUp() {
    log.d("CoreCallListTile:_onHangUp");
    VoIPBloc* voip = _strip->context().voip;
    if (!voip || !_call) return;
    if (voip->state().calls->contains(_call->id)) voip->add(EndCallControlVoIPEvent{_call->id, false});
}

void CoreCallListTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    log.d("CoreCallListTile:tap");
    VoIPBloc* voip = _strip->context().voip;
    if (!voip || !_call) return;
    // Closing the sheet deletes its rows, so the call and the strip are copied before that. The
    // held row in the strip can be tapped with no sheet open, hence the check below.
    const CallPtr call = _call;
    CoreWaitingCallListCallBarView* strip = _strip;
    if (strip->isSheetOpen()) strip->closeCallsSheet();
    voip->add(ChangeActiveControlVoipEvent{call->id});
    if (strip->currentPageName() != QLatin1String("CallView")) call_bars::pushCallView(strip);
}

void CoreCallListTile::paintEvent(QPaintEvent*) { call_bars::paintBackground(this, _colour); }

CoreCallsListSheet::CoreCallsListSheet(CoreWaitingCallListCallBarView* strip, QWidget* parent)
    : QWidget(parent), _strip(strip) {
    setObjectName(QStringLiteral("CoreCallsListSheet"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    _list = new QVBoxLayout(this);
    _list->setContentsMargins(0, 8, 0, 8);
    _list->setSpacing(4);
    // Filling the rows here gives the sheet its content before it is first shown.
    refresh();
}

// Rows belong to positions, not to calls. With calls A, B and C, when B ends the last row is
// deleted and the second row is given C. The refresh count goes up even when there is no engine to
// read.
void CoreCallsListSheet::refresh() {
    ++_refreshCount;
    VoIPBloc* voip = _strip->context().voip;
    if (!voip) return;
    // The engine changes its records in place: read its current map.
    const VoIPState& state = voip->state();
    const auto& entries = state.calls->entries();
    // Deleting a row widget also takes it out of the layout, so no separate removal is needed.
    while (_rows.size() > int(entries.size()))
        delete _rows.takeLast();
    while (_rows.size() < int(entries.size())) {
        auto* row = new CoreCallListTile(_strip, this);
        _list->addWidget(row);
        _rows << row;
    }
    for (int i = 0; i < _rows.size(); ++i)
        _rows[i]->setCall(entries[size_t(i)].second, state);
}

}  // namespace softdesk
