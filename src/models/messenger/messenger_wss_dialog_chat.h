#pragma once

#include "base/json_helpers.h"

#include <QList>
#include <QString>

namespace softdesk {

// The chat message carried by the server event "message_from_tarn".
struct MessengerWSSDialogChat {
    QString dialogId;
    QList<Json> messages;
    QString client;

    bool operator==(const MessengerWSSDialogChat&) const = default;
};

}  // namespace softdesk
