#pragma once

// The page of one SMS conversation with one number over the shell: the
// number (and the client's name when known), the open SMS dialog with the
// earlier closed ones, starting a dialog from a chosen sender, further
// messages, close, transfer and the number's other actions.

#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/messenger/chat_page_result.h"

#include <QPointer>
#include <QWidget>

namespace softdesk {

class SMSMessengerDialogChatView : public QWidget {
    Q_OBJECT
public:
    // `context`: a widget under the shell's scope (the opener's).
    SMSMessengerDialogChatView(SMSMessengerDialogChatArgs args, QWidget* context, QWidget* parent = nullptr);
    ~SMSMessengerDialogChatView() override;

    // Pushes the page ("SMSMessengerDialogChatView") on the navigator of
    // `context`; `onResult` hears how it went, once.
    static SMSMessengerDialogChatView* route(QWidget* context, const SMSMessengerDialogChatArgs& args,
                                             ChatPageResult onResult = {});

    const SMSMessengerDialogChatArgs& args() const { return _args; }
    // Leaves the page with a result (a transfer: true, a close: false).
    void leave(bool result);

private:
    SMSMessengerDialogChatArgs _args;
    QPointer<QWidget> _context;
    ChatPageResult _onResult;
};

}  // namespace softdesk
