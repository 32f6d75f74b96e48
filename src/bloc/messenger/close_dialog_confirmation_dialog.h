#pragma once

// "Are you sure you want to end the conversation?" over a chat page: "Yes"
// runs `onYes` and closes the question, "No" only closes it.

#include <functional>

class QWidget;

namespace softdesk {

class ModalOverlay;

ModalOverlay* closeDialogConfirmationDialog(QWidget* host, std::function<void()> onYes);

}  // namespace softdesk
