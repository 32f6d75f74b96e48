// The sign-in rules that need no server: the form inputs, the account
// order, the password hashes, the Google sign-in URL and the project-status
// rule.
#include "bloc/login/login_state.h"
#include "data_providers/api_data_providers/authentication_api_data_provider.h"
#include "data_providers/api_data_providers/check_project_status_and_is_tbx_enabled_provider.h"
#include "models/google_sign_in_args.h"
#include "services/helpers/crypto_helpers.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QUrlQuery>

namespace softdesk {

namespace {
// One SIP login is the default, so a row that needs an account without any passes {} explicitly.
Account account(long long id, const QString& host, bool enabled, QStringList sips = {"1"}) {
    Account a;
    a.id = id;
    a.host = host;
    a.qvdProductEnabled = enabled;
    a.sipForQvd = std::move(sips);
    return a;
}
// Reduces accounts to their ids in list order, so a comparison checks the order and a failure is
// easy to read.
QList<long long> ids(const QList<Account>& accounts) {
    QList<long long> out;
    for (const Account& a : accounts)
        out << a.id;
    return out;
}
// Recomputes the expected hash on its own, apart from the provider. The stamp is appended to the
// MD5 digest's lowercase hex text, not to its raw bytes, and the SHA-256 of that is again given as
// hex.
QByteArray sha256Md5(const QByteArray& md5Input, const QByteArray& stamp) {
    const QByteArray md5 = QCryptographicHash::hash(md5Input, QCryptographicHash::Md5).toHex();
    return QCryptographicHash::hash(md5 + stamp, QCryptographicHash::Sha256).toHex();
}
}  // namespace

class AuthRulesTest : public QObject {
    Q_OBJECT
private slots:
    // An empty error means the text is accepted. The rows sit on both sides of each limit: 5 and 6
    // characters, 120 and 121, and a domain label of 2 letters against one of 3.
    void username_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("empty") << "" << "Username is empty";
        QTest::newRow("five") << "abc12" << "Username too short";
        QTest::newRow("six") << "abc123" << "";
        QTest::newRow("blank inside") << "abc 123" << "Username contains invalid characters";
        QTest::newRow("blanks around") << "  abc123  " << "";
        QTest::newRow("punctuation run") << "a_b,c-d.e" << "";
        QTest::newRow("leading dot") << ".abcdef" << "Username contains invalid characters";
        QTest::newRow("email") << "user@abc.de" << "";
        QTest::newRow("email two endings") << "user@abc.co.uk" << "";
        QTest::newRow("two-char label") << "user@ab.de" << "Username contains invalid characters";
        QTest::newRow("one-letter ending") << "user@abc.d" << "Username contains invalid characters";
        QTest::newRow("120") << QString(120, 'a') << "";
        QTest::newRow("121") << QString(121, 'a') << "Username too long";
        // Twelve letters are within the length limits, so it is the character rule that rejects
        // this one.
        QTest::newRow("cyrillic") << QString::fromUtf8("пользователь") << "Username contains invalid characters";
        // Blanks around the name are accepted, but a final newline is not. A pattern that ends in
        // a plain $ would let it through, because $ also matches just before a last newline.
        QTest::newRow("newline after") << "abc123\n" << "Username contains invalid characters";
        // clang-format on
    }
    void username() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const Username input = Username::dirty(text);
        QCOMPARE(input.errorText(), error);
        // The validity flag and the error text must agree in every row.
        QCOMPARE(input.isValid(), error.isEmpty());
        QVERIFY(!input.isPure());
        QVERIFY(Username().isPure());
        // An untouched input and one edited to empty text are different, so equality has to take
        // the pure flag into account. That lets a form tell "not typed yet" from "typed and
        // cleared".
        QVERIFY(!(Username() == Username::dirty("")));
    }

    void password_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("empty") << "" << "Password is empty";
        QTest::newRow("seven") << "1234567" << "Password too short";
        QTest::newRow("eight") << "12345678" << "";
        // Eight blanks pass, so a password is neither trimmed nor limited to certain characters,
        // unlike a username.
        QTest::newRow("blanks") << "        " << "";
        QTest::newRow("120") << QString(120, 'x') << "";
        QTest::newRow("121") << QString(121, 'x') << "Password too long";
        // clang-format on
    }
    void password() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(Password::dirty(text).errorText(), error);
    }

    void loginStateEqualityLeavesLoginTypeOut() {
        LoginState a;
        // copyWith hands the copy to the function to edit, so `a` itself stays as it was.
        LoginState b = a.copyWith([](LoginState& s) { s.loginType = LoginType::googleOauth; });
        QVERIFY(a == b);
        // Starts again from `a`, so the error is the only difference between the two.
        b = a.copyWith([](LoginState& s) { s.error = "x"; });
        QVERIFY(!(a == b));
        const LoginState c = b.copyWith([](LoginState& s) {
            s.loginAccountOption = LoginAccountOption{1, "101"};
        });
        // The error set on `b` is carried into `c`, as the edit touched only the account option.
        QCOMPARE(c.error.value(), QString("x"));
        QVERIFY(!(b == c));
    }

    // An enabled account with SIP logins moves ahead of accounts whose host sorts lower. In the
    // first row gamma passes beta and alpha and comes first, while the disabled alpha stays last,
    // giving 3, 1, 2. Equal hosts do not pass each other, so their server order is kept.
    void accountOrder_data() {
        QTest::addColumn<QList<Account>>("server");
        QTest::addColumn<QList<long long>>("expected");
        // clang-format off
        QTest::newRow("enabled moves past smaller hosts")
            << QList<Account>{account(1, "beta", true), account(2, "alpha", false), account(3, "gamma", true)}
            << QList<long long>{3, 1, 2};
        QTest::newRow("disabled stays")
            << QList<Account>{account(2, "zulu", false), account(1, "alpha", true)} << QList<long long>{2, 1};
        QTest::newRow("alpha then beta")
            << QList<Account>{account(1, "alpha", true), account(2, "beta", true)} << QList<long long>{2, 1};
        QTest::newRow("equal hosts keep order")
            << QList<Account>{account(1, "same", true), account(2, "same", true)} << QList<long long>{1, 2};
        // Beta would pass alpha by its host, as in the "alpha then beta" row, but without SIP
        // logins it stays where it is.
        QTest::newRow("no SIP logins never moves")
            << QList<Account>{account(1, "alpha", true), account(2, "beta", true, {})} << QList<long long>{1, 2};
        QTest::newRow("empty") << QList<Account>{} << QList<long long>{};
        // clang-format on
    }
    void accountOrder() {
        QFETCH(QList<Account>, server);
        QFETCH(QList<long long>, expected);
        QCOMPARE(ids(AuthenticationAPIDataProvider::orderAccounts(server)), expected);
    }

    void passwordHashForms() {
        // A fixed stamp makes the hashes repeatable; a current one would change the result with
        // each second.
        const QString stamp = "1765800000";
        // A SIP login typed on the form: over login, realm and password.
        QCOMPARE(AuthenticationAPIDataProvider::passwordHash("demouser", "Softdesk-demo-1",
                                                             LoginType::credentials, stamp, "softdesk.local"),
                 QString::fromLatin1(sha256Md5("demouser:softdesk.local:Softdesk-demo-1", stamp.toLatin1())));
        // An e-mail login and every social login: over the password alone.
        const QString pa = QString::fromLatin1(sha256Md5("Softdesk-demo-1", stamp.toLatin1()));
        // The realm is passed here too but must not affect the result: the "@" in the login
        // selects the form over the password alone.
        QCOMPARE(AuthenticationAPIDataProvider::passwordHash("demo@softdesk.local", "Softdesk-demo-1",
                                                             LoginType::credentials, stamp, "softdesk.local"),
                 pa);
        // This login has no "@", so it is the login type that selects the form without login and
        // realm.
        QCOMPARE(AuthenticationAPIDataProvider::passwordHash("4/0AbCd", "Softdesk-demo-1",
                                                             LoginType::googleOauth, stamp, "softdesk.local"),
                 pa);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The clock is read twice, so a second may tick over between the two readings.
        QVERIFY(qAbs(softdesk::getTimestamp().toLongLong() - now) <= 1);
    }

    void nonce() {
        const QString a = softdesk::getNonce();
        QCOMPARE(a.size(), 32);
        // Needs a check of its own, because the A-Z range in the pattern below would accept a W.
        QVERIFY(!a.contains('W'));
        QVERIFY(QRegularExpression("^[0-9A-Za-z._-]{32}$").match(a).hasMatch());
        QVERIFY(a != softdesk::getNonce());
    }

    void googleSignInUrl() {
        const auto args =
            GoogleSignInArgs::fromCredentials(appConfig().stage().googleOauthWebAppCredentials(), "n0nce");
        const QUrl url = args.urlToGoogleSingIn("https://accounts.example.test/o/oauth2/v2/auth");
        // The fully encoded form keeps the escapes as they are sent, which the redirect_uri check
        // below compares literally.
        const QString query = url.query(QUrl::FullyEncoded);
        const QStringList names = [&] {
            QStringList out;
            for (const QString& pair : query.split('&'))
                out << pair.section('=', 0, 0);
            return out;
        }();
        // Compares the names in sequence, so a parameter that is missing, added, repeated or moved
        // fails.
        QCOMPARE(names, (QStringList{"scope", "response_type", "redirect_uri", "client_id", "state", "nonce",
                                     "prompt"}));
        QVERIFY(query.contains("prompt=select_account+consent"));
        // The service's return page relies on this fixed state.
        QVERIFY(query.contains("state=qvd-app&nonce=n0nce&"));
        QVERIFY(query.contains("redirect_uri=vexmoor-oauth%3A%2F%2Foauth"));
        QCOMPARE(url.path(), QString("/o/oauth2/v2/auth"));
        // A missing setting is a failure, not a request without it.
        QMap<QString, QString> credentials = appConfig().stage().googleOauthWebAppCredentials();
        // `credentials` is a local copy, so removing the key does not alter the configuration.
        credentials.remove("clientId");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, GoogleSignInArgs::fromCredentials(credentials, "n"));
    }

    void projectStatusRule_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("expected");  // 1 active, 0 inactive, -1 failure
        // clang-format off
        QTest::newRow("no billing alone") << R"({"newBilling":false})" << 0;
        QTest::newRow("archive, isTbxEnabled unread")
            << R"({"newBilling":true,"tbxProductEnabled":true,"projectStatus":"archive"})" << 0;
        QTest::newRow("new") << R"({"newBilling":true,"tbxProductEnabled":true,"projectStatus":"new","isTbxEnabled":true})"
                             << 0;
        QTest::newRow("tbx off")
            << R"({"newBilling":true,"tbxProductEnabled":true,"projectStatus":"active","isTbxEnabled":false})" << 0;
        QTest::newRow("active")
            << R"({"newBilling":true,"tbxProductEnabled":true,"projectStatus":"active","isTbxEnabled":true})" << 1;
        // Without a projectStatus the project is neither archived nor new, so the remaining flags
        // decide and the result is active.
        QTest::newRow("no status counts as neither")
            << R"({"newBilling":true,"tbxProductEnabled":true,"isTbxEnabled":true})" << 1;
        // The text "true" is not taken for the boolean true; a wrong type is a failure, not an
        // inactive project.
        QTest::newRow("billing as text") << R"({"newBilling":"true"})" << -1;
        QTest::newRow("not an object") << R"([true])" << -1;
        QTest::newRow("product missing") << R"({"newBilling":true})" << -1;
        // clang-format on
    }
    void projectStatusRule() {
        QFETCH(QString, result);
        QFETCH(int, expected);
        const Json j = Json::parse(result.toStdString());
        // The exception has to be tested apart from the result, since a malformed answer must not
        // be reported as plain inactive.
        if (expected < 0) {
            QVERIFY_THROWS_EXCEPTION(ModelError, CheckProjectStatusAndIsTbxEnabledProvider::isActive(j));
        } else {
            QCOMPARE(CheckProjectStatusAndIsTbxEnabledProvider::isActive(j), expected == 1);
        }
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::AuthRulesTest)
#include "auth_rules_test.moc"
