#pragma once

class QWidget;

namespace softdesk {

class ModalOverlay;

// The dial pad as a sheet over `context` (the call screen or one of its
// sheets), dialling through the engine of the shell that `opener` stands in.
ModalOverlay* dialerModal(QWidget* context, QWidget* opener);

}  // namespace softdesk
