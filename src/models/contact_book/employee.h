#pragma once

#include "base/json_helpers.h"
#include "services/helpers/str_helper.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace softdesk {

enum class EmployeeStatus { online, offline };

enum class EmployeeContactType { sip, outerSip, phone, unknown };

struct EmployeeContact {
    EmployeeContactType type = EmployeeContactType::unknown;
    QString direction;

    bool operator==(const EmployeeContact&) const = default;

    // Throws ModelError for a "type" outside the four names.
    static EmployeeContact fromJson(const Json& j);
};

// Compared by identity: two lists read apart are different objects.
struct EmployeeContacts {
    std::vector<EmployeeContact> main;
    std::vector<EmployeeContact> additional;

    static std::shared_ptr<const EmployeeContacts> fromJson(const Json& j);
};

// One member of the project's staff.
struct Employee {
    QString staffId;
    EmployeeStatus status = EmployeeStatus::offline;
    QString fio;
    QString email;
    std::optional<QString> tarnId;
    QString extensionNumber;
    std::shared_ptr<const EmployeeContacts> directions = std::make_shared<EmployeeContacts>();
    QStringList departments;
    bool isCurrentUser = false;

    bool operator==(const Employee&) const = default;

    // `currentUserStaffId`: the signed-in user's staff id, which marks their own entry.
    static Employee fromJson(const Json& j, long long currentUserStaffId);

    // Display helpers of the services layer; their callers (views) link it.
    QString initials() const { return StrHelper::getInitials(fio); }
    bool hasMainContacts() const { return !directions->main.empty(); }
    bool hasAdditionalContacts() const { return !directions->additional.empty(); }
};

}  // namespace softdesk
