/*
 * Assembles a contact book from three requests that run side by side: departments, employees and a
 * page of clients. A plain first-page read goes through the cache, while a read with arguments
 * goes straight to the server. Client requests and removals pass through the base class's
 * withAccess, and the staff requests take their keys from the stored user. After a client change
 * the cached book is dropped first and the listeners are told second, so that whoever reads on the
 * signal gets a new book.
 */
#include "repositories/contact_book_repository.h"

#include "data_providers/store_data_providers/user_data_provider.h"

namespace softdesk {

namespace {

// Wraps a list already at hand in a finished task, so both branches of the conditional expressions
// below have the same type and are awaited alike.
template <typename T>
QCoro::Task<T> ready(T value) {
    co_return value;
}

// Waits for a started request and keeps its failure instead of throwing, so
// that every request has ended before the first failure is reported.
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr& failure) {
    // The failure reference points into the awaiting coroutine's frame, so this task must be
    // awaited before that frame ends.
    try {
        co_return co_await std::move(task);
    } catch (...) {
        // Keeps the first failure in the order of awaiting, not of time: if the clients fail after
        // 1 second and the departments after 3, the departments' error is the one reported,
        // because they are awaited first.
        if (!failure) failure = std::current_exception();
    }
    // Reached only after an exception, so an empty result means that a failure is recorded.
    co_return std::nullopt;
}

}  // namespace

// Two clocks with separate uses: the base class gets one and the book's cache the other.
ContactBookRepository::ContactBookRepository(UserDataProvider* userDataProvider,
                                             std::unique_ptr<EmployeesAPIDataProvider> employees,
                                             std::unique_ptr<DepartmentsDataProvider> departments,
                                             std::shared_ptr<MiniCrmAPIDataProvider> miniCrm,
                                             CacheClock cacheClock, Clock clock)
    : MiniCrmRepository(userDataProvider, std::move(miniCrm), std::move(clock)),
      _employees(std::move(employees)),
      _departments(std::move(departments)),
      _cache(std::move(cacheClock)) {}

QCoro::Task<ContactBookPtr> ContactBookRepository::getContactBookData(
    QString search, int page, std::optional<ClientsData> currentClientsData,
    std::optional<std::vector<Department>> departmentsFromStore,
    std::optional<std::vector<Employee>> employeesFromStore) {
    log.d("ContactBookRepository:getContactBookData");
    // The three requests run together (tasks start at once).
    auto departmentsTask =
        departmentsFromStore ? ready(std::move(*departmentsFromStore)) : _getDepartmentsList();
    auto employeesTask = employeesFromStore ? ready(std::move(*employeesFromStore)) : _getEmployeesList();
    // Already running before the first await below, so the total wait is about that of the slowest
    // request, not the sum of the three.
    auto clientsTask = _getClientsList(page, search);
    std::exception_ptr failure;
    // Named tasks: g++ 12 mishandles temporaries that live across a co_await.
    auto departmentsSettled = settle(std::move(departmentsTask), failure);
    auto departments = co_await std::move(departmentsSettled);
    auto employeesSettled = settle(std::move(employeesTask), failure);
    auto employees = co_await std::move(employeesSettled);
    auto clientsSettled = settle(std::move(clientsTask), failure);
    auto clients = co_await std::move(clientsSettled);
    // Past this line all three results hold a value, which is what allows them to be dereferenced
    // without a check.
    if (failure) std::rethrow_exception(failure);

    ClientsData clientsData = std::move(*clients);
    // Earlier clients come first and the fetched page follows: 20 shown plus 15 fetched gives a
    // list of 35. The copy is made from the fetched data with its client list replaced. An
    // optional that holds an empty list still takes this branch, with the same clients as a
    // result.
    if (currentClientsData) {
        std::vector<Client> all = currentClientsData->clients;
        all.insert(all.end(), clientsData.clients.begin(), clientsData.clients.end());
        clientsData = clientsData.copyWith(std::move(all));
    }
    co_return std::make_shared<const ContactBook>(std::move(*employees), std::move(*departments),
                                                  std::move(clientsData));
}

QCoro::Task<ContactBookPtr> ContactBookRepository::getCachedContactBookData(
    QString search, int page, std::optional<ClientsData> currentClientsData, OnDeferredDone onDeferredDone) {
    log.d("ContactBookRepository:getCachedContactBookData");
    // Named tasks throughout: g++ 12 mishandles temporaries that live across
    // a co_await.
    if (!search.isEmpty() || page != 1 || currentClientsData) {
        // The cache has no key for its arguments and its fetch uses the defaults, so an empty
        // search with page 2, or page 1 with a search text, must not reach it.
        QCoro::Task<ContactBookPtr> direct = getContactBookData(search, page, std::move(currentClientsData));
        ContactBookPtr book = co_await std::move(direct);
        co_return book;
    }
    // Only the cached path needs the owner check; the direct one above neither reads nor fills the
    // cache.
    QCoro::Task<> owned = keepCacheFor(_cache, _cacheOwner, cacheOwnerOf(_userDataProvider->getUser()));
    co_await std::move(owned);
    QCoro::Task<ContactBookPtr> cached = _cache.get([this] { return getContactBookData(); },
                                                    [onDeferredDone](const ContactBookPtr& book) {
                                                        if (onDeferredDone) onDeferredDone(book);
                                                    });
    ContactBookPtr book = co_await std::move(cached);
    co_return book;
}

QCoro::Task<bool> ContactBookRepository::removeClientContact(long long id) {
    log.d("ContactBookRepository:removeClientContact");
    // The provider's removal yields no value, so the lambda turns its completion into true. A
    // lambda's captures live in the closure, not in the coroutine frame; here they are read before
    // the first co_await and should not be used after it.
    QCoro::Task<bool> task = withAccess<bool>([this, id](User user) -> QCoro::Task<bool> {
        QCoro::Task<> removal = _miniCrm->removeClientContact(std::move(user), id);
        co_await std::move(removal);
        co_return true;
    });
    // A failed removal throws here, leaving the cached book in place and the listeners untold.
    const bool removed = co_await std::move(task);
    // The cached book still lists the removed client: the next read fetches.
    QCoro::Task<> changed = clientsChanged();
    co_await std::move(changed);
    co_return removed;
}

QCoro::Task<> ContactBookRepository::clientsChanged() {
    log.d("ContactBookRepository:clientsChanged");
    // The drop must end before the signal: a directly connected listener runs inside the emit, and
    // one that reads the cached book there would otherwise get the old clients back.
    QCoro::Task<> drop = _cache.dispose();
    co_await std::move(drop);
    emit _changes.clientsChanged();
}

// The base class's addresses come first; a provider that is null adds nothing.
QStringList ContactBookRepository::addresses() const {
    QStringList out = MiniCrmRepository::addresses();
    if (_employees) out << _employees->addresses();
    if (_departments) out << _departments->addresses();
    return out;
}

// Unlike clientsChanged, this empties the cache without a signal, so open books are not prompted
// to read again.
QCoro::Task<> ContactBookRepository::dispose() {
    log.d("ContactBookRepository:dispose");
    auto disposeTask = _cache.dispose();
    co_await std::move(disposeTask);
}

QCoro::Task<ClientsData> ContactBookRepository::_getClientsList(int page, QString search) {
    log.d("ContactBookRepository:_getClientsList");
    // The user is handed in by withAccess, not read from the store here as in the two staff
    // fetches below. Page and search are captured by value, so they do not depend on this
    // function's parameters.
    QCoro::Task<ClientsData> task = withAccess<ClientsData>(
        [this, page, search](User user) { return _miniCrm->getClientsList(page, search, std::move(user)); });
    ClientsData data = co_await std::move(task);
    co_return data;
}

QCoro::Task<std::vector<Employee>> ContactBookRepository::_getEmployeesList() {
    log.d("ContactBookRepository:_getEmployeesList");
    // The record is a local copy, so the values passed to the request hold for its whole duration
    // even if the stored user changes meanwhile.
    const User user = storedUser("ContactBookRepository:_getEmployeesList");
    QCoro::Task<std::vector<Employee>> task =
        _employees->getEmployeesList(user.id, user.qvdSip, user.kongAuthKey, user.staffId);
    std::vector<Employee> employees = co_await std::move(task);
    co_return employees;
}

QCoro::Task<std::vector<Department>> ContactBookRepository::_getDepartmentsList() {
    log.d("ContactBookRepository:_getDepartmentsList");
    const User user = storedUser("ContactBookRepository:_getDepartmentsList");
    QCoro::Task<std::vector<Department>> task =
        _departments->getDepartmentsList(user.id, user.qvdSip, user.kongAuthKey);
    std::vector<Department> departments = co_await std::move(task);
    co_return departments;
}

}  // namespace softdesk
