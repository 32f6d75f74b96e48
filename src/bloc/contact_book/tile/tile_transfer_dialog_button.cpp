#include "bloc/contact_book/tile/tile_transfer_dialog_button.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"

namespace softdesk {

TileTransferDialogButton::TileTransferDialogButton(std::optional<QString> dialogId,
                                                   std::optional<QString> tarnId, QString fio,
                                                   QObject* hostBloc, bool isDisabled, QWidget* parent)
    : QToolButton(parent),
      _dialogId(std::move(dialogId)),
      _tarnId(std::move(tarnId)),
      _fio(std::move(fio)),
      _hostBloc(hostBloc),
      _isDisabled(isDisabled) {
    setObjectName(QStringLiteral("TileTransferDialogButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(28, 28));
    setIcon(tilePicture(QStringLiteral("transfer_dialog"), !isDisabled));
    setToolTip(trKey("Transfer dialog"));
    connect(this, &QToolButton::clicked, this, [this] { onPressed(); });
}

bool TileTransferDialogButton::acts() const {
    return !_isDisabled && _dialogId && !_dialogId->isEmpty() && _tarnId && !_tarnId->isEmpty();
}

void TileTransferDialogButton::onPressed() {
    log.d("TileTransferDialogButton:onPressed");
    if (!acts()) return;
    tile_routes::openAccompanyingMessageDialog(this,
                                               TransferDialogArgs{*_dialogId, *_tarnId, _fio, _hostBloc});
}

}  // namespace softdesk
