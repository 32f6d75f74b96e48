/*
 * Builds the username field on OutlinedField and fixes its height, so that an error line coming or
 * going does not move the widgets below it.
 */
#include "ui/form/login_field.h"

namespace softdesk {

LoginField::LoginField(const QString& hint, const QString& label, int maxLength, Validator validator,
                       TextCallback onChanged, TextCallback onSubmitted, const QString& errorText,
                       QWidget* parent)
    : OutlinedField("person", hint, label, maxLength, std::move(validator), std::move(onChanged),
                    std::move(onSubmitted), errorText, parent) {
    setObjectName("LoginField");
    setFixedHeight(kBoxHeight);
}

}  // namespace softdesk
