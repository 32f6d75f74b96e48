#pragma once

#include "models/telephony_data.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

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

    // How many parties the store keeps at most. A session's calls and the
    // server's call events write a party each, so a day at a busy desk
    // would otherwise keep every number it ever heard of until sign-out.
    // The parties of live calls (at most five) and the ones written last
    // are what screens read; past the bound the quarter written longest
    // ago goes, never a live call's party however long ago it was written.
    static constexpr int kMaxParties = 1000;
    int size() const { return int(_data.size()); }

    // The numbers of the calls that are up now, as the call engine knows
    // them. One owner at a time; it releases the source before it goes.
    using LiveParties = std::function<QStringList()>;
    void setLiveParties(const void* owner, LiveParties numbers);
    void releaseLiveParties(const void* owner);

private:
    void store(const QString& key, const TelephonyData& data);

    QHash<QString, TelephonyData> _data;
    // When each party was written last, by a count of writes.
    QHash<QString, quint64> _written;
    quint64 _writes = 0;
    const void* _liveOwner = nullptr;
    LiveParties _liveParties;
    TelephonyData _scratch;
};

}  // namespace softdesk
