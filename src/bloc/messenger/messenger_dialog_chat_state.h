#pragma once

#include "bloc/messenger/chat_message.h"
#include "models/contact_book/client.h"
#include "models/messenger/messenger_dialog_chat.h"
#include "models/messenger/messenger_history_dialog_chat.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace softdesk {

struct MessengerDialogChatLoadingState {
    bool operator==(const MessengerDialogChatLoadingState&) const = default;
};

// What copyWith may replace; see MessengerDialogChatLoadedState::copyWith.
struct MessengerDialogChatChanges {
    std::optional<Client> clientMiniCrm = std::nullopt;
    std::optional<MessengerDialogChat> dialog = std::nullopt;
    std::optional<QList<MessengerHistoryDialogChat>> history = std::nullopt;
    std::optional<bool> isSuccessCreateEntityInCrm = std::nullopt;
    std::optional<bool> isSuccessRequestContactDetails = std::nullopt;
    std::optional<QString> previousDialogId = std::nullopt;
};

struct MessengerDialogChatLoadedState {
    // The dialog the next earlier closed dialog is asked from; empty when
    // none is left.
    QString previousDialogId;
    ChatUserPtr manager;
    ChatUserPtr client;
    std::optional<Client> clientMiniCrm;
    MessengerDialogChat dialog;
    QList<MessengerHistoryDialogChat> history;  // the most recent earlier dialog first
    bool crmIntegrationEnabled = false;
    bool isSuccessCreateEntityInCrm = false;  // only in the state right after the data reached the CRM
    bool isSuccessRequestContactDetails = false;
    bool crmIntegrationExists = false;

    // The chat users compare by identity.
    bool operator==(const MessengerDialogChatLoadedState&) const = default;

    // A value not given keeps the old one, except the CRM-sent flag, which
    // becomes false. The chat users and the CRM flags are always kept.
    MessengerDialogChatLoadedState copyWith(MessengerDialogChatChanges changes = {}) const;

    // The conversation for the chat view, newest first.
    QList<ChatMessage> getDashChatList() const;
};

// Any two are equal, unless they keep different unsent texts.
struct MessengerDialogChatErrorState {
    QString message;
    // The text of a message the service did not take: it goes back into the box.
    std::optional<QString> unsentText = std::nullopt;

    bool operator==(const MessengerDialogChatErrorState& other) const {
        return unsentText == other.unsentText;
    }
};

// The dialog was handed on (true) or closed (false): the page leaves with this.
struct MessengerDialogChatUpdateState {
    bool popResult = false;

    bool operator==(const MessengerDialogChatUpdateState&) const = default;
};

using MessengerDialogChatState = std::variant<MessengerDialogChatLoadingState, MessengerDialogChatLoadedState,
                                              MessengerDialogChatErrorState, MessengerDialogChatUpdateState>;

}  // namespace softdesk
