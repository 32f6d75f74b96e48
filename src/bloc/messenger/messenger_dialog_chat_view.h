#pragma once

// The page of one messenger dialog over the shell: the client's name and
// number, the conversation with its earlier closed dialogs, the input, the
// bar with the next useful request, closing the dialog and the actions menu.

#include "bloc/messenger/chat_page_result.h"
#include "models/messenger/messenger_dialog.h"

#include <QPointer>
#include <QWidget>

namespace softdesk {

class MessengerBloc;

struct MessengerDialogChatArgs {
    MessengerDialog dialog;
    MessengerBloc* messengerBloc = nullptr;  // the list page's controller (the signed-in user)
    QWidget* context = nullptr;              // the list page: the handle to the shell's scope
};

class MessengerDialogChatView : public QWidget {
    Q_OBJECT
public:
    MessengerDialogChatView(MessengerDialogChatArgs args, QWidget* parent = nullptr);
    ~MessengerDialogChatView() override;

    // Pushes the page ("MessengerDialogChatView") on the navigator of
    // `args.context`; `onResult` hears how it went, once.
    static MessengerDialogChatView* route(const MessengerDialogChatArgs& args, ChatPageResult onResult = {});

    const MessengerDialogChatArgs& args() const { return _args; }
    // Leaves the page with a result (a transfer: true, a close: false).
    void leave(bool result);

private:
    MessengerDialogChatArgs _args;
    ChatPageResult _onResult;
};

}  // namespace softdesk
