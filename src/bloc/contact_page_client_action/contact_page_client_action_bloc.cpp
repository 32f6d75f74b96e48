/*
 * Drives the editing of a mini-CRM client through loading, loaded, saved and error states. A load
 * takes the client from its event, from the service by id, or from the copy kept of a new client,
 * and publishes a loaded state. Adding or removing a direction and switching the save button each
 * build the next loaded state from the current one and are ignored in any other state. A save goes
 * to the repository, then to the contact book, then to the caller's callback, and last to the
 * page. The repositories are plain pointers that this controller does not own.
 */
#include "bloc/contact_page_client_action/contact_page_client_action_bloc.h"

#include "api/api_exception.h"
#include "app/translations/app_translations.h"
#include "repositories/contact_book_repository.h"
#include "repositories/mini_crm_repository.h"

namespace softdesk {

namespace {

// Call it only from inside a catch block: it rethrows the exception in flight to find its type,
// and with none in flight the bare throw ends the program. ApiException is tried first, so its own
// message is preferred to the generic what().
QString failureText() {
    try {
        throw;
    } catch (const ApiException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Gives a fresh id to directions that are marked new or have no iri, and leaves the others alone:
// of three phones where only the second is new, just the second changes. Removal finds a direction
// by type and id, so unsaved entries need ids that tell them apart.
std::vector<ClientContact> renumbered(std::vector<ClientContact> list, ContactPageClientActionBloc& bloc) {
    for (ClientContact& c : list)
        if (c.isNew || !c.iri) c.id = bloc.newDirectionId();
    return list;
}

}  // namespace

// The state starts as loading and no load is queued here, so the page waits until a load event is
// added from outside.
ContactPageClientActionBloc::ContactPageClientActionBloc(std::optional<long long> clientId,
                                                         EventsRepository* eventsRepository,
                                                         MiniCrmRepository* repository,
                                                         ContactBookRepository* contactBook)
    : AbstractEventsBloc<ContactPageClientActionState>(eventsRepository,
                                                       QStringLiteral("ContactPageClientActionBloc"),
                                                       ContactPageClientActionLoadingState{}),
      _clientId(clientId),
      _repository(repository),
      _contactBook(contactBook) {
    log.d("ContactPageClientActionBloc:constructor");
    // A newer load supersedes a running one: a reload's answer is the one shown.
    on<ContactPageClientActionLoadEvent>(&ContactPageClientActionBloc::_onContactPageClientActionLoadEvent,
                                         Transformer::Restartable);
    on<ContactPageClientActionSaveEvent>(&ContactPageClientActionBloc::_onContactPageClientActionSaveEvent);
    on<ContactPageClientActionRemoveDirectionEvent>(
        &ContactPageClientActionBloc::_onContactPageClientActionRemoveDirectionEvent);
    on<ContactPageClientActionAddNewDirectionEvent>(
        &ContactPageClientActionBloc::_onContactPageClientActionAddNewDirectionEvent);
    on<ContactPageClientActionDisabledSaveBtnEvent>(
        &ContactPageClientActionBloc::_onContactPageClientActionDisabledSaveBtnEvent);
}

void ContactPageClientActionBloc::onInternetOnline() {
    AbstractEventsBloc<ContactPageClientActionState>::onInternetOnline();
    // Reloads only out of the error state; a client being edited is not replaced when the
    // connection returns. The CRM flag is the one remembered from the last load.
    if (!std::holds_alternative<ContactPageClientActionErrorState>(state())) return;
    add(ContactPageClientActionLoadEvent{_repository, true, _crmIntegrationExists});
}

QCoro::Task<> ContactPageClientActionBloc::close() {
    log.d("ContactPageClientActionBloc:close");
    auto closeTask = AbstractEventsBloc<ContactPageClientActionState>::close();
    co_await std::move(closeTask);
}

void ContactPageClientActionBloc::_publishLoaded(const Emitter<ContactPageClientActionState>& emitter,
                                                 ContactPageClientActionLoadedState state) {
    // Without an id the service has nothing to read back, so the latest loaded client, edits
    // included, is kept for a reload. The copy has to precede the move on the next line.
    if (!_clientId) _unsaved = state.client;
    emitter(std::move(state));
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionLoadEvent(
    ContactPageClientActionLoadEvent e, Emitter<ContactPageClientActionState> emitter) {
    log.d("ContactPageClientActionBloc: _onContactPageClientActionLoadedEvent");
    emitter(ContactPageClientActionLoadingState{});
    // Stored before anything can fail, so that a retry after an error carries the same flag.
    _crmIntegrationExists = e.crmIntegrationExists;
    // The event's repository serves this load only; saving uses the one from the constructor.
    MiniCrmRepository* repository = e.repository ? e.repository : _repository;
    std::optional<Client> client;
    // A client handed over in the event wins even when an id is known, and no request is made.
    if (e.client) {
        client = *e.client;
        // Directions made in the application get ids of this controller's own.
        client->contactDirections =
            client->contactDirections.copyWith(renumbered(client->contactDirections.phones, *this),
                                               renumbered(client->contactDirections.emails, *this),
                                               renumbered(client->contactDirections.messengers, *this));
    } else if (_clientId && repository) {
        try {
            QCoro::Task<Client> read = repository->getClientById(QString::number(*_clientId));
            Client got = co_await std::move(read);
            client = std::move(got);
        } catch (...) {
            const QString message = failureText();
            log.e("ContactPageClientActionBloc: _onContactPageClientActionLoadedEvent",
                  "the client could not be read: " + message);
            // The failure is logged in any case, but a load that has been superseded must not put
            // its error over the newer one's state.
            if (!emitter.isDone()) emitter(ContactPageClientActionErrorState{message, true});
            co_return;
        }
        // The wait may have outlasted this load; its answer is then dropped.
        if (emitter.isDone()) co_return;
    } else if (_unsaved) {
        // A new client is not on the service yet: a reload shows it as it was.
        client = *_unsaved;
    } else {
        // Reached with no client in the event and none kept, when the id is missing or there is no
        // repository to ask.
        log.e("ContactPageClientActionBloc: _onContactPageClientActionLoadedEvent", "no client and no id");
        emitter(ContactPageClientActionErrorState{trKey("Contact not found"), true});
        co_return;
    }
    // Counted before the event's contact is added, and for phones alone: a client one phone below
    // the limit who gains one here still gets false, while one already at the limit gets true.
    const bool isSnackBarAlert = client->contactDirections.phones.size() >= Client::kMaxDirectionsPerType;
    if (e.contact) {
        // The contact joins as an unsaved entry, whatever it was before: own id, marked new, and
        // no iri tying it to an existing record.
        ClientContact contact = *e.contact;
        contact.id = newDirectionId();
        contact.isNew = true;
        contact.iri.reset();
        client = Client::addNewContact(*client, contact, contact.type);
    }
    // The counter goes up only for loads that get this far, not for failed or superseded ones.
    _publishLoaded(emitter,
                   ContactPageClientActionLoadedState{e.crmIntegrationExists, e.isDisabledSaveBtn,
                                                      isSnackBarAlert, std::move(*client), ++_loads});
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionSaveEvent(
    ContactPageClientActionSaveEvent e, Emitter<ContactPageClientActionState> emitter) {
    log.d("ContactPageClientActionBloc: _onContactPageClientActionSaveEvent");
    // Directions of kinds the page does not show go back as they came.
    std::vector<KeptClientContact> kept;
    // Must be read before the loading state is emitted, which replaces the loaded state this
    // pointer looks into. In any other state the list stays empty.
    if (const auto* loaded = std::get_if<ContactPageClientActionLoadedState>(&state()))
        kept = loaded->client.contactDirections.others;
    emitter(ContactPageClientActionLoadingState{});
    // The repositories outlive this page: a save that ends after the user
    // left it is still told to every book.
    ContactBookRepository* contactBook = _contactBook;
    try {
        // The directions and the name are moved out of the event, so neither can be read from it
        // after this call.
        QCoro::Task<Client> save = _repository->saveClient(std::move(e.directions), e.contactId,
                                                           std::move(e.fullName), std::move(kept));
        Client saved = co_await std::move(save);
        if (contactBook) {
            QCoro::Task<> changed = contactBook->clientsChanged();
            co_await std::move(changed);
        }
        // The book and the callback come before the isDone check on purpose: both still hear of
        // the save when the page is gone, and just the saved state is skipped. The callback also
        // has to run before saved is moved into that state.
        if (e.afterSave) e.afterSave(saved);
        if (emitter.isDone()) co_return;
        emitter(ContactPageClientActionSavedState{std::move(saved)});
    } catch (...) {
        const QString message = failureText();
        log.e("ContactPageClientActionBloc: _onContactPageClientActionSaveEvent", message);
        if (!emitter.isDone()) emitter(ContactPageClientActionErrorState{message, true});
    }
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionRemoveDirectionEvent(
    ContactPageClientActionRemoveDirectionEvent e, Emitter<ContactPageClientActionState> emitter) {
    log.d("ContactPageClientActionBloc: _onContactPageClientActionRemoveDirectionEvent");
    const auto* loaded = std::get_if<ContactPageClientActionLoadedState>(&state());
    // A late event, for instance one that arrives during a save, finds no loaded state and has no
    // effect.
    if (!loaded) co_return;
    const Client client = loaded->client.copyWith(
        ClientContacts::removeDirection(loaded->client.contactDirections, e.type, e.id));
    // The new state is built in full before it is emitted. After this call loaded may point into a
    // replaced state and must not be used.
    _publishLoaded(emitter, loaded->copyWith(client));
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionAddNewDirectionEvent(
    ContactPageClientActionAddNewDirectionEvent e, Emitter<ContactPageClientActionState> emitter) {
    log.d("ContactPageClientActionBloc: _onContactPageClientActionAddNewDirectionEvent");
    const auto* loaded = std::get_if<ContactPageClientActionLoadedState>(&state());
    if (!loaded) co_return;
    // A copy is edited, so the published state is never changed in place.
    ClientContacts lists = loaded->client.contactDirections;
    switch (e.contact.type) {
    // The contact is appended as it comes. Unlike in a load, no id is assigned here, so the sender
    // has to set one, or a later removal cannot pick this entry out.
    case ClientContactType::phone: lists.phones.push_back(e.contact); break;
    case ClientContactType::email: lists.emails.push_back(e.contact); break;
    // Whatever is neither a phone nor an e-mail is listed with the messengers.
    default: lists.messengers.push_back(e.contact); break;
    }
    _publishLoaded(emitter, loaded->copyWith(loaded->client.copyWith(std::move(lists))));
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionDisabledSaveBtnEvent(
    ContactPageClientActionDisabledSaveBtnEvent e, Emitter<ContactPageClientActionState> emitter) {
    log.d("ContactPageClientActionBloc: _onContactPageClientActionDisabledSaveBtnEvent");
    const auto* loaded = std::get_if<ContactPageClientActionLoadedState>(&state());
    if (!loaded) co_return;
    // The client is passed on unchanged; the button's flag is all that differs.
    _publishLoaded(emitter, loaded->copyWith(loaded->client, e.isDisabled));
}

QStringList ContactPageClientActionBloc::addresses() const {
    // Without a repository the list is simply empty.
    return _repository ? _repository->addresses() : QStringList();
}

}  // namespace softdesk
