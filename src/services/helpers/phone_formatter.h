#pragma once

#include <QString>

#include <optional>

namespace softdesk {

// Groups phone numbers by their country's format (libphonenumber's tables),
// or by the default mask when no country's dialling code matches.
class PhoneFormatter {
public:
    struct Result {
        QString formatted;  // without a leading "+" when a country was found
        std::optional<QString> dialCode;
        std::optional<QString> countryCode;  // two-letter ISO code
    };

    static constexpr const char* kDefaultMask = "+### ### #### ####";

    static Result format(const QString& text);
    // `text` grouped by `mask`: each "#" takes the next character, other
    // mask characters are copied, what is left follows after a blank.
    static QString applyMask(const QString& text, const QString& mask = QString::fromLatin1(kDefaultMask));
};

}  // namespace softdesk
