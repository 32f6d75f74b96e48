#include "bloc/contact_book/contact_book_bloc.h"

#include "repositories/contact_book_repository.h"
#include "repositories/user_repository.h"
#include "services/cache/cancellable_operation.h"

#include <QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace softdesk {

ContactBookBloc::ContactBookBloc(UserRepository* userRepository, ContactBookRepository* contactBookRepository)
    : AbstractInternetBloc<ContactBookState>(QStringLiteral("ContactBookBloc"), ContactBookLoadingState{}),
      _userRepository(userRepository),
      _contactBookRepository(contactBookRepository) {
    // Loads supersede each other by `_latestLoad` rather than by the
    // restartable transformer, so that a repeated request for a page being
    // fetched can be refused without cancelling the one running.
    on<ContactBookLoadEvent>(&ContactBookBloc::_onContactBookLoadEvent);
    on<ContactBookOnlineFilterEvent>(&ContactBookBloc::_onContactBookOnlineFilterEvent);
    on<ContactBookDeferredUpdateEvent>(&ContactBookBloc::_onContactBookDeferredUpdateEvent);
    on<ContactBookAddDepartmentFilterEvent>(&ContactBookBloc::_onContactBookAddDepartmentFilterEvent);
    on<ContactBookRemoveDepartmentFilterEvent>(&ContactBookBloc::_onContactBookRemoveDepartmentFilterEvent);
    on<ContactBookSearchEvent>(&ContactBookBloc::_onContactBookSearchEvent);
    on<ContactBookClientsSearchEvent>(&ContactBookBloc::_onContactBookClientsSearchEvent);
    on<ContactBookMiniCrmRemoveContactEvent>(&ContactBookBloc::_onContactBookMiniCrmRemoveContactEvent);
    if (_contactBookRepository)
        QObject::connect(_contactBookRepository->changes(), &ContactBookChanges::clientsChanged, this,
                         [this] { _onClientsChanged(); });
}

void ContactBookBloc::onInternetOnline() {
    AbstractInternetBloc<ContactBookState>::onInternetOnline();
    add(ContactBookLoadEvent{});
}

void ContactBookBloc::_onClientsChanged() {
    log.d("ContactBookBloc:_onClientsChanged");
    if (isClosed()) return;
    // A shown book reloads quietly, keeping its search and filters. A first
    // load still running is asked again: the change cancelled the cached
    // fetch it waits for. A book being emptied by its own removal, never
    // loaded, or showing an error waits for its own next load.
    const auto* shown = std::get_if<ContactBookLoadedState>(&state());
    const bool firstLoadRunning =
        stateIsExactly<ContactBookLoadingState>(state()) && _runningLoad != 0 && _runningLoad == _latestLoad;
    if (!shown && !firstLoadRunning) return;
    if (shown && shown->contactBook)
        _pagesToRestore = std::max(1LL, shown->contactBook->clientsData.currentPage);
    add(ContactBookLoadEvent{});
}

ContactBookLoadedState ContactBookBloc::_loadedState(const User& user, ContactBookPtr book) const {
    ContactBookLoadedState out{user.extensionNumber,     user.host, std::move(book), true, {}, _search,
                               user.crmIntegrationExists};
    if (const auto* shown = std::get_if<ContactBookLoadedState>(&state())) {
        out.onlyOnline = shown->onlyOnline;
        out.onlyDepartments = shown->onlyDepartments;
    }
    return out;
}

void ContactBookBloc::_askNextPage(const ContactBookPtr& book) {
    if (!book || !book->clientsData.hasNextPage() || isClosed()) return;
    ContactBookLoadEvent next;
    next.page = int(book->clientsData.nextPage);
    next.currentClientsData = book->clientsData;
    next.departmentsFromStore = book->departments;
    next.employeesFromStore = book->employees;
    add(std::move(next));
}

QCoro::Task<> ContactBookBloc::_onContactBookLoadEvent(ContactBookLoadEvent e,
                                                       Emitter<ContactBookState> emitter) {
    const QString tag = QStringLiteral("ContactBookBloc:_onContactBookLoadEvent");
    log.d(tag);
    const bool paging = e.currentClientsData.has_value();
    if (paging) {
        if (!e.currentClientsData->hasNextPage()) {
            log.d(tag + ": the clients have no further page");
            co_return;
        }
        if (_pageInFlight && _pageInFlight->search == _search && _pageInFlight->page == e.page &&
            _pageInFlight->load == _latestLoad) {
            log.d(tag + ": page " + QString::number(e.page) + " is being fetched already");
            co_return;
        }
        // The rows this page would follow are being read again: the reload
        // wins, and the page is asked for after it, of the rows it brings.
        if (_runningReload != 0 && _runningReload == _latestLoad) {
            log.d(tag + ": page " + QString::number(e.page) + " waits for the reload");
            _pageAfterReload = true;
            co_return;
        }
    } else if (_pageInFlight && _pageInFlight->load == _latestLoad && _runningLoad == _latestLoad) {
        // This reload replaces the page being fetched: it is asked for again
        // after it.
        _pageAfterReload = true;
    }
    const quint64 load = ++_latestLoad;
    _runningLoad = load;
    if (paging) {
        _pageInFlight = PageInFlight{_search, e.page, load};
    } else {
        _runningReload = load;
    }
    const long long pagesToRestore = paging ? 1 : std::exchange(_pagesToRestore, 1);
    const bool keepShown = stateIsExactly<ContactBookLoadedState>(state()) && !e.showLoading;
    // The shown list read again as it was (not a new search): should that
    // fail, the list stays on screen.
    const bool refresh = !paging && keepShown && _search == _shownSearch;
    if (!keepShown && !stateIsExactly<ContactBookLoadingState>(state())) emitter(ContactBookLoadingState{});

    QPointer<ContactBookBloc> self(this);
    // Read before the first wait: the controller may be gone after it.
    const QString search = _search;
    std::optional<User> user;
    ContactBookPtr book;
    std::optional<ErrorInfo> failure;
    try {
        user = _userRepository->getUser();
        if (!user) throw std::runtime_error("nobody is signed in");
        if (!paging && search.isEmpty()) {
            // The cache drops the fetch it runs when the clients change again
            // meanwhile: that fetch is asked for again, never shown as a failure.
            for (;;) {
                bool dropped = false;
                try {
                    QCoro::Task<ContactBookPtr> cached = _contactBookRepository->getCachedContactBookData(
                        {}, e.page, std::nullopt, [self](const ContactBookPtr& fresh) {
                            if (self && !self->isClosed()) self->add(ContactBookDeferredUpdateEvent{fresh});
                        });
                    book = co_await std::move(cached);
                } catch (const OperationCanceled&) {
                    dropped = true;
                }
                if (!dropped) break;
                log.d(tag + ": the cached fetch was dropped, asking again");
                // A turn of the event loop first: the change that dropped it
                // may bring a newer load, which then asks instead.
                auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
                co_await std::move(turn);
                if (!self || emitter.isDone() || load != _latestLoad) break;
            }
        } else {
            QCoro::Task<ContactBookPtr> direct = _contactBookRepository->getContactBookData(
                search, e.page, std::move(e.currentClientsData), std::move(e.departmentsFromStore),
                std::move(e.employeesFromStore));
            book = co_await std::move(direct);
        }
        // The further pages that were shown, one after the other as the
        // list pages, so that the rows under the scroll position stay.
        while (self && !emitter.isDone() && load == _latestLoad && book && book->clientsData.hasNextPage() &&
               book->clientsData.currentPage < pagesToRestore) {
            QCoro::Task<ContactBookPtr> next = _contactBookRepository->getContactBookData(
                search, int(book->clientsData.nextPage), book->clientsData, book->departments,
                book->employees);
            book = co_await std::move(next);
        }
    } catch (...) {
        failure = ErrorInfo::fromCurrentException();
    }
    if (!self) co_return;
    if (_runningLoad == load) _runningLoad = 0;
    if (_runningReload == load) _runningReload = 0;
    if (emitter.isDone()) co_return;
    if (_pageInFlight && _pageInFlight->load == load) _pageInFlight.reset();
    if (load != _latestLoad) {
        log.d(tag + ": a newer load replaced this one");
        co_return;
    }
    if (failure) {
        log.e(tag, *failure);
        if (refresh) {
            if (const auto* shown = std::get_if<ContactBookLoadedState>(&state())) {
                // The list on screen is still good to use: it stays, with the
                // pages it shows, and the next reload restores them.
                log.w(tag + ": the refresh failed, the shown list stays");
                _pagesToRestore = std::max(_pagesToRestore, pagesToRestore);
                if (std::exchange(_pageAfterReload, false)) _askNextPage(shown->contactBook);
                co_return;
            }
        }
        _pageAfterReload = false;
        emitter(ContactBookErrorState{failure->text});
        co_return;
    }
    if (!book) co_return;
    _shownSearch = search;
    emitter(_loadedState(*user, book));
    if (!paging && std::exchange(_pageAfterReload, false)) _askNextPage(book);
}

QCoro::Task<> ContactBookBloc::_onContactBookOnlineFilterEvent(ContactBookOnlineFilterEvent e,
                                                               Emitter<ContactBookState> emitter) {
    log.d("ContactBookBloc:_onContactBookOnlineFilterEvent");
    const auto* loaded = std::get_if<ContactBookLoadedState>(&state());
    if (!loaded) co_return;
    emitter(loaded->copyWith(std::nullopt, std::nullopt, e.onlyOnline));
    add(ContactBookLoadEvent{});
}

QCoro::Task<> ContactBookBloc::_onContactBookDeferredUpdateEvent(ContactBookDeferredUpdateEvent e,
                                                                 Emitter<ContactBookState> emitter) {
    log.d("ContactBookBloc:_onContactBookDeferredUpdateEvent");
    const auto* loaded = std::get_if<ContactBookLoadedState>(&state());
    if (!loaded || !e.contactBook) co_return;
    // A refresh carries the unsearched first page: it must not replace the
    // result of a search or the further pages the user scrolled to.
    const bool firstPageShown = loaded->contactBook && loaded->contactBook->clientsData.currentPage <= 1;
    if (!loaded->search.isEmpty() || !_search.isEmpty() || !firstPageShown) {
        log.d("ContactBookBloc:_onContactBookDeferredUpdateEvent: a searched or paged list is shown");
        co_return;
    }
    emitter(loaded->copyWith(std::move(e.contactBook)));
}

QCoro::Task<> ContactBookBloc::_onContactBookAddDepartmentFilterEvent(ContactBookAddDepartmentFilterEvent e,
                                                                      Emitter<ContactBookState> emitter) {
    log.d("ContactBookBloc:_onContactBookAddDepartmentFilterEvent");
    const auto* loaded = std::get_if<ContactBookLoadedState>(&state());
    if (!loaded) co_return;
    QSet<QString> departments = loaded->onlyDepartments;
    departments.insert(e.departmentId);
    emitter(loaded->copyWith(std::nullopt, std::move(departments)));
    add(ContactBookLoadEvent{});
}

QCoro::Task<> ContactBookBloc::_onContactBookRemoveDepartmentFilterEvent(
    ContactBookRemoveDepartmentFilterEvent e, Emitter<ContactBookState> emitter) {
    log.d("ContactBookBloc:_onContactBookRemoveDepartmentFilterEvent");
    const auto* loaded = std::get_if<ContactBookLoadedState>(&state());
    if (!loaded) co_return;
    QSet<QString> departments = loaded->onlyDepartments;
    departments.remove(e.departmentId);
    emitter(loaded->copyWith(std::nullopt, std::move(departments)));
    add(ContactBookLoadEvent{});
}

QCoro::Task<> ContactBookBloc::_onContactBookSearchEvent(ContactBookSearchEvent, Emitter<ContactBookState>) {
    log.d("ContactBookBloc:_onContactBookSearchEvent");
    co_return;
}

QCoro::Task<> ContactBookBloc::_onContactBookClientsSearchEvent(ContactBookClientsSearchEvent e,
                                                                Emitter<ContactBookState> emitter) {
    log.d("ContactBookBloc:_onContactBookClientsSearchEvent");
    _search = e.search;
    if (const auto* loaded = std::get_if<ContactBookLoadedState>(&state()))
        emitter(loaded->copyWith(std::nullopt, std::nullopt, std::nullopt, e.search));
    // Through a load, also before the book is shown: the newest text wins and
    // the loaded state carries it.
    add(ContactBookLoadEvent{});
    co_return;
}

QCoro::Task<> ContactBookBloc::_onContactBookMiniCrmRemoveContactEvent(ContactBookMiniCrmRemoveContactEvent e,
                                                                       Emitter<ContactBookState> emitter) {
    const QString tag = QStringLiteral("ContactBookBloc:_onContactBookMiniCrmRemoveContactEvent");
    log.d(tag);
    // A load running now may answer with the client still in it.
    ++_latestLoad;
    _pageInFlight.reset();
    _pageAfterReload = false;
    emitter(ContactBookLoadingState{});
    try {
        QCoro::Task<bool> removal = _contactBookRepository->removeClientContact(e.id);
        co_await std::move(removal);
    } catch (...) {
        const ErrorInfo failure = ErrorInfo::fromCurrentException();
        if (emitter.isDone()) co_return;
        log.e(tag, failure);
        ++_latestLoad;
        emitter(ContactBookErrorState{failure.text});
        co_return;
    }
    if (emitter.isDone()) co_return;
    // The Employees tab's filters start again from their defaults (its
    // fields are made anew); the search stays, as the search fields keep
    // showing it. The repository dropped its cached book, so this load
    // fetches a fresh one.
    add(ContactBookLoadEvent{true});
}

QStringList ContactBookBloc::addresses() const {
    return _contactBookRepository ? _contactBookRepository->addresses() : QStringList();
}

}  // namespace softdesk
