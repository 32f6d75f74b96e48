#pragma once

#include "api/translatable_error.h"
#include "bloc/messenger/chat_message.h"
#include "models/contact_book/client.h"
#include "models/messenger/messenger_dialog_chat.h"
#include "models/messenger/messenger_history_dialog_chat.h"
#include "models/messenger/sms_messenger_number.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace softdesk {

struct SMSMessengerDialogChatLoadingState {
    bool operator==(const SMSMessengerDialogChatLoadingState&) const = default;
};

// Whether the project has an active SMS integration.
struct SMSMessengerIsEnabledState {
    bool isEnabled = false;

    bool operator==(const SMSMessengerIsEnabledState&) const = default;
};

struct SMSMessengerDialogChatLoadedState {
    // The dialog the next earlier closed dialog is asked from; empty when
    // none is left or no dialog is open.
    QString previousDialogId;
    std::optional<QString> clientId;          // the dialog's web-site visitor id, when found by the number
    std::vector<SMSMessengerNumber> numbers;  // the senders offered, in order
    ChatUserPtr manager;
    ChatUserPtr client;  // id "id" and no name while no dialog is open
    std::optional<MessengerDialogChat> dialog;
    QList<MessengerHistoryDialogChat> history;  // the most recent earlier dialog first
    std::optional<Client> clientMiniCrm;
    bool crmIntegrationExists = false;
    long long projectId = 0;

    // The manager, the earlier-dialog id, the client and the history decide
    // (the chat users by identity): every load is a new state, a history
    // step only when it changed something.
    bool operator==(const SMSMessengerDialogChatLoadedState& other) const {
        return manager == other.manager && previousDialogId == other.previousDialogId &&
               client == other.client && history == other.history;
    }

    SMSMessengerDialogChatLoadedState copyWith(
        QString newPreviousDialogId,
        std::optional<QList<MessengerHistoryDialogChat>> newHistory = std::nullopt) const {
        SMSMessengerDialogChatLoadedState out = *this;
        out.previousDialogId = std::move(newPreviousDialogId);
        if (newHistory) out.history = std::move(*newHistory);
        return out;
    }

    // The conversation for the chat view, newest first.
    QList<ChatMessage> getDashChatList() const {
        return chatMessagesNewestFirst(dialog ? dialog->messages : QList<MessengerDialogChatMessage>{},
                                       history, manager, client);
    }
};

struct SMSMessengerDialogChatErrorState {
    TranslatableError error;
    // The text of a message (or a new dialog's first one) the service did
    // not take: it goes back into the box.
    std::optional<QString> unsentText = std::nullopt;

    bool operator==(const SMSMessengerDialogChatErrorState&) const = default;
};

struct SMSMessengerNoTarnIdState {
    long long projectId = 0;

    bool operator==(const SMSMessengerNoTarnIdState&) const = default;
};

// The dialog was handed on (true) or closed (false): the page leaves with this.
struct SMSMessengerDialogChatUpdateState {
    bool popResult = false;

    bool operator==(const SMSMessengerDialogChatUpdateState&) const = default;
};

using SMSMessengerDialogChatState =
    std::variant<SMSMessengerDialogChatLoadingState, SMSMessengerIsEnabledState,
                 SMSMessengerDialogChatLoadedState, SMSMessengerDialogChatErrorState,
                 SMSMessengerNoTarnIdState, SMSMessengerDialogChatUpdateState>;

}  // namespace softdesk
