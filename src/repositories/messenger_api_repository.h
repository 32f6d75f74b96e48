#pragma once

#include "data_providers/api_data_providers/messenger_api_data_provider.h"
#include "repositories/mini_crm_repository.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace softdesk {

class UserDataProvider;

// The controllers' way to the messenger service and to SMS: adds the
// signed-in manager's messenger id (read from the stored user at every
// call) to each call. Every operation that needs that id throws, before any
// request, without a stored user or messenger id; every failure of the call
// is passed on unchanged. The mini-CRM operations of its base are its own
// (a provider of its own), unused by the chats.
class MessengerAPIRepository : public MiniCrmRepository {
public:
    // `miniCrm` absent: one with its own ApiClient.
    MessengerAPIRepository(std::unique_ptr<MessengerAPIDataProvider> dataProvider,
                           UserDataProvider* userDataProvider,
                           std::shared_ptr<MiniCrmAPIDataProvider> miniCrm = nullptr);

    QCoro::Task<MessengerDialogChat> getOpenedDialog(QString dialogId);
    // The server's last dialog first.
    QCoro::Task<std::vector<MessengerDialog>> getOpenedDialogsByManager();
    QCoro::Task<int> getDialogsWithoutManager();
    // The id of the dialog the server assigned.
    QCoro::Task<QString> assignFreeDialogToManager();
    QCoro::Task<bool> requestContactDetails(QString dialogId);
    // `text`: RequestPhoneNumberOptions::getMessage of the chosen language.
    QCoro::Task<bool> requestPhoneNumber(QString dialogId, QString text);
    // `message`: the note to the receiving manager.
    QCoro::Task<bool> transferDialog(QString dialogId, QString message, long long projectId,
                                     QString toManagerId);
    QCoro::Task<bool> closeDialog(QString dialogId);
    QCoro::Task<bool> sendMessage(QString dialogId, QString text);
    // The client's closed dialog before `dialogId`; nothing when none is left.
    QCoro::Task<std::optional<MessengerHistoryDialogChat>> getOpenedDialogHistory(QString clientId,
                                                                                  QString dialogId);
    // `from`/`transport`: the sender's SMSMessengerNumber nAlias/integration.
    // The id of the new SMS dialog.
    QCoro::Task<QString> initiateSmsDialog(long long projectId, QString from, QString to, QString text,
                                           QString transport);
    // Needs no messenger id.
    QCoro::Task<std::vector<SMSMessengerIntegration>> getActiveSMSIntegrations(long long projectId);
    QCoro::Task<std::vector<SMSMessengerNumber>> getNumbersForSms(long long projectId);
    // Records `phone` for the dialog's client in the CRM (project and staff
    // from the stored user). Throws without a stored user.
    QCoro::Task<std::optional<QString>> fillUpMessengerData(MessengerDialog dialog, QString phone);

    // The messenger service's and the back end's addresses (the dialogs).
    QStringList messengerAddresses() const;
    // Those and the mini CRM's.
    QStringList addresses() const override;

private:
    QString _getTarnId() const;

    std::unique_ptr<MessengerAPIDataProvider> _dataProvider;
};

}  // namespace softdesk
