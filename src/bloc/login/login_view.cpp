/*
 * Shows the login page as a stack of two pages, the credentials form and the list of SIP logins,
 * and lets LoginBloc's state decide which one is visible. Edits, clicks and taps become events;
 * published states come back through onState(), which compares each with the previous one so that
 * resets and failures are acted on once. Account cards are rebuilt only when the list differs from
 * the one shown. Fonts and the list's height follow the display through restyle(), texts follow
 * the language through retranslate(). On destruction the controller moves into a task that closes
 * it after the page is gone.
 */
#include "bloc/login/login_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/login/google_sign_in_button.h"
#include "bloc/login/sip_account_card.h"
#include "env/env.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/elided_label.h"
#include "ui/elements/tr_label.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/privacy_policy.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace softdesk {

namespace {
// The username's error shows only for a password sign-in (after a Google
// attempt the input holds the spent code), once edited and invalid.
QString usernameError(const LoginState& s) {
    // An empty result means no error; the fields' callbacks turn it into nullopt. An untouched
    // field is pristine and shows nothing, though its empty text may be invalid.
    if (s.loginType != LoginType::credentials || s.username.isPure() || s.username.isValid()) return {};
    return trKey(s.username.errorText());
}
QString passwordError(const LoginState& s) {
    if (s.password.isPure() || s.password.isValid()) return {};
    return trKey(s.password.errorText());
}

// A scroll area that shows the page's background through it.
QScrollArea* transparentScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is resized to the viewport's width, so only the height ever needs scrolling.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}
// QScrollArea::setWidget turns the widget's background filling on.
void setTransparentWidget(QScrollArea* scroll, QWidget* content) {
    scroll->setWidget(content);
    // Has to come after setWidget(), which would undo it.
    content->setAutoFillBackground(false);
}
QWidget* transparentWidget() {
    auto* w = new QWidget();
    w->setAutoFillBackground(false);
    return w;
}

// The bloc is taken by value, so the coroutine's frame owns it and it outlasts the destructor that
// started the task.
QCoro::Task<> closeAndRelease(std::unique_ptr<LoginBloc> bloc) {
    // The controller lives until its close has run.
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}
}  // namespace

// Members are initialized in the order of their declaration, and _lastState reads _bloc, so _bloc
// must be declared before it.
LoginView::LoginView(AuthenticationRepository* repository, QString message, QString link, QString linkText,
                     QWidget* parent)
    : RadialGradientsBackground(parent),
      _bloc(std::make_unique<LoginBloc>(repository)),
      _message(std::move(message)),
      _link(std::move(link)),
      _linkText(std::move(linkText)),
      _lastState(_bloc->state()) {
    setObjectName("LoginView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(this);
    _pages->setObjectName("LoginViewPages");
    _loginForm = buildLoginForm();
    _accountForm = buildAccountForm();
    _pages->addWidget(_loginForm);
    _pages->addWidget(_accountForm);
    layout->addWidget(_pages);

    // Connected after both pages are built, because onState() reaches into the widgets of either
    // one.
    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { onState(); });
    followDisplay(this, [this] { restyle(); });
    // The controller's first state was there before the connection, so it is applied by hand.
    onState();
}

LoginView::~LoginView() {
    // The route's notice belongs to this page.
    if (_notice && _notice->isVisible()) _notice->dismiss();
    // The bloc lives on in the task below, and a state published while it closes must not reach a
    // view that is being destroyed.
    _bloc->disconnect(this);
    startTask(closeAndRelease(std::move(_bloc)), "LoginView:dispose");
}

QWidget* LoginView::buildLoginForm() {
    QScrollArea* scroll = transparentScrollArea(nullptr);
    scroll->setObjectName("LoginForm");
    QWidget* content = transparentWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 8);
    column->setSpacing(0);

    // The height follows from the width at 64 to 210: a width of 210 gives 64, one of 105 gives
    // 32. The multiplication comes first because 64 / 210 in whole numbers is 0.
    _logo = new SvgPicture("assets/images/logo/logo_big.svg", kLogoWidth * 64 / 210, kLogoWidth,
                           PictureFit::contain);
    _logo->setObjectName("LoginLogo");
    // This stretch and the equal one below the Google button share the free height, which centres
    // the form and leaves the privacy text at the bottom.
    column->addStretch(1);
    column->addWidget(_logo, 0, Qt::AlignHCenter);
    column->addSpacing(32);

    auto submitOnEnter = [this](const QString&) { submit(); };
    // The error callback ignores the text it is given and asks the controller's state, so the
    // field and showLoginForm() agree on the error. The username is trimmed before it is sent on.
    _username = new LoginField(
        tr("SIP account name / Email"), tr("Username"), kMaxLength,
        [this](const QString&) -> std::optional<QString> {
            const QString e = usernameError(_bloc->state());
            return e.isEmpty() ? std::nullopt : std::optional<QString>(e);
        },
        [this](const QString& text) { _bloc->add(LoginUsernameChanged{text.trimmed()}); }, submitOnEnter);
    // Works like the username field, but the text goes to the controller untrimmed.
    _password = new PasswordField(
        tr("Password"), tr("Password"), kMaxLength,
        [this](const QString&) -> std::optional<QString> {
            const QString e = passwordError(_bloc->state());
            return e.isEmpty() ? std::nullopt : std::optional<QString>(e);
        },
        [this](const QString& text) { _bloc->add(LoginPasswordChanged{text}); }, submitOnEnter);
    column->addWidget(_username);
    column->addSpacing(4);
    column->addWidget(_password);

    _forgot = new HyperlinkButton(tr("Forgot your password?"), Env::forgotPassword(), styles::kGreen, 14);
    _forgot->setObjectName("ForgotPasswordLink");
    column->addSpacing(4);
    column->addWidget(_forgot, 0, Qt::AlignRight);
    column->addSpacing(16);

    // Takes the place of the two buttons while a request runs; showLoginForm() shows either it or
    // them.
    _progress = new CircularIndicator(styles::kGreen);
    _progress->setObjectName("LoginProgress");
    _progress->setFixedSize(_progress->sizeHint());
    _progress->hide();
    column->addWidget(_progress, 0, Qt::AlignHCenter);

    _loginButton = new PrimaryButton(
        tr("Login"), [this] { submit(); }, 0, 48, true, 18);
    _loginButton->setObjectName("LoginButton");
    _loginButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _loginButton->setFixedHeight(48);
    column->addWidget(_loginButton);
    column->addSpacing(12);

    _googleButton = new GoogleSignInButton([this] { _bloc->add(RequestToGoogleSignIn{}); });
    column->addWidget(_googleButton);
    column->addStretch(1);

    _loginPrivacy = new PrivacyPolicy();
    column->addWidget(_loginPrivacy);
    setTransparentWidget(scroll, content);
    return scroll;
}

QWidget* LoginView::buildAccountForm() {
    QWidget* form = transparentWidget();
    form->setObjectName("AccountForm");
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout();
    header->setSpacing(4);
    _back = new QToolButton(form);
    _back->setObjectName("AccountFormBack");
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    _back->setIcon(kitIcon("arrow_back", styles::kText, 24));
    _back->setIconSize(QSize(24, 24));
    _back->setStyleSheet(
        "QToolButton { border: none; background: transparent; padding: 8px; }"
        "QToolButton:hover, QToolButton:pressed { background: rgba(0, 0, 0, 20); border-radius: 20px; }");
    // The view does not switch pages itself: the reset state comes back through onState(), which
    // shows the form and empties the fields.
    connect(_back, &QToolButton::clicked, this, [this] { _bloc->add(LoginReset{}); });
    _accountsTitle = new TrLabel("Select SIP account:", form);
    _accountsTitle->setObjectName("AccountFormTitle");
    header->addWidget(_back);
    header->addWidget(_accountsTitle, 1);
    column->addLayout(header);

    _accountsScroll = transparentScrollArea(form);
    _accountsScroll->setObjectName("AccountFormList");
    _accountsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // An empty widget holds the place until rebuildAccounts() puts the first list here.
    setTransparentWidget(_accountsScroll, transparentWidget());
    column->addWidget(_accountsScroll);
    column->addStretch(1);

    _accountsPrivacy = new PrivacyPolicy(form);
    column->addWidget(_accountsPrivacy);
    return form;
}

bool LoginView::showsAccountForm() const { return _pages->currentWidget() == _accountForm; }

// Shared by the login button and by Enter in either field.
void LoginView::submit() {
    const LoginState& s = _bloc->state();
    // A check already running is not started twice (Enter while it runs).
    if (s.formStatus == SubmissionStatus::inProgress) return;
    // The fields' own texts: the controller handles the last edits after
    // this, before the submit.
    if (!Username::dirty(_username->text().trimmed()).isValid() ||
        !Password::dirty(_password->text()).isValid())
        return;
    log.d("LoginView:submit");
    // Shown from the event loop, after the current input event is done. With `this` as the context
    // the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { SnackBarInfo::show(this, tr("Authentication in progress")); });
    _bloc->add(LoginSubmitted{});
}

void LoginView::onState() {
    // A copy, so the values stay the same while the widgets below are updated.
    const LoginState state = _bloc->state();
    // The new state is stored before any widget is touched, so a nested call would compare with
    // this state and not with an older one.
    const LoginState previous = std::exchange(_lastState, state);
    // A successful check resets the form's fields.
    if (state.formStatus == SubmissionStatus::success) {
        // Only the widgets are emptied here. The controller's state still holds the credentials,
        // which are needed again to confirm the chosen project.
        _username->setTextSilently({});
        _password->setTextSilently({});
    }
    if (state.status == LoginStatus::form) {
        showLoginForm(state, previous);
    } else {
        showAccountForm(state, previous);
    }
}

void LoginView::showLoginForm(const LoginState& state, const LoginState& previous) {
    _pages->setCurrentWidget(_loginForm);
    // An input that turns pristine is the form's reset (the back arrow, a
    // spent Google code): the field follows it, so what it shows is what
    // would be sent. One that stays pristine is no reset: the controller
    // may simply not have handled the typing yet.
    const auto reset = [](const auto& now, const auto& before) {
        // An edited "abc" that becomes pristine and empty is a reset; pristine and empty both
        // before and now is not. A pristine input whose value changed counts as well.
        return now.isPure() && (!before.isPure() || now.value() != before.value());
    };
    if (reset(state.username, previous.username) && _username->text() != state.username.value()) {
        _username->setTextSilently(state.username.value());
    }
    if (reset(state.password, previous.password) && _password->text() != state.password.value()) {
        _password->setTextSilently(state.password.value());
    }
    // Set on each state, so an error disappears as soon as the input becomes valid or pristine.
    _username->setErrorText(usernameError(state));
    _password->setErrorText(passwordError(state));
    const bool busy = state.formStatus == SubmissionStatus::inProgress;
    _progress->setVisible(busy);
    _loginButton->setVisible(!busy);
    _googleButton->setVisible(!busy);
    // Each failed attempt once: an attempt always passes through another state.
    if (state.formStatus == SubmissionStatus::failure && !(state == previous)) announceFailure(state);
}

void LoginView::showAccountForm(const LoginState& state, const LoginState& previous) {
    _pages->setCurrentWidget(_accountForm);
    // A state without a list is shown as an empty one.
    const QList<Account> accounts = state.accounts.value_or(QList<Account>{});
    // The same list keeps its cards, so a choice or a failure does not replace the card under the
    // pointer. The first list is built even when empty, as _shownAccounts is unset until then.
    if (!_shownAccounts || *_shownAccounts != accounts) rebuildAccounts(accounts);
    // A failed choice once: tapping another card after it keeps the failure
    // status but is not a new failure.
    const bool sameFailure = previous.status == LoginStatus::accounts &&
                             previous.formStatus == SubmissionStatus::failure &&
                             !previous.loginAccountOption && previous.error == state.error;
    // Example: a choice fails, its option is cleared and the failure is announced. The next tap
    // sets an option and keeps the failure status; the previous state has no option and the same
    // error, so nothing is shown. If that choice fails too, the previous state does have an
    // option, and the failure is announced again.
    if (state.formStatus == SubmissionStatus::failure && !sameFailure) announceFailure(state);
}

void LoginView::rebuildAccounts(const QList<Account>& accounts) {
    _shownAccounts = accounts;
    // These lists hold plain pointers into the old widget, which is deleted below. They are
    // emptied here so that restyle() does not walk over dead labels and cards.
    _cards.clear();
    _hosts.clear();
    _departments.clear();
    _noSip.clear();
    QWidget* list = transparentWidget();
    list->setObjectName("AccountFormGroups");
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(4, 4, 12, 8);
    column->setSpacing(8);
    for (const Account& account : accounts) {
        auto* title = new QVBoxLayout();
        title->setContentsMargins(8, 4, 8, 0);
        title->setSpacing(0);
        auto* host = new ElidedLabel(account.host, list);
        host->setObjectName("AccountHost");
        title->addWidget(host);
        _hosts << host;
        // A project without departments gets no second title line, so _departments can be shorter
        // than _hosts.
        if (!account.departments.isEmpty()) {
            QStringList names;
            for (const AccountDepartment& d : account.departments)
                names << d.name;
            auto* departments = new ElidedLabel(names.join(", "), list);
            departments->setObjectName("AccountDepartments");
            title->addWidget(departments);
            _departments << departments;
        }
        column->addLayout(title);
        // A project with no SIP logins gets a greyed note and a divider but no card, so it cannot
        // be chosen.
        if (account.sipForQvd.isEmpty()) {
            auto* none = new TrLabel("No sip accounts", list);
            none->setObjectName("AccountNoSip");
            none->setEnabled(false);
            none->setContentsMargins(8, 4, 8, 4);
            column->addWidget(none);
            _noSip << none;
            auto* divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet("color: rgba(0, 0, 0, 31);");
            column->addWidget(divider);
            continue;
        }
        for (const QString& sip : account.sipForQvd) {
            auto* card = new SipAccountCard(account.id, sip, account.qvdProductEnabled, list);
            // `account` and `sip` are references into the list being walked, so the lambda
            // captures copies that are still there when the tap comes.
            connect(card, &SipAccountCard::tapped, this,
                    [this, account, sip] { onCardTapped(account, sip); });
            column->addWidget(card);
            _cards << card;
        }
    }
    // Takes up the height left over, which keeps a short list at the top.
    column->addStretch(1);
    // The old list may hold the card whose tap led here: deleted later.
    QWidget* old = _accountsScroll->takeWidget();
    setTransparentWidget(_accountsScroll, list);
    if (old) old->deleteLater();
    // The labels just made have no font yet; restyle() sets it from the lists filled above.
    restyle();
}

void LoginView::onCardTapped(const Account& account, const QString& sipName) {
    const LoginState& s = _bloc->state();
    // One choice per sign-in; a project without the product cannot be used.
    if (!account.qvdProductEnabled || s.loginAccountOption) return;
    log.d("LoginView:onCardTapped");
    // Read before the events are added: `s` refers to the controller's own state, which handling
    // them changes.
    const LoginType type = s.loginType;
    // The choice must be added before the submit, because submitAccount() takes it from the state
    // and fails without one.
    _bloc->add(LoginAccountSelectChanged{LoginAccountOption{account.id, sipName}});
    if (type == LoginType::credentials) {
        _bloc->add(LoginAccountSelectSubmit{});
    } else {
        _bloc->add(SocialNetworkLoginAccountSelectSubmit{type});
    }
}

void LoginView::announceFailure(const LoginState& state) {
    ++_failureAlerts;
    // An absent or an empty error text falls back to a general one, so the alert is not blank.
    const QString text = state.error && !state.error->isEmpty() ? *state.error : tr("Authentication failure");
    // The text is copied into the call, since the state may have moved on by the time it runs.
    QTimer::singleShot(0, this, [this, text] { SnackBarAlert::show(this, text); });
}

void LoginView::showEvent(QShowEvent* event) {
    RadialGradientsBackground::showEvent(event);
    if (!_shownOnce) {
        // A desktop user types the username at once; the window gives this
        // focus to the field whenever it becomes active.
        _shownOnce = true;
        // With the account list in front the username field is hidden and is not given the focus.
        if (_pages->currentWidget() == _loginForm) _username->field()->setFocus(Qt::OtherFocusReason);
    }
    // A page can be shown more than once; the flag is set before the timer starts, so a second
    // show event does not schedule another notice.
    if (_noticeScheduled || _message.isEmpty()) return;
    // After the first frame, once for the life of the page; it stays until
    // the user closes it or a newer message replaces it. Whatever bar the
    // ended session left (a sign-in's "in progress", say) goes at once: the
    // notice that explains the sign-out never waits behind it.
    _noticeScheduled = true;
    if (SnackBarHost* host = SnackBarHost::of(this)) host->hideCurrent();
    QTimer::singleShot(0, this, [this] {
        // Kept so that the destructor can dismiss a notice that is still visible.
        _notice = SnackBarAlert::show(this, _message, std::nullopt, _link, _linkText, false, true);
    });
}

void LoginView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    RadialGradientsBackground::changeEvent(event);
}

// Renews the texts that were handed over as ready strings when the form was built. The errors are
// translated as they are read, so they are set again too; the Google button renews its own caption
// on the same event.
void LoginView::retranslate() {
    _username->setLabel(tr("Username"));
    _username->setHint(tr("SIP account name / Email"));
    _password->setLabel(tr("Password"));
    _password->setHint(tr("Password"));
    _forgot->setLinkText(tr("Forgot your password?"));
    _loginButton->setText(tr("Login"));
    _username->setErrorText(usernameError(_bloc->state()));
    _password->setErrorText(passwordError(_bloc->state()));
}

// Runs when the display changes and after each rebuild. Before the first accounts arrive the label
// and card lists are empty, and only the title and the scroll area are set.
void LoginView::restyle() {
    _accountsTitle->setFont(styles::font("Open Sans", styles::getFontSizeExtraLarge(), 600));
    // A display height of 900 gives a list 750 high; 100 would give -50, which qMax() turns into
    // 0.
    _accountsScroll->setFixedHeight(qMax(0, qRound(styles::displayHeight() - 150)));
    for (QLabel* host : _hosts)
        host->setFont(styles::font("Open Sans", styles::getFontSizeLarge(), 600));
    for (QLabel* d : _departments) {
        d->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
        d->setStyleSheet(QString("color: %1;").arg(styles::css(styles::kGrey)));
    }
    for (TrLabel* none : _noSip)
        none->setFont(styles::font("Open Sans", styles::getFontSizeMedium()));
    for (SipAccountCard* card : _cards)
        card->restyle();
}

}  // namespace softdesk
