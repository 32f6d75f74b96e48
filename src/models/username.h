#pragma once

#include <QString>

#include <optional>

namespace softdesk {

enum class UsernameValidationError { empty, min, max, invalid };

// The translation key shown for an error.
QString usernameValidationErrorText(UsernameValidationError error);

// The login field's input: a SIP account name or an e-mail address.
class Username {
public:
    // The initial, untouched input.
    Username() = default;
    // An input made from an edit of the field.
    static Username dirty(QString value) { return Username(std::move(value), false); }
    static Username pure(QString value = {}) { return Username(std::move(value), true); }

    const QString& value() const { return _value; }
    bool isPure() const { return _pure; }
    std::optional<UsernameValidationError> error() const { return validator(_value); }
    bool isValid() const { return !error().has_value(); }
    // The error's text, or empty.
    QString errorText() const;

    // Lengths count UTF-16 code units of the text as given (no trimming).
    static std::optional<UsernameValidationError> validator(const QString& value);

    bool operator==(const Username&) const = default;

private:
    Username(QString value, bool pure) : _value(std::move(value)), _pure(pure) {}
    QString _value;
    bool _pure = true;
};

}  // namespace softdesk
