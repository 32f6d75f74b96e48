#pragma once

#include "base/json_helpers.h"

#include <QString>

#include <optional>

namespace softdesk {

// Look the number's card up, or take the pushed card when `crmData` is given.
struct ScoutInfoCRMRequestEvent {
    QString number;
    std::optional<QString> id = std::nullopt;  // the CRM ids of a mini-CRM client
    std::optional<QString> leadId = std::nullopt;
    std::optional<QString> externalId = std::nullopt;
    std::optional<Json> crmData = std::nullopt;  // the text of a "crmData" server event
};

// The error state again, its message shown (the view sends `showError` false).
struct ScoutInfoCRMShowErrorMessageEvent {
    QString message;
    bool showError = false;
};

}  // namespace softdesk
