#pragma once

#include "base/app.h"

#include <QString>

namespace softdesk {

// Desktop notifications of the application.
class NotificationsManager : public App {
public:
    // Shows a notification; gives -1 (callers ignore the value). A click on
    // it brings the window to the front.
    virtual QCoro::Task<int> send(QString title, QString body, bool playSound = true) = 0;
};

}  // namespace softdesk
