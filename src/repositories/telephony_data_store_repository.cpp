/*
 * Keeps one record per call party and bounds how many are held. A write turns the number into a
 * key, fills gaps from the stored record when the new data brings no real name, and ends in store,
 * which stamps it with a running count and evicts old entries past the bound. Reads use the same
 * key but leave the stamp alone, so age means last written, not last read. The two hashes hold the
 * same keys, so an insert or removal in one must be matched in the other.
 */
#include "repositories/telephony_data_store_repository.h"

#include "base/app_logs.h"
#include "models/call_text_helpers.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace softdesk {

QString TelephonyDataStoreRepository::keyOf(const QString& number) {
    return call_text::isSipName(number) ? number : call_text::clearedPhoneNumber(number);
}

void TelephonyDataStoreRepository::setTelephonyData(const QString& number, const TelephonyData& data) {
    log.d("TelephonyDataStoreRepository:setTelephonyData: number: " + number + " name: " + data.name +
          " clientId: " + data.clientId);
    const QString key = keyOf(number);
    if (call_text::isName(data.name)) {
        store(key, data);
        return;
    }
    const auto stored = _data.constFind(key);
    TelephonyData merged;
    merged.clientId = data.clientId;
    merged.from = data.from;
    merged.to = data.to;
    // A copy is merged, so the stored record stays intact until store replaces it. With a stored
    // name "Anna" and CRM id 7, a write named only by digits with CRM id 9 keeps "Anna" and 7, yet
    // takes the new clientId, from and to.
    if (stored != _data.constEnd()) {
        merged.name = stored->name;
        merged.organizations = stored->organizations;
        merged.crmId = stored->crmId ? stored->crmId : data.crmId;
    } else {
        merged.name = key;
        merged.crmId = data.crmId;
    }
    store(key, merged);
}

void TelephonyDataStoreRepository::store(const QString& key, const TelephonyData& data) {
    _data.insert(key, data);
    _written.insert(key, ++_writes);
    if (_data.size() <= kMaxParties) return;
    QSet<QString> live;
    // Live numbers pass through keyOf because the stored keys did; a raw number could miss its own
    // record and let it be evicted.
    if (_liveParties)
        for (const QString& number : _liveParties())
            live.insert(keyOf(number));
    // The oldest quarter goes at once, so the sort runs once per many writes.
    std::vector<std::pair<quint64, QString>> byAge;
    byAge.reserve(_written.size());
    for (auto it = _written.cbegin(); it != _written.cend(); ++it)
        if (!live.contains(it.key())) byAge.emplace_back(it.value(), it.key());
    // With the bound at 1000, the 1001st party triggers removal of 250, leaving 751, so the next
    // pass comes 250 new parties later. When fewer parties are not live, the cut shrinks to their
    // count and the store may stay above the bound.
    const auto cut = byAge.begin() + std::min<qsizetype>(kMaxParties / 4, qsizetype(byAge.size()));
    std::nth_element(byAge.begin(), cut, byAge.end());
    for (auto it = byAge.begin(); it != cut; ++it) {
        _data.remove(it->second);
        _written.remove(it->second);
    }
}

// The reference is for short use: a later insert or removal can move the stored record, and the
// next miss overwrites the one scratch record that misses share.
TelephonyData& TelephonyDataStoreRepository::getTelephonyData(const QString& number) {
    if (number.isEmpty()) {
        _scratch = TelephonyData::dummy();
        return _scratch;
    }
    const QString key = keyOf(number);
    auto it = _data.find(key);
    if (it != _data.end()) return *it;
    _scratch = TelephonyData::dummy(key);
    return _scratch;
}

void TelephonyDataStoreRepository::setLiveParties(const void* owner, LiveParties numbers) {
    _liveOwner = owner;
    _liveParties = std::move(numbers);
}

void TelephonyDataStoreRepository::releaseLiveParties(const void* owner) {
    // A late release by an earlier owner must not drop the source that a newer owner has set.
    if (owner != _liveOwner) return;
    _liveOwner = nullptr;
    _liveParties = nullptr;
}

void TelephonyDataStoreRepository::clear() {
    log.d("TelephonyDataStoreRepository:clear");
    // The write count runs on and the live source stays set, so stamps keep rising across a clear.
    _data.clear();
    _written.clear();
}

}  // namespace softdesk
