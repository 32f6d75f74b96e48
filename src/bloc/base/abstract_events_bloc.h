/*
 * Passes server events from an EventsRepository to virtual handlers of the controller. The
 * constructor fills one EventsListener with callbacks and registers it; each callback first asks
 * whether the controller still exists and is open, then calls the handler of the same name. The
 * listener is taken off once, by removeListeners() during close() or else by the destructor.
 * Handlers run directly inside the repository's callback, not as queued events, so an override
 * that wants the ordering of the event loop has to add() an event.
 */
#pragma once

#include "bloc/base/abstract_internet_bloc.h"
#include "repositories/events_repository.h"

namespace softdesk {

// Adds the server events of the two event channels through EventsRepository.
// Every handler is a no-op unless overridden.
template <typename State>
class AbstractEventsBloc : public AbstractInternetBloc<State> {
public:
    // `eventsRepository` may be null: the controller then works without server events. Registering
    // here is early enough for overrides, since the virtual call is resolved when an event
    // arrives.
    AbstractEventsBloc(EventsRepository* eventsRepository, QString name, State initial)
        : AbstractInternetBloc<State>(std::move(name), std::move(initial)),
          _eventsRepository(eventsRepository) {
        QPointer<AbstractEventsBloc> self(this);
        // Gives the controller only while it exists and is open. The callbacks hold a QPointer, so
        // a listener kept elsewhere does not keep the controller alive.
        auto live = [self]() -> AbstractEventsBloc* {
            return self && !self->isClosed() ? self.data() : nullptr;
        };
        auto listener = std::make_shared<EventsListener>();
        listener->onNewDialogEvent = [live] {
            if (auto* b = live()) b->onNewDialogEvent();
        };
        listener->onDialogTakenEvent = [live] {
            if (auto* b = live()) b->onDialogTakenEvent();
        };
        listener->onDialogClosedEvent = [live] {
            if (auto* b = live()) b->onDialogClosedEvent();
        };
        listener->onCallEvent = [live](QString clientId, QString caller, QString called) {
            if (auto* b = live()) b->onCallEvent(clientId, caller, called);
        };
        // The called number comes first here, while onCallEvent has the caller first. Both are
        // QString, so a swap would compile unnoticed.
        listener->onOutBoundCallEvent = [live](QString called, QString calling) {
            if (auto* b = live()) b->onOutBoundCallEvent(called, calling);
        };
        listener->onLiveEvent = [live](QString clientId) {
            if (auto* b = live()) b->onLiveEvent(clientId);
        };
        listener->onCrmData = [live](QString caller, Json text) {
            if (auto* b = live()) b->onCrmData(caller, text);
        };
        listener->onTransferCall = [live](QString previousClientId, QString caller) {
            if (auto* b = live()) b->onTransferCall(previousClientId, caller);
        };
        listener->onContactsSyncedMiniCrm = [live] {
            if (auto* b = live()) b->onContactsSyncedMiniCrm();
        };
        listener->onChatMessage = [live](MessengerWSSDialogChat m) {
            if (auto* b = live()) b->onChatMessage(m);
        };
        listener->onReceivedPhoneNumber = [live](QString dialogId, QString phone) {
            if (auto* b = live()) b->onReceivedPhoneNumber(dialogId, phone);
        };
        // An absent phone is handed on as std::nullopt, distinct from an empty string.
        listener->onReceivedClientData = [live](QString dialogId, std::optional<QString> phone) {
            if (auto* b = live()) b->onReceivedClientData(dialogId, phone);
        };
        listener->onStaffWasRemovedFromPowerDialer = [live](QString sip) {
            if (auto* b = live()) b->onStaffWasRemovedFromPowerDialer(sip);
        };
        listener->onStaffWasAddedToPowerDialer = [live](QString sip) {
            if (auto* b = live()) b->onStaffWasAddedToPowerDialer(sip);
        };
        listener->onPowerDialerHasNewNumbers = [live](QString sip) {
            if (auto* b = live()) b->onPowerDialerHasNewNumbers(sip);
        };
        // Kept as a member because removal has to pass the same listener that was added.
        _eventsListener = listener;
        if (_eventsRepository) _eventsRepository->addListener(_eventsListener);
    }

    ~AbstractEventsBloc() override {
        // Needed when close() never ran. The QPointer is cleared only in the QObject destructor,
        // so a listener left registered could call into a half-destroyed controller.
        if (!this->listenersRemoved() && _eventsRepository)
            _eventsRepository->removeListener(_eventsListener);
    }

    virtual void onNewDialogEvent() {}
    virtual void onDialogTakenEvent() {}
    virtual void onDialogClosedEvent() {}
    virtual void onCallEvent(QString /*clientId*/, QString /*callerNumber*/, QString /*calledNumber*/) {}
    virtual void onOutBoundCallEvent(QString /*calledNumber*/, QString /*callingNumber*/) {}
    virtual void onLiveEvent(QString /*clientId*/) {}
    virtual void onCrmData(QString /*callerNumber*/, Json /*text*/) {}
    virtual void onTransferCall(QString /*previousClientId*/, QString /*callerNumber*/) {}
    virtual void onContactsSyncedMiniCrm() {}
    virtual void onChatMessage(MessengerWSSDialogChat /*message*/) {}
    virtual void onReceivedPhoneNumber(QString /*dialogId*/, QString /*phoneNumber*/) {}
    virtual void onReceivedClientData(QString /*dialogId*/, std::optional<QString> /*clientPhoneNumber*/) {}
    // The three power dialer handlers get the name unfiltered; an override that cares about one
    // name has to compare it itself.
    virtual void onStaffWasRemovedFromPowerDialer(QString /*sipName*/) {}
    virtual void onStaffWasAddedToPowerDialer(QString /*sipName*/) {}
    virtual void onPowerDialerHasNewNumbers(QString /*sipName*/) {}
    // Present on every controller of this level; no server event reaches them.
    virtual void onIncomingCall() {}
    virtual void onMissedCall() {}

protected:
    // An override must call this version. close() has set listenersRemoved() by then, so the
    // destructor would not make up for a skipped removal.
    void removeListeners() override {
        AbstractInternetBloc<State>::removeListeners();
        if (_eventsRepository) _eventsRepository->removeListener(_eventsListener);
    }

    // Null if the controller was built without a repository.
    EventsRepository* eventsRepository() const { return _eventsRepository; }

private:
    // Not owned. It must outlive the controller, as the destructor may still call it.
    EventsRepository* _eventsRepository;
    std::shared_ptr<EventsListener> _eventsListener;
};

}  // namespace softdesk
