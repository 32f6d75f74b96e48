#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include "kamailio_calls.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace local_service {

// Whose mini-CRM token it is: the token works for that project only.
struct MiniCrmSession {
    qint64 userId = 0;
    qint64 projectId = 0;
};

// The messenger figures of one manager: the size of the queue and the open
// dialogs in the server's order, with what the dialogs hold.
struct MessengerFigures {
    std::int64_t dialogsWithoutManager = 0;
    nlohmann::ordered_json dialogs = nlohmann::ordered_json::array();
    // dialog id -> the opened dialog ("getOpennedDialog"), made from its
    // list entry at first use when a control set the list
    std::map<std::string, nlohmann::ordered_json> chats;
    // client id -> the client's closed dialogs, oldest first
    std::map<std::string, nlohmann::ordered_json> closed;
};

struct OAuthGrant {
    qint64 userId = 0;
    QByteArray nonce;
};

// What the service learns while it runs; the reset control empties it.
struct ServiceState {
    std::map<qint64, std::string> cloudSettings;   // user id -> Base64 settings of the last upload
    std::map<std::string, OAuthGrant> oauthCodes;  // issued, not yet used authorization codes
    std::map<std::pair<qint64, qint64>, std::size_t> dialerCursor;  // (project, staff) -> next row
    std::map<std::pair<qint64, qint64>, nlohmann::ordered_json>
        dialerRows;  // (project, staff) -> campaign rows a test loaded, in place of the demo ones
    std::map<std::string, bool> tbxOffline;               // SIP login -> last reported presence
    std::map<std::string, MiniCrmSession> miniCrmTokens;  // issued mini-CRM tokens
    std::map<qint64, nlohmann::ordered_json>
        miniCrmContacts;                                // project -> its clients, seeded from the demo data
    qint64 miniCrmNextId = 0;                           // last id given to a new client or direction
    std::map<std::string, MessengerFigures> messenger;  // messenger id -> figures, demo ones at first use
    std::map<qint64, nlohmann::ordered_json> messengerIntegrations;  // project -> integrations a test set
    std::map<qint64, nlohmann::ordered_json> smsNumbers;             // project -> SMS senders a test set
    std::int64_t messengerNextId = 0;                                // last id given to a message or dialog
    LearnedCalls learnedCalls;                                       // the calls read from Kamailio's records

    void reset() { *this = ServiceState(); }
};

}  // namespace local_service
