#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace softdesk {

// A form text field with a label, a hint and an error text, no counter;
// at most `maxLength` characters (253, the longest host name).
class STUNServerField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString&)>;

    STUNServerField(const QString& initialValue, const QString& hint, const QString& label,
                    int maxLength = 253, Validator validator = {},
                    std::function<void(const QString&)> onChanged = {}, const QString& errorText = {},
                    QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QLabel* labelWidget() const { return _label; }
    QLabel* errorWidget() const { return _error; }
    void setErrorText(const QString& text);
    // The validator's verdict on the current text.
    std::optional<QString> validate() const;

private:
    QLineEdit* _field;
    QLabel* _label;
    QLabel* _error;
    Validator _validator;
};

}  // namespace softdesk
