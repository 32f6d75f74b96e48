/*
 * Checks a STUN server text and cuts the host:port part out of it. error() tests emptiness, length
 * and pattern in that order, and matchedAddress() searches with the same pattern, so a valid text
 * that is not empty yields an address.
 */
#include "models/stun_server.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace softdesk {

namespace {
// Not anchored: the address may stand inside longer text. A host needs at least two dots, so
// stun.example.com:3478 matches and example.com:3478 does not.
const QRegularExpression& addressPattern() {
    static const QRegularExpression re(
        QStringLiteral("(?:[A-Za-z0-9][A-Za-z0-9-]+\\.)(?:[A-Za-z0-9-]+\\.)+[A-Za-z0-9]{1,3}:\\d{1,5}"));
    return re;
}
}  // namespace

QString stunServerValidationErrorText(STUNServerValidationError error) {
    switch (error) {
    case STUNServerValidationError::min:
        return QCoreApplication::translate("STUNServer", "STUN server is too short");
    case STUNServerValidationError::max:
        return QCoreApplication::translate("STUNServer", "STUN server is too long");
    case STUNServerValidationError::invalid:
        return QCoreApplication::translate("STUNServer", "STUN server is wrong format");
    }
    return {};
}

std::optional<STUNServerValidationError> STUNServer::error() const {
    // An unset server is valid, not an error.
    if (_value.isEmpty()) return std::nullopt;
    if (_value.size() < 3) return STUNServerValidationError::min;
    if (_value.size() > 253) return STUNServerValidationError::max;
    if (!addressPattern().match(_value).hasMatch()) return STUNServerValidationError::invalid;
    return std::nullopt;
}

QString STUNServer::matchedAddress() const { return isValid() ? matchedAddress(_value) : QString(); }

QString STUNServer::matchedAddress(const QString& text) {
    const auto m = addressPattern().match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Example: a port of 70000 gives true; a missing colon or a port that is no number gives false.
bool STUNServer::portOutOfRange(const QString& address) {
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    bool ok = false;
    const qlonglong port = address.mid(colon + 1).toLongLong(&ok);
    return ok && port > 65535;
}

}  // namespace softdesk
