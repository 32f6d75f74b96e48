/*
 * Switches the outlined field's line edit between masked and plain text. The echo mode itself is
 * the only record of that state: a click flips it, then showEye() picks the icon from it again.
 */
#include "ui/form/password_field.h"

#include "ui/painting/icons.h"

#include <QToolButton>

namespace softdesk {

PasswordField::PasswordField(const QString& hint, const QString& label, int maxLength, Validator validator,
                             TextCallback onChanged, TextCallback onSubmitted, const QString& errorText,
                             QWidget* parent)
    : OutlinedField("lock", hint, label, maxLength, std::move(validator), std::move(onChanged),
                    std::move(onSubmitted), errorText, parent),
      _eye(new QToolButton()) {
    setObjectName("PasswordField");
    field()->setEchoMode(QLineEdit::Password);
    _eye->setObjectName("PasswordFieldEye");
    _eye->setAutoRaise(true);
    _eye->setCursor(Qt::PointingHandCursor);
    // A click on the eye leaves the keyboard in the text field, so typing goes on without a second
    // click.
    _eye->setFocusPolicy(Qt::NoFocus);
    _eye->setIconSize(QSize(22, 22));
    addTrailingButton(_eye);
    connect(_eye, &QToolButton::clicked, this, [this] {
        field()->setEchoMode(isTextHidden() ? QLineEdit::Normal : QLineEdit::Password);
        showEye();
    });
    showEye();
}

void PasswordField::showEye() { _eye->setIcon(kitIcon(eyeIconName(), QColor(0, 0, 0, 153), 22)); }

}  // namespace softdesk
