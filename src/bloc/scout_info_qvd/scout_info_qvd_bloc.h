#pragma once

// The site-sessions panel's controller: one visitor's site data, reloaded
// silently (and marked live) on the server's "live" event for that visitor
// and when connectivity returns.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/scout_info_qvd/scout_info_qvd_event.h"
#include "bloc/scout_info_qvd/scout_info_qvd_state.h"

#include <functional>

namespace softdesk {

class ScoutInfoRepository;
class SettingsRepository;

class ScoutInfoQVDBloc : public AbstractEventsBloc<ScoutInfoQVDState> {
public:
    // `nowMs`: the clock of the live marks (milliseconds since the epoch).
    ScoutInfoQVDBloc(ScoutInfoRepository* scoutInfoRepository, SettingsRepository* settingsRepository,
                     EventsRepository* eventsRepository, std::function<long long()> nowMs = {});

    void onLiveEvent(QString clientId) override;
    void onInternetOnline() override;

private:
    QCoro::Task<> _requestScoutInfoQVDEvent(ScoutInfoQVDRequestEvent e, Emitter<ScoutInfoQVDState> emitter);
    QCoro::Task<> _addClientLiveInSiteEvent(ScoutInfoQVDAddClientLiveInSiteEvent e,
                                            Emitter<ScoutInfoQVDState> emitter);
    QCoro::Task<> _showMessageErrorEvent(ScoutInfoQVDShowErrorMessageEvent e,
                                         Emitter<ScoutInfoQVDState> emitter);
    QCoro::Task<> _scoutInfoQVDSetEmptyStateEvent(ScoutInfoQVDSetEmptyStateEvent e,
                                                  Emitter<ScoutInfoQVDState> emitter);
    // The data and the settings' Scout part, or the failure's text.
    QCoro::Task<> _load(QString clientId, bool live, QString tag, Emitter<ScoutInfoQVDState> emitter);

    ScoutInfoRepository* _scoutInfoRepository;
    SettingsRepository* _settingsRepository;
    std::function<long long()> _nowMs;
};

}  // namespace softdesk
