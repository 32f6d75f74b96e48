#include "bloc/messenger/messenger_dialog_chat_view.h"

#include "base/app_logs.h"
#include "ui/navigation/navigator.h"

namespace softdesk {

MessengerDialogChatView::MessengerDialogChatView(MessengerDialogChatArgs args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("MessengerDialogChatView"));
}

MessengerDialogChatView::~MessengerDialogChatView() {
    if (_onResult) std::exchange(_onResult, {})(std::nullopt);
}

MessengerDialogChatView* MessengerDialogChatView::route(const MessengerDialogChatArgs& args,
                                                        ChatPageResult onResult) {
    log.d("MessengerDialogChatView:route");
    Navigator* navigator = args.context ? Navigator::of(args.context) : nullptr;
    if (!navigator) return nullptr;
    auto* page = new MessengerDialogChatView(args);
    page->_onResult = std::move(onResult);
    navigator->push(QStringLiteral("MessengerDialogChatView"), page);
    return page;
}

void MessengerDialogChatView::leave(bool result) {
    log.d("MessengerDialogChatView:leave");
    if (_onResult) std::exchange(_onResult, {})(result);
    if (Navigator* navigator = Navigator::of(this)) navigator->removeRoute(this);
}

}  // namespace softdesk
