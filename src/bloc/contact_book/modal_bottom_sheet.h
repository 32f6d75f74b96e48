#pragma once

// What a contact sheet is opened with: the number to add (or the dialog's
// number), the opener's widget and controller, and the dialog to hand over
// (read by the transfer-dialog sheet only).

#include <QString>

#include <optional>

class QObject;
class QWidget;

namespace softdesk {

struct ModalBottomSheet {
    std::optional<QString> phone;
    QWidget* context = nullptr;
    QObject* bloc = nullptr;
    std::optional<QString> dialogId;
};

}  // namespace softdesk
