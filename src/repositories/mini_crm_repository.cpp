/*
 * Keeps a usable access token in the stored user and runs the client operations with it.
 * refreshUser() decides whether the token will do; if not, refreshAccess() lets getAccess() log in
 * and write the new access to the store, then reads the user back. Each client operation hands a
 * lambda to withAccess(), which runs it with the refreshed user and, if the token is refused,
 * again with a renewed one.
 */
#include "repositories/mini_crm_repository.h"

#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

namespace {

// The same person in the same project: the access belongs to that pair.
bool sameUser(const User& a, const User& b) { return a.userId == b.userId && a.id == b.id; }

}  // namespace

// An empty clock is replaced by the system time, so _clock can be called without a check.
MiniCrmRepository::MiniCrmRepository(UserDataProvider* userDataProvider,
                                     std::shared_ptr<MiniCrmAPIDataProvider> miniCrm, Clock clock)
    : _userDataProvider(userDataProvider),
      _miniCrm(std::move(miniCrm)),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

MiniCrmRepository::~MiniCrmRepository() = default;

QStringList MiniCrmRepository::addresses() const { return _miniCrm ? _miniCrm->addresses() : QStringList(); }

User MiniCrmRepository::storedUser(const char* tag) const {
    std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error(std::string(tag) + ": nobody is signed in");
    return *user;
}

QCoro::Task<User> MiniCrmRepository::refreshUser() {
    log.d("MiniCrmRepository:refreshUser");
    const User user = storedUser("MiniCrmRepository:refreshUser");
    const QDateTime now = _clock();
    // Tested first because the expiry check below dereferences the access.
    if (!user.miniCrmAccess) {
        log.d("MiniCrmRepository:refreshUser request a new token");
        auto refreshAccessTask = refreshAccess();
        co_return co_await std::move(refreshAccessTask);
    }
    // The remaining seconds are divided as whole numbers: 59 seconds left give 0 and renew the
    // token, 60 give 1 and keep it. A time already past gives zero or less and renews too.
    const QDateTime expired =
        QDateTime::fromString(user.miniCrmAccess->expired, MiniCrmAPIDataProvider::kExpiredFormat);
    // An expiry that cannot be read is treated as past: a new token costs one login.
    if (expired.isValid() && now.secsTo(expired) / 60 >= 1) co_return user;
    log.d("MiniCrmRepository:refreshUser refresh old token");
    auto refreshAccessTask = refreshAccess();
    co_return co_await std::move(refreshAccessTask);
}

QCoro::Task<User> MiniCrmRepository::refreshAccess() {
    log.d("MiniCrmRepository:refreshAccess");
    // The returned access is dropped because getAccess() has already stored it; reading the store
    // again yields the complete user with it.
    auto getAccessTask = getAccess();
    co_await std::move(getAccessTask);
    co_return storedUser("MiniCrmRepository:refreshAccess");
}

QCoro::Task<MiniCrmAccess> MiniCrmRepository::getAccess() {
    log.d("MiniCrmRepository:getAccess");
    const User user = storedUser("MiniCrmRepository:getAccess");
    if (!user.apiToken || user.apiToken->isEmpty()) {
        throw std::runtime_error("MiniCrmRepository:getAccess: the user has no API token");
    }
    // Named task: no temporary lives across the co_await (see withAccess).
    QCoro::Task<MiniCrmAccess> login = _miniCrm->getAccess(QString::number(user.userId), *user.apiToken);
    const MiniCrmAccess access = co_await std::move(login);
    // Re-read: the record may have changed during the login. A user who
    // signed out, or another user who signed in meanwhile, keeps their record.
    const std::optional<User> current = _userDataProvider->getUser();
    // A changed project id counts as another user even when userId is the same. Leaving here skips
    // the write below.
    if (!current || !sameUser(*current, user)) {
        log.d("MiniCrmRepository:getAccess the signed-in user changed during the login");
        throw RequestCancelled();
    }
    // Built on the re-read record and not on `user`, so other fields changed during the login are
    // not overwritten with old values.
    _userDataProvider->setUser(current->copyWith({.miniCrmAccess = access}));
    co_return access;
}

QCoro::Task<ClientsData> MiniCrmRepository::getClientsList(QString search) {
    log.d("MiniCrmRepository: getClientsList");
    // The search text is captured by value and not moved out, because withAccess() may run the
    // lambda a second time.
    QCoro::Task<ClientsData> task = withAccess<ClientsData>(
        [this, search](User user) { return _miniCrm->getClientsList(1, search, std::move(user)); });
    ClientsData data = co_await std::move(task);
    co_return data;
}

QCoro::Task<Client> MiniCrmRepository::getClientById(QString id) {
    log.d("MiniCrmRepository: getClientById");
    QCoro::Task<Client> task =
        withAccess<Client>([this, id](User user) { return _miniCrm->getClientById(id, std::move(user)); });
    Client client = co_await std::move(task);
    co_return client;
}

QCoro::Task<Client> MiniCrmRepository::saveClient(std::vector<TextFieldData> directions,
                                                  std::optional<long long> id, QString fullName,
                                                  std::vector<KeptClientContact> kept) {
    log.d("MiniCrmRepository: saveClient");
    // A repeat after a refused token sends the same contacts, id and name; just the user differs.
    // The user is the first argument here, but the last in the other two client calls.
    QCoro::Task<Client> task = withAccess<Client>([this, directions, id, fullName, kept](User user) {
        return _miniCrm->saveClient(std::move(user), directions, id, fullName, kept);
    });
    Client client = co_await std::move(task);
    co_return client;
}

}  // namespace softdesk
