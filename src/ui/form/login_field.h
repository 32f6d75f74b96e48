#pragma once

#include "ui/form/outlined_field.h"

namespace softdesk {

// The login form's username field: the outlined field with a person icon,
// in a box 80 high (the error line included).
class LoginField : public OutlinedField {
    Q_OBJECT
public:
    static constexpr int kBoxHeight = 80;

    LoginField(const QString& hint, const QString& label, int maxLength, Validator validator = {},
               TextCallback onChanged = {}, TextCallback onSubmitted = {}, const QString& errorText = {},
               QWidget* parent = nullptr);
};

}  // namespace softdesk
