/*
 * Builds the yes/no question as a white card and opens it in a modal overlay on `host`. The
 * buttons are made before the overlay exists, so both hold a shared pointer that is filled in
 * last, when the overlay opens. "Yes" runs the callback and then closes the overlay, while "No"
 * goes straight to closing.
 */
#include "bloc/messenger/close_dialog_confirmation_dialog.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace softdesk {

ModalOverlay* closeDialogConfirmationDialog(QWidget* host, std::function<void()> onYes) {
    log.d("closeDialogConfirmationDialog");
    auto* dialog = new QWidget();
    dialog->setObjectName(QStringLiteral("closeDialogConfirmation"));
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the object set above, so the white rounded background stays on the card
    // and is not passed down to the label and buttons.
    dialog->setStyleSheet(
        QStringLiteral("#closeDialogConfirmation { background: white; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    auto* title = new TrLabel(QStringLiteral("Are you sure you want to end the conversation?"), dialog);
    title->setObjectName(QStringLiteral("closeDialogTitle"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(styles::font(QStringLiteral("Open Sans"), styles::getFontSizeExtraLarge()));
    column->addWidget(title);
    auto* line = new QHBoxLayout();
    line->setSpacing(16);
    // Two buttons side by side fit the narrowest window.
    const double width = qMin(160.0, (styles::displayWidth() - 112) / 2);
    // The overlay is known only once it is open; the buttons reach it here.
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    // Each button is 160 wide from a display width of 432 up; at 360 it is (360 - 112) / 2 = 124.
    auto* yes = new PrimaryButton(
        trKey(QStringLiteral("Yes")),
        [overlay, onYes = std::move(onYes)] {
            if (onYes) onYes();
            // The QPointer turns null if the overlay has been deleted by now, for example during
            // `onYes`, so no dead overlay is closed.
            if (*overlay) (*overlay)->close();
        },
        width, 48, true, styles::getFontSizeExtraLarge(), 400, dialog);
    yes->setObjectName(QStringLiteral("closeDialogYes"));
    auto* no = new CancelButton(
        trKey(QStringLiteral("No")),
        [overlay] {
            if (*overlay) (*overlay)->close();
        },
        width, 48, true, styles::getFontSizeExtraLarge(), 400, dialog);
    no->setObjectName(QStringLiteral("closeDialogNo"));
    line->addStretch(1);
    line->addWidget(yes);
    line->addWidget(no);
    line->addStretch(1);
    column->addLayout(line);
    *overlay = ModalOverlay::open(host, dialog, ModalOverlay::Placement::dialog, true);
    return *overlay;
}

}  // namespace softdesk
