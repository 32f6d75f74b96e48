// The login page (Parts 3.103, 3.207) on the offscreen platform, driven by
// its real LoginBloc over the real AuthenticationRepository against the
// local service on its demo ports (the test has its own network namespace):
// the form at the smallest and largest window, the inputs' texts, the check
// in progress, failures, the account choice, the back arrow, the forced
// sign-out notice (once), the "/login" route of the root view. With
// SOFTDESK_SCREENSHOTS_DIR set it also writes each state at both sizes as
// PNG files (scripts/screenshots.sh).

#include "app/deep_linking/app_deep_linking.h"
#include "app/translations/app_translations.h"
#include "app/window/app_window_manager.h"
#include "base/app_version.h"
#include "bloc/authentication/authentication_bloc.h"
#include "bloc/core/view/core_page.h"
#include "bloc/core/view/core_top_menu.h"
#include "bloc/login/google_sign_in_button.h"
#include "bloc/login/login_view.h"
#include "bloc/login/sip_account_card.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "env/env.h"
#include "repositories/authentication_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "root/qvd_app.h"
#include "root/repository_providers.h"
#include "services/storage/preferences_local_storage.h"
#include "support/auth_fixture.h"
#include "support/await.h"
#include "support/local_service_process.h"
#include "support/settle.h"
#include "support/small_file_system.h"
#include "support/test_main.h"
#include "support/window_screenshots.h"
#include "ui/buttons/custom_button.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/elided_label.h"
#include "ui/elements/tr_label.h"
#include "ui/form/login_field.h"
#include "ui/form/password_field.h"
#include "ui/helpers/uri_helper.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/focus_ring.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/privacy_policy.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace softdesk {

using test::await;
using Json = LocalServiceProcess::Json;

namespace {
// The login and password the local service accepts. A check with this pair answers two projects
// with the SIP logins 103, 101 and 102, and the account tests count on exactly these.
const QString kLogin = "demouser";
const QString kPassword = "Softdesk-demo-1";
// Ends with a blank because the link text is appended to it: with "support." the bar reads "...
// contact support.". The root view tests expect the same text from the application itself, so a
// change of the wording there has to be made here too.
const QString kNotice = "Your SIP account is logged in from another device. If it wasn’t you, contact ";

// The size a font of the styles has, to compare texts that scale.
double px(const QFont& f) { return f.pointSizeF() * 96.0 / 72.0; }

// The JSON-RPC params of a recorded request, parsed and written out again without blanks, so that
// a substring check does not depend on how the client formatted the body. A request without params
// throws here instead of comparing as empty.
QString params(const Json& recorded) {
    const QByteArray body = LocalServiceProcess::bodyOf(recorded);
    return QString::fromStdString(Json::parse(body.begin(), body.end()).at("params").dump());
}
}  // namespace

// Drives the sign-in in two settings. The page tests put a LoginView alone into a Window over
// `_repository`, so nothing navigates away after a sign-in; the root view tests build a QvdApp
// whose own repository works on the same fixture store. The service process runs for the whole
// class and is reset before each test, while the store and repository are made anew. Windows,
// providers and apps are locals of the tests and so are gone before cleanup() drops what they
// point to.
class UiLoginTest : public QObject {
    Q_OBJECT
    LocalServiceProcess _service;

    // A fresh store and the session repository over it, per test.
    std::unique_ptr<test::AuthFixture> _f;
    // Made by the fixture on its store, so it has to go before `_f`: the declaration order gives
    // that on destruction, and cleanup() keeps the same order by hand.
    std::unique_ptr<AuthenticationRepository> _repository;
    QList<QUrl> _opened;  // what UriHelper opened

    // A window of the given size holding a navigator, like the root view,
    // with the login page pushed.
    struct Window {
        // Declared first because the navigator's initializer takes this widget as its parent. The
        // widget owns the navigator through that, so destroying the Window takes the navigator
        // down with it; the two raw pointers below are for access.
        std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
        Navigator* navigator = new Navigator(widget.get());
        LoginView* view = nullptr;
        // The window gets its size and is made the measured one before the page is pushed and
        // shown, because the styles' font sizes differ with the window width: the small font is 12
        // px in a 600 wide window and 9.6 px in a 320 wide one.
        Window(QSize size, LoginView* page) : view(page) {
            auto* layout = new QVBoxLayout(widget.get());
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(navigator);
            widget->resize(size);
            DisplayMetrics::instance().setWindow(widget.get());
            navigator->push("/login", page);
            widget->show();
            // Delivers the pending show and layout events, so that a test can check positions and
            // sizes right after open().
            QCoreApplication::processEvents();
        }
        // Null while no bar is shown. A bar may come a few events after its cause, so tests poll
        // for it with QTRY before they read its spec.
        SnackBar* snackBar() const { return SnackBarHost::of(widget.get())->current(); }
    };
    // Without a message the page is the one after a plain sign-out; with one it is the page of a
    // forced sign-out, which shows the message as a notice. The page borrows `_repository`, so the
    // returned Window must not outlive the test.
    std::unique_ptr<Window> open(QSize size, const QString& message = {}, const QString& link = {},
                                 const QString& linkText = {}) {
        return std::make_unique<Window>(size, new LoginView(_repository.get(), message, link, linkText));
    }

    // Types as a user does; then lets the page's controller take the edits in.
    static void type(OutlinedField* field, const QString& text) {
        // The selection makes the new text replace the old. The keys go through the line edit's
        // own input path, so its length limit applies as it does for a user. An empty text would
        // send no key and leave the old content in place, which is why clear() exists.
        field->field()->setFocus();
        field->field()->selectAll();
        QTest::keyClicks(field->field(), text);
        settlePage(field);
    }
    // Backspace on the full selection empties the field as a user's edit. The field then counts as
    // edited and can report that it is empty, which an untouched field does not.
    static void clear(OutlinedField* field) {
        field->field()->setFocus();
        field->field()->selectAll();
        QTest::keyClick(field->field(), Qt::Key_Backspace);
        settlePage(field);
    }
    // Finds the login page from any widget inside it by walking up the parents, then waits until
    // its bloc has worked off the edits. Outside a login page it does nothing. A failed check in
    // here returns from this helper alone: the calling test is marked as failed but goes on.
    static void settlePage(QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (auto* page = qobject_cast<LoginView*>(p)) {
                QVERIFY(test::settle(page->bloc()));
                return;
            }
        }
    }
    // The password sign-in through the page up to the account form.
    void signIn(LoginView* view, const QString& login = kLogin, const QString& password = kPassword) {
        type(view->usernameField(), login);
        type(view->passwordField(), password);
        // The click only starts the check. The helper returns before the server's answer, so the
        // caller waits for whichever outcome it expects: the account form, a failure or the state
        // in between.
        QTest::mouseClick(view->loginButton(), Qt::LeftButton);
    }
    // Looks a card up by its SIP login, so that a test does not depend on the place of the card in
    // the list. Null if the page shows no such card.
    static SipAccountCard* card(LoginView* view, const QString& sip) {
        for (SipAccountCard* c : view->accountCards()) {
            if (c->sipName() == sip) return c;
        }
        return nullptr;
    }
    // The widget's rectangle in window coordinates, which makes widgets with different parents
    // comparable. As with any QRect, right() and bottom() name the last column and row inside it:
    // a 48 high button at y 100 has its bottom at 147.
    static QRect inWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

private slots:
    // Runs once for the class. Translations and version come first because the pages and the API
    // client read them; the service comes up before the first init(), which resets it.
    void initTestCase() {
        await(appTranslations().ensureInitialized());
        await(appVersion().ensureInitialized());  // the API client's user agent
        FocusRing::install();
        QVERIFY2(_service.start({18080, 18081, 18053}), qPrintable(_service.errorString()));
        // Guards the setup: the ports given to the service have to be the ones the environment
        // points the application at, or the later tests would talk to nothing and fail with
        // misleading messages.
        QCOMPARE(Env::qvdBackendApi(), QString("http://127.0.0.1:18080/api/softdesk"));
        // Takes the place of the system's browser for the whole class. Returning true reports the
        // link as opened, so the "Could not launch" bar can come only from a link that is refused
        // before it gets here.
        UriHelper::setOpener([this](const QUrl& url) {
            _opened << url;
            return true;
        });
    }
    // The opener captured `this`; it is taken out before the test object is destroyed.
    void cleanupTestCase() { UriHelper::setOpener({}); }
    // The tests count requests from zero, which holds only because the service is reset here.
    // English is set again each time since one test switches to Russian and may stop halfway.
    void init() {
        QVERIFY(_service.reset());
        _f = std::make_unique<test::AuthFixture>();
        _repository = _f->makeRepository();
        _opened.clear();
        appTranslations().setLanguage("en");
    }
    // Events still queued are delivered while the repository and the store exist. The repository
    // is dropped first because it was made from the fixture.
    void cleanup() {
        QCoreApplication::processEvents();
        _repository.reset();
        _f.reset();
    }

    void formLayout_data() {
        QTest::addColumn<QSize>("size");
        // clang-format off
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("600x800") << QSize(600, 800);
        // clang-format on
    }
    void formLayout() {
        QFETCH(QSize, size);
        auto w = open(size);
        LoginView* v = w->view;
        QCOMPARE(v->size(), size);
        QVERIFY(!v->showsAccountForm());
        QCOMPARE(v->logo()->assetPath(), QString("assets/images/logo/logo_big.svg"));
        QVERIFY(v->logo()->isValidPicture());
        QCOMPARE(v->logo()->width(), 210);
        // One pixel of tolerance is needed for the integer centre: in a 320 wide window the 210
        // wide logo covers columns 55 to 264, whose centre is 159, while half the width is 160.
        QVERIFY(qAbs(inWindow(v->logo()).center().x() - size.width() / 2) <= 1);

        // Top to bottom: logo, username, password, the link, Login, Google, the privacy block.
        const QList<QWidget*> order{
            v->logo(),        v->usernameField(), v->passwordField(),     v->forgotPasswordLink(),
            v->loginButton(), v->googleButton(),  v->loginPrivacyPolicy()};
        // Each part has to be visible, lie wholly inside the window and start below the one before
        // it. Because bottom() is the last row inside, the comparison with `<=` lets two
        // neighbours share at most one row.
        for (qsizetype i = 0; i < order.size(); ++i) {
            QWidget* part = order[i];
            QVERIFY2(part->isVisible(), qPrintable(part->objectName()));
            const QRect r = inWindow(part);
            QVERIFY2(QRect(QPoint(0, 0), size).contains(r), qPrintable(part->objectName()));
            if (i > 0) QVERIFY2(inWindow(order[i - 1]).bottom() <= r.top(), qPrintable(part->objectName()));
        }
        // Nothing to scroll: the whole form fits the window.
        QCOMPARE(v->findChild<QScrollArea*>("LoginForm")->verticalScrollBar()->maximum(), 0);

        QCOMPARE(v->usernameField()->height(), LoginField::kBoxHeight);
        QCOMPARE(v->usernameField()->label(), QString("Username"));
        QCOMPARE(v->usernameField()->hint(), QString("SIP account name / Email"));
        QCOMPARE(v->usernameField()->field()->maxLength(), 120);
        QCOMPARE(v->passwordField()->label(), QString("Password"));
        QCOMPARE(v->passwordField()->hint(), QString("Password"));
        QCOMPARE(v->passwordField()->field()->maxLength(), 120);
        QVERIFY(v->passwordField()->isTextHidden());
        // The styles set fonts in points while the design speaks in pixels: 12 pt * 96 / 72 = 16
        // px. QCOMPARE is tolerant for doubles, so the rounding of this conversion does no harm.
        QCOMPARE(px(v->usernameField()->field()->font()), 16.0);
        QVERIFY(v->usernameField()->errorText().isEmpty());  // nothing typed: no error
        QVERIFY(v->passwordField()->errorText().isEmpty());

        // Full width, 48 high; the link right-aligned with them.
        const QRect login = inWindow(v->loginButton());
        const QRect google = inWindow(v->googleButton());
        QCOMPARE(login.height(), 48);
        QCOMPARE(google.height(), 48);
        QCOMPARE(login.width(), inWindow(v->usernameField()).width());
        QCOMPARE(google.width(), login.width());
        // At least 260 wide in the 320 window and 540 in the 600 one, so the side margins may take
        // 60 together.
        QVERIFY(login.width() >= size.width() - 60);
        QVERIFY(qAbs(inWindow(v->forgotPasswordLink()).right() - login.right()) <= 1);
        QCOMPARE(v->loginButton()->text(), QString("Login"));
        QCOMPARE(v->loginButton()->fontSizePx(), 18.0);
        // fromRgba() takes the alpha from the top byte, here FF for opaque. The comparison
        // includes the alpha, so a translucent button of the same colour would fail.
        QCOMPARE(v->loginButton()->backgroundColor(), QColor::fromRgba(0xFF4BAE50));
        QCOMPARE(v->googleButton()->text(), QString("Sign in with Google"));
        QCOMPARE(v->forgotPasswordLink()->fullText(), QString("Forgot your password?"));
        QCOMPARE(v->forgotPasswordLink()->url(), Env::forgotPassword());
        QCOMPARE(px(v->forgotPasswordLink()->font()), 14.0);
        QVERIFY(!v->progressIndicator()->isVisible());

        // The privacy block's texts follow the window width.
        const auto labels = v->loginPrivacyPolicy()->findChildren<TrLabel*>();
        QVERIFY(!labels.isEmpty());
        for (TrLabel* l : labels)
            QCOMPARE(px(l->font()), styles::getFontSizeSmall());
        // From a width of 400 the small size is 12; below that it shrinks. The value expected at
        // 320 is 12 * 320 / 400 = 9.6.
        QCOMPARE(styles::getFontSizeSmall(), size.width() >= 400 ? 12.0 : 9.6);
        QVERIFY(!w->snackBar());

        // The forgot-password link opens its page through UriHelper.
        QTest::mouseClick(v->forgotPasswordLink(), Qt::LeftButton);
        // Compares the whole list, so the click must have opened exactly one link: init() emptied
        // the list and nothing before this line may have opened another.
        QCOMPARE(_opened, (QList<QUrl>{QUrl(Env::forgotPassword())}));
    }

    // An empty error column means the text is accepted. The rows sit at the edges of the rules: 7
    // password characters fail and 8 pass, and a domain label of one letter before the dot fails
    // where one of three letters passes. In each failing row just one of the two fields is wrong,
    // so the form must stay closed for either.
    void inputTexts_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("passwordError");
        // clang-format off
        QTest::newRow("short login") << "abcde" << "12345678" << "Username too short" << "";
        QTest::newRow("blank inside") << "demo user" << "12345678" << "Username contains invalid characters" << "";
        QTest::newRow("blanks around") << "  demouser  " << "12345678" << "" << "";
        QTest::newRow("one-letter label") << "demo@a.io" << "12345678" << "Username contains invalid characters" << "";
        QTest::newRow("three-letter label") << "demo@abc.io" << "12345678" << "" << "";
        QTest::newRow("short password") << "demouser" << "1234567" << "" << "Password too short";
        // clang-format on
    }
    void inputTexts() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, usernameError);
        QFETCH(QString, passwordError);
        auto w = open({320, 568});
        LoginView* v = w->view;
        type(v->usernameField(), username);
        QCOMPARE(v->bloc()->state().username.value(), username.trimmed());  // sent trimmed
        type(v->passwordField(), password);
        QCOMPARE(v->bloc()->state().password.value(), password);  // sent as typed
        QCOMPARE(v->usernameField()->errorText(), usernameError);
        QCOMPARE(v->passwordField()->errorText(), passwordError);
        QCOMPARE(v->usernameField()->errorWidget()->isVisible(), !usernameError.isEmpty());
        // validate() gives no value for a valid text, which value_or() turns into the empty string
        // of the column. The shown error and the validator must agree.
        QCOMPARE(v->usernameField()->validate().value_or(QString()), usernameError);
        // The accepted rows end here, since a click would now send a real sign-in to the service.
        if (usernameError.isEmpty() && passwordError.isEmpty()) return;
        // Invalid: neither the button nor Enter sends anything.
        QTest::mouseClick(v->loginButton(), Qt::LeftButton);
        QTest::keyClick(v->passwordField()->field(), Qt::Key_Return);
        // That nothing happens cannot be waited for, so the test gives a wrongly started
        // submission some time to show itself before it checks the status and the service's
        // request count.
        QTest::qWait(50);
        QCOMPARE(v->bloc()->state().formStatus, SubmissionStatus::initial);
        QVERIFY(!w->snackBar());
        QCOMPARE(_service.requests("qvdApplicationGetSips").size(), std::size_t(0));
    }

    void emptyAndLongInputs() {
        auto w = open({320, 568});
        LoginView* v = w->view;
        // An untouched empty field shows no error, as formLayout() checks. Something has to be
        // typed and removed again before the page says that the field is empty.
        type(v->usernameField(), "demouser");
        clear(v->usernameField());
        QCOMPARE(v->usernameField()->errorText(), QString("Username is empty"));
        type(v->passwordField(), "x");
        clear(v->passwordField());
        QCOMPARE(v->passwordField()->errorText(), QString("Password is empty"));
        // At most 120 characters get in, so "too long" is never reached by typing.
        type(v->usernameField(), QString(130, 'a'));
        // 130 characters were typed; the line edit dropped the last 10.
        QCOMPARE(v->usernameField()->text().size(), 120);
        QVERIFY(v->usernameField()->errorText().isEmpty());
        // The eye shows and hides the password.
        PasswordField* p = v->passwordField();
        QCOMPARE(p->eyeIconName(), QString("visibility"));
        p->eyeButton()->click();
        QVERIFY(!p->isTextHidden());
        QCOMPARE(p->eyeIconName(), QString("visibility_off"));
        p->eyeButton()->click();
        QVERIFY(p->isTextHidden());
    }

    void checkInProgress() {
        auto w = open({320, 568});
        LoginView* v = w->view;
        // With nothing but a delay the service still gives its real answer, 1.5 s late. That holds
        // the page in its waiting state long enough to look at it, and the account form still
        // follows below. It has to be set before the submission it is meant for.
        QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"}, {"delayMs", 1500}}));
        type(v->usernameField(), kLogin);
        type(v->passwordField(), kPassword);
        // Enter in the password field submits too.
        QTest::keyClick(v->passwordField()->field(), Qt::Key_Return);
        // Waits for the bloc to take the key's submission in, not for the server: the status right
        // after it is still inProgress.
        settlePage(v);
        QCOMPARE(v->bloc()->state().formStatus, SubmissionStatus::inProgress);
        QVERIFY(v->progressIndicator()->isVisible());
        QCOMPARE(v->progressIndicator()->color(), QColor::fromRgba(0xFF4BAE50));
        QVERIFY(!v->loginButton()->isVisible());
        QVERIFY(!v->googleButton()->isVisible());
        QTRY_VERIFY(w->snackBar());
        QCOMPARE(w->snackBar()->spec().message, QString("Authentication in progress"));
        QCOMPARE(w->snackBar()->spec().background, QColor::fromRgba(0xFFC1E4C2));  // the info bar
        // Enter again while it runs starts no second check.
        QTest::keyClick(v->passwordField()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        // One request although Enter was pressed twice. The count is taken after the account form
        // has come, when a second check would have reached the service as well.
        QCOMPARE(_service.requests("qvdApplicationGetSips").size(), std::size_t(1));
        // The successful check reset the form's fields.
        QVERIFY(v->usernameField()->text().isEmpty());
        QVERIFY(v->passwordField()->text().isEmpty());
    }

    void failureShownOncePerAttempt() {
        auto w = open({600, 800});
        LoginView* v = w->view;
        // A well-formed but wrong password passes the page's own checks, so the failure comes from
        // the server.
        signIn(v, kLogin, "Wrong-password-1");
        QTRY_COMPARE_WITH_TIMEOUT(v->bloc()->state().formStatus, SubmissionStatus::failure, 10000);
        const QString error = v->bloc()->state().error.value_or(QString());
        QCOMPARE(error, QString("Invalid login or password"));  // the server's message
        // QTRY evaluates the expression again and again, also while no bar exists, so the pointer
        // is tested before the message is read. The same form is used wherever a bar's text is
        // awaited.
        QTRY_COMPARE(w->snackBar() ? w->snackBar()->spec().message : QString(), error);
        QCOMPARE(w->snackBar()->spec().background, QColor::fromRgba(0xFF78261E));
        QCOMPARE(v->failureAlertsShown(), 1);
        // The entered texts stay; the buttons are back.
        QCOMPARE(v->usernameField()->text(), kLogin);
        QCOMPARE(v->passwordField()->text(), QString("Wrong-password-1"));
        QVERIFY(v->loginButton()->isVisible());
        QVERIFY(v->googleButton()->isVisible());
        QVERIFY(!v->showsAccountForm());
        // A resize restyles without announcing it again.
        w->widget->resize(500, 760);
        QTest::qWait(30);
        QCOMPARE(v->failureAlertsShown(), 1);
        // The same failure a second time is announced a second time.
        QTest::mouseClick(v->loginButton(), Qt::LeftButton);
        // The second failure has the same text as the first, so the bar's message cannot tell them
        // apart. The page's count of announced failures, going from 1 to 2, does.
        QTRY_COMPARE_WITH_TIMEOUT(v->failureAlertsShown(), 2, 10000);
        QTRY_COMPARE(w->snackBar() ? w->snackBar()->spec().message : QString(), error);

        // A server failure without a text of its own: the error's message.
        QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"}, {"httpStatus", 503}}));
        // The username is still in the form from the failed attempts, so the password alone is
        // typed again.
        type(v->passwordField(), kPassword);
        QTest::mouseClick(v->loginButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(v->failureAlertsShown(), 3, 10000);
        // No fixed wording is expected here: the bar just has to carry a non-empty text equal to
        // the error in the state. The order of the conditions keeps a missing bar from being read.
        QTRY_VERIFY(w->snackBar() && !w->snackBar()->spec().message.isEmpty() &&
                    w->snackBar()->spec().message == v->bloc()->state().error.value_or(QString()));
    }

    void accountChoice_data() {
        QTest::addColumn<QSize>("size");
        // clang-format off
        QTest::newRow("320x568") << QSize(320, 568);
        QTest::newRow("600x800") << QSize(600, 800);
        // clang-format on
    }
    void accountChoice() {
        QFETCH(QSize, size);
        auto w = open(size);
        LoginView* v = w->view;
        signIn(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        QVERIFY(v->backButton()->isVisible());
        QCOMPARE(v->accountsTitle()->text(), QString("Select SIP account:"));
        QCOMPARE(px(v->accountsTitle()->font()), styles::getFontSizeExtraLarge());
        // The largest size shrinks below a width of 450 rather than 400: at 320 it is 18 * 320 /
        // 450 = 12.8.
        QCOMPARE(styles::getFontSizeExtraLarge(), size.width() >= 450 ? 18.0 : 12.8);
        // The list area: the window's height less 150, its scrollbar always shown.
        QCOMPARE(v->accountsScrollArea()->height(), size.height() - 150);
        QCOMPARE(v->accountsScrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(v->accountsScrollArea()->verticalScrollBar()->isVisible());
        QVERIFY(inWindow(v->accountsPrivacyPolicy()).bottom() < size.height());
        QVERIFY(inWindow(v->accountsScrollArea()).bottom() <= inWindow(v->accountsPrivacyPolicy()).top());

        // The projects in the order of the check (support sorts before sales), one card per SIP login.
        QStringList hosts;
        // text() of such a label can be the version cut to the width with an ellipsis, so the
        // names are read through fullText(). The page hands the labels out as QLabel, hence the
        // cast.
        for (QLabel* h : v->projectHosts())
            hosts << static_cast<ElidedLabel*>(h)->fullText();
        QCOMPARE(hosts, (QStringList{"support.softdesk.local", "sales.softdesk.local"}));
        QCOMPARE(px(v->projectHosts().front()->font()), styles::getFontSizeLarge());
        QCOMPARE(v->projectHosts().front()->font().weight(), QFont::DemiBold);
        QStringList sips;
        for (SipAccountCard* c : v->accountCards())
            sips << c->sipName();
        // Login 103 belongs to the first project, support; 101 and 102 belong to sales, whose id
        // 1001 appears in the choice below.
        QCOMPARE(sips, (QStringList{"103", "101", "102"}));
        for (SipAccountCard* c : v->accountCards()) {
            QVERIFY(c->isUsable());
            QCOMPARE(c->cardColor(), QColor(Qt::white));
            QVERIFY(c->arrow()->isVisible());
            // A card holds either the arrow or the label that says it can't be used; the other one
            // is null. greyedAndEmptyProjects() checks the opposite case.
            QVERIFY(!c->unusableLabel());
            QCOMPARE(px(c->sipLabel()->font()), styles::getFontSizeMedium());
            QVERIFY(inWindow(c).right() < size.width());
        }
        // A card's tap chooses it; further taps are ignored while it is signed in.
        SipAccountCard* chosen = card(v, "101");
        QTest::mouseClick(chosen, Qt::LeftButton);
        settlePage(v);
        // A choice is the pair of project id and SIP login. Settling waits until the tap has been
        // taken into the state, so the tap on 102 that follows really meets a choice already made.
        QCOMPARE(v->bloc()->state().loginAccountOption, std::optional<LoginAccountOption>({1001, "101"}));
        QTest::mouseClick(card(v, "102"), Qt::LeftButton);
        settlePage(v);
        QCOMPARE(v->bloc()->state().loginAccountOption, std::optional<LoginAccountOption>({1001, "101"}));
        // The stored user is the sign that the sign-in is complete. No root view runs here, so the
        // page itself stays where it is.
        QTRY_VERIFY_WITH_TIMEOUT(_f->users->getUser().has_value(), 10000);
        const User user = *_f->users->getUser();
        QCOMPARE(user.id, 1001LL);
        QCOMPARE(user.qvdSip, QString("101"));
        QCOMPARE(user.username, kLogin);
        const Json sent = _service.requests("qvdApplicationAuthSips");
        QCOMPARE(sent.size(), std::size_t(1));
        // The request names the chosen login alone: neither 102, tapped while the first choice was
        // being signed in, nor the project's other logins are sent along.
        QVERIFY(params(sent[0]).contains(R"("sips":["101"])"));
    }

    // Tab walks the shown controls of the page and nothing else: never a
    // control of the other form, nor one a running check hides.
    void tabReachesOnlyShownControls_data() {
        QTest::addColumn<QString>("stage");
        QTest::newRow("login form") << "form";
        QTest::newRow("check in progress") << "progress";
        QTest::newRow("account form") << "accounts";
    }
    void tabReachesOnlyShownControls() {
        QFETCH(QString, stage);
        auto w = open({320, 568});
        LoginView* v = w->view;
        // Keyboard focus belongs to the active window. Making this one active lets Tab move the
        // focus as it does for a user.
        QApplication::setActiveWindow(w->widget.get());
        if (stage == "progress")
            QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"}, {"delayMs", 3000}}));
        if (stage != "form") signIn(v);
        if (stage == "progress") QTRY_VERIFY(v->bloc()->state().formStatus == SubmissionStatus::inProgress);
        if (stage == "accounts") QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        QWidget* start = w->widget->focusWidget();
        QVERIFY(start);
        QList<QWidget*> reached;
        // The focus chain is circular, so stepping past the last control comes round to the first.
        // Each key goes to the widget that has the focus at that moment, and `reached` keeps every
        // widget met once.
        for (int i = 0; i < 24; ++i) {
            QTest::keyClick(w->widget->focusWidget(), Qt::Key_Tab);
            QWidget* now = w->widget->focusWidget();
            QVERIFY(now);
            QVERIFY2(now->isVisible(), qPrintable(now->objectName() + " is hidden"));
            if (!reached.contains(now)) reached << now;
        }
        const bool accounts = stage == "accounts";
        // Three different patterns: the form reaches the field and the button, a running check
        // still reaches the field but not the hidden button, and the account form reaches the back
        // arrow and the cards. Without the account form the list of cards may be empty, and the
        // loop then checks nothing.
        QCOMPARE(reached.contains(v->backButton()), accounts);
        QCOMPARE(reached.contains(v->usernameField()->field()), !accounts);
        QCOMPARE(reached.contains(v->loginButton()), stage == "form");
        for (SipAccountCard* c : v->accountCards())
            QCOMPARE(reached.contains(c), accounts);
    }

    // The account list by keyboard: the first card has the focus, the
    // arrows step between the cards and Enter chooses.
    void accountsByKeyboard() {
        auto w = open({320, 568});
        LoginView* v = w->view;
        QApplication::setActiveWindow(w->widget.get());
        signIn(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        // Polls because the focus is given to the first card after the account form has appeared,
        // not in the same step.
        QTRY_COMPARE(w->widget->focusWidget(), card(v, "103"));
        QTest::keyClick(w->widget->focusWidget(), Qt::Key_Up);  // the first stays
        QCOMPARE(w->widget->focusWidget(), card(v, "103"));
        // The cards stand in the order 103, 101, 102, so two steps down from the first end on the
        // last.
        QTest::keyClick(w->widget->focusWidget(), Qt::Key_Down);
        QTest::keyClick(w->widget->focusWidget(), Qt::Key_Down);
        QCOMPARE(w->widget->focusWidget(), card(v, "102"));
        // Down on the last card neither wraps nor leaves the list. If it did, the step up after it
        // would not land on 101.
        QTest::keyClick(w->widget->focusWidget(), Qt::Key_Down);  // the last stays
        QTest::keyClick(w->widget->focusWidget(), Qt::Key_Up);
        QCOMPARE(w->widget->focusWidget(), card(v, "101"));
        // The arrows move the focus and choose nothing; the choice comes with Enter below.
        QCOMPARE(v->bloc()->state().loginAccountOption, std::nullopt);
        QTest::keyClick(w->widget->focusWidget(), Qt::Key_Return);
        settlePage(v);
        QCOMPARE(v->bloc()->state().loginAccountOption, std::optional<LoginAccountOption>({1001, "101"}));
        QTRY_VERIFY_WITH_TIMEOUT(_f->users->getUser().has_value(), 10000);
        QCOMPARE(_f->users->getUser()->qvdSip, QString("101"));
    }

    void greyedAndEmptyProjects() {
        // The service's own answer, with project 1002 without the product
        // and departments, and 1001 without SIP logins.
        const QList<Account> real = await(_repository->login(kLogin, kPassword, LoginType::credentials));
        Json answer = Json::array();
        for (Account a : real) {
            // Project 1002 keeps its login 103 but loses the product, which gives a greyed card.
            // Project 1001 loses its logins, which gives a row with a text and no card. One card
            // in all is therefore expected below.
            if (a.id == 1002) {
                a.qvdProductEnabled = false;
                a.departments = {{1, "Support line"}, {2, "Escalations with a very long department name"}};
            } else {
                a.sipForQvd.clear();
                a.departments.clear();
            }
            answer.push_back(a.toJson());
        }
        // Replaces the result of the next check only. The page then signs in as usual and shows
        // this list.
        QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"}, {"result", answer}}));
        auto w = open({320, 568});
        LoginView* v = w->view;
        signIn(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        QCOMPARE(v->accountCards().size(), 1);
        SipAccountCard* grey = v->accountCards().front();
        QCOMPARE(grey->sipName(), QString("103"));
        QVERIFY(!grey->isUsable());
        QCOMPARE(grey->cardColor(), QColor::fromRgba(0xFFF5F8FA));
        QCOMPARE(grey->sipLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF979797));
        QVERIFY(grey->unusableLabel()->isVisible());
        QCOMPARE(grey->unusableLabel()->text(), QString("You can not use this SIP account"));
        QCOMPARE(grey->unusableLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFB3261E));
        QCOMPARE(px(grey->unusableLabel()->font()), styles::getFontSizeSmall());
        QVERIFY(!grey->arrow());
        // The departments under the host, joined, cut to the width.
        QCOMPARE(v->projectDepartments().size(), 1);
        auto* departments = static_cast<ElidedLabel*>(v->projectDepartments().front());
        QCOMPARE(departments->fullText(),
                 QString("Support line, Escalations with a very long department name"));
        // The visible text ends in the ellipsis character while fullText() still has both names,
        // so it is the painting that is cut and not the data.
        QVERIFY(departments->text().endsWith(QChar(0x2026)));
        QCOMPARE(px(departments->font()), styles::getFontSizeSmall());
        QCOMPARE(v->noSipRows().size(), 1);
        QCOMPARE(v->noSipRows().front()->text(), QString("No sip accounts"));
        QVERIFY(!v->noSipRows().front()->isEnabled());
        // A greyed card does nothing.
        QTest::mouseClick(grey, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!v->bloc()->state().loginAccountOption);
        QCOMPARE(_service.requests("qvdApplicationAuthSips").size(), std::size_t(0));
    }

    void failedChoiceThenAnother() {
        auto w = open({600, 800});
        LoginView* v = w->view;
        signIn(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        // Set after the account form has come. It answers the next account sign-in with an error;
        // the one after that gets the service's real answer.
        QVERIFY(_service.failNext({{"method", "qvdApplicationAuthSips"},
                                   {"rpcError", {{"code", -32000}, {"message", "SIP account not found"}}}}));
        QTest::mouseClick(card(v, "103"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(v->bloc()->state().formStatus, SubmissionStatus::failure, 10000);
        QVERIFY(!v->bloc()->state().loginAccountOption);  // cleared: another card can be tapped
        // The page shows a text of its own here, not the server's "SIP account not found". In the
        // password check the server's message is shown as it came.
        QTRY_COMPARE(w->snackBar() ? w->snackBar()->spec().message : QString(),
                     QString("Please provide correct account"));
        QCOMPARE(v->failureAlertsShown(), 1);
        QVERIFY(v->showsAccountForm());
        // The next tap is a new choice, not the old failure again.
        QTest::mouseClick(card(v, "102"), Qt::LeftButton);
        // Checked straight after the tap and again once the user is stored: starting a new choice
        // must not announce the old failure a second time, nor may the successful end.
        QCOMPARE(v->failureAlertsShown(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(_f->users->getUser().has_value(), 10000);
        QCOMPARE(_f->users->getUser()->qvdSip, QString("102"));
        QCOMPARE(v->failureAlertsShown(), 1);
    }

    void backArrowReturnsToAnEmptyForm() {
        auto w = open({320, 568});
        LoginView* v = w->view;
        signIn(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        QTest::mouseClick(v->backButton(), Qt::LeftButton);
        settlePage(v);
        QVERIFY(!v->showsAccountForm());
        // Compares the complete state with a fresh one, so the list of projects, the choice and
        // the error have to be gone as well, not just the texts in the fields.
        QCOMPARE(v->bloc()->state(), LoginState{});
        QVERIFY(v->usernameField()->text().isEmpty());
        QVERIFY(v->passwordField()->text().isEmpty());
        QVERIFY(v->usernameField()->errorText().isEmpty());
        QVERIFY(v->loginButton()->isVisible());
        // And a second sign-in works from there.
        signIn(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        QCOMPARE(v->accountCards().size(), 3);
    }

    void googleButton() {
        auto w = open({320, 568});
        LoginView* v = w->view;
        QTest::mouseClick(v->googleButton(), Qt::LeftButton);
        // This is the fixture's own list, filled by the opener its Google provider was given.
        // `_opened` records the links that go through UriHelper.
        QTRY_COMPARE(_f->opened.size(), 1);
        // The page keeps waiting for the browser to come back, without a failure or a bar. The
        // answer would arrive as a deep link, as in the next test.
        QVERIFY(v->bloc()->hasPendingGoogleSignIn());
        QVERIFY(!v->showsAccountForm());
        QVERIFY(!w->snackBar());
    }

    // A refused Google code leaves a password form: its checks show again.
    void googleFailureReturnsToTheForm() {
        auto w = open({320, 568});
        LoginView* v = w->view;
        QTest::mouseClick(v->googleButton(), Qt::LeftButton);
        QTRY_COMPARE(_f->opened.size(), 1);
        // Has to be in place before the link is received, because the link starts the check that
        // this error answers.
        QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"},
                                   {"rpcError", {{"code", -32000}, {"message", "Invalid code"}}}}));
        // Plays the browser's return to the application: the link carries the code that the
        // pending Google sign-in sends on to the service.
        appDeepLinking().receiveLink("vexmoor-oauth://oauth?code=refused-code&state=qvd-app");
        QTRY_COMPARE(v->bloc()->state().formStatus, SubmissionStatus::failure);
        type(v->usernameField(), "demo user");
        QTRY_COMPARE(v->usernameField()->errorText(), QString("Username contains invalid characters"));
        QVERIFY(v->usernameField()->errorWidget()->isVisible());
        type(v->usernameField(), kLogin);
        type(v->passwordField(), kPassword);
        QTest::mouseClick(v->loginButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        // The password sign-in after the refused code must count as one with credentials, so the
        // Google type has not stuck to the state.
        QCOMPARE(v->bloc()->state().loginType, LoginType::credentials);
    }

    void forcedSignOutNoticeOnce() {
        auto w = open({320, 568}, kNotice, Env::support(), "support.");
        LoginView* v = w->view;
        QTRY_VERIFY(w->snackBar());
        // A guarded pointer, because the bar is deleted when it is dismissed: the test waits below
        // for it to become null, and until then compares it to see that the same bar is still up.
        QPointer<SnackBar> notice = w->snackBar();
        QCOMPARE(notice->spec().message, kNotice);
        QCOMPARE(notice->spec().link, Env::support());
        QCOMPARE(notice->spec().linkText, QString("support."));
        QCOMPARE(notice->shownText(), kNotice + "support.");
        QCOMPARE(notice->spec().durationMs, 0);  // does not hide by itself
        QCOMPARE(notice->spec().background, QColor::fromRgba(0xFF78261E));
        QVERIFY(notice->spec().action);  // "Dismiss" closes it
        // Rebuilds (typing, a resize) show nothing new.
        type(v->usernameField(), "abc");
        w->widget->resize(400, 700);
        QTest::qWait(50);
        QCOMPARE(w->snackBar(), notice.data());
        // The support link opens through UriHelper.
        notice->activateLink();
        QCOMPARE(_opened, (QList<QUrl>{QUrl(Env::support())}));
        // Closed by the user, it does not come back when the page shows again.
        notice->triggerAction();
        // The bar goes away with its action a little later, not within the call, so the test waits
        // for its deletion before it hides and shows the page.
        QTRY_VERIFY(!notice);
        // Covering the page and uncovering it again shows the same LoginView a second time. A
        // notice tied to showing the page rather than to creating it would come back here.
        w->navigator->push("Other", new QLabel("other"));
        QCoreApplication::processEvents();
        w->navigator->pop();
        QTest::qWait(50);
        QVERIFY(v->isVisible());
        QVERIFY(!w->snackBar());
    }

    void noticeVariants() {
        {
            // After a plain sign-out: nothing.
            auto w = open({320, 568});
            // Gives a notice that should not come the time to come; a check right after open()
            // would prove little.
            QTest::qWait(50);
            QVERIFY(!w->snackBar());
        }
        {
            // Without a link: the message alone.
            auto w = open({320, 568}, kNotice, "", "support.");
            // A link text without a link is dropped: the message stands alone, still with its
            // blank at the end.
            QTRY_VERIFY(w->snackBar());
            QVERIFY(!w->snackBar()->hasLink());
            QCOMPARE(w->snackBar()->shownText(), kNotice);
        }
        {
            // A link the helper does not open (not http, https or mailto): refused.
            auto w = open({320, 568}, kNotice, "file:///etc/passwd", "support.");
            QTRY_VERIFY(w->snackBar());
            w->snackBar()->activateLink();
            // The refusal happens before the opener is called, so the list stays empty, and the
            // notice makes way for a bar that names the link.
            QVERIFY(_opened.isEmpty());
            QTRY_COMPARE(w->snackBar()->spec().message, QString("Could not launch file:///etc/passwd"));
        }
    }

    void rootRouteShowsTheLoginPage() {
        // Declared before the app, which gets a plain pointer to it and therefore has to be
        // destroyed first. The factory makes a second repository on the fixture's store, separate
        // from `_repository`.
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository",
                                                [this] { return _f->makeRepository(); });
        QvdApp app(&providers);
        app.resize(320, 568);
        DisplayMetrics::instance().setWindow(&app);
        app.show();
        // The time between the session's end and the login page. A short one keeps the test quick;
        // other tests set a minute to look at the state in between.
        app.setLoginDelayMs(20);
        // No stored user: the session signs out, "/login" follows.
        QTRY_COMPARE(app.navigator()->currentRouteName(), QString("/login"));
        auto* v = qobject_cast<LoginView*>(app.navigator()->currentPage());
        QVERIFY(v);
        // A desktop user types at once: the keys go to the username field.
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v->usernameField()->field()));
        QTest::keyClicks(QApplication::focusWidget(), "demo");
        QCOMPARE(v->usernameField()->field()->text(), QString("demo"));
        // The field has the text at once, the bloc a little later. The first is therefore compared
        // directly and the second polled.
        QTRY_COMPARE(v->bloc()->state().username.value(), QString("demo"));
        QTest::qWait(30);
        QVERIFY(!SnackBarHost::of(&app)->current());  // a plain sign-out has no notice
        // Replaces the "demo" typed above, since type() selects the old text before it writes.
        signIn(v);
        QTRY_VERIFY_WITH_TIMEOUT(v->showsAccountForm(), 10000);
        QTest::mouseClick(card(v, "101"), Qt::LeftButton);
        // Signed in: the root view replaces the page by the shell.
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/core"), 10000);

        // A forced sign-out brings the page back with its notice. A bar the
        // ended session left is gone the moment the page is there: the
        // notice never waits behind it.
        auto shown = [&] {
            SnackBar* bar = SnackBarHost::of(&app)->current();
            return bar ? bar->spec().message : QString();
        };
        // Stands for a bar the ended session left behind. Were it still up when the login page
        // comes, it would be recorded below.
        SnackBarInfo::show(&app, "Authentication in progress");
        QStringList atPageChange;
        // Notes the bar's text at the very moment the route becomes "/login". Polling afterwards
        // could miss a bar that was up for just an instant. The handler holds references to
        // locals, so it is disconnected once the page has come.
        const QMetaObject::Connection watch = connect(app.navigator(), &Navigator::historyChanged, this, [&] {
            if (app.navigator()->currentRouteName() == "/login") atPageChange << shown();
        });
        // Given to the root view directly, without a sign-out at the server.
        // signedOutStatesKeepTheLoginPage() goes through the repository instead.
        app.onAuthenticationStatus(AuthenticationStatus::conflictUnauthenticated);
        QTRY_COMPARE(app.navigator()->currentRouteName(), QString("/login"));
        disconnect(watch);
        // One entry, and an empty one: the route changed to "/login" once and no bar was up at
        // that moment. The notice follows after it.
        QCOMPARE(atPageChange, QStringList{QString()});
        QTRY_COMPARE(shown(), kNotice);
        SnackBar* notice = SnackBarHost::of(&app)->current();
        QCOMPARE(notice->spec().message, kNotice);
        QCOMPARE(notice->spec().link, Env::support());
        auto* again = qobject_cast<LoginView*>(app.navigator()->currentPage());
        QVERIFY(again);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(again->usernameField()->field()));
    }

    // A sign-out through the repository reaches the root view, which lets
    // the window's close button close the window again.
    void signOutReleasesTheWindowClose() {
        // Stores a signed-in user first, so that the app built below finds a session and goes to
        // the shell without the login page.
        _f->signIn(*_repository);
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository",
                                                [this] { return _f->makeRepository(); });
        await(appWindowManager().ensureInitialized());
        QvdApp app(&providers);
        app.setLoginDelayMs(20);
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/core"), 10000);
        // Set after the shell has come, so the release checked at the end can only be the work of
        // the sign-out.
        appWindowManager().setPreventClose(true);
        // The sign-out has to go through the repository the app was given. `_repository` is
        // another instance, and signing out there would not reach this root view.
        await(providers.get<AuthenticationRepository>().logout());
        QTRY_COMPARE(app.navigator()->currentRouteName(), QString("/login"));
        QVERIFY(!appWindowManager().preventClose());
    }

    // After a forced sign-out the login page stays as it is when a second
    // signed-out status follows: the notice, the page and what was typed.
    void signedOutStatesKeepTheLoginPage_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("connectivity returns") << "online";
        QTest::newRow("the user's own sign-out overlaps") << "logout";
        QTest::newRow("a plain sign-out status") << "status";
    }
    void signedOutStatesKeepTheLoginPage() {
        QFETCH(QString, then);
        _f->signIn(*_repository);
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository",
                                                [this] { return _f->makeRepository(); });
        QvdApp app(&providers);
        app.resize(320, 568);
        DisplayMetrics::instance().setWindow(&app);
        app.show();
        app.setLoginDelayMs(20);
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/core"), 10000);
        AuthenticationBloc* bloc = app.authenticationBloc();
        // Statuses are compared as text so that a failure prints their names.
        QTRY_COMPARE(toString(bloc->state().status), toString(AuthenticationStatus::authenticated));
        // Lets the bloc finish its start-up events, so that none of them mixes with the forced
        // sign-out that follows.
        QVERIFY(test::settle(bloc));
        // The argument makes this the forced sign-out, which ends in conflictUnauthenticated and
        // the notice; without it the status would be the plain unauthenticated one.
        await(providers.get<AuthenticationRepository>().logout(true));
        QTRY_COMPARE(app.navigator()->currentRouteName(), QString("/login"));
        QTRY_VERIFY(SnackBarHost::of(&app)->current());
        // The guarded pointers to the bar and the page tell a kept object from an equal-looking
        // new one: a rebuilt page would leave `page` null or differ from the navigator's current
        // page.
        QPointer<SnackBar> notice = SnackBarHost::of(&app)->current();
        QCOMPARE(notice->spec().message, kNotice);
        QPointer<LoginView> page = qobject_cast<LoginView*>(app.navigator()->currentPage());
        QVERIFY(page);
        type(page->usernameField(), "typed");

        // Three ways to a second signed-out status: the connection coming back, a sign-out request
        // to the bloc, and a status handed to the root view past the bloc. In the last case the
        // bloc's own state is not touched at all.
        if (then == "online") {
            bloc->onInternetOnline();
        } else if (then == "logout") {
            bloc->add(AuthenticationLogoutRequested{});
        } else {
            app.onAuthenticationStatus(AuthenticationStatus::unauthenticated);
        }
        QVERIFY(test::settle(bloc));
        // Well past the login page's delay.
        QTest::qWait(200);
        // Settled on both sides of the wait: the 200 ms are ten times the login page's delay of 20
        // ms, and an event queued during the wait must be worked off before the checks.
        QVERIFY(test::settle(bloc));
        QCOMPARE(toString(bloc->state().status), toString(AuthenticationStatus::conflictUnauthenticated));
        QVERIFY(page);
        QCOMPARE(app.navigator()->currentPage(), page.data());
        QCOMPARE(app.navigator()->history().size(), 1);
        QCOMPARE(page->usernameField()->field()->text(), QString("typed"));
        QCOMPARE(page->bloc()->state().username.value(), QString("typed"));
        QCOMPARE(SnackBarHost::of(&app)->current(), notice.data());
        // A user's sign-out that overlaps the forced one must not lead to a second logout call.
        // None is accepted too.
        QVERIFY(_service.requests("qvdApplicationLogout").size() <= 1);
    }

    // From the sign-out until the login page comes, the page on top (here
    // a page over the shell) takes no input and what was open over it closes.
    void signOutDisablesThePageOnTop() {
        _f->signIn(*_repository);
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository",
                                                [this] { return _f->makeRepository(); });
        QvdApp app(&providers);
        app.resize(320, 568);
        app.show();
        app.setLoginDelayMs(60000);  // the login page does not come in this test
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/core"), 10000);
        auto* over = new QWidget;
        app.navigator()->push("ScoutSettingsView", over);
        // Guarded, since closing the sheet may delete it. The check below takes either outcome,
        // deleted or hidden, as closed, and the navigator's list of overlays must be empty as
        // well.
        QPointer<OverlayRoute> sheet = app.navigator()->showBottomSheet(new QWidget);
        QVERIFY(over->isEnabled());
        await(providers.get<AuthenticationRepository>().logout());
        QTRY_COMPARE(toString(app.authenticationBloc()->state().status),
                     toString(AuthenticationStatus::unauthenticated));
        // The session has ended but the page is still on top, because the delay of a minute holds
        // the login page back. That is the span in which it must refuse input.
        QCOMPARE(app.navigator()->currentPage(), over);
        QVERIFY(!over->isEnabled());
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QVERIFY(app.navigator()->overlays().isEmpty());
    }

    // A sign-out closes whatever the pages opened over the window: the
    // dialogs and sheets (ModalOverlay), with the keyboard they held, and
    // the presence menu, whose entries then do nothing.
    void signOutClosesWhatIsOpenOverThePages_data() {
        QTest::addColumn<bool>("menu");
        QTest::newRow("a dialog and a sheet") << false;
        QTest::newRow("the presence menu") << true;
    }
    void signOutClosesWhatIsOpenOverThePages() {
        QFETCH(bool, menu);
        _f->signIn(*_repository);
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository",
                                                [this] { return _f->makeRepository(); });
        QvdApp app(&providers);
        app.resize(320, 568);
        app.show();
        app.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.setLoginDelayMs(60000);  // the sign-out's second, held open
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/core"), 10000);
        auto* shell = qobject_cast<CorePage*>(app.navigator()->currentPage());
        QVERIFY(shell);
        // Guarded pointers, of which each row sets only its own. The others stay null and pass the
        // checks after the sign-out, so one set of checks serves both rows.
        QPointer<ModalOverlay> dialog;
        QPointer<ModalOverlay> sheet;
        QPointer<QLineEdit> typing;
        QPointer<CoreTopMenuPopup> popup;
        QPointer<CoreTopMenuRow> settings;
        if (menu) {
            CoreTopMenu* button = shell->findChild<CoreTopMenu*>();
            QVERIFY(button);
            popup = button->openMenu();
            QVERIFY(popup && popup->isVisible());
            settings = popup->row("Settings");
            QVERIFY(settings);
        } else {
            sheet = ModalOverlay::open(shell, new QWidget, ModalOverlay::Placement::sheet, true);
            auto* content = new QWidget;
            typing = new QLineEdit(content);
            (new QVBoxLayout(content))->addWidget(typing);
            dialog = ModalOverlay::open(shell, content, ModalOverlay::Placement::dialog, true);
            // The dialog has to hold the keyboard before the sign-out, or the later check that it
            // has lost the focus would show nothing.
            QTRY_VERIFY(typing->hasFocus());
            QCOMPARE(ModalOverlay::openOverlays(&app).size(), 2);
        }

        const QString shot = menu ? "sign_out_menu" : "sign_out_dialog";
        ::test::shootWindowAtThreeSizes(&app, shot + "_before");

        await(providers.get<AuthenticationRepository>().logout());
        QTRY_COMPARE(toString(app.authenticationBloc()->state().status),
                     toString(AuthenticationStatus::unauthenticated));
        QCOMPARE(app.navigator()->currentPage(), shell);
        QVERIFY(!shell->isEnabled());
        QTRY_VERIFY(ModalOverlay::openOverlays(&app).isEmpty());
        ::test::shootWindowAtThreeSizes(&app, shot + "_signed_out");
        QTRY_VERIFY(!dialog && !sheet);
        // Fine if the line edit was deleted together with its dialog; if it still exists, it must
        // not hold the focus.
        QVERIFY(!typing || !typing->hasFocus());
        QTRY_VERIFY(!popup || !popup->isVisible());
        // An entry chosen in that second is not acted on.
        if (settings) emit settings->chosen();
        QCoreApplication::processEvents();
        // Still the shell, with a history of one: had the Settings entry been acted on, a page
        // pushed by it would be on top and the history would be 2.
        QCOMPARE(app.navigator()->currentPage(), shell);
        QCOMPARE(app.navigator()->history().size(), 1);
    }

    // A sign-in on a full disk works for this run, but the session is not in
    // the file, so the next start meets the login page: the shell says so.
    void signInOnAFullDiskIsTold() {
        // A file system of its own with 64 KB, so that filling it touches nothing else. Mounting
        // it needs root, and without that the test is skipped rather than failed.
        test::SmallFileSystem disk(64 * 1024);
        if (!disk.isMounted()) QSKIP("a small file system of its own needs root");
        const QString file = disk.filePath("preferences.json");
        auto storage = std::make_unique<PreferencesLocalStorage>(file);
        await(storage->init());
        // This test builds its own store on the small disk instead of using the fixture's. The
        // objects are declared from the storage up to the app, each pointing to earlier ones, so
        // they are destroyed in the reverse and right order.
        UserDataProvider users(storage.get());
        SettingsDataProvider settings(storage.get());
        RepositoryProviders providers;
        providers.add<AuthenticationRepository>("AuthenticationRepository", [&] {
            return std::make_unique<AuthenticationRepository>(
                std::make_unique<AuthenticationAPIDataProvider>(), &settings, &users,
                std::make_unique<GoogleSignInDataProvider>([](const QUrl&) { return false; }));
        });
        providers.add<UserRepository>("UserRepository",
                                      [&] { return std::make_unique<UserRepository>(&users, nullptr); });
        providers.add<SettingsRepository>("SettingsRepository",
                                          [&] { return std::make_unique<SettingsRepository>(&settings); });
        QvdApp app(&providers);
        app.resize(320, 568);
        app.show();
        app.setLoginDelayMs(0);
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/login"), 10000);
        // Filled once the login page is up: the storage was set up while there was room, and it is
        // the writing of the session that meets the full disk.
        QVERIFY(disk.fill());
        // Goes through the repository, since the page's own part is covered elsewhere. The session
        // then lives in memory, which is enough for the shell to come and for getUser() to answer.
        test::signInWithPassword(providers.get<AuthenticationRepository>(), kLogin, kPassword, 1001);
        QTRY_COMPARE_WITH_TIMEOUT(app.navigator()->currentRouteName(), QString("/core"), 10000);
        QVERIFY(users.getUser());
        const QString told =
            "Your sign-in could not be saved on this computer. You will have to sign in again at "
            "the next start.";
        QTRY_VERIFY(SnackBarHost::of(&app)->current());
        QCOMPARE(SnackBarHost::of(&app)->current()->spec().message, told);
        ::test::shootWindowAtThreeSizes(&app, "sign_in_full_disk");
        // What the next start reads.
        PreferencesLocalStorage nextStart(file);
        // A second storage on the same file sees what is on the disk and nothing of the first
        // one's memory. No user in it means that the warning above told the truth.
        await(nextStart.init());
        QVERIFY(!nextStart.get(UserDataProvider::kKey));
    }

    void followsTheLanguage() {
        auto w = open({320, 568});
        LoginView* v = w->view;
        // Puts an error on the page before the switch, because a text already shown has to change
        // its language too, not just the labels.
        type(v->usernameField(), "abc");
        QVERIFY(appTranslations().setLanguage("ru"));
        QCoreApplication::processEvents();
        QCOMPARE(v->usernameField()->label(), trKey("Username"));
        // trKey() alone on both sides would also pass if no Russian text were loaded and the key
        // came back. That the label differs from the English word shows a real translation.
        QVERIFY(v->usernameField()->label() != "Username");
        QCOMPARE(v->loginButton()->text(), trKey("Login"));
        QCOMPARE(v->googleButton()->text(), trKey("Sign in with") + " Google");
        QCOMPARE(v->usernameField()->errorText(), trKey("Username too short"));
        QVERIFY(v->usernameField()->errorText() != "Username too short");
        QVERIFY(appTranslations().setLanguage("en"));
        QCoreApplication::processEvents();
        QCOMPARE(v->usernameField()->label(), QString("Username"));
    }

    void screenshots() {
        const QString dir = qEnvironmentVariable("SOFTDESK_SCREENSHOTS_DIR");
        if (dir.isEmpty()) QSKIP("SOFTDESK_SCREENSHOTS_DIR not set");
        QVERIFY(QDir().mkpath(dir));
        auto save = [&](Window& w, const QString& name) {
            // Lets the window finish its layout and painting before it is grabbed.
            QTest::qWait(60);
            const QSize size = w.widget->size();
            // State and window size make up the name, for example login_form_320x568.png, so the
            // two passes of the loop do not overwrite each other.
            const QString file =
                QString("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
            QVERIFY2(w.widget->grab().save(file), qPrintable(file));
        };
        // Fetched once before the loop as the model for the altered account list; the passes work
        // on copies.
        const QList<Account> real = await(_repository->login(kLogin, kPassword, LoginType::credentials));
        for (const QSize size : {QSize(320, 568), QSize(600, 800)}) {
            QVERIFY(_service.reset());
            {
                auto w = open(size);
                save(*w, "login_form");
                // The keyboard on the login button, as Tab brings it there.
                QApplication::setActiveWindow(w->widget.get());
                // Bounded at 10 steps so that a button Tab can't reach ends in the failed
                // comparison below and not in an endless loop.
                for (int i = 0; i < 10 && w->widget->focusWidget() != w->view->loginButton(); ++i)
                    QTest::keyClick(w->widget->focusWidget(), Qt::Key_Tab);
                QCOMPARE(w->widget->focusWidget(), w->view->loginButton());
                QVERIFY(FocusRing::shows(w->view->loginButton()));
                save(*w, "login_focus");
                type(w->view->usernameField(), "demo user");
                type(w->view->passwordField(), "12345");
                save(*w, "login_invalid");
            }
            {
                auto w = open(size);
                // The 3 s delay leaves enough time for the bar to come and the picture to be taken
                // while the check is still running.
                QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"}, {"delayMs", 3000}}));
                signIn(w->view);
                QTRY_VERIFY(w->snackBar());
                save(*w, "login_in_progress");
            }
            {
                auto w = open(size);
                signIn(w->view, kLogin, "Wrong-password-1");
                // The colour is part of the condition because the "in progress" bar comes first:
                // with the count and a bar alone, the picture could still show that one.
                QTRY_VERIFY_WITH_TIMEOUT(w->view->failureAlertsShown() == 1 && w->snackBar() &&
                                             w->snackBar()->spec().background == QColor::fromRgba(0xFF78261E),
                                         10000);
                save(*w, "login_failure");
            }
            {
                // The account form with a greyed project with departments and one without SIP logins.
                Json answer = Json::array();
                for (Account a : real)
                    answer.push_back(a.toJson());
                for (Account a : real) {
                    // The copies get ids of their own first, 1001 becoming 1011 and 1002 becoming
                    // 1012, and the lines below test for these new ids. So 1012 is greyed for want
                    // of the product, and 1011 has no SIP logins; the unaltered projects stand in
                    // the same list.
                    a.id += 10;
                    a.host = a.id == 1012 ? "archive.softdesk.local" : "lab.softdesk.local";
                    a.qvdProductEnabled = a.id != 1012;
                    a.departments = {{1, "Sales"}, {2, "Support"}, {3, "Escalations"}};
                    if (a.id == 1011) a.sipForQvd.clear();
                    answer.push_back(a.toJson());
                }
                QVERIFY(_service.failNext({{"method", "qvdApplicationGetSips"}, {"result", answer}}));
                auto w = open(size);
                signIn(w->view);
                QTRY_VERIFY_WITH_TIMEOUT(w->view->showsAccountForm(), 10000);
                // Takes away the bar left from the check, which would otherwise cover part of the
                // account list in the picture.
                SnackBarHost::of(w->widget.get())->hideCurrent();
                save(*w, "login_accounts");
                QApplication::setActiveWindow(w->widget.get());
                // Moves the focus on by one card, so that the second picture differs from the
                // first by the focus it shows.
                QTest::keyClick(w->widget->focusWidget(), Qt::Key_Down);
                save(*w, "login_accounts_focus");
            }
            {
                auto w = open(size, kNotice, Env::support(), "support.");
                QTRY_VERIFY(w->snackBar());
                save(*w, "login_notice");
            }
        }
    }
};

}  // namespace softdesk

// Supplies main() for this class. The .moc include after it is needed because the Q_OBJECT class
// is declared in a source file and not in a header.
SOFTDESK_TEST_MAIN(softdesk::UiLoginTest)
#include "ui_login_test.moc"
