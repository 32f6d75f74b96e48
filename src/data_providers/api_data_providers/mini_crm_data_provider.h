#pragma once

#include "api/api_data_provider.h"
#include "models/contact_book/client.h"
#include "models/contact_book/clients_data.h"
#include "models/contact_book/text_field_data.h"
#include "models/crm_call_data.h"
#include "models/user/user.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

namespace softdesk {

// The mini CRM's REST service (JSON-LD with Hydra collections): login,
// pages of clients, one client, save, removal and the caller lookup. Every
// failure reaches the caller as an ApiException.
class MiniCrmAPIDataProvider : public APIDataProvider {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kItemsPerPage = 50;
    // The application's own estimate of a token's life.
    static constexpr int kTokenLifetimeSeconds = 3600;
    // How the access record's expiry is written: a local time without zone.
    static constexpr const char* kExpiredFormat = "yyyy-MM-dd HH:mm:ss";

    // `baseUrl` empty: Env::miniCRM().
    explicit MiniCrmAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString baseUrl = {},
                                    Clock clock = {});

    // Logs in with the user's id (decimal text) and API token.
    QCoro::Task<MiniCrmAccess> getAccess(QString id, QString apiToken);
    QCoro::Task<ClientsData> getClientsList(int page, QString search, User user);
    QCoro::Task<Client> getClientById(QString id, User user);
    // Creates the client when `id` is absent, else replaces it. `kept` are the
    // client's directions of kinds the editor does not show; they are sent
    // back as they are so the save keeps them.
    QCoro::Task<Client> saveClient(User user, std::vector<TextFieldData> directions,
                                   std::optional<long long> id, QString fullName,
                                   std::vector<KeptClientContact> kept);
    QCoro::Task<> removeClientContact(User user, long long id);
    // The first client matching the number, or the client of `contactId`;
    // an empty card when none is found.
    QCoro::Task<CRMCallData> getCallerDataFromMiniCRM(User user, QString number,
                                                      std::optional<QString> contactId);
    QStringList addresses() const override { return {base()}; }

private:
    QString base() const;
    // The signed-in user's credentials replace whatever an earlier call left.
    void authorize(const User& user);

    QString _baseUrl;
    Clock _clock;
};

}  // namespace softdesk
