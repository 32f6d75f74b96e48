#pragma once

// The user's own STUN server address as a validated form input.

#include <QString>

#include <optional>

namespace softdesk {

enum class STUNServerValidationError { min, max, invalid };

// The translated message of an error.
QString stunServerValidationErrorText(STUNServerValidationError error);

class STUNServer {
public:
    explicit STUNServer(QString value = {}, bool pristine = true)
        : _value(std::move(value)), _pristine(pristine) {}

    const QString& value() const { return _value; }
    bool isPristine() const { return _pristine; }
    std::optional<STUNServerValidationError> error() const;
    bool isValid() const { return !error().has_value(); }

    // The host:port the check matched (empty for an empty or invalid text).
    // The agent is given only this, never text around it.
    QString matchedAddress() const;
    static QString matchedAddress(const QString& text);
    // Whether a host:port address names a port above 65535, which no socket
    // can use (the check above lets any five digits through).
    static bool portOutOfRange(const QString& address);

    bool operator==(const STUNServer&) const = default;

private:
    QString _value;
    bool _pristine = true;
};

}  // namespace softdesk
