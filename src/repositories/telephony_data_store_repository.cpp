#include "repositories/telephony_data_store_repository.h"

#include "base/app_logs.h"
#include "models/call_text_helpers.h"

namespace softdesk {

QString TelephonyDataStoreRepository::keyOf(const QString& number) {
    return call_text::isSipName(number) ? number : call_text::clearedPhoneNumber(number);
}

void TelephonyDataStoreRepository::setTelephonyData(const QString& number, const TelephonyData& data) {
    log.d("TelephonyDataStoreRepository:setTelephonyData: number: " + number + " name: " + data.name +
          " clientId: " + data.clientId);
    const QString key = keyOf(number);
    if (call_text::isName(data.name)) {
        _data.insert(key, data);
        return;
    }
    const auto stored = _data.constFind(key);
    TelephonyData merged;
    merged.clientId = data.clientId;
    merged.from = data.from;
    merged.to = data.to;
    if (stored != _data.constEnd()) {
        merged.name = stored->name;
        merged.organizations = stored->organizations;
        merged.crmId = stored->crmId ? stored->crmId : data.crmId;
    } else {
        merged.name = key;
        merged.crmId = data.crmId;
    }
    _data.insert(key, merged);
}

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

void TelephonyDataStoreRepository::clear() {
    log.d("TelephonyDataStoreRepository:clear");
    _data.clear();
}

}  // namespace softdesk
