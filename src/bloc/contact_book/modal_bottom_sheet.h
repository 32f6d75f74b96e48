#pragma once

// What a contact sheet is opened with: the number to add (or the dialog's
// number), the opener's widget and controller, and the dialog to hand over
// (read by the transfer-dialog sheet only).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace softdesk {

struct ModalBottomSheet {
    std::optional<QString> phone;
    // Guarded: the opener may go while its sheet is open.
    QPointer<QWidget> context;
    QPointer<QObject> bloc;
    std::optional<QString> dialogId;
};

}  // namespace softdesk
