#pragma once

// The controller of the client editor: loads the client (or takes the
// template of a new one), adds the number it was opened for, follows the
// rows the page adds and removes, holds the save button's state and saves
// through the mini CRM.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/contact_page_client_action/contact_page_client_action_event.h"
#include "bloc/contact_page_client_action/contact_page_client_action_state.h"

#include <optional>

namespace softdesk {

class ContactBookRepository;
class EventsRepository;
class MiniCrmRepository;

class ContactPageClientActionBloc : public AbstractEventsBloc<ContactPageClientActionState> {
public:
    // `contactBook`, when given, forgets its cached book after a save, so
    // that the book shows the saved client at its next read.
    ContactPageClientActionBloc(std::optional<long long> clientId, EventsRepository* eventsRepository,
                                MiniCrmRepository* repository, ContactBookRepository* contactBook = nullptr);

    // Reloads only a page that shows its error: a form being edited keeps
    // what the user typed.
    void onInternetOnline() override;
    QCoro::Task<> close() override;

    // An id for a direction made in the application. Negative, so that it
    // never equals the id of one of the service's directions.
    long long newDirectionId() { return --_lastNewId; }
    const std::optional<long long>& clientId() const { return _clientId; }
    // The addresses whose hosts its data stands on (its error page waits
    // for them).
    QStringList addresses() const;

private:
    QCoro::Task<> _onContactPageClientActionLoadEvent(ContactPageClientActionLoadEvent e,
                                                      Emitter<ContactPageClientActionState> emitter);
    QCoro::Task<> _onContactPageClientActionSaveEvent(ContactPageClientActionSaveEvent e,
                                                      Emitter<ContactPageClientActionState> emitter);
    QCoro::Task<> _onContactPageClientActionRemoveDirectionEvent(
        ContactPageClientActionRemoveDirectionEvent e, Emitter<ContactPageClientActionState> emitter);
    QCoro::Task<> _onContactPageClientActionAddNewDirectionEvent(
        ContactPageClientActionAddNewDirectionEvent e, Emitter<ContactPageClientActionState> emitter);
    QCoro::Task<> _onContactPageClientActionDisabledSaveBtnEvent(
        ContactPageClientActionDisabledSaveBtnEvent e, Emitter<ContactPageClientActionState> emitter);

    // Publishes a loaded state; a client without id is kept for a reload.
    void _publishLoaded(const Emitter<ContactPageClientActionState>& emitter,
                        ContactPageClientActionLoadedState state);

    std::optional<long long> _clientId;
    MiniCrmRepository* _repository;
    ContactBookRepository* _contactBook;
    long long _lastNewId = 0;
    int _loads = 0;
    bool _crmIntegrationExists = false;
    // A client not saved yet, as last shown: what a reload brings back.
    std::optional<Client> _unsaved;
};

}  // namespace softdesk
