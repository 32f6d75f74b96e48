/*
 * Keeps a transfer button in step with the engine and sends the hand-over when it is clicked.
 * Engine state changes and clicks run the same check, whose cached result drives the enabled flag
 * and the icon.
 */
#include "bloc/contact_book/tile/tile_transfer_button.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_call_rules.h"
#include "bloc/voip/voip_bloc.h"
#include "ui/notifications/snack_bar.h"
#include "ui/widgets/modal_overlay.h"

namespace softdesk {

TileTransferButton::TileTransferButton(VoIPBloc* voip, QString number, bool isEnabled, QWidget* parent)
    : QToolButton(parent), _voip(voip), _number(std::move(number)), _isEnabled(isEnabled) {
    setObjectName(QStringLiteral("TileTransferButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(28, 28));
    setToolTip(trKey("Transfer call"));
    if (_voip) connect(_voip, &BlocBase::stateChanged, this, [this] { onState(); });
    connect(this, &QToolButton::clicked, this, [this] { onPressed(); });
    onState();
}

void TileTransferButton::onState() {
    const bool active =
        _isEnabled && _voip && !_voip->isClosed() && tile_call_rules::canTransfer(_voip->state());
    // Leaves early when nothing changed, so the icon is not made anew for each engine state.
    // _first lets the initial run through: _active starts false, and a button that starts inactive
    // would otherwise stay enabled and have no icon.
    if (active == _active && !_first) return;
    _first = false;
    _active = active;
    setEnabled(active);
    setIcon(tilePicture(QStringLiteral("transfer_call"), active));
}

void TileTransferButton::onPressed() {
    log.d("TileTransferButton:onPressed");
    // Checked again at the tap: the state may have moved since the last paint.
    onState();
    if (!_active || _number.isEmpty()) return;
    // Not translated: the same words in every language.
    SnackBarInfo::show(this, QStringLiteral("Transfer to ") + _number);
    _voip->add(BlindTransferVoipEvent{_number});
    // Closes the nearest overlay around the button and no other; outside an overlay the walk ends
    // with nothing closed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<ModalOverlay*>(w)) {
            sheet->close();
            return;
        }
    }
}

}  // namespace softdesk
