/*
 * Gates a dialog hand-over on ids fixed when the button is made: one predicate sets the enabled
 * flag and the icon, and is asked again on a click. The class does not refresh its look later, so
 * a row with new ids needs a new button.
 */
#include "bloc/contact_book/tile/tile_transfer_dialog_button.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_routes_view.h"

namespace softdesk {

const char* const TileTransferDialogButton::kNoMessengerText =
    QT_TRANSLATE_NOOP("softdesk", "The employee has no messenger account");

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
    // A button that cannot hand the dialog over looks it and says why.
    const bool noMessenger = !_tarnId || _tarnId->isEmpty();
    setEnabled(acts());
    setIcon(tilePicture(QStringLiteral("transfer_dialog"), acts()));
    // The special text appears only when the manager id is what is missing. On a disabled row, or
    // with a manager id but no dialog id, the usual tooltip stays.
    setToolTip(noMessenger && !isDisabled ? trKey(QString::fromLatin1(kNoMessengerText))
                                          : trKey("Transfer dialog"));
    connect(this, &QToolButton::clicked, this, [this] { onPressed(); });
}

// An id counts only when present and not empty; onPressed dereferences both optionals on the
// strength of this check.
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
