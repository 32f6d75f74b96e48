/*
 * Builds the sheet that hands the active call to another number, and opens it as an overlay. The
 * free function resolves the engine from the opener's shell, lays out header and body, and ties
 * the body's done signal to the overlay's close. Inside the body, the button and the Enter key
 * share one handler, which checks the typed number, queues a blind transfer on the engine and then
 * emits done. The contact book below the field works beside that path, with its own buttons.
 */
#include "bloc/call/transfer_call_modal.h"

#include "base/app_logs.h"
#include "bloc/call/call_sheet_widget.h"
#include "bloc/call/call_view.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "bloc/contact_book/contact_book_view.h"
#include "bloc/voip/voip_bloc.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/focus_ring.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

// The engine is kept in a guarded pointer and may be null from the start: the sheet still opens
// and shows the book without it.
TransferCallSheet::TransferCallSheet(QWidget* opener, VoIPBloc* voip, ContactBookBloc* book, QWidget* parent)
    : QWidget(parent), _opener(opener), _voip(voip) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    _number = new QLineEdit(this);
    _number->setObjectName("transferNumber");
    // Its frame hardly changes with the focus: the ring shows it, as on the
    // sheet's buttons.
    _number->setProperty(FocusRing::kRingedField, true);
    _number->setPlaceholderText(tr("Phone number"));
    _number->setFont(styles::font("Roboto", styles::getFontSizeLarge()));
    row->addWidget(_number, 1);
    _transfer = new QToolButton(this);
    _transfer->setObjectName("transferCall");
    _transfer->setAutoRaise(true);
    _transfer->setIcon(kitIcon("phone_forwarded", QColor::fromRgba(0xFF1D221D), 24));
    _transfer->setIconSize(QSize(24, 24));
    _transfer->setToolTip(tr("Transfer call"));
    // Click and Enter lead to the same handler, so the empty-number check holds for both.
    connect(_transfer, &QToolButton::clicked, this, [this] { _onTransfer(); });
    connect(_number, &QLineEdit::returnPressed, this, [this] { _onTransfer(); });
    row->addWidget(_transfer);
    layout->addLayout(row);
    // The colleagues to hand the call to; their transfer buttons close the
    // sheet themselves.
    ContactBookViewOptions options;
    options.isTransferCall = true;
    options.hostContext = opener;
    options.bloc = book;
    // Parented to the sheet, so the search text is freed together with it.
    options.searchController = new SearchTextController(this);
    _book = new ContactBookView(std::move(options), std::nullopt, this);
    layout->addWidget(_book, 1);
}

// Whitespace is trimmed before the check, so a field holding three spaces counts as empty and
// keeps the sheet open with an alert.
void TransferCallSheet::_onTransfer() {
    log.d("TransferCallSheet:_onTransfer");
    const QString number = _number->text().trimmed();
    // A transfer never goes out to an empty number.
    if (number.isEmpty()) {
        SnackBarAlert::show(this, tr("Please fill phone number"));
        return;
    }
    // The sheet does not wait for the outcome of the transfer: done follows at once, and it is
    // emitted even when the engine is gone.
    if (_voip) _voip->add(BlindTransferVoipEvent{number});
    emit done();
}

ModalOverlay* transferCallModal(QWidget* opener, QWidget* context, ContactBookBloc* book) {
    log.d("transferCallModal");
    // The overlay needs a widget to stand on; the opener serves when no context is given, and with
    // neither there is no sheet and the result is null.
    QWidget* on = context ? context : opener;
    if (!on) return nullptr;
    // The opener is preferred here, the reverse of the line above, because the engine belongs to
    // the shell the opener stands in.
    const std::optional<CorePageContext> page = CallView::contextOf(opener ? opener : on);
    QWidget* body = call_sheets::sheetBody(on, 0.6);
    body->setObjectName("transferCallSheet");
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    auto* header =
        call_sheets::header(body, QCoreApplication::translate("softdesk", "Transfer call"), opener);
    // The header layout goes into a box of its own because a fixed height can be set on a widget
    // but not on a layout.
    auto* headerBox = new QWidget(body);
    headerBox->setFixedHeight(50);
    headerBox->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(headerBox);
    auto* sheet = new TransferCallSheet(opener, page ? page->voip : nullptr, book, body);
    layout->addWidget(sheet, 1);
    ModalOverlay* overlay = ModalOverlay::open(on, body, ModalOverlay::Placement::sheet, true);
    // A number typed at once goes into the number field, not to the
    // header's dial-pad button that comes first.
    sheet->numberField()->setFocus(Qt::OtherFocusReason);
    // The overlay is the receiver, so the connection ends with whichever of the two is destroyed
    // first.
    QObject::connect(sheet, &TransferCallSheet::done, overlay, &ModalOverlay::close);
    return overlay;
}

}  // namespace softdesk
