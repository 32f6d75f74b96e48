/*
 * Builds the shared parts of the call sheets: a white body made without a parent, which its caller
 * must place in one, and a title row that its caller must add to a layout, whose dial-pad button
 * calls dialerModal with that body.
 */
#include "bloc/call/call_sheet_widget.h"

#include "bloc/call/dialer_modal.h"
#include "ui/buttons/phone_buttons.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace softdesk::call_sheets {

QWidget* sheetBody(QWidget* context, double windowShare) {
    auto* body = new QWidget();
    body->setObjectName("callSheet");
    body->setAttribute(Qt::WA_StyledBackground, true);
    body->setStyleSheet(
        "#callSheet { background: white; border-top-left-radius: 10px; "
        "border-top-right-radius: 10px; }");
    QWidget* window = context ? context->window() : nullptr;
    // A share of 0.5 in a window 800 px high gives 400 px, set once and not following later
    // resizes; without a window, or with a share of zero or less, the contents decide the height.
    if (window && windowShare > 0) body->setFixedHeight(qRound(window->height() * windowShare));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);
    return body;
}

QHBoxLayout* header(QWidget* body, const QString& title, QWidget* opener) {
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(title + ":", body);
    label->setObjectName("callSheetTitle");
    label->setTextFormat(Qt::PlainText);
    label->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 600));
    row->addWidget(label);
    row->addStretch();
    // The opener may be gone by the time of the press; the body then takes its place.
    QPointer<QWidget> openerRef(opener);
    auto* dialpad = new DialpadButton(
        [body, openerRef] { dialerModal(body, openerRef ? openerRef.data() : body); }, 24, body);
    dialpad->setObjectName("callSheetDialpad");
    row->addWidget(dialpad);
    return row;
}

}  // namespace softdesk::call_sheets
