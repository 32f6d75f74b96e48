/*
 * Stacks a label, a line edit and an error line in one column. Text changes go to the callback,
 * while validation runs only when validate() is called. The verdict is returned and not displayed,
 * so a caller that wants it seen passes it to setErrorText().
 */
#include "ui/form/stun_server_field.h"

#include "ui/painting/styles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace softdesk {

STUNServerField::STUNServerField(const QString& initialValue, const QString& hint, const QString& label,
                                 int maxLength, Validator validator,
                                 std::function<void(const QString&)> onChanged, const QString& errorText,
                                 QWidget* parent)
    : QWidget(parent),
      _field(new QLineEdit(this)),
      _label(new QLabel(label, this)),
      _error(new QLabel(this)),
      _validator(std::move(validator)) {
    setObjectName("STUNServerField");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _label->setStyleSheet(QString("color: %1;").arg(styles::css(styles::kGrey)));
    // The limit comes before the text, so an initial value that is too long is cut to maxLength.
    _field->setMaxLength(maxLength);
    _field->setPlaceholderText(hint);
    _field->setText(initialValue);
    _field->setStyleSheet(
        "QLineEdit { border: none; border-bottom: 1px solid rgba(0, 0, 0, 97); padding: 4px 0; }");
    _error->setObjectName("STUNServerFieldError");
    _error->setStyleSheet(QString("color: %1;").arg(styles::css(styles::kDarkRed)));
    _error->setWordWrap(true);
    column->addWidget(_label);
    column->addWidget(_field);
    column->addWidget(_error);
    setErrorText(errorText);
    // Connected after the initial text is set, so that the starting value is not reported as a
    // change.
    connect(_field, &QLineEdit::textChanged, this, [onChanged](const QString& text) {
        if (onChanged) onChanged(text);
    });
    followDisplay(this, [this] {
        const QFont f = styles::font("Open Sans", styles::getFontSizeMedium());
        _field->setFont(f);
        // Twice the font size leaves room around the text: a size of 16 gives at least 32 pixels.
        _field->setMinimumHeight(qRound(styles::getFontSizeMedium() * 2.0));
        _label->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
        _error->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
    });
}

void STUNServerField::setErrorText(const QString& text) {
    _error->setText(text);
    // A hidden label takes no room in the column, so the field closes up when there is no error.
    _error->setVisible(!text.isEmpty());
}

std::optional<QString> STUNServerField::validate() const {
    return _validator ? _validator(_field->text()) : std::nullopt;
}

}  // namespace softdesk
