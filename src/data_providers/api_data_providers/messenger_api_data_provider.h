#pragma once

#include "api/api_data_provider.h"
#include "models/messenger/messenger_dialog.h"

#include <vector>

namespace softdesk {

// The messenger service's dialog figures of one manager (Env.tarn).
class MessengerAPIDataProvider : public APIDataProvider {
public:
    explicit MessengerAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // The manager's open dialogs, the server's last one first. Throws the ApiException.
    QCoro::Task<std::vector<MessengerDialog>> getOpenedDialogsByManager(QString managerId);
    // The queued dialogs that no manager has taken. Throws the ApiException.
    QCoro::Task<int> getDialogsWithoutManager(QString managerId);

private:
    QString url() const;

    QString _url;
};

}  // namespace softdesk
