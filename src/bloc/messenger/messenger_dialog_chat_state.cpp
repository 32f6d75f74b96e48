/*
 * Derives new loaded states from old ones and builds the message list for the chat view; neither
 * method changes the state it is called on.
 */
#include "bloc/messenger/messenger_dialog_chat_state.h"

namespace softdesk {

MessengerDialogChatLoadedState MessengerDialogChatLoadedState::copyWith(
    MessengerDialogChatChanges changes) const {
    MessengerDialogChatLoadedState out = *this;
    // An empty optional means "keep", so copyWith can replace the client but has no way to clear
    // one already there.
    if (changes.clientMiniCrm) out.clientMiniCrm = std::move(changes.clientMiniCrm);
    if (changes.dialog) out.dialog = std::move(*changes.dialog);
    if (changes.history) out.history = std::move(*changes.history);
    out.isSuccessCreateEntityInCrm = changes.isSuccessCreateEntityInCrm.value_or(false);
    if (changes.isSuccessRequestContactDetails)
        out.isSuccessRequestContactDetails = *changes.isSuccessRequestContactDetails;
    if (changes.previousDialogId) out.previousDialogId = std::move(*changes.previousDialogId);
    return out;
}

QList<ChatMessage> MessengerDialogChatLoadedState::getDashChatList() const {
    return chatMessagesNewestFirst(dialog.messages, history, manager, client);
}

}  // namespace softdesk
