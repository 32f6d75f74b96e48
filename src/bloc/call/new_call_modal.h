#pragma once

class QWidget;

namespace softdesk {

class ModalOverlay;

// The "New call" sheet over the call screen: the contact book to pick the
// callee from, and a dial-pad button for a typed number.
ModalOverlay* newCallModal(QWidget* opener, QWidget* callScreen);

}  // namespace softdesk
