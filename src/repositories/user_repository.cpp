/*
 * Reads and writes the signed-in user through the store provider, and sends that user's presence
 * to the call distribution service. The report takes its values from the stored user, so a changed
 * status must be stored before sendTbxSipStatus is called.
 */
#include "repositories/user_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

// A null tbxDataProvider is replaced by a default one, so _tbx is set from here on.
// userDataProvider is not owned and must outlive the repository.
UserRepository::UserRepository(UserDataProvider* userDataProvider,
                               std::unique_ptr<TBXAPIDataProvider> tbxDataProvider)
    : _userDataProvider(userDataProvider),
      _tbx(tbxDataProvider ? std::move(tbxDataProvider) : std::make_unique<TBXAPIDataProvider>()) {}

std::optional<User> UserRepository::getUser() {
    log.d("UserRepository:getUser");
    return _userDataProvider->getUser();
}

bool UserRepository::isSavedLocally() {
    log.d("UserRepository:isSavedLocally");
    return _userDataProvider->isSaved();
}

QCoro::Task<> UserRepository::setUser(User user) {
    log.d("UserRepository:setUser");
    // The write is issued within the call itself, before the caller awaits the returned task.
    _userDataProvider->setUser(user);
    co_return;
}

namespace {
// The provider is shared with the report so it outlives the repository's
// owner if the process tears down mid-request.
QCoro::Task<> report(std::shared_ptr<TBXAPIDataProvider> tbx, QString projectId, QString sip, bool online) {
    try {
        auto setTbxSipStatusTask = tbx->setTbxSipStatus(projectId, sip, online);
        co_await std::move(setTbxSipStatusTask);
    } catch (...) {
        // Nobody awaits this coroutine, so an exception that left it would go unseen; it ends here
        // in the log.
        log.e("UserRepository:sendTbxSipStatus", ErrorInfo::fromCurrentException());
    }
}
}  // namespace

void UserRepository::sendTbxSipStatus() {
    log.d("UserRepository:sendTbxSipStatus");
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("UserRepository:sendTbxSipStatus: no signed-in user");
    // The task is dropped on purpose and the coroutine runs on by itself with its own copies of
    // the arguments. Any status other than online is reported as false.
    report(_tbx, QString::number(user->id), user->qvdSip, user->appStatus == AppStatus::online);
}

}  // namespace softdesk
