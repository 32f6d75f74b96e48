#pragma once

// Waits until a controller has started every event added to it so far.
// Handlers start from queued calls on the controller, in the order of adds,
// so a queued call made now runs after all of them: what a handler does
// before its first wait is done by then. For checks that something did not
// happen.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <memory>

namespace softdesk::test {

inline bool settle(QObject* controller, int timeoutMs = 10000) {
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        controller, [reached] { *reached = true; }, Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    // One pass at a time, so that little else runs before the check that
    // follows (no reply to what the handlers just sent, say).
    while (!*reached && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents();
    return *reached;
}

}  // namespace softdesk::test
