#pragma once

#include <QString>

#include <optional>

namespace softdesk {

// What is known of a call's other party, kept in memory only.
struct TelephonyData {
    QString clientId;
    QString from;
    QString to;
    QString name;
    std::optional<QString> organizations;
    std::optional<long long> crmId;  // a mini-CRM id: 64-bit, as the service sends it

    bool operator==(const TelephonyData&) const = default;

    static TelephonyData dummy(const QString& name = {}) { return TelephonyData{{}, {}, {}, name, {}, {}}; }
};

}  // namespace softdesk
