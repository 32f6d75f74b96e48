#pragma once

#include "models/password.h"
#include "models/user/account.h"
#include "models/user/login_type.h"
#include "models/username.h"

#include <QList>
#include <QString>

#include <optional>

namespace softdesk {

// Which step the login page shows.
enum class LoginStatus { form, accounts };

// Progress of the current request (`canceled` is never set).
enum class SubmissionStatus { initial, inProgress, success, failure, canceled };

// The SIP login being submitted: the project's id and one of its SIP logins.
struct LoginAccountOption {
    long long accountId = 0;
    QString sipName;
    bool operator==(const LoginAccountOption&) const = default;
};

struct LoginState {
    LoginStatus status = LoginStatus::form;
    SubmissionStatus formStatus = SubmissionStatus::initial;
    Username username;
    Password password;
    LoginType loginType = LoginType::credentials;
    std::optional<QString> error;
    std::optional<QList<Account>> accounts;
    std::optional<LoginAccountOption> loginAccountOption;

    // A copy with the fields that `change` sets; every other field keeps its
    // value. (The error is only ever replaced, never cleared.)
    template <typename Change>
    LoginState copyWith(Change&& change) const {
        LoginState next = *this;
        change(next);
        return next;
    }

    // The login type takes no part: a state differing only in it is not published.
    bool operator==(const LoginState& o) const {
        return status == o.status && formStatus == o.formStatus && username == o.username &&
               password == o.password && error == o.error && accounts == o.accounts &&
               loginAccountOption == o.loginAccountOption;
    }
};

}  // namespace softdesk
