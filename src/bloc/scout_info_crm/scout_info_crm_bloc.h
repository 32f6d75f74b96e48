#pragma once

// The CRM data panel's controller: the card of one number (the project's
// CRM, else the mini CRM), written into the telephony data; cards the server
// pushes for the number; a silent reload after the mini CRM synchronised.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/scout_info_crm/scout_info_crm_event.h"
#include "bloc/scout_info_crm/scout_info_crm_state.h"
#include "models/user/user.h"

#include <optional>

namespace softdesk {

class ScoutInfoRepository;
class TelephonyDataStoreRepository;
class UserRepository;

class ScoutInfoCRMBloc : public AbstractEventsBloc<ScoutInfoCRMState> {
public:
    ScoutInfoCRMBloc(QString number, ScoutInfoRepository* scoutInfoRepository,
                     TelephonyDataStoreRepository* telephonyDataStoreRepository,
                     UserRepository* userRepository, EventsRepository* eventsRepository);

    const QString& number() const { return _number; }
    const std::optional<User>& user() const { return _user; }

    void onCrmData(QString callerNumber, Json text) override;
    void onContactsSyncedMiniCrm() override;

private:
    QCoro::Task<> _requestScoutInfoCRMEvent(ScoutInfoCRMRequestEvent e, Emitter<ScoutInfoCRMState> emitter);
    QCoro::Task<> _showMessageErrorEvent(ScoutInfoCRMShowErrorMessageEvent e,
                                         Emitter<ScoutInfoCRMState> emitter);
    void _processDataFromWebhook(const Json& crmData, Emitter<ScoutInfoCRMState> emitter);

    QString _number;
    ScoutInfoRepository* _scoutInfoRepository;
    TelephonyDataStoreRepository* _telephonyDataStoreRepository;
    UserRepository* _userRepository;
    std::optional<User> _user;
};

}  // namespace softdesk
