#pragma once

#include "bloc/login/login_bloc.h"
#include "bloc/login/login_state.h"
#include "ui/painting/gradients.h"

#include <QList>
#include <QPointer>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace softdesk {

class AuthenticationRepository;
class CircularIndicator;
class GoogleSignInButton;
class HyperlinkButton;
class LoginField;
class PasswordField;
class PrimaryButton;
class PrivacyPolicy;
class SipAccountCard;
class SnackBar;
class SvgPicture;
class TrLabel;

// The page of "/login": the credentials form or, once the server returned
// the user's projects, the choice of a SIP login. It turns input into
// LoginBloc events and shows the controller's errors and the notice the
// route passed in (a forced sign-out). It never navigates: a successful
// choice makes the session authenticated and the root view moves on.
class LoginView : public RadialGradientsBackground {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 120;
    static constexpr double kLogoWidth = 210;

    // The page's own LoginBloc is made over `repository`; the notice (empty
    // after a plain sign-out) is shown once, after the first frame.
    LoginView(AuthenticationRepository* repository, QString message = {}, QString link = {},
              QString linkText = {}, QWidget* parent = nullptr);
    ~LoginView() override;

    LoginBloc* bloc() const { return _bloc.get(); }

    // The submit rule of the button and of Enter in either field.
    void submit();

    // The parts, for tests and screenshots.
    bool showsAccountForm() const;
    SvgPicture* logo() const { return _logo; }
    LoginField* usernameField() const { return _username; }
    PasswordField* passwordField() const { return _password; }
    HyperlinkButton* forgotPasswordLink() const { return _forgot; }
    PrimaryButton* loginButton() const { return _loginButton; }
    GoogleSignInButton* googleButton() const { return _googleButton; }
    CircularIndicator* progressIndicator() const { return _progress; }
    PrivacyPolicy* loginPrivacyPolicy() const { return _loginPrivacy; }
    QToolButton* backButton() const { return _back; }
    TrLabel* accountsTitle() const { return _accountsTitle; }
    QScrollArea* accountsScrollArea() const { return _accountsScroll; }
    PrivacyPolicy* accountsPrivacyPolicy() const { return _accountsPrivacy; }
    const QList<SipAccountCard*>& accountCards() const { return _cards; }
    // The project title rows: host and departments labels, in list order.
    const QList<QLabel*>& projectHosts() const { return _hosts; }
    const QList<QLabel*>& projectDepartments() const { return _departments; }
    const QList<TrLabel*>& noSipRows() const { return _noSip; }
    // How many failure alerts the page has shown (tests).
    int failureAlertsShown() const { return _failureAlerts; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildLoginForm();
    QWidget* buildAccountForm();
    void onState();
    void showLoginForm(const LoginState& state, const LoginState& previous);
    void showAccountForm(const LoginState& state, const LoginState& previous);
    void rebuildAccounts(const QList<Account>& accounts);
    void onCardTapped(const Account& account, const QString& sipName);
    void announceFailure(const LoginState& state);
    void restyle();
    void retranslate();

    std::unique_ptr<LoginBloc> _bloc;
    QString _message;
    QString _link;
    QString _linkText;
    bool _shownOnce = false;
    bool _noticeScheduled = false;
    QPointer<SnackBar> _notice;
    LoginState _lastState;
    int _failureAlerts = 0;

    QStackedWidget* _pages = nullptr;
    QWidget* _loginForm = nullptr;
    QWidget* _accountForm = nullptr;
    SvgPicture* _logo = nullptr;
    LoginField* _username = nullptr;
    PasswordField* _password = nullptr;
    HyperlinkButton* _forgot = nullptr;
    PrimaryButton* _loginButton = nullptr;
    GoogleSignInButton* _googleButton = nullptr;
    CircularIndicator* _progress = nullptr;
    PrivacyPolicy* _loginPrivacy = nullptr;
    QToolButton* _back = nullptr;
    TrLabel* _accountsTitle = nullptr;
    QScrollArea* _accountsScroll = nullptr;
    QWidget* _accountsList = nullptr;
    PrivacyPolicy* _accountsPrivacy = nullptr;
    std::optional<QList<Account>> _shownAccounts;
    QList<SipAccountCard*> _cards;
    QList<QLabel*> _hosts;
    QList<QLabel*> _departments;
    QList<TrLabel*> _noSip;
};

}  // namespace softdesk
