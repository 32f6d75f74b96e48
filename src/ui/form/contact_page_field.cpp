/*
 * Builds a labelled input row and shows the validator's message below it. Typing marks the field
 * as touched and runs validate(), which sets the error label and then restyles, since the
 * underline colour is derived from errorText(). Label and hint are kept as keys and translated
 * again on a language change. Autofocus waits for the first show.
 */
#include "ui/form/contact_page_field.h"

#include "app/translations/app_translations.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace softdesk {

ContactPageField::ContactPageField(const QString& labelKey, const QIcon& icon, const QString& text,
                                   const QString& hintKey, Validator validator, QWidget* menuButton,
                                   bool showMenu, bool autofocus, int maxLength, QWidget* parent)
    : QWidget(parent),
      _labelKey(labelKey),
      _hintKey(hintKey),
      _validator(std::move(validator)),
      _autofocus(autofocus) {
    setObjectName(QStringLiteral("ContactPageField"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    column->addWidget(_label);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    _field = new QLineEdit(this);
    // The limit goes in before the text, so a start text of 60 characters with a limit of 50 is
    // cut to 50.
    _field->setMaxLength(maxLength);
    _field->setText(text);
    _field->addAction(icon, QLineEdit::LeadingPosition);
    line->addWidget(_field, 1);
    if (menuButton) {
        // The button now belongs to this widget. setParent() hides a widget, so its visibility has
        // to be set afterwards.
        menuButton->setParent(this);
        menuButton->setVisible(showMenu);
        line->addWidget(menuButton, 0, Qt::AlignVCenter);
    }
    column->addLayout(line);
    _error = new QLabel(this);
    _error->setTextFormat(Qt::PlainText);
    _error->setObjectName(QStringLiteral("ContactPageFieldError"));
    _error->hide();
    column->addWidget(_error);
    // textEdited comes only from the user's edits, so text set by code neither marks the field nor
    // shows an error; textChanged reports both.
    connect(_field, &QLineEdit::textEdited, this, [this] {
        _interacted = true;
        validate();
    });
    connect(_field, &QLineEdit::textChanged, this, &ContactPageField::textChanged);
    _retranslate();
    restyle();
}

QString ContactPageField::text() const { return _field->text(); }
QString ContactPageField::labelText() const { return _label->text(); }
// isHidden() tells whether the label itself was hidden; isVisible() would also be false while the
// whole page is not shown, and the message would be lost.
QString ContactPageField::errorText() const { return _error->isHidden() ? QString() : _error->text(); }

QString ContactPageField::validate() {
    const QString message = _validator ? _validator(_field->text()) : QString();
    _error->setText(message);
    _error->setVisible(!message.isEmpty());
    restyle();
    return message;
}

void ContactPageField::restyle() {
    _label->setFont(styles::font("Roboto", styles::getFontSizeSmall(), 500));
    _label->setStyleSheet(QStringLiteral("color: #757575;"));
    _field->setFont(styles::font("Roboto", styles::getFontSizeMedium()));
    const QString underline = errorText().isEmpty() ? QStringLiteral("#BDBDBD") : QStringLiteral("#EB5757");
    // While focused the line is green even with an error, because the :focus rule is the more
    // specific one.
    _field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid %1; "
                                         "background: transparent; padding: 4px 0; }"
                                         "QLineEdit:focus { border-bottom: 2px solid #4BAE50; }")
                              .arg(underline));
    _error->setFont(styles::font("Roboto", styles::getFontSizeSmall()));
    _error->setStyleSheet(QStringLiteral("color: #EB5757;"));
}

void ContactPageField::_retranslate() {
    _label->setText(trKey(_labelKey).toUpper());
    _field->setPlaceholderText(trKey(_hintKey));
}

void ContactPageField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_autofocus || _focused) return;
    _focused = true;
    // The zero timer sets the focus once control is back in the event loop. With the field as
    // context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, _field, [field = _field] { field->setFocus(Qt::OtherFocusReason); });
}

void ContactPageField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _retranslate();
}

}  // namespace softdesk
