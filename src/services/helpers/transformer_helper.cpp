/*
 * Turns raw seconds, dates, caller texts and links into display or lookup forms, without state of
 * its own. Caller texts go through the outside-text filter first, then through checks that pick
 * out what is not a phone number, and only the rest reaches the phone formatter. Wording goes
 * through the application's translations, and calendar days follow the local time zone.
 */
#include "services/helpers/transformer_helper.h"

#include "services/helpers/check_helpers.h"
#include "services/helpers/outside_text.h"
#include "services/helpers/phone_formatter.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <stdexcept>

namespace softdesk {

namespace {
// The English text is the translation key, in the application's one context.
QString tr(const char* text) { return QCoreApplication::translate("softdesk", text); }

// Pads to two digits but cuts nothing: 5 gives "05", 125 stays "125".
QString twoDigits(long long v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

long long toUnixSeconds(const QDateTime& dt) {
    return std::llround(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
}
}  // namespace

QString TransformerHelper::prettyDurationTransformer(long long seconds) {
    const long long s = std::max(0LL, seconds);
    return twoDigits(s / 60) + ' ' + tr("min") + QStringLiteral("  ") + twoDigits(s % 60) + ' ' + tr("sec") +
           ' ';
}

QString TransformerHelper::prettyDirectionTransformer(const QString& outside) {
    // Bounded and without bidi controls before any work on it: no caller id
    // can cost seconds to format or reorder what is shown.
    const QString text = OutsideText::shown(outside, OutsideText::kMaxNameLength);
    // The cut above uses the larger name length so that an overlong text is still recognised here;
    // cutting to the number length first would let it be grouped as a number.
    if (text.size() > OutsideText::kMaxNumberLength) return text;
    if (text.contains('*') || text.contains('@') || text.contains(QStringLiteral("//"))) return text;
    // One Latin or Cyrillic letter anywhere is enough for checkIsName, so a number with a word
    // beside it stays as typed.
    if (checkIsName(text) || text.size() <= 5) return text;
    const PhoneFormatter::Result r = PhoneFormatter::format(text);
    // The formatter removed the plus when it found a country, so it is put back; without a country
    // the mask's plus is taken out below.
    if (r.countryCode) return '+' + r.formatted;
    QString grouped = r.formatted;
    const qsizetype plus = grouped.indexOf('+');
    if (plus >= 0) grouped.remove(plus, 1);
    return grouped;
}

QString TransformerHelper::clearedPhoneNumber(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return {};
    QString piece = *text;
    const qsizetype first = piece.indexOf('*');
    if (first >= 0) {
        const qsizetype second = piece.indexOf('*', first + 1);
        // "*21*555" gives "21"; with a single star, as in "12*345", what follows it is used.
        piece = second < 0 ? piece.mid(first + 1) : piece.mid(first + 1, second - first - 1);
    }
    QString out;
    for (QChar c : piece) {
        if (c >= '0' && c <= '9') out += c;
    }
    return out;
}

std::optional<QString> TransformerHelper::getQueryParameterFromUri(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) throw std::invalid_argument("not a URL: " + url.toStdString());
    const QUrlQuery query(parsed);
    // A missing parameter is absent, while "?page=" gives an empty text.
    if (!query.hasQueryItem(QStringLiteral("page"))) return std::nullopt;
    return query.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
}

std::pair<long long, long long> TransformerHelper::getDateFromTo(int days, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDateTime todayMidnight(local.date(), QTime(0, 0));
    const QDateTime to = todayMidnight.addSecs(86399);
    // Today counts as one of the days: 7 on the 10th starts on the 4th. Below 1 the start would
    // fall after the end.
    const QDateTime from(local.date().addDays(-(days - 1)), QTime(0, 0));
    return {toUnixSeconds(from), toUnixSeconds(to)};
}

QString TransformerHelper::prettyDateTransformer(long long unixSeconds, const QString& format) {
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime();
    return QLocale().toString(dt, format);
}

QString TransformerHelper::durationToApproximatelyWordTransformer(long long seconds) {
    const long long s = std::max(0LL, seconds);
    // Tested from the largest limit down, each naming the next larger unit: 59 gives the minute
    // text, 60 the hour text, 3600 the day text.
    if (s >= 86400) return tr("Less than week ago");
    if (s >= 3600) return tr("Less than day ago");
    if (s < 60) return tr("Less than minute ago");
    return tr("Less than hour ago");
}

QString TransformerHelper::getTimeFormatFromSeconds(long long seconds) {
    return twoDigits((seconds / 60) % 60) + ':' + twoDigits(seconds % 60);
}

}  // namespace softdesk
