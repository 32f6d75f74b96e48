#include "services/debouncer.h"

namespace softdesk {

void Debouncer::run(std::function<void()> action) {
    cancel();
    _timer = std::make_unique<QTimer>();
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [this, action = std::move(action)] {
        // The timer goes first: the action may run the debouncer again.
        auto fired = std::move(_timer);
        fired.release()->deleteLater();
        action();
    });
    _timer->start(_milliseconds);
}

void Debouncer::cancel() {
    if (_timer) {
        _timer->stop();
        _timer.release()->deleteLater();
    }
}

}  // namespace softdesk
