#pragma once

#include "base/json_helpers.h"
#include "services/helpers/str_helper.h"

#include <QString>

namespace softdesk {

// One department of the project (a number that rings its members).
struct Department {
    QString id;
    QString name;
    QString projectId;
    QString extensionNumber;

    bool operator==(const Department&) const = default;

    static Department fromJson(const Json& j);

    // A display helper of the services layer; its callers (views) link it.
    QString initials() const { return StrHelper::getInitials(name); }
};

}  // namespace softdesk
