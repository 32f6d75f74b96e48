// The tables built into the binary: every entry of each source table is
// found through the installed translator, from the tables' own context and
// from a class's, and the code's texts come out in the chosen language.

#include "app/translations/app_translations.h"
#include "api/api_exception.h"
#include "api/translatable_error.h"
#include "models/user/login_type.h"
#include "models/username.h"
#include "services/helpers/transformer_helper.h"
#include "support/test_main.h"

#include <QFile>
#include <QXmlStreamReader>

namespace softdesk {

namespace {
// source -> translation of one table in the source tree.
QList<QPair<QString, QString>> readTable(const QString& lang) {
    // With the variable unset the path starts at "/i18n", and a file that does not open gives an
    // empty list. The caller's size check turns that into a failure; without it the loop over no
    // entries would pass.
    QFile file(qEnvironmentVariable("SOFTDESK_SOURCE_DIR") + "/i18n/softdesk_" + lang + ".ts");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QPair<QString, QString>> entries;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        // A source text is kept until the translation element after it arrives, so the pairs rely
        // on source standing first in each message. Malformed XML ends the loop early and leaves
        // only the entries read so far.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"source")
            source = xml.readElementText();
        else if (xml.name() == u"translation")
            entries.append({source, xml.readElementText()});
    }
    return entries;
}
}  // namespace

class AppTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each data row too. The translator is shared by the whole process, so a row that
    // chose "ru" would otherwise hand it on to the next test.
    void cleanup() { appTranslations().setLanguage("en"); }

    void everyTableEntryIsBuiltIn_data() {
        QTest::addColumn<QString>("lang");
        // The rows follow the supported list, so a language added there is tested with no change
        // here, but needs its own table of at least 40 entries.
        for (const QString& lang : AppTranslations::supportedLanguages())
            QTest::newRow(lang.toUtf8().constData()) << lang;
    }
    void everyTableEntryIsBuiltIn() {
        QFETCH(QString, lang);
        const auto entries = readTable(lang);
        QVERIFY2(entries.size() > 39, "the source table is missing or short");
        QVERIFY(appTranslations().setLanguage(lang));
        for (const auto& [source, translation] : entries) {
            const QByteArray key = source.toUtf8();
            // translate() gives the key back when it finds nothing, so a missing entry shows up as
            // the source text. The byte array has to live through both calls, which take a bare
            // pointer.
            QCOMPARE(QCoreApplication::translate(AppTranslator::kContext, key.constData()), translation);
            QCOMPARE(QCoreApplication::translate("SomePage", key.constData()), translation);
        }
    }

    void codeTextsFollowTheLanguage_data() {
        // The kind picks a branch in the test below; a kind without a branch leaves the text empty
        // and the row fails.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("api error ru") << "ru" << "api" << "Нет подключения к интернету";
        QTest::newRow("sms error uk") << "uk" << "sms"
                                      << "Досягнуто максимальної довжини SMS-повідомлення.";
        QTest::newRow("presence bg") << "bg" << "presence" << "Не безпокойте цял ден";
        // 3725 is 62 * 60 + 5: minutes do not roll over into hours, seconds are padded to two
        // digits, and the double and final blanks belong to the expected text.
        QTest::newRow("duration pl") << "pl" << "duration" << "62 min  05 s ";
        QTest::newRow("ago ru") << "ru" << "ago" << "Меньше недели назад";
        QTest::newRow("input error uk") << "uk" << "input" << "Ім'я користувача занадто коротке";
        QTest::newRow("api error en") << "en" << "api" << "No internet connection";
        // clang-format on
    }
    void codeTextsFollowTheLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // The language has to be set before the branches run: each yields a finished string that a
        // later switch would not change.
        QVERIFY(appTranslations().setLanguage(lang));
        QString text;
        if (kind == "api")
            text = NoInternetConnection().message();
        else if (kind == "sms")
            text = TranslatableError::getErrorByText("Text too long").text;
        else if (kind == "presence")
            text = trKey(appStatusText(AppStatus::dnd1d));
        else if (kind == "duration")
            text = TransformerHelper::prettyDurationTransformer(3725);
        else if (kind == "ago")
            text = TransformerHelper::durationToApproximatelyWordTransformer(90000);
        else if (kind == "input")
            text = trKey(Username::dirty("abc").errorText());
        QCOMPARE(text, expected);
    }
};

}  // namespace softdesk

SOFTDESK_TEST_MAIN(softdesk::AppTranslationsTest)
#include "app_translations_test.moc"
