#pragma once

#include "data_providers/api_data_providers/messenger_api_data_provider.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace softdesk {

class UserDataProvider;

// The controllers' way to the messenger service: adds the signed-in
// manager's messenger id to each call.
class MessengerAPIRepository {
public:
    MessengerAPIRepository(std::unique_ptr<MessengerAPIDataProvider> dataProvider,
                           UserDataProvider* userDataProvider);

    // Both throw, before any request, without a stored user or messenger id,
    // and pass every failure of the call on.
    QCoro::Task<std::vector<MessengerDialog>> getOpenedDialogsByManager();
    QCoro::Task<int> getDialogsWithoutManager();

private:
    QString _getTarnId() const;

    std::unique_ptr<MessengerAPIDataProvider> _dataProvider;
    UserDataProvider* _userDataProvider;
};

}  // namespace softdesk
