#pragma once

#include <QTimer>

#include <functional>
#include <memory>

namespace softdesk {

// Runs an action once calls have stopped for the quiet time.
class Debouncer {
public:
    explicit Debouncer(int milliseconds) : _milliseconds(milliseconds) {}

    void run(std::function<void()> action);
    void cancel();
    bool isPending() const { return _timer && _timer->isActive(); }
    int milliseconds() const { return _milliseconds; }

private:
    int _milliseconds;
    std::unique_ptr<QTimer> _timer;
};

}  // namespace softdesk
