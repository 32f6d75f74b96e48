/*
 * Stores a login's settings with the service and fetches them back, over two separate routes.
 * Saving sends an encoded copy through the provider's own client; loading signs in through
 * `_signIn` and picks the settings out of the matching account in the answer. Both bodies run as
 * coroutines inside serverCall and hold `this` as a raw pointer, so the provider must outlive the
 * task it returned.
 */
#include "data_providers/api_data_providers/cloud_settings_data_provider.h"

#include "base/app.h"
#include "base/app_logs.h"
#include "data_providers/api_data_providers/authentication_api_data_provider.h"
#include "env/env.h"

namespace softdesk {

// `url` is copied, not moved, since the sign-in provider needs it too; that provider gets a client
// of its own.
CloudSettingsDataProvider::CloudSettingsDataProvider(std::unique_ptr<ApiClient> apiClient, QString url)
    : APIDataProvider(std::move(apiClient)),
      _url(url),
      _signIn(std::make_unique<AuthenticationAPIDataProvider>(std::make_unique<ApiClient>(), url)) {}

// Defined here because the header only forward-declares AuthenticationAPIDataProvider, and
// unique_ptr needs the complete type to delete it.
CloudSettingsDataProvider::~CloudSettingsDataProvider() = default;

QCoro::Task<std::optional<Settings>> CloudSettingsDataProvider::loadSettingsFromCloud(QString login,
                                                                                      QString password,
                                                                                      LoginType loginType,
                                                                                      long long projectId) {
    return serverCall("CloudSettingsDataProvider:loadSettingsFromCloud",
                      [=, this]() -> QCoro::Task<std::optional<Settings>> {
                          auto signIn = _signIn->login(login, password, loginType);
                          const QList<Account> accounts = co_await std::move(signIn);
                          for (const Account& account : accounts) {
                              // The first matching id wins: with accounts 4 and 7 and projectId 7,
                              // account 4 is skipped and 7 decides the result.
                              if (account.id != projectId) continue;
                              if (!account.settings) co_return std::nullopt;
                              co_return *account.settings;
                          }
                          // Also reached when the account list is empty.
                          throw ModelError("the project is not among the login's accounts");
                      });
}

QCoro::Task<bool> CloudSettingsDataProvider::saveSettingsToCloud(QString login, Settings settings) {
    return serverCall("SaveSettingsToCloudDataProvider:saveSettingsToCloud",
                      "SaveSettingsToCloudDataProvider:saveSettingsToCloud", LogLevel::Debug,
                      [=, this]() -> QCoro::Task<bool> {
                          Json params = Json::object();
                          params["login"] = login.toStdString();
                          params["platform"] = kPlatformName;
                          params["settings"] = settings.toBase64().toStdString();
                          params["lang"] = settings.applicationSettings.lang.toStdString();
                          // Named locals: this compiler mishandles temporaries inside co_await.
                          const QString url = _url.isEmpty() ? Env::qvdBackendApi() : _url;
                          auto rpcTask = apiClient().rpc("saveSettings", url, params);
                          ApiResponse response = co_await std::move(rpcTask);
                          const Json result = response.result();
                          // A null answer stops here too, so false can only be the service's own
                          // false.
                          if (!result.is_boolean())
                              throw ModelError("saveSettings: \"result\" is not a flag");
                          co_return result.get<bool>();
                      });
}

}  // namespace softdesk
