#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace softdesk {

// Display forms of durations, dates and phone numbers, and the cleared
// number that keys every lookup by number.
class TransformerHelper {
public:
    // "62 min  05 sec " for 3725 (translated units).
    static QString prettyDurationTransformer(long long seconds);
    // Names, extensions, service codes and SIP addresses stay as they are;
    // numbers are grouped. Bidi controls are dropped, and a text too long to be
    // a number is cut (OutsideText) and left ungrouped.
    static QString prettyDirectionTransformer(const QString& text);
    // Digits only; between the first two "*" when the text has one.
    static QString clearedPhoneNumber(const std::optional<QString>& text);
    // The "page" query parameter; throws std::invalid_argument for a text
    // that is not a URL.
    static std::optional<QString> getQueryParameterFromUri(const QString& url);
    // [from, to] in Unix seconds: local midnight (days - 1) days ago to
    // 23:59:59 today.
    static std::pair<long long, long long> getDateFromTo(int days,
                                                         const QDateTime& now = QDateTime::currentDateTime());
    static QString prettyDateTransformer(long long unixSeconds,
                                         const QString& format = QStringLiteral("dd MMM yyyy"));
    static QString durationToApproximatelyWordTransformer(long long seconds);
    // "02:05" for 3725: minutes and seconds, hours dropped.
    static QString getTimeFormatFromSeconds(long long seconds);
};

}  // namespace softdesk
