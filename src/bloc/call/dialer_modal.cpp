#include "bloc/call/dialer_modal.h"

#include "base/app_logs.h"
#include "bloc/dialer/dialer_view.h"
#include "ui/widgets/modal_overlay.h"

#include <QPalette>
#include <QVBoxLayout>

namespace softdesk {

ModalOverlay* dialerModal(QWidget* context, QWidget* opener, const QString& toneCallId) {
    log.d("dialerModal");
    if (!context) return nullptr;
    auto* sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("DialerModal"));
    sheet->setAutoFillBackground(true);
    QPalette p = sheet->palette();
    p.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(p);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 10);
    auto* dialer = new DialerView(opener, true, sheet, toneCallId);
    layout->addWidget(dialer);
    ModalOverlay* overlay = ModalOverlay::open(context, sheet, ModalOverlay::Placement::sheet, true);
    QObject::connect(dialer, &DialerView::closeRequested, overlay, &ModalOverlay::close);
    // A placed call is the job of this sheet and of the sheets it was opened
    // from (a new call, a transfer): they all close, over the call screen.
    QObject::connect(dialer, &DialerView::callPlaced, overlay, [overlay] {
        for (ModalOverlay* open : ModalOverlay::openOverlays(overlay))
            if (open == overlay || open->placement() == ModalOverlay::Placement::sheet) open->close();
    });
    return overlay;
}

}  // namespace softdesk
