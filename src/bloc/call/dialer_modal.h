#pragma once

#include <QString>

class QWidget;

namespace softdesk {

class ModalOverlay;

// The dial pad as a sheet over `context` (the call screen or one of its
// sheets), dialling through the engine of the shell that `opener` stands in.
// With `toneCallId` its keys are the tones of that call (see DialerView).
ModalOverlay* dialerModal(QWidget* context, QWidget* opener, const QString& toneCallId = {});

}  // namespace softdesk
