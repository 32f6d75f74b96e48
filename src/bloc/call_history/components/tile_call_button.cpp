/*
 * Turns a tap on a row's call icon into an outgoing call event for the VoIP controller. The number
 * is kept as given and worked out only at the press, where a closed controller, its call limit or
 * an empty number can each end the tap. Once the event is sent, the call view is brought up if the
 * navigator has no page to go back from.
 */
#include "bloc/call_history/components/tile_call_button.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

namespace softdesk {

TileCallButton::TileCallButton(VoIPBloc* voip, QString clientId, QString number, bool disabled,
                               QWidget* parent)
    : QToolButton(parent), _voip(voip), _clientId(std::move(clientId)), _number(std::move(number)) {
    setObjectName(QStringLiteral("TileCallButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setEnabled(!disabled);
    const int size = qRound(styles::getSizeIconSize());
    setIcon(kitIcon(QStringLiteral("call"), disabled ? styles::kGrey : styles::kGreen, size));
    setIconSize(QSize(size, size));
    setToolTip(trKey("Call"));
    connect(this, &QToolButton::clicked, this, [this] { onPressed(); });
}

// The name test comes first because clearing reduces the text to digits and would strip a SIP name
// of its letters.
QString TileCallButton::dialledNumber(const QString& number) {
    if (checkIsName(number)) return number;
    return TransformerHelper::clearedPhoneNumber(number);
}

void TileCallButton::onPressed() {
    log.d("TileCallButton:onPressed");
    if (!_voip || _voip->isClosed()) return;
    if (_voip->state().disableOutgoingCall()) {
        SnackBarAlert::show(this, trKey("You have reached maximum active calls"));
        return;
    }
    const QString number = dialledNumber(_number);
    if (number.isEmpty()) {
        log.w("TileCallButton:onPressed", "the row's number has no digits: not dialled");
        return;
    }
    _voip->add(CallTheNumberVoipEvent{number, _clientId, ExtendedCallTypes::outgoing});
    // With a page that can still be popped the call is dialled all the same, but no call view is
    // pushed over that page.
    Navigator* navigator = Navigator::of(this);
    if (navigator && !navigator->canPop()) call_bars::pushCallView(this, number);
}

}  // namespace softdesk
