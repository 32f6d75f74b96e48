#pragma once

#include "api/api_data_provider.h"
#include "models/messenger/messenger_dialog.h"
#include "models/messenger/messenger_dialog_chat.h"
#include "models/messenger/messenger_history_dialog_chat.h"
#include "models/messenger/sms_messenger_integration.h"
#include "models/messenger/sms_messenger_number.h"

#include <optional>
#include <vector>

namespace softdesk {

// The messenger service (Env.tarn) and the back end's SMS and CRM calls
// (Env.qvdBackendApi). Every call throws the failure as its ApiException;
// a boolean answer that is not a boolean is a failure, never false.
class MessengerAPIDataProvider : public APIDataProvider {
public:
    // `url` / `backendUrl` replace the configured endpoints (tests).
    explicit MessengerAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {},
                                      QString backendUrl = {});

    QCoro::Task<MessengerDialogChat> getOpenedDialog(QString managerId, QString dialogId);
    // The manager's open dialogs, the server's last one first.
    QCoro::Task<std::vector<MessengerDialog>> getOpenedDialogsByManager(QString managerId);
    // The queued dialogs that no manager has taken.
    QCoro::Task<int> getDialogsWithoutManager(QString managerId);
    // The id of the dialog the server assigned to the manager.
    QCoro::Task<QString> assignFreeDialogToManager(QString managerId);
    QCoro::Task<bool> requestContactDetails(QString managerId, QString dialogId);
    QCoro::Task<bool> requestPhoneNumber(QString managerId, QString dialogId, QString text);
    QCoro::Task<bool> transferDialog(QString dialogId, QString fromManagerId, QString message,
                                     long long projectId, QString toManagerId);
    QCoro::Task<bool> closeDialog(QString managerId, QString dialogId);
    QCoro::Task<bool> sendMessage(QString managerId, QString dialogId, QString msg);
    // The closed dialog of the client before `dialogId`; nothing when there
    // is none.
    QCoro::Task<std::optional<MessengerHistoryDialogChat>> getHistoryDialogsByClientId(QString managerId,
                                                                                       QString clientId,
                                                                                       QString dialogId);
    // The id of the new SMS dialog.
    QCoro::Task<QString> initiateSmsDialog(long long projectId, QString managerId, QString from, QString to,
                                           QString text, QString transport);
    // The project's SMS integrations that are on, in the server's order.
    QCoro::Task<std::vector<SMSMessengerIntegration>> getActiveSMSIntegrations(long long projectId);
    QCoro::Task<std::vector<SMSMessengerNumber>> getNumbersForSms(long long projectId, QString managerId);
    QCoro::Task<std::optional<QString>> fillUpMessengerData(QString fio, QString userName, QString phone,
                                                            QString messengerName, long long projectId,
                                                            long long staffId, QString clientId);
    QStringList addresses() const override { return {url(), backendUrl()}; }

private:
    QString url() const;
    QString backendUrl() const;

    QString _url;
    QString _backendUrl;
};

}  // namespace softdesk
