#pragma once

#include "ui/form/outlined_field.h"

class QToolButton;

namespace softdesk {

// The login form's password field: the outlined field with a lock icon and
// an eye button at the end. The text starts hidden; the eye toggles it (an
// open eye while hidden, a crossed-out eye while shown).
class PasswordField : public OutlinedField {
    Q_OBJECT
public:
    PasswordField(const QString& hint, const QString& label, int maxLength, Validator validator = {},
                  TextCallback onChanged = {}, TextCallback onSubmitted = {}, const QString& errorText = {},
                  QWidget* parent = nullptr);

    bool isTextHidden() const { return field()->echoMode() != QLineEdit::Normal; }
    QToolButton* eyeButton() const { return _eye; }
    // The icon the eye shows now: "visibility" or "visibility_off".
    QString eyeIconName() const { return isTextHidden() ? "visibility" : "visibility_off"; }

private:
    void showEye();

    QToolButton* _eye;
};

}  // namespace softdesk
