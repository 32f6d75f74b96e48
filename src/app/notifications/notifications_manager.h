#pragma once

#include "base/app.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace softdesk {

// Desktop notifications of the application.
class NotificationsManager : public App {
public:
    // Shows a notification; gives -1 (callers ignore the value). A click on
    // it brings the window to the front.
    virtual QCoro::Task<int> send(QString title, QString body, bool playSound = true) = 0;
    // As send, giving the notification's id for withdraw() (none when the
    // desktop did not show it or cannot take it back).
    virtual QCoro::Task<std::optional<uint>> show(QString title, QString body, bool playSound = true) {
        auto sent = send(std::move(title), std::move(body), playSound);
        co_await std::move(sent);
        co_return std::nullopt;
    }
    // Takes back a notification that show() gave the id of.
    virtual void withdraw(uint id) { Q_UNUSED(id) }
};

}  // namespace softdesk
