#pragma once

#include <QColor>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace softdesk {

// An outlined text field: an icon in front, the label inside the outline
// that floats onto its top edge (green) while the field has focus or text,
// the hint while it floats, an error text under the outline (red, and the
// outline red too), no length counter. The base of the login form's fields.
class OutlinedField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString&)>;
    using TextCallback = std::function<void(const QString&)>;

    static constexpr double kFontSize = 16;

    OutlinedField(const QString& iconName, const QString& hint, const QString& label, int maxLength,
                  Validator validator, TextCallback onChanged, TextCallback onSubmitted,
                  const QString& errorText, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QString text() const { return _field->text(); }
    const QString& label() const { return _label; }
    const QString& hint() const { return _hint; }
    QString errorText() const;
    QLabel* errorWidget() const { return _error; }
    QWidget* outline() const;
    // The label sits on the outline's top edge (focus or text).
    bool isFloating() const;
    // The label's colour now: green floating, red with an error, else grey.
    QColor labelColor() const;

    void setLabel(const QString& label);
    void setHint(const QString& hint);
    // Empty hides the error line.
    void setErrorText(const QString& text);
    // Replaces the text without calling the change callback (a reset).
    void setTextSilently(const QString& text);
    // The validator's verdict on the current text.
    std::optional<QString> validate() const;

protected:
    // Adds a button at the end of the outline (the password's eye).
    void addTrailingButton(QToolButton* button);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Outline;
    void refresh();

    QString _hint;
    QString _label;
    Validator _validator;
    TextCallback _onChanged;
    QString _errorText;
    bool _silent = false;
    Outline* _outline;
    QLabel* _icon;
    QLineEdit* _field;
    QLabel* _error;
};

}  // namespace softdesk
