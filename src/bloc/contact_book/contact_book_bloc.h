#pragma once

// The controller behind every contact book on screen: loads the book through
// the repository's cache, keeps the Employees tab's filters and the search
// text of the three tabs, appends further pages of clients, takes in the
// cache's background refreshes and reloads after a client was removed.

#include "bloc/base/abstract_internet_bloc.h"
#include "bloc/contact_book/contact_book_event.h"
#include "bloc/contact_book/contact_book_state.h"
#include "models/user/user.h"

#include <QString>

#include <optional>

namespace softdesk {

class ContactBookRepository;
class UserRepository;

class ContactBookBloc : public AbstractInternetBloc<ContactBookState> {
public:
    ContactBookBloc(UserRepository* userRepository, ContactBookRepository* contactBookRepository);

    void onInternetOnline() override;
    // The addresses whose hosts its data stands on (its error page waits
    // for them).
    QStringList addresses() const;

private:
    QCoro::Task<> _onContactBookLoadEvent(ContactBookLoadEvent e, Emitter<ContactBookState> emitter);
    QCoro::Task<> _onContactBookOnlineFilterEvent(ContactBookOnlineFilterEvent e,
                                                  Emitter<ContactBookState> emitter);
    QCoro::Task<> _onContactBookDeferredUpdateEvent(ContactBookDeferredUpdateEvent e,
                                                    Emitter<ContactBookState> emitter);
    QCoro::Task<> _onContactBookAddDepartmentFilterEvent(ContactBookAddDepartmentFilterEvent e,
                                                         Emitter<ContactBookState> emitter);
    QCoro::Task<> _onContactBookRemoveDepartmentFilterEvent(ContactBookRemoveDepartmentFilterEvent e,
                                                            Emitter<ContactBookState> emitter);
    QCoro::Task<> _onContactBookSearchEvent(ContactBookSearchEvent e, Emitter<ContactBookState> emitter);
    QCoro::Task<> _onContactBookClientsSearchEvent(ContactBookClientsSearchEvent e,
                                                   Emitter<ContactBookState> emitter);
    QCoro::Task<> _onContactBookMiniCrmRemoveContactEvent(ContactBookMiniCrmRemoveContactEvent e,
                                                          Emitter<ContactBookState> emitter);

    // The clients changed elsewhere (a save, another book's removal).
    void _onClientsChanged();

    // A fetched book with the user's fields, and the filters of the state
    // shown now when it is loaded (else their defaults).
    ContactBookLoadedState _loadedState(const User& user, ContactBookPtr book) const;
    // Asks for the page of clients after those of `book`, when there is one.
    void _askNextPage(const ContactBookPtr& book);

    UserRepository* _userRepository;
    ContactBookRepository* _contactBookRepository;
    // The search text of the book, also while it is not loaded yet, so that
    // a search typed during the first load is not lost.
    QString _search;
    // The newest load; an older one's answer is dropped.
    quint64 _latestLoad = 0;
    // The load that has not answered yet (0: none).
    quint64 _runningLoad = 0;
    // The running load that fetches the list again rather than a further
    // page of it (0: none). A page asked for meanwhile waits for it.
    quint64 _runningReload = 0;
    // A further page was asked for while a reload ran: it is asked for
    // again, of the reloaded rows, once they are shown.
    bool _pageAfterReload = false;
    // The search text the shown book was fetched with: a load with the same
    // text is a refresh of what is shown.
    QString _shownSearch;
    // The pages of clients the next reload brings back: after a change made
    // elsewhere, all the pages shown.
    long long _pagesToRestore = 1;
    // The further page of clients being fetched, so that the same page is
    // asked for once.
    struct PageInFlight {
        QString search;
        int page = 0;
        quint64 load = 0;
    };
    std::optional<PageInFlight> _pageInFlight;
};

}  // namespace softdesk
