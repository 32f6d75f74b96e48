#pragma once

// The two round buttons both chat pages show over their conversation.

class QToolButton;
class QWidget;

namespace softdesk {

// "Close dialog": a green check mark in a 20 px green ring.
QToolButton* makeCloseDialogButton(QWidget* parent);
// The earlier closed dialogs: a history icon on a green disc, `size` across.
QToolButton* makeChatHistoryButton(QWidget* parent, int size);

}  // namespace softdesk
