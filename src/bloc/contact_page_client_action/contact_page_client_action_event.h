#pragma once

#include "models/contact_book/client.h"
#include "models/contact_book/text_field_data.h"

#include <QString>

#include <functional>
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
// `afterSave` is given the saved client once the service stored it, whether
// or not the page is still open: it holds only what outlives the page.
struct ContactPageClientActionSaveEvent {
    std::vector<TextFieldData> directions;
    std::optional<long long> contactId;
    QString fullName;
    std::function<void(const Client&)> afterSave = {};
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
