#pragma once

#include <QString>
#include <QStringList>

namespace softdesk {

// The languages in which a messenger client may be asked to share a phone
// number, and the text sent for each.
class RequestPhoneNumberOptions {
public:
    // "English", "Ukrainian", "Bulgarian", "Russian", in the menu's order.
    static QStringList options();
    // The text sent to the client. Throws std::invalid_argument
    // ("Unknown option: <option>") for any other option.
    static QString getMessage(const QString& option);
};

}  // namespace softdesk
