#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"

#include "base/app_logs.h"
#include "ui/navigation/navigator.h"

namespace softdesk {

SMSMessengerDialogChatView::SMSMessengerDialogChatView(SMSMessengerDialogChatArgs args, QWidget* context,
                                                       QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _context(context) {
    setObjectName(QStringLiteral("SMSMessengerDialogChatView"));
}

SMSMessengerDialogChatView::~SMSMessengerDialogChatView() {
    if (_onResult) std::exchange(_onResult, {})(std::nullopt);
}

SMSMessengerDialogChatView* SMSMessengerDialogChatView::route(QWidget* context,
                                                              const SMSMessengerDialogChatArgs& args,
                                                              ChatPageResult onResult) {
    log.d("SMSMessengerDialogChatView:route");
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) return nullptr;
    auto* page = new SMSMessengerDialogChatView(args, context);
    page->_onResult = std::move(onResult);
    navigator->push(QStringLiteral("SMSMessengerDialogChatView"), page, args.phone);
    return page;
}

void SMSMessengerDialogChatView::leave(bool result) {
    log.d("SMSMessengerDialogChatView:leave");
    if (_onResult) std::exchange(_onResult, {})(result);
    if (Navigator* navigator = Navigator::of(this)) navigator->removeRoute(this);
}

}  // namespace softdesk
