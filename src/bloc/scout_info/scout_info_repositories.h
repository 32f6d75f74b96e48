#pragma once

// What the caller-information panels read: the lookups, the settings' Scout
// part, the per-number telephony data, the signed-in user and the server
// events. Any pointer may be absent in a test; a panel then looks nothing
// up through it.

namespace softdesk {

class EventsRepository;
class ScoutInfoRepository;
class SettingsRepository;
class TelephonyDataStoreRepository;
class UserRepository;

struct ScoutInfoRepositories {
    ScoutInfoRepository* scoutInfo = nullptr;
    SettingsRepository* settings = nullptr;
    TelephonyDataStoreRepository* telephony = nullptr;
    UserRepository* user = nullptr;
    EventsRepository* events = nullptr;
};

}  // namespace softdesk
