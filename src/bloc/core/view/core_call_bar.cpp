/*
 * Provides the helpers the strip's bars share and the bar of the active call. The owner hands each
 * VoIPState to refresh, which either hides the bar or fills its labels and remembers the call's
 * id. User actions go the other way: the hang-up button sends an event with that id to the VoIP
 * controller, and a tap on the bar opens the call screen. The bar never changes a call itself.
 */
#include "bloc/core/view/core_call_bar.h"

#include "bloc/call/call_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/telephony_data_store_repository.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/elements/elided_label.h"
#include "ui/navigation/navigator.h"
#include "ui/painting/styles.h"
#include "ui/widgets/standard_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace softdesk {

namespace call_bars {

// Without a telephony store the number itself is the fallback, so the bar still has something to
// show.
QString displayName(const ExtendedCall& call, TelephonyDataStoreRepository* telephony) {
    const QString fallback = telephony ? telephony->getTelephonyData(call.number).name : call.number;
    return call.getName(fallback);
}

// Also false when there is no navigator or no current page. Callers use it to avoid opening a call
// screen while another page covers theirs.
bool isOwnPageOnTop(QWidget* widget) {
    Navigator* navigator = Navigator::of(widget);
    if (!navigator) return false;
    QWidget* top = navigator->currentPage();
    return top && (top == widget || top->isAncestorOf(widget));
}

void pushCallView(QWidget* context, const std::optional<QString>& number) {
    log.d("call_bars:pushCallView");
    CallView::route(context, number);
}

void paintBackground(QWidget* widget, const QColor& colour) {
    QPainter p(widget);
    p.fillRect(widget->rect(), colour);
}

}  // namespace call_bars

namespace {
// Plain text is set because a QLabel otherwise guesses the format, and text containing tags would
// be rendered as markup.
QLabel* whiteLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    return label;
}
}  // namespace

CoreCallBarView::CoreCallBarView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context), _colour(call_bars::kGreen) {
    setObjectName(QStringLiteral("CoreCallBarView"));
    setFixedHeight(call_bars::kRowHeight);
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _name = new ElidedLabel(QString(), this);
    _name->setObjectName(QStringLiteral("CallBarName"));
    _name->setTextFormat(Qt::PlainText);
    // Its whole name up to the cap, cut only when the row runs out of room.
    _name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QPalette p = _name->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    _name->setPalette(p);
    _status = whiteLabel(this);
    _status->setObjectName(QStringLiteral("CallBarStatus"));
    _spy = whiteLabel(this);
    _spy->setObjectName(QStringLiteral("CallBarSpy"));
    _spy->setText(QStringLiteral("Spy call"));
    _spy->hide();
    // The stretches above and below keep the labels vertically centred; a hidden spy label takes
    // no room, so the other two move to the middle without it.
    column->addStretch(1);
    column->addWidget(_name);
    column->addWidget(_status);
    column->addWidget(_spy);
    column->addStretch(1);
    row->addLayout(column);
    row->addStretch(1);
    _hangUp = new PutDownPhone([this] { _onHangUp(); }, 0, this);
    row->addWidget(_hangUp, 0, Qt::AlignVCenter);
    followDisplay(this, [this] { _restyle(); });
    // An explicit hide keeps the bar hidden when its parent is shown; only refresh brings it up.
    hide();
}

void CoreCallBarView::_restyle() {
    _name->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 500));
    // The name may take 60 % of the display width: at a width of 400 the cap is 240.
    _name->setMaximumWidth(qRound(styles::displayWidth() * 0.6));
    _status->setFont(styles::font("Roboto", styles::getFontSizeMedium()));
    _spy->setFont(styles::font("Roboto", styles::getFontSizeSmall()));
}

// Shows a call in progress or still connecting; with another status, or no active call, the bar
// hides itself. Callers that need the outcome must therefore look at isHidden afterwards.
void CoreCallBarView::refresh(const VoIPState& state) {
    const CallPtr call = state.activeCall;
    const bool shows = call && (call->extendedStatus == ExtendedCallStatuses::progress ||
                                call->extendedStatus == ExtendedCallStatuses::connecting);
    if (!shows) {
        // Clearing the id turns _onHangUp into a no-op, so it cannot end a call the bar no longer
        // shows.
        _callId.clear();
        hide();
        return;
    }
    _callId = call->id;
    if (_context.telephony) _telephonyData = _context.telephony->getTelephonyData(call->number);
    _name->setFullText(call_bars::displayName(*call, _context.telephony));
    // This text stays for a connecting call; a call in progress replaces it with its talk time
    // below.
    QString status = trKey("Calling") + "...";
    if (call->extendedStatus == ExtendedCallStatuses::progress) {
        status = call->duration().trimmed();
        // A held or muted call says so beside its time.
        if (call->isHold() || call->isMuted)
            status += QStringLiteral(" · ") + getExtendedStatusText(call.get());
    }
    _status->setText(status);
    _spy->setVisible(call->extendedType == ExtendedCallTypes::deepLinkSpy);
    show();
    update();
}

QString CoreCallBarView::nameText() const { return _name->fullText(); }
QString CoreCallBarView::statusText() const { return _status->text(); }
// Asks for the label's own hidden flag: isVisible would also be false whenever the bar or a parent
// is not on screen.
bool CoreCallBarView::showsSpyCall() const { return !_spy->isHidden(); }

void CoreCallBarView::_onHangUp() {
    log.d("CoreCallBarView:_onHangUp");
    // The id is the one from the last refresh, so the event names the call the user saw on the
    // bar.
    if (!_context.voip || _callId.isEmpty()) return;
    _context.voip->add(EndCallControlVoIPEvent{_callId, false});
}

// Acts on release, so dragging the pointer off the bar before letting go cancels the tap. The page
// check keeps a tap from stacking a call screen over another page.
void CoreCallBarView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    log.d("CoreCallBarView:tap");
    if (call_bars::isOwnPageOnTop(this)) call_bars::pushCallView(this);
}

void CoreCallBarView::paintEvent(QPaintEvent*) { call_bars::paintBackground(this, _colour); }

}  // namespace softdesk
