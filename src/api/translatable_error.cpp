/*
 * Replaces known error texts of the SMS service with translated explanations for the user. An
 * exception is reduced to its text, the text is looked up in a fixed table, and the entry found is
 * translated at that moment. A text without an entry passes through unchanged, so the user still
 * sees what the server said.
 */
#include "api/translatable_error.h"

#include "api/api_exception.h"

#include <QCoreApplication>

namespace softdesk {

const QList<QPair<QString, TranslatableError>>& ErrorMapper::errorMap() {
    // Built once, on the first call, and shared by reference from then on.
    static const QList<QPair<QString, TranslatableError>> map = [] {
        // QT_TRANSLATE_NOOP only marks the text for the translation tools and leaves it in
        // English. Translating here would freeze the language of the first lookup into the table.
        const char* invalidNumber = QT_TRANSLATE_NOOP(
            "TranslatableError", "Invalid sender or recipient number. Please try again or contact ");
        const char* tryAgain =
            QT_TRANSLATE_NOOP("TranslatableError", "An error has occurred, please try again or contact ");
        QList<QPair<QString, TranslatableError>> m;
        m.append({"Invalid from", {invalidNumber, true}});
        m.append({"Invalid to", {invalidNumber, true}});
        m.append({"Validation error", {invalidNumber, true}});
        m.append({"This number does not exist or does not support sms",
                  {QT_TRANSLATE_NOOP(
                       "TranslatableError",
                       "The number from which an attempt was made to send SMS does not support sending "
                       "SMS or has been deleted from the project. Please contact "),
                   true}});
        m.append({"Manager not found",
                  {QT_TRANSLATE_NOOP("TranslatableError",
                                     "Your user has been removed from the current project. Please contact "),
                   true}});
        m.append({"Authorization error", {tryAgain, true}});
        m.append({"Unauthorized ip", {tryAgain, true}});
        m.append({"Too many messages for this number",
                  {QT_TRANSLATE_NOOP(
                       "TranslatableError",
                       "The limit for sending SMS messages from this number has been reached. Please "
                       "contact "),
                   true}});
        // The text already names whom to contact and ends as a full sentence, so no support link
        // follows it.
        m.append({"Project does not have enough money",
                  {QT_TRANSLATE_NOOP(
                       "TranslatableError",
                       "There are not enough funds on the project balance to send SMS messages. Please "
                       "contact the project administrator."),
                   false}});
        m.append({"Text too long",
                  {QT_TRANSLATE_NOOP("TranslatableError", "Maximum SMS message length reached."), false}});
        return m;
    }();
    return map;
}

TranslatableError TranslatableError::getErrorByText(const QString& text) {
    // The whole text must match, case included: "Text too long" is found, while "text too long" or
    // the same words with a full stop are not. The first match wins, so a second entry with the
    // same key would have no effect.
    for (const auto& [key, value] : ErrorMapper::errorMap()) {
        if (key == text) {
            // The context and the English text must equal those given to QT_TRANSLATE_NOOP, or the
            // translation is not found and English is shown.
            return {QCoreApplication::translate("TranslatableError", value.text.toUtf8().constData()),
                    value.supportLink};
        }
    }
    return {text, false};
}

TranslatableError TranslatableError::getErrorByException(const std::exception& error) {
    // An ApiException gives its QString directly; any other exception has its what() read as
    // UTF-8.
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) return getErrorByText(api->toString());
    return getErrorByText(QString::fromUtf8(error.what()));
}

}  // namespace softdesk
