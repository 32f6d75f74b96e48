/*
 * Loads the site data of one client id and publishes it as states. A request and a live refresh
 * share _load(); the request emits a loading state first, while the refresh leaves the shown card
 * until its result arrives. Live events and a regained connection start a refresh only when a card
 * is loaded. If either repository is absent, a load ends in the error state.
 */
#include "bloc/scout_info_qvd/scout_info_qvd_bloc.h"

#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"

#include <QDateTime>

#include <stdexcept>

namespace softdesk {

// An empty nowMs falls back to the system clock in milliseconds; a given one sets the time put on
// live results.
ScoutInfoQVDBloc::ScoutInfoQVDBloc(ScoutInfoRepository* scoutInfoRepository,
                                   SettingsRepository* settingsRepository, EventsRepository* eventsRepository,
                                   std::function<long long()> nowMs)
    : AbstractEventsBloc<ScoutInfoQVDState>(eventsRepository, QStringLiteral("ScoutInfoQVDBloc"),
                                            ScoutInfoQVDEmptyState{}),
      _scoutInfoRepository(scoutInfoRepository),
      _settingsRepository(settingsRepository),
      _nowMs(nowMs ? std::move(nowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {
    on<ScoutInfoQVDRequestEvent>(&ScoutInfoQVDBloc::_requestScoutInfoQVDEvent);
    on<ScoutInfoQVDAddClientLiveInSiteEvent>(&ScoutInfoQVDBloc::_addClientLiveInSiteEvent);
    on<ScoutInfoQVDShowErrorMessageEvent>(&ScoutInfoQVDBloc::_showMessageErrorEvent);
    on<ScoutInfoQVDSetEmptyStateEvent>(&ScoutInfoQVDBloc::_scoutInfoQVDSetEmptyStateEvent);
}

void ScoutInfoQVDBloc::onLiveEvent(QString clientId) {
    log.d("ScoutInfoQVDBloc:onLiveEvent clientId:" + clientId);
    const auto* loaded = std::get_if<ScoutInfoQVDLoadedState>(&state());
    // An event for a client other than the loaded one is ignored, as is one that comes before a
    // card is loaded.
    if (loaded && loaded->clientId == clientId) add(ScoutInfoQVDAddClientLiveInSiteEvent{clientId});
}

void ScoutInfoQVDBloc::onInternetOnline() {
    AbstractEventsBloc<ScoutInfoQVDState>::onInternetOnline();
    const auto* loaded = std::get_if<ScoutInfoQVDLoadedState>(&state());
    if (loaded && !isClosed()) add(ScoutInfoQVDAddClientLiveInSiteEvent{loaded->clientId});
}

// Turns a failed query into an error state instead of throwing. live marks the result and gives it
// a time; tag only names the caller in the log.
QCoro::Task<> ScoutInfoQVDBloc::_load(QString clientId, bool live, QString tag,
                                      Emitter<ScoutInfoQVDState> emitter) {
    ScoutInfo data;
    ScoutSettings scoutSettings;
    QString failure;
    try {
        if (!_scoutInfoRepository || !_settingsRepository) throw std::runtime_error("no site data");
        QCoro::Task<ScoutInfo> query = _scoutInfoRepository->getQVDScoutInfo(clientId);
        data = co_await std::move(query);
        if (emitter.isDone()) co_return;
        // Read after the await, so settings changed during the query are used.
        scoutSettings = _settingsRepository->getSettings().scoutSettings;
    } catch (...) {
        const ErrorInfo error = ErrorInfo::fromCurrentException();
        log.e(tag, error);
        failure = error.text.isEmpty() ? error.type : error.text;
    }
    // The check in the try block is not reached when the query throws, so it is repeated here
    // before either state is emitted.
    if (emitter.isDone()) co_return;
    if (!failure.isEmpty()) {
        emitter(ScoutInfoQVDErrorState{failure, true});
        co_return;
    }
    // A plain request stores time 0; with the clock at 5000 a live one stores 5000.
    emitter(ScoutInfoQVDLoadedState{clientId, std::move(data), scoutSettings, live, live ? _nowMs() : 0});
}

QCoro::Task<> ScoutInfoQVDBloc::_requestScoutInfoQVDEvent(ScoutInfoQVDRequestEvent e,
                                                          Emitter<ScoutInfoQVDState> emitter) {
    log.d("ScoutInfoQVDBloc:_requestScoutInfoQVDEvent clientId:" + e.clientId);
    emitter(ScoutInfoQVDLoadingState{});
    QCoro::Task<> load =
        _load(e.clientId, false, QStringLiteral("ScoutInfoQVDBloc:_requestScoutInfoQVDEvent"), emitter);
    co_await std::move(load);
}

QCoro::Task<> ScoutInfoQVDBloc::_addClientLiveInSiteEvent(ScoutInfoQVDAddClientLiveInSiteEvent e,
                                                          Emitter<ScoutInfoQVDState> emitter) {
    log.d("ScoutInfoQVDBloc:_addClientLiveInSiteEvent clientId:" + e.clientId);
    QCoro::Task<> load =
        _load(e.clientId, true, QStringLiteral("ScoutInfoQVDBloc:_addClientLiveInSiteEvent"), emitter);
    co_await std::move(load);
}

// Sets the error state from the event, so the same message can be repeated with showError false
// once it has been shown.
QCoro::Task<> ScoutInfoQVDBloc::_showMessageErrorEvent(ScoutInfoQVDShowErrorMessageEvent e,
                                                       Emitter<ScoutInfoQVDState> emitter) {
    log.d("ScoutInfoQVDBloc:_showMessageErrorEvent");
    emitter(ScoutInfoQVDErrorState{e.message, e.showError});
    co_return;
}

QCoro::Task<> ScoutInfoQVDBloc::_scoutInfoQVDSetEmptyStateEvent(ScoutInfoQVDSetEmptyStateEvent,
                                                                Emitter<ScoutInfoQVDState> emitter) {
    log.d("ScoutInfoQVDBloc:_scoutInfoQVDSetEmptyStateEvent");
    emitter(ScoutInfoQVDEmptyState{});
    co_return;
}

}  // namespace softdesk
