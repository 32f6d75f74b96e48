/*
 * Reads the digits of a text as an international number and returns the library's grouping with
 * dialling code and region. If parsing fails or no region is known, the text is laid over a mask
 * instead and both codes stay absent.
 */
#include "services/helpers/phone_formatter.h"

#include <phonenumbers/phonenumberutil.h>

#include <string>

namespace softdesk {

namespace {
QString digitsOf(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c >= '0' && c <= '9') out += c;
    }
    return out;
}
}  // namespace

// "12345" under the default mask gives "+123 45": the mask stops as soon as the text runs out.
QString PhoneFormatter::applyMask(const QString& text, const QString& mask) {
    QString out;
    qsizetype next = 0;
    for (QChar m : mask) {
        if (next >= text.size()) break;
        if (m == '#')
            out += text.at(next++);
        else
            out += m;
    }
    if (next < text.size()) out += ' ' + text.mid(next);
    return out;
}

PhoneFormatter::Result PhoneFormatter::format(const QString& text) {
    const QString digits = digitsOf(text);
    // A text without digits gives an empty result, not the text itself.
    if (digits.isEmpty()) return {};
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    // With the plus in front, the parser takes the country from the digits, so no home region is
    // needed.
    const std::string international = "+" + digits.toStdString();
    if (util->Parse(international, "ZZ", &number) == PhoneNumberUtil::NO_PARSING_ERROR) {
        std::string region;
        // The main country of a shared dialling code comes first.
        util->GetRegionCodeForCountryCode(number.country_code(), &region);
        if (!region.empty() && region != "ZZ") {
            std::string formatted;
            util->Format(number, PhoneNumberUtil::INTERNATIONAL, &formatted);
            QString grouped = QString::fromStdString(formatted);
            if (grouped.startsWith('+')) grouped.remove(0, 1);
            return {grouped, QString::number(number.country_code()), QString::fromStdString(region)};
        }
    }
    // The original text is masked, not its digits, so its punctuation takes up "#" places too.
    return {applyMask(text), std::nullopt, std::nullopt};
}

}  // namespace softdesk
