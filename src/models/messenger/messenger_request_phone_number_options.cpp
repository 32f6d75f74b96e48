/*
 * Pairs a menu of language names with the request text for each. The names double as lookup keys,
 * so a name added to options() also needs a branch in getMessage, or choosing it throws.
 */
#include "models/messenger/messenger_request_phone_number_options.h"

#include <stdexcept>

namespace softdesk {

QStringList RequestPhoneNumberOptions::options() {
    return {QStringLiteral("English"), QStringLiteral("Ukrainian"), QStringLiteral("Bulgarian"),
            QStringLiteral("Russian")};
}

// The match is exact and case-sensitive: "english" ends in the exception.
QString RequestPhoneNumberOptions::getMessage(const QString& option) {
    // Bulgarian clients get the English text.
    if (option == QLatin1String("English") || option == QLatin1String("Bulgarian"))
        return QStringLiteral("Please, press the button in the chat menu to share your contact info");
    if (option == QLatin1String("Ukrainian"))
        return QStringLiteral(
            "Будь ласка, натисніть на кнопку в меню чату, щоб поділитися вашими "
            "контактними даними");
    if (option == QLatin1String("Russian"))
        return QStringLiteral(
            "Пожалуйста, нажмите на кнопку в меню чата, чтобы поделиться вашими "
            "контактными данными");
    throw std::invalid_argument(("Unknown option: " + option).toStdString());
}

}  // namespace softdesk
