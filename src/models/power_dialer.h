#pragma once

#include "base/json_helpers.h"

#include <QString>

#include <optional>

namespace softdesk {

// One campaign row of the power dialer: the number to dial next.
struct PowerDialer {
    // Absent when the service sent a row without one.
    std::optional<long long> id;
    // Digits only; empty when the service's number had none.
    QString phoneNumber;
    // The last number the employee's campaigns hold.
    bool isLastNumber = false;
    QString fio;

    bool operator==(const PowerDialer& other) const {
        return phoneNumber == other.phoneNumber && isLastNumber == other.isLastNumber && id == other.id &&
               fio == other.fio;
    }

    // A row that may be dialled: it has an id and a number of digits.
    bool isDialable() const { return id.has_value() && !phoneNumber.isEmpty(); }

    // The service's answer: {"campaignRow": {"id", "phone_number", "fio"},
    // "isLastNumber"}. A missing id or a number without digits still gives
    // a row (one that is not dialable), so the caller can skip it; any other
    // missing or mistyped member throws ModelError.
    static PowerDialer fromJson(const Json& answer);
};

}  // namespace softdesk
