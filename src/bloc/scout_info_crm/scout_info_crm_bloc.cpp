/*
 * Runs the requests behind one number's CRM card: a lookup in the repository, or a card pushed by
 * the server. Both travel as the same event to one restartable handler, so a newer request takes
 * over from the one still running. Results leave as states through the emitter; a successful
 * lookup is also written to the telephony store, a pushed card is not. The current state decides
 * whether a loading state is shown and whether a push is merged or replaces the card.
 */
#include "bloc/scout_info_crm/scout_info_crm_bloc.h"

#include "repositories/scout_info_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"

#include <stdexcept>

namespace softdesk {

ScoutInfoCRMBloc::ScoutInfoCRMBloc(QString number, ScoutInfoRepository* scoutInfoRepository,
                                   TelephonyDataStoreRepository* telephonyDataStoreRepository,
                                   UserRepository* userRepository, EventsRepository* eventsRepository)
    : AbstractEventsBloc<ScoutInfoCRMState>(eventsRepository, QStringLiteral("ScoutInfoCRMBloc"),
                                            ScoutInfoCRMEmptyState{}),
      _number(std::move(number)),
      _scoutInfoRepository(scoutInfoRepository),
      _telephonyDataStoreRepository(telephonyDataStoreRepository),
      _userRepository(userRepository) {
    // The user is read once, here; if that fails _user stays empty and the mini-CRM reload below
    // never runs.
    try {
        if (_userRepository) _user = _userRepository->getUser();
    } catch (...) {
        log.e("ScoutInfoCRMBloc:constructor", ErrorInfo::fromCurrentException());
    }
    on<ScoutInfoCRMRequestEvent>(&ScoutInfoCRMBloc::_requestScoutInfoCRMEvent, Transformer::Restartable);
    on<ScoutInfoCRMShowErrorMessageEvent>(&ScoutInfoCRMBloc::_showMessageErrorEvent);
}

void ScoutInfoCRMBloc::onCrmData(QString callerNumber, Json text) {
    log.d("ScoutInfoCRMBloc:onCrmData");
    // Only the number as this panel has it: no other spelling of it.
    if (callerNumber != _number) return;
    add(ScoutInfoCRMRequestEvent{callerNumber, std::nullopt, std::nullopt, std::nullopt, std::move(text)});
}

void ScoutInfoCRMBloc::onContactsSyncedMiniCrm() {
    log.d("ScoutInfoCRMBloc:onContactsSyncedMiniCrm");
    // Only a user known to have no CRM integration gets the reload, and only over a loaded card:
    // an empty, loading or error state is left as it is.
    if (!_user || _user->crmIntegrationExists) return;
    if (!std::holds_alternative<ScoutInfoCRMLoadedState>(state())) return;
    add(ScoutInfoCRMRequestEvent{_number});
}

QCoro::Task<> ScoutInfoCRMBloc::_requestScoutInfoCRMEvent(ScoutInfoCRMRequestEvent e,
                                                          Emitter<ScoutInfoCRMState> emitter) {
    log.d("ScoutInfoCRMBloc:_requestScoutInfoCRMEvent " + e.number);
    // Later pushes are compared with this number, so it follows the latest request.
    _number = e.number;
    if (e.crmData) {
        _processDataFromWebhook(*e.crmData, emitter);
        co_return;
    }
    // Five characters such as "10234" end here in the empty state; six go on to the lookup. A
    // pushed card has already been taken above, whatever the length.
    if (e.number.size() <= 5) {
        emitter(ScoutInfoCRMEmptyState{});
        co_return;
    }
    // A reload of the shown number keeps the shown card until the new one arrives.
    const auto* loaded = std::get_if<ScoutInfoCRMLoadedState>(&state());
    if (!loaded || loaded->number != e.number) emitter(ScoutInfoCRMLoadingState{});
    // The repositories outlive the controller; a replaced request still
    // writes what it found.
    TelephonyDataStoreRepository* telephony = _telephonyDataStoreRepository;
    CRMCallData card;
    QString failure;
    try {
        if (!_scoutInfoRepository) throw std::runtime_error("no CRM lookup");
        QCoro::Task<CRMCallData> lookup =
            _scoutInfoRepository->getCallerDataFromCRM(e.number, e.id, e.leadId, e.externalId);
        card = co_await std::move(lookup);
    } catch (...) {
        const ErrorInfo error = ErrorInfo::fromCurrentException();
        log.e("ScoutInfoCRMBloc:_requestScoutInfoCRMEvent", error);
        // An error without text gives its type name instead, because an empty failure counts as
        // success below.
        failure = error.text.isEmpty() ? error.type : error.text;
    }
    if (!failure.isEmpty()) {
        if (!emitter.isDone()) emitter(ScoutInfoCRMErrorState{failure, true});
        co_return;
    }
    if (!emitter.isDone()) emitter(ScoutInfoCRMLoadedState{e.number, card, false});
    if (!telephony) co_return;
    // The whole record is written again, so clientId, from and to are read back first and passed
    // through unchanged.
    const TelephonyData record = telephony->getTelephonyData(e.number);
    // The store keeps a known name when this one holds no letter.
    const QString name = card.firstName + " " + card.patronymic + " " + card.lastName;
    std::optional<long long> crmId;
    if (card.id) crmId = *card.id;
    telephony->setTelephonyData(e.number, TelephonyData{record.clientId, record.from, record.to, name,
                                                        card.getOrganizationsNames(), crmId});
}

void ScoutInfoCRMBloc::_processDataFromWebhook(const Json& crmData, Emitter<ScoutInfoCRMState> emitter) {
    log.d("ScoutInfoCRMBloc:_processDataFromWebhook");
    CRMCallData pushed;
    try {
        pushed = CRMCallData::fromJson(crmData);
    } catch (...) {
        // An unreadable push changes nothing: the shown card stays.
        log.e("ScoutInfoCRMBloc:_processDataFromWebhook", ErrorInfo::fromCurrentException());
        return;
    }
    const auto* loaded = std::get_if<ScoutInfoCRMLoadedState>(&state());
    // A shown card without an id is kept as the base and the push laid over it, flagged true; with
    // an id, or with no card shown, the push becomes the card by itself, flagged false.
    if (loaded && !loaded->crmCallData.id) {
        CRMCallData merged = loaded->crmCallData.copyWith(
            pushed.contact, pushed.deal, pushed.lead,
            CRMCallDataChanges{pushed.firstName, pushed.lastName, pushed.patronymic,
                               pushed.integrationIsActive, pushed.crmDataIsPresent});
        emitter(ScoutInfoCRMLoadedState{_number, std::move(merged), true});
        return;
    }
    emitter(ScoutInfoCRMLoadedState{_number, std::move(pushed), false});
}

// Lets the view send the error back with showError false: the state stays an error, but its
// message counts as shown.
QCoro::Task<> ScoutInfoCRMBloc::_showMessageErrorEvent(ScoutInfoCRMShowErrorMessageEvent e,
                                                       Emitter<ScoutInfoCRMState> emitter) {
    log.d("ScoutInfoCRMBloc:_showMessageErrorEvent");
    emitter(ScoutInfoCRMErrorState{e.message, e.showError});
    co_return;
}

}  // namespace softdesk
