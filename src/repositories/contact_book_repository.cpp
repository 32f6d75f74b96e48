#include "repositories/contact_book_repository.h"

#include "data_providers/store_data_providers/user_data_provider.h"

namespace softdesk {

namespace {

template <typename T>
QCoro::Task<T> ready(T value) {
    co_return value;
}

// Waits for a started request and keeps its failure instead of throwing, so
// that every request has ended before the first failure is reported.
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr& failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    co_return std::nullopt;
}

}  // namespace

ContactBookRepository::ContactBookRepository(UserDataProvider* userDataProvider,
                                             std::unique_ptr<EmployeesAPIDataProvider> employees,
                                             std::unique_ptr<DepartmentsDataProvider> departments,
                                             std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, CacheClock cacheClock,
                                             Clock clock)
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
    auto departmentsTask = departmentsFromStore ? ready(std::move(*departmentsFromStore)) : _getDepartmentsList();
    auto employeesTask = employeesFromStore ? ready(std::move(*employeesFromStore)) : _getEmployeesList();
    auto clientsTask = _getClientsList(page, search);
    std::exception_ptr failure;
    auto departments = co_await settle(std::move(departmentsTask), failure);
    auto employees = co_await settle(std::move(employeesTask), failure);
    auto clients = co_await settle(std::move(clientsTask), failure);
    if (failure) std::rethrow_exception(failure);

    ClientsData clientsData = std::move(*clients);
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
    if (!search.isEmpty() || page != 1 || currentClientsData) {
        co_return co_await getContactBookData(search, page, std::move(currentClientsData));
    }
    co_return co_await _cache.get([this] { return getContactBookData(); },
                                  [onDeferredDone](const ContactBookPtr& book) {
                                      if (onDeferredDone) onDeferredDone(book);
                                  });
}

QCoro::Task<bool> ContactBookRepository::removeClientContact(long long id) {
    log.d("ContactBookRepository:removeClientContact");
    co_return co_await withAccess<bool>([this, id](User user) -> QCoro::Task<bool> {
        co_await _miniCrm->removeClientContact(std::move(user), id);
        co_return true;
    });
}

QCoro::Task<> ContactBookRepository::dispose() {
    log.d("ContactBookRepository:dispose");
    co_await _cache.dispose();
}

QCoro::Task<ClientsData> ContactBookRepository::_getClientsList(int page, QString search) {
    log.d("ContactBookRepository:_getClientsList");
    co_return co_await withAccess<ClientsData>([this, page, search](User user) {
        return _miniCrm->getClientsList(page, search, std::move(user));
    });
}

QCoro::Task<std::vector<Employee>> ContactBookRepository::_getEmployeesList() {
    log.d("ContactBookRepository:_getEmployeesList");
    const User user = storedUser("ContactBookRepository:_getEmployeesList");
    co_return co_await _employees->getEmployeesList(user.id, user.qvdSip, user.kongAuthKey, user.staffId);
}

QCoro::Task<std::vector<Department>> ContactBookRepository::_getDepartmentsList() {
    log.d("ContactBookRepository:_getDepartmentsList");
    const User user = storedUser("ContactBookRepository:_getDepartmentsList");
    co_return co_await _departments->getDepartmentsList(user.id, user.qvdSip, user.kongAuthKey);
}

}  // namespace softdesk
