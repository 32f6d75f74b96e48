#pragma once

#include <QString>

#include <optional>

namespace softdesk {

enum class PasswordValidationError { empty, min, max };

// The translation key shown for an error.
QString passwordValidationErrorText(PasswordValidationError error);

// The password field's input.
class Password {
public:
    Password() = default;
    static Password dirty(QString value) { return Password(std::move(value), false); }
    static Password pure(QString value = {}) { return Password(std::move(value), true); }

    const QString& value() const { return _value; }
    bool isPure() const { return _pure; }
    std::optional<PasswordValidationError> error() const { return validator(_value); }
    bool isValid() const { return !error().has_value(); }
    QString errorText() const;

    // Any 8 to 120 UTF-16 code units are valid.
    static std::optional<PasswordValidationError> validator(const QString& value);

    bool operator==(const Password&) const = default;

private:
    Password(QString value, bool pure) : _value(std::move(value)), _pure(pure) {}
    QString _value;
    bool _pure = true;
};

}  // namespace softdesk
