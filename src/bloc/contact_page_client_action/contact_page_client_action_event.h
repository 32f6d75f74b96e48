#pragma once

#include "models/contact_book/client.h"
#include "models/contact_book/text_field_data.h"

#include <QString>

#include <optional>
#include <vector>

namespace softdesk {

class MiniCrmRepository;

// Loads the client: the given one, else the one read by the controller's
// client id. `contact` is added to it while its list has room.
struct ContactPageClientActionLoadEvent {
    MiniCrmRepository* repository = nullptr;
    bool isDisabledSaveBtn = false;
    bool crmIntegrationExists = false;
    std::optional<Client> client = std::nullopt;
    std::optional<ClientContact> contact = std::nullopt;
};

// Creates the client (no id) or updates it with the page's rows in order.
struct ContactPageClientActionSaveEvent {
    std::vector<TextFieldData> directions;
    std::optional<long long> contactId;
    QString fullName;
};

struct ContactPageClientActionRemoveDirectionEvent {
    long long id = 0;
    ClientContactType type = ClientContactType::phone;
};

struct ContactPageClientActionAddNewDirectionEvent {
    ClientContact contact;
};

struct ContactPageClientActionDisabledSaveBtnEvent {
    bool isDisabled = false;
};

}  // namespace softdesk
