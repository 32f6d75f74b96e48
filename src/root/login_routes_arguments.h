#pragma once

#include <QMetaType>
#include <QString>

namespace softdesk {

// The arguments of the "/login" route: the notice, its link and the link's text.
struct LoginRoutesArguments {
    QString message;
    QString link;
    QString linkText;
    bool operator==(const LoginRoutesArguments&) const = default;
};

}  // namespace softdesk

Q_DECLARE_METATYPE(softdesk::LoginRoutesArguments)
