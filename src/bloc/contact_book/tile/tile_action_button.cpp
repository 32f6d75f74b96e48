/*
 * Picks one of three buttons from the options when it is created and wraps it in a layout without
 * margins. The choice is final, so a row whose mode changes needs a new widget.
 */
#include "bloc/contact_book/tile/tile_action_button.h"

#include "bloc/contact_book/tile/tile_call_button.h"
#include "bloc/contact_book/tile/tile_transfer_button.h"
#include "bloc/contact_book/tile/tile_transfer_dialog_button.h"

#include <QHBoxLayout>

namespace softdesk {

namespace {

// The order decides when both flags are set: the call transfer wins over the dialog hand-over.
QWidget* chooseButton(VoIPBloc* voip, TileActionButton::Options& o, QWidget* parent) {
    // The flag is inverted here, but passed unchanged to the call button below.
    if (o.isTransferCall) return new TileTransferButton(voip, o.number, !o.isDisabled, parent);
    if (o.isTransferDialog)
        return new TileTransferDialogButton(o.dialogId, o.tarnId, o.fio, o.hostBloc,
                                            o.isTransferDialogDisabled.value_or(false), parent);
    // No client id is given, which the call button stores as an empty string.
    return new TileCallButton(voip, std::nullopt, o.number, o.isDisabled, o.closeOnCall, parent);
}

}  // namespace

TileActionButton::TileActionButton(VoIPBloc* voip, Options options, QWidget* parent)
    : QWidget(parent), _button(chooseButton(voip, options, this)) {
    setObjectName(QStringLiteral("TileActionButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_button);
}

}  // namespace softdesk
