#pragma once

#include "models/telephony_data.h"

#include <QHash>
#include <QString>

namespace softdesk {

// What is known of each call party, by number or SIP name, in memory only.
class TelephonyDataStoreRepository {
public:
    // A record whose name is only a number never overwrites a known name,
    // organisations or CRM id; its visitor id and numbers always replace.
    void setTelephonyData(const QString& number, const TelephonyData& data);
    // The stored record (the object itself: assigning its fields changes the
    // store), or a record named by the key. Never stores anything.
    TelephonyData& getTelephonyData(const QString& number);
    void clear();

    // SIP names unchanged, numbers by their digits.
    static QString keyOf(const QString& number);

private:
    QHash<QString, TelephonyData> _data;
    TelephonyData _scratch;
};

}  // namespace softdesk
