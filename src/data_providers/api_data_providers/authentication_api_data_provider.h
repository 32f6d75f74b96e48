#pragma once

#include "api/api_data_provider.h"
#include "models/user/account.h"
#include "models/user/login_type.h"

#include <QList>
#include <QStringList>

namespace softdesk {

// The sign-in calls of the back end: the credentials check with the user's
// projects, the SIP password of a chosen SIP login and the sign-out.
class AuthenticationAPIDataProvider : public APIDataProvider {
public:
    // `url` replaces Env.qvdBackendApi (tests).
    explicit AuthenticationAPIDataProvider(std::unique_ptr<ApiClient> apiClient = nullptr, QString url = {});

    // "qvdApplicationGetSips": the projects of the login, ordered. Catches
    // nothing: the client's failure or a ModelError of the answer reaches
    // the caller as thrown.
    QCoro::Task<QList<Account>> login(QString login, QString password, LoginType loginType);
    // "qvdApplicationAuthSips": the SIP password of the first answer element.
    // Throws the ApiException.
    QCoro::Task<QString> authSips(QString login, QString password, QStringList sips, LoginType loginType);
    // "qvdApplicationLogout": the answer's flag. Throws the ApiException.
    QCoro::Task<bool> logout(QStringList sips, long long projectId);

    // What stands for the password on the wire: the SIP-account hash over
    // the realm for a SIP login typed on the form, the password hash for
    // everything else.
    static QString passwordHash(const QString& login, const QString& password, LoginType loginType,
                                const QString& timestamp, const QString& realm);
    // Moves each project with the QVD product and SIP logins in front of the
    // directly preceding run whose host sorts strictly before its own.
    static QList<Account> orderAccounts(const QList<Account>& accounts);

private:
    QString url() const;
    QString _url;
};

}  // namespace softdesk
