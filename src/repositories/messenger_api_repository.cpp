/*
 * Forwards chat and SMS operations to the data provider, mostly in the same three steps: read the
 * manager's id from the stored user, pass it on with the arguments, await the result. Two
 * operations differ: getActiveSMSIntegrations() sends just the project, and fillUpMessengerData()
 * sends other fields of the stored user instead of the messenger id. No user or id is kept between
 * calls, so a new sign-in counts from the next call on.
 */
#include "repositories/messenger_api_repository.h"

#include "base/app_logs.h"
#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

// Empty without a data provider, in which case addresses() returns just the base's part.
QStringList MessengerAPIRepository::messengerAddresses() const {
    return _dataProvider ? _dataProvider->addresses() : QStringList();
}

// The messenger's addresses come first and the two lists are joined as they are, so an address
// present in both appears twice.
QStringList MessengerAPIRepository::addresses() const {
    return messengerAddresses() + MiniCrmRepository::addresses();
}

// The condition is evaluated before the chosen branch moves from miniCrm, so the pointer is still
// intact when tested. No clock is passed on, which leaves the base on the system time.
MessengerAPIRepository::MessengerAPIRepository(std::unique_ptr<MessengerAPIDataProvider> dataProvider,
                                               UserDataProvider* userDataProvider,
                                               std::shared_ptr<MiniCrmAPIDataProvider> miniCrm)
    : MiniCrmRepository(userDataProvider,
                        miniCrm ? std::move(miniCrm)
                                : std::make_shared<MiniCrmAPIDataProvider>(std::make_unique<ApiClient>())),
      _dataProvider(std::move(dataProvider)) {}

// Fails in two cases: no stored user, or a user whose tarnId is absent or an empty string. The
// callers run it before they touch the data provider, and since they are coroutines the exception
// surfaces when their task is awaited.
QString MessengerAPIRepository::_getTarnId() const {
    log.d("MessengerAPIRepository:_getTarnId");
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("MessengerAPIRepository: no user is stored");
    // The presence test has to stay first, because dereferencing an empty optional is undefined
    // behaviour.
    if (!user->tarnId || user->tarnId->isEmpty())
        throw std::runtime_error("MessengerAPIRepository: the user has no messenger id");
    return *user->tarnId;
}

// The dialog id is taken by value because the coroutine can be suspended after the caller's own
// variable is gone; the frame keeps this copy until the call ends. The other operations take their
// arguments by value for the same reason.
QCoro::Task<MessengerDialogChat> MessengerAPIRepository::getOpenedDialog(QString dialogId) {
    log.d("MessengerAPIRepository:getOpenedDialog");
    // Held as a local so that the string lives across the await. A user change during the request
    // does not alter the id this call was made with.
    const QString managerId = _getTarnId();
    auto task = _dataProvider->getOpenedDialog(managerId, dialogId);
    co_return co_await task;
}

QCoro::Task<std::vector<MessengerDialog>> MessengerAPIRepository::getOpenedDialogsByManager() {
    log.d("MessengerAPIRepository:getOpenedDialogsByManager");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->getOpenedDialogsByManager(managerId);
    co_return co_await task;
}

QCoro::Task<int> MessengerAPIRepository::getDialogsWithoutManager() {
    log.d("MessengerAPIRepository:getDialogsWithoutManager");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->getDialogsWithoutManager(managerId);
    co_return co_await task;
}

QCoro::Task<QString> MessengerAPIRepository::assignFreeDialogToManager() {
    log.d("MessengerAPIRepository:assignFreeDialogToManager");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->assignFreeDialogToManager(managerId);
    co_return co_await task;
}

QCoro::Task<bool> MessengerAPIRepository::requestContactDetails(QString dialogId) {
    log.d("MessengerAPIRepository:requestContactDetails");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->requestContactDetails(managerId, dialogId);
    co_return co_await task;
}

QCoro::Task<bool> MessengerAPIRepository::requestPhoneNumber(QString dialogId, QString text) {
    log.d("MessengerAPIRepository:requestPhoneNumber");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->requestPhoneNumber(managerId, dialogId, text);
    co_return co_await task;
}

QCoro::Task<bool> MessengerAPIRepository::transferDialog(QString dialogId, QString message,
                                                         long long projectId, QString toManagerId) {
    log.d("MessengerAPIRepository:transferDialog");
    const QString managerId = _getTarnId();
    // Here the provider takes the dialog before the manager, the reverse of closeDialog() and
    // sendMessage(). Both are QString, so a swap would still compile.
    auto task = _dataProvider->transferDialog(dialogId, managerId, message, projectId, toManagerId);
    co_return co_await task;
}

QCoro::Task<bool> MessengerAPIRepository::closeDialog(QString dialogId) {
    log.d("MessengerAPIRepository:closeDialog");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->closeDialog(managerId, dialogId);
    co_return co_await task;
}

QCoro::Task<bool> MessengerAPIRepository::sendMessage(QString dialogId, QString text) {
    log.d("MessengerAPIRepository:sendMessage");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->sendMessage(managerId, dialogId, text);
    co_return co_await task;
}

QCoro::Task<std::optional<MessengerHistoryDialogChat>> MessengerAPIRepository::getOpenedDialogHistory(
    QString clientId, QString dialogId) {
    log.d("MessengerAPIRepository:getOpenedDialogHistory");
    const QString managerId = _getTarnId();
    // The order is manager, client, dialog: three strings the compiler cannot tell apart.
    auto task = _dataProvider->getHistoryDialogsByClientId(managerId, clientId, dialogId);
    co_return co_await task;
}

QCoro::Task<QString> MessengerAPIRepository::initiateSmsDialog(long long projectId, QString from, QString to,
                                                               QString text, QString transport) {
    log.d("MessengerAPIRepository:initiateSmsDialog");
    const QString managerId = _getTarnId();
    // The project goes before the manager here, and five strings follow it in a row, so their
    // order has to be checked by eye against the provider.
    auto task = _dataProvider->initiateSmsDialog(projectId, managerId, from, to, text, transport);
    co_return co_await task;
}

QCoro::Task<std::vector<SMSMessengerIntegration>> MessengerAPIRepository::getActiveSMSIntegrations(
    long long projectId) {
    log.d("MessengerAPIRepository:getActiveSMSIntegrations");
    // Does not call _getTarnId(), so it also works for a user without a messenger id, for whom
    // getNumbersForSms() on the same project throws.
    auto task = _dataProvider->getActiveSMSIntegrations(projectId);
    co_return co_await task;
}

QCoro::Task<std::vector<SMSMessengerNumber>> MessengerAPIRepository::getNumbersForSms(long long projectId) {
    log.d("MessengerAPIRepository:getNumbersForSms");
    const QString managerId = _getTarnId();
    auto task = _dataProvider->getNumbersForSms(projectId, managerId);
    co_return co_await task;
}

QCoro::Task<std::optional<QString>> MessengerAPIRepository::fillUpMessengerData(MessengerDialog dialog,
                                                                                QString phone) {
    log.d("MessengerAPIRepository:fillUpMessengerData");
    // Reads the user directly instead of through _getTarnId(), so a missing messenger id does not
    // stop the phone from being recorded.
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("MessengerAPIRepository: no user is stored");
    // The phone comes from the argument and not from the dialog, while id and staffId come from
    // the user read just above.
    auto task = _dataProvider->fillUpMessengerData(dialog.fio, dialog.userName, phone, dialog.integrationName,
                                                   user->id, user->staffId, dialog.googleClientId);
    co_return co_await task;
}

}  // namespace softdesk
