#pragma once

#include "api/api_exception.h"
#include "base/app_logs.h"
#include "data_providers/api_data_providers/mini_crm_data_provider.h"
#include "models/user/user.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace softdesk {

class UserDataProvider;

// The mini CRM for the rest of the application: keeps the signed-in user's
// access token fresh (it lives in the stored user) and offers the client
// operations. Base of the contact-book and caller-information repositories.
class MiniCrmRepository {
public:
    using Clock = std::function<QDateTime()>;

    MiniCrmRepository(UserDataProvider* userDataProvider, std::shared_ptr<MiniCrmAPIDataProvider> miniCrm,
                      Clock clock = {});
    virtual ~MiniCrmRepository();

    // The stored user with an access token valid for at least one more
    // whole minute.
    QCoro::Task<User> refreshUser();
    // Logs in again; the stored user afterwards.
    QCoro::Task<User> refreshAccess();
    // Logs in and stores the new access in the signed-in user's record.
    QCoro::Task<MiniCrmAccess> getAccess();

    // Page 1 (up to 50 clients) of the search.
    QCoro::Task<ClientsData> getClientsList(QString search);
    QCoro::Task<Client> getClientById(QString id);
    // `id` absent creates the client. `kept`: the client's directions the
    // editor does not show (ClientContacts::others), saved back unchanged.
    QCoro::Task<Client> saveClient(std::vector<TextFieldData> directions, std::optional<long long> id,
                                   QString fullName, std::vector<KeptClientContact> kept);

    // The addresses whose hosts this repository's data stands on.
    virtual QStringList addresses() const;

protected:
    // Runs a mini-CRM call with a fresh token; a token the service refuses
    // before its time (401) is renewed at once and the call made once more.
    template <typename T>
    QCoro::Task<T> withAccess(std::function<QCoro::Task<T>(User)> call) {
        // Named tasks and values only: g++ 12 destroys a temporary that lives
        // across a co_await twice when an exception leaves that co_await.
        auto refreshUserTask = refreshUser();
        User user = co_await std::move(refreshUserTask);
        std::optional<T> value;
        {
            QCoro::Task<T> first = call(user);
            try {
                T got = co_await std::move(first);
                value = std::move(got);
            } catch (const UnauthorizedRequest&) {
                log.d("MiniCrmRepository: the token was refused, renewing it");
            }
        }
        if (value) {
            T got = std::move(*value);
            co_return got;
        }
        auto refreshAccessTask = refreshAccess();
        User renewed = co_await std::move(refreshAccessTask);
        QCoro::Task<T> second = call(std::move(renewed));
        T got = co_await std::move(second);
        co_return got;
    }

    User storedUser(const char* tag) const;

    UserDataProvider* _userDataProvider;
    std::shared_ptr<MiniCrmAPIDataProvider> _miniCrm;
    Clock _clock;
};

}  // namespace softdesk
