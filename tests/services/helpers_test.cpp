/*
 * Pins down the exact output of the text, phone, date, validation, digest and nonce helpers. Where
 * a Qt Test slot has a partner whose name ends in _data, the partner declares typed columns and
 * adds rows, and the slot then runs once per row, reading the current row with QFETCH. Column
 * names and types have to agree between the two partners, since they are matched only at run time.
 * The helpers are called directly, so the slots share nothing but the default locale set before
 * the first of them.
 */
#include "services/helpers/check_helpers.h"
#include "services/helpers/crypto_helpers.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/phone_formatter.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "support/test_main.h"

#include <QLocale>
#include <QSet>
#include <QTest>

using softdesk::OutsideText;
using softdesk::PhoneFormatter;
using softdesk::StrHelper;
using softdesk::TransformerHelper;

class HelpersTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the other slots. The default locale is process-wide, and
    // dates() expects the English month name in "15 Dec 2026", which must not depend on the
    // settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The forms treat long spans differently: pretty lets the minutes grow past 60, clock drops
    // whole hours. 3725 s is 62 * 60 + 5, so pretty gives 62 min and clock gives 62 - 60 = 2
    // minutes.
    void durations_data() {
        QTest::addColumn<qlonglong>("seconds");
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("approximately");
        // clang-format off
        QTest::newRow("3725") << 3725LL << "62 min  05 sec " << "02:05" << "Less than day ago";
        // Below zero, pretty shows zero rather than a minus sign. The clock cell is only a filler
        // here, since durations() skips that comparison for negative input.
        QTest::newRow("negative") << -5LL << "00 min  00 sec " << "00:00" << "Less than minute ago";
        QTest::newRow("59") << 59LL << "00 min  59 sec " << "00:59" << "Less than minute ago";
        // A bound belongs to the next wording: 59 s is still under a minute, while exactly 60 s
        // already counts as under an hour. The day row does the same at 86400 s.
        QTest::newRow("60") << 60LL << "01 min  00 sec " << "01:00" << "Less than hour ago";
        QTest::newRow("3599") << 3599LL << "59 min  59 sec " << "59:59" << "Less than hour ago";
        // 86400 s is 1440 full minutes, a multiple of 60, so the clock form comes out as 00:00.
        QTest::newRow("day") << 86400LL << "1440 min  00 sec " << "00:00" << "Less than week ago";
        // clang-format on
    }
    void durations() {
        QFETCH(qlonglong, seconds);
        QFETCH(QString, pretty);
        QFETCH(QString, clock);
        QFETCH(QString, approximately);
        QCOMPARE(TransformerHelper::prettyDurationTransformer(seconds), pretty);
        if (seconds >= 0) QCOMPARE(TransformerHelper::getTimeFormatFromSeconds(seconds), clock);
        QCOMPARE(TransformerHelper::durationToApproximatelyWordTransformer(seconds), approximately);
    }

    void clearedPhoneNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleared");
        // clang-format off
        QTest::newRow("formatted") << "+38 (067) 123-45-67" << "380671234567";
        // With two stars only what stands between them counts, so the number after the second star
        // is dropped.
        QTest::newRow("between stars") << "*55*0671234567" << "55";
        // A single star drops what comes before it: "34 5" remains, and losing the blank gives
        // 345.
        QTest::newRow("one star") << "12*34 5" << "345";
        QTest::newRow("letters") << "sip:100@host" << "100";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void clearedPhoneNumber() {
        QFETCH(QString, text);
        QFETCH(QString, cleared);
        QCOMPARE(TransformerHelper::clearedPhoneNumber(text), cleared);
        // No text at all gives an empty result too. This does not depend on the row and is simply
        // repeated with each one.
        QCOMPARE(TransformerHelper::clearedPhoneNumber(std::nullopt), QString());
    }

    // The rows down to the Cyrillic name come back unchanged: short digit strings, and text with
    // letters or signs that make it something other than a phone number. The later rows cover
    // grouping by country, direction controls and overlong text.
    void prettyDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("extension") << "101" << "101";
        QTest::newRow("name") << "John" << "John";
        QTest::newRow("sip address") << "sip@host" << "sip@host";
        QTest::newRow("service code") << "*55*380671234567" << "*55*380671234567";
        QTest::newRow("link") << "http://127.0.0.1" << "http://127.0.0.1";
        QTest::newRow("five digits") << "12345" << "12345";
        QTest::newRow("cyrillic name") << "Оля 1234567" << "Оля 1234567";
        QTest::newRow("ukraine") << "380671234567" << "+380 67 123 4567";
        QTest::newRow("ukraine with plus") << "+380671234567" << "+380 67 123 4567";
        QTest::newRow("usa") << "16502530000" << "+1 650-253-0000";
        // Digits with no known dialling code are still grouped, by 3, 3 and 4 with the rest at the
        // end, but get no plus sign.
        QTest::newRow("no country") << "999123456789" << "999 123 4567 89";
        // The control has to go before the digits are judged, so that the result equals that of
        // the plain 380671234567.
        QTest::newRow("override in a number") << QString::fromUtf8("380\u202E671234567") << "+380 67 123 4567";
        QTest::newRow("isolated name") << QString::fromUtf8("\u2067John\u2069") << "John";
        // 65 digits are too many to be formatted as a phone number, yet too few to be cut, so the
        // text stays as it is.
        QTest::newRow("too long for a number") << QString(65, '7') << QString(65, '7');
        // 127 digits and the ellipsis make 128 characters: the ellipsis counts towards the length
        // limit.
        QTest::newRow("past every bound") << QString(30000, '7') << QString(127, '7') + QString::fromUtf8("\u2026");
        // clang-format on
    }
    void prettyDirection() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(TransformerHelper::prettyDirectionTransformer(text), shown);
    }

    // Outside text loses its bidi controls and is cut at its bound, never
    // inside a surrogate pair.
    void outsideText_data() {
        // The bound counts UTF-16 units of the shown text, with the ellipsis included and the
        // removed controls left out.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("shown");
        // This character lies outside the basic plane, so QString holds it as two units, a
        // surrogate pair. The last three rows move the cut around that pair.
        const QString emoji = QString::fromUtf8("\U0001F600");
        // clang-format off
        QTest::newRow("plain") << "+380671234567" << 64 << "+380671234567";
        QTest::newRow("override") << QString::fromUtf8("+54\u202E3238044") << 64 << "+543238044";
        QTest::newRow("embeddings") << QString::fromUtf8("\u202Aa\u202Bb\u202Cc\u202Dd") << 64 << "abcd";
        QTest::newRow("isolates") << QString::fromUtf8("\u2066a\u2067b\u2068c\u2069") << 64 << "abc";
        QTest::newRow("marks") << QString::fromUtf8("\u200Ea\u200Fb\u061Cc") << 64 << "abc";
        // These letters run right to left by themselves but are not control characters, so they
        // have to survive.
        QTest::newRow("arabic letters stay") << QString::fromUtf8("\u0633\u0644\u0627\u0645 12") << 64 << QString::fromUtf8("\u0633\u0644\u0627\u0645 12");
        QTest::newRow("at the bound") << "12345" << 5 << "12345";
        // Six units do not fit into 5: four are kept and the ellipsis takes the fifth place.
        QTest::newRow("past the bound") << "123456" << 5 << QString::fromUtf8("1234\u2026");
        QTest::newRow("controls do not count") << QString::fromUtf8("12\u202E345") << 5 << "12345";
        // Four units would fit beside the ellipsis, but the fourth is the first half of the pair.
        // The cut steps back to three, and the result is one unit shorter than the bound.
        QTest::newRow("pair at the cut") << "abc" + emoji + "def" << 5 << QString::fromUtf8("abc\u2026");
        QTest::newRow("pair split by the cut") << "abcd" + emoji << 5 << QString::fromUtf8("abcd\u2026");
        // Here the pair fills the third and fourth unit, so it stays whole and the ellipsis makes
        // five.
        QTest::newRow("pair before the cut") << "ab" + emoji + "def" << 5 << "ab" + emoji + QString::fromUtf8("\u2026");
        // clang-format on
    }
    void outsideText() {
        QFETCH(QString, text);
        QFETCH(int, bound);
        QFETCH(QString, shown);
        QCOMPARE(OutsideText::shown(text, bound), shown);
        QVERIFY(!OutsideText::hasBidiControls(OutsideText::shown(text, bound)));
        // Where each shown character comes from: itself in the text, and the
        // "…" where the cut text goes on.
        QList<qsizetype> origins;
        // Asking for the origins must not change the text. The list holds one index into the
        // source for each shown character.
        QCOMPARE(OutsideText::shown(text, bound, &origins), shown);
        QCOMPARE(origins.size(), shown.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QVERIFY(i == 0 || origins[i] > origins[i - 1]);
            // An ellipsis added by the cut has a different character at its origin. One that
            // already stood in the text equals its origin and is compared like the other
            // characters.
            const bool ellipsis =
                i == shown.size() - 1 && shown.at(i) == QChar(0x2026) && text.at(origins[i]) != QChar(0x2026);
            if (!ellipsis) QCOMPARE(text.at(origins[i]), shown.at(i));
        }
        // The origin of an added ellipsis is where the hidden text begins. For "123456" with bound
        // 5 it is 4, and the text from there is "56", the same as the full text without the 4
        // characters shown before the ellipsis. The bound of 64 is larger than the texts in the
        // table, so it cuts nothing here.
        if (shown.endsWith(QChar(0x2026)) && !text.endsWith(QChar(0x2026)))
            QCOMPARE(OutsideText::shown(text.mid(origins.back()), 64),
                     OutsideText::shown(text, 64).mid(shown.size() - 1));
    }

    void phoneFormatter() {
        const auto ua = PhoneFormatter::format("380671234567");
        QCOMPARE(ua.countryCode, std::optional<QString>("UA"));
        QCOMPARE(ua.dialCode, std::optional<QString>("380"));
        // A dialling code shared by several countries gives the first one.
        QCOMPARE(PhoneFormatter::format("16502530000").countryCode, std::optional<QString>("US"));
        QCOMPARE(PhoneFormatter::format("79123456789").countryCode, std::optional<QString>("RU"));
        // No dialling code matches 999, so the country is an empty optional rather than some
        // default.
        QVERIFY(!PhoneFormatter::format("999123").countryCode);
        QCOMPARE(PhoneFormatter::format("no digits").formatted, QString());
        // The groups hold 3, 3, 4 and 4 digits, and whatever is left forms the last one. A short
        // input just stops early, as the next check shows with 3 + 1 digits.
        QCOMPARE(PhoneFormatter::applyMask("12345678901234567890"), QString("+123 456 7890 1234 567890"));
        QCOMPARE(PhoneFormatter::applyMask("1234"), QString("+123 4"));
    }

    void queryParameter() {
        // With no parameter name passed, the value of page is returned and x is ignored.
        QCOMPARE(TransformerHelper::getQueryParameterFromUri("http://127.0.0.1/clients?page=3&x=1"),
                 std::optional<QString>("3"));
        QCOMPARE(TransformerHelper::getQueryParameterFromUri("http://127.0.0.1/clients"), std::nullopt);
        // The bracket of the IPv6 host is not closed, so this is no valid address. That is
        // reported by an exception, unlike a missing parameter, which gives an empty optional.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 TransformerHelper::getQueryParameterFromUri("http://[::1"));
    }

    void dates() {
        // A QDateTime built without a zone is local time, and so is the result of
        // fromSecsSinceEpoch, so both sides of the comparisons use the zone of the machine.
        const QDateTime now(QDate(2026, 12, 15), QTime(13, 30));
        // The count of days includes today: seven days ending on 15 December start at midnight on
        // the 9th, whatever the hour in now.
        const auto [from, to] = TransformerHelper::getDateFromTo(7, now);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(from), QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(to), QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59)));
        // The last second of the day is included, so one day spans 86400 - 1 seconds.
        const auto [oneFrom, oneTo] = TransformerHelper::getDateFromTo(1, now);
        QCOMPARE(oneTo - oneFrom, 86399LL);

        const long long t = QDateTime(QDate(2026, 12, 15), QTime(9, 5)).toSecsSinceEpoch();
        QCOMPARE(TransformerHelper::prettyDateTransformer(t), QString("15 Dec 2026"));
        QCOMPARE(TransformerHelper::prettyDateTransformer(t, "dd.MM.yyyy HH:mm"),
                 QString("15.12.2026 09:05"));
    }

    void strHelper_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        // clang-format off
        QTest::newRow("two words") << "  ann   lee  " << "AL";
        QTest::newRow("three words") << "ann lee kim" << "AL";
        QTest::newRow("one word") << "anna" << "AN";
        // A lone character comes back as it is, without being made a capital, unlike the longer
        // words.
        QTest::newRow("one character") << "a" << "a";
        QTest::newRow("empty") << "" << "";
        // The leading blank makes this text two characters long, and the result is a capital, in
        // contrast to the bare "a" above.
        QTest::newRow("short after trim") << " a" << "A";
        QTest::newRow("cyrillic") << "олег петров" << "ОП";
        // clang-format on
    }
    void strHelper() {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(StrHelper::getInitials(text), initials);
        // The limit counts only the kept characters: three dots are added on top, so the result is
        // 6 long. Text exactly as long as the limit is left alone.
        QCOMPARE(StrHelper::ellipsis(3, "abcd"), QString("abc..."));
        QCOMPARE(StrHelper::ellipsis(4, "abcd"), QString("abcd"));
    }

    void checks_data() {
        // The check column holds a key of the map in checks(), which picks the function to call
        // for the row.
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        // clang-format off
        QTest::newRow("name latin") << "name" << "123a" << true;
        QTest::newRow("name cyrillic") << "name" << "я" << true;
        // In Unicode ё and ї stand outside the unbroken run from а to я, and neither of them is
        // enough on its own to make a text a name.
        QTest::newRow("name yo only") << "name" << "ё" << false;
        QTest::newRow("name ukrainian i only") << "name" << "ї" << false;
        QTest::newRow("name digits") << "name" << "+380 67" << false;
        QTest::newRow("email") << "email" << "a.b+c@d.ef" << true;
        // The start of the address is anchored but the end is not: trailing words pass here, while
        // a leading blank fails below.
        QTest::newRow("email no end anchor") << "email" << "ab@cd.e and more" << true;
        QTest::newRow("email no dot") << "email" << "ab@cd" << false;
        QTest::newRow("email leading blank") << "email" << " ab@cd.e" << false;
        QTest::newRow("email hyphen in the domain") << "email" << "olha@mail-demo.example" << true;
        QTest::newRow("email hyphen, short domain") << "email" << "hans@t-online.de" << true;
        QTest::newRow("email two hyphens in a label") << "email" << "a@x--y.de" << true;
        // A hyphen may stand inside a domain label, even twice in a row, but not at either end of
        // it.
        QTest::newRow("email hyphen first in the label") << "email" << "a@-xy.de" << false;
        QTest::newRow("email hyphen last in the label") << "email" << "a@xy-.de" << false;
        QTest::newRow("email hyphen in the top level") << "email" << "a@xy.d-e" << true;
        QTest::newRow("email underscore in the domain") << "email" << "a@x_y.de" << false;
        // An empty contact name is accepted, so a caller that needs a name has to test for
        // emptiness itself.
        QTest::newRow("contact empty") << "contact" << "" << true;
        QTest::newRow("contact full") << "contact" << "Ї'жак ʼОлесь-Żółć `x` 2" << true;
        // Unicode has no single code point for j with an acute, so the combining mark itself has
        // to be accepted.
        QTest::newRow("contact combining acute") << "contact" << QString::fromUtf16(u"j\u0301") << true;
        QTest::newRow("contact dot") << "contact" << "Ann." << false;
        QTest::newRow("contact at") << "contact" << "a@b" << false;
        QTest::newRow("string punctuation") << "string" << "Kyiv (UA): 1/2_3.4 - ok" << true;
        QTest::newRow("string comma") << "string" << "a,b" << false;
        QTest::newRow("number valid") << "number" << "+38 (067) 123-45-67" << true;
        // Two characters are the shortest number accepted, and the last one may not be a dash.
        QTest::newRow("number two chars") << "number" << "12" << true;
        QTest::newRow("number one char") << "number" << "1" << false;
        QTest::newRow("number trailing dash") << "number" << "123-" << false;
        QTest::newRow("number letter") << "number" << "12a4" << false;
        QTest::newRow("sip") << "sip" << "user100" << true;
        QTest::newRow("sip digits") << "sip" << "100user" << false;
        QTest::newRow("full twelve digits") << "full" << "+380671234567" << true;
        QTest::newRow("full without plus") << "full" << "380671234567" << false;
        // Only the leading zero is wrong here: ten digits lie between the accepted lengths of 2
        // and 12.
        QTest::newRow("full zero first") << "full" << "+0380671234" << false;
        QTest::newRow("full sixteen digits") << "full" << "+1234567890123456" << false;
        QTest::newRow("full two digits") << "full" << "+12" << true;
        // clang-format on
    }
    void checks() {
        QFETCH(QString, check);
        QFETCH(QString, text);
        QFETCH(bool, result);
        // A misspelt check name in a row finds no entry, and value() then returns an empty
        // std::function, which throws when called instead of passing unnoticed.
        const QMap<QString, std::function<bool(const QString&)>> checks{
            {"name", softdesk::checkIsName},
            {"email", softdesk::checkIsEmail},
            {"contact", softdesk::checkContactNameIsValid},
            {"string", softdesk::checkStringIsValid},
            {"number", softdesk::checkNumberIsValid},
            {"sip", softdesk::checkNumberIsSip},
            {"full", softdesk::checkNumberIsFull}};
        QCOMPARE(checks.value(check)(text), result);
    }

    // A final line break is not the end of the text: an anchored check fails on it.
    void checksEndAtTheTrueEnd_data() {
        // In Perl-style patterns a plain $ also matches just before a final line break, which is
        // the case these rows exclude.
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        // clang-format off
        QTest::newRow("full, line break") << "full" << "+380671234567\n" << false;
        // The same number without the break passes, which shows that the break alone makes the row
        // above fail.
        QTest::newRow("full, without it") << "full" << "+380671234567" << true;
        QTest::newRow("number, line break") << "number" << "0671234567\n" << false;
        QTest::newRow("number, two line breaks") << "number" << "0671234567\n\n" << false;
        QTest::newRow("string, line break then comma") << "string" << "a\n," << false;
        // clang-format on
    }
    void checksEndAtTheTrueEnd() {
        QFETCH(QString, check);
        QFETCH(QString, text);
        QFETCH(bool, result);
        const QMap<QString, std::function<bool(const QString&)>> checks{
            {"string", softdesk::checkStringIsValid},
            {"number", softdesk::checkNumberIsValid},
            {"full", softdesk::checkNumberIsFull}};
        QCOMPARE(checks.value(check)(text), result);
    }

    void crypto() {
        // The time stamp is an argument, so the digest can be compared with a fixed text of 64 hex
        // digits, that is 256 bits.
        QCOMPARE(softdesk::getSIPEncodedPassword("100", "pw", "sip.vexmoor.test", "1700000000"),
                 QString("c858248a406198533a94c933063b06486da21a6c56eea817de56a850d34c295e"));
        // The ä makes the result depend on how the password is turned into bytes, so a change of
        // encoding would show up here.
        QCOMPARE(softdesk::getPAEncodedPassword(QString::fromUtf8("pässword"), "1700000000"),
                 QString("e93189392dd2deceb75f1d857a020ea58bb9f9b75d2a6a93aedbb9c1f044ad7c"));
        // Milliseconds are rounded to the nearest second, not cut off: 500 goes up and 499 goes
        // down.
        QCOMPARE(softdesk::getTimestamp(QDateTime::fromMSecsSinceEpoch(1700000000500)),
                 QString("1700000001"));
        QCOMPARE(softdesk::getTimestamp(QDateTime::fromMSecsSinceEpoch(1700000000499)),
                 QString("1700000000"));

        // The capital W is absent from this alphabet: 10 digits, 25 capitals, 26 small letters and
        // 3 signs make 64.
        const QString allowed = "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";
        QCOMPARE(allowed.size(), 64);
        QSet<QChar> seen;
        QSet<QString> nonces;
        // 200 nonces of 32 characters are 6400 draws, about 100 for each of the 64 symbols if they
        // are drawn evenly. A missing symbol is then very unlikely, and the limit of more than 60
        // still leaves room for three.
        for (int i = 0; i < 200; ++i) {
            const QString nonce = softdesk::getNonce();
            QCOMPARE(nonce.size(), 32);
            for (QChar c : nonce) {
                QVERIFY(allowed.contains(c));
                seen.insert(c);
            }
            nonces.insert(nonce);
        }
        QCOMPARE(nonces.size(), 200);
        QVERIFY(!seen.contains('W'));
        QVERIFY(seen.size() > 60);  // every symbol can be drawn
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it, as the next line does.
SOFTDESK_TEST_MAIN(HelpersTest)
#include "helpers_test.moc"
