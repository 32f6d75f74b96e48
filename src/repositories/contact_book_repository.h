#pragma once

#include "data_providers/api_data_providers/departments_data_provider.h"
#include "data_providers/api_data_providers/employees_data_provider.h"
#include "models/contact_book/contact_book.h"
#include "repositories/cache_owner.h"
#include "repositories/mini_crm_repository.h"
#include "services/cache/callback_cache.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace softdesk {

// Told after the mini-CRM clients changed (a save, a removal), so that every
// open contact book shows them anew: each book has its own controller, and
// the one that made the change is not the only one on screen.
class ContactBookChanges : public QObject {
    Q_OBJECT

signals:
    void clientsChanged();
};

// Everything the contact book shows: staff, departments and pages of
// mini-CRM clients, with a 5-second cache of the unsearched first page.
class ContactBookRepository : public MiniCrmRepository {
public:
    using OnDeferredDone = std::function<void(const ContactBookPtr&)>;

    ContactBookRepository(UserDataProvider* userDataProvider,
                          std::unique_ptr<EmployeesAPIDataProvider> employees,
                          std::unique_ptr<DepartmentsDataProvider> departments,
                          std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, CacheClock cacheClock = {},
                          Clock clock = {});

    // Always asks the server. Given lists are used instead of fetching them;
    // with `currentClientsData` the fetched page is appended to its clients.
    QCoro::Task<ContactBookPtr> getContactBookData(
        QString search = {}, int page = 1, std::optional<ClientsData> currentClientsData = std::nullopt,
        std::optional<std::vector<Department>> departmentsFromStore = std::nullopt,
        std::optional<std::vector<Employee>> employeesFromStore = std::nullopt);
    // The cached unsearched first page at once, refreshed in the background
    // when older than 5 s (its result goes to `onDeferredDone`). A search, a
    // later page or an appended page is fetched directly and never cached,
    // so a background refresh can only ever carry the unsearched first page.
    // A book cached for another user (or project) is dropped first.
    QCoro::Task<ContactBookPtr> getCachedContactBookData(
        QString search = {}, int page = 1, std::optional<ClientsData> currentClientsData = std::nullopt,
        OnDeferredDone onDeferredDone = {});
    // Deletes the mini-CRM client, drops the cached book and tells every open
    // book; true when done.
    QCoro::Task<bool> removeClientContact(long long id);
    // Forgets the cached book (and cancels its running refresh), so that the
    // next read fetches, and tells every open book: for changes of the
    // clients made elsewhere (a save).
    QCoro::Task<> clientsChanged();
    ContactBookChanges* changes() { return &_changes; }
    QCoro::Task<> dispose();
    // The mini CRM's and the staff lists' addresses.
    QStringList addresses() const override;

private:
    QCoro::Task<ClientsData> _getClientsList(int page, QString search);
    QCoro::Task<std::vector<Employee>> _getEmployeesList();
    QCoro::Task<std::vector<Department>> _getDepartmentsList();

    std::unique_ptr<EmployeesAPIDataProvider> _employees;
    std::unique_ptr<DepartmentsDataProvider> _departments;
    CallbackCache<ContactBookPtr> _cache;
    // Whose book the cache holds: user id and project id.
    CacheOwner _cacheOwner;
    ContactBookChanges _changes;
};

}  // namespace softdesk
