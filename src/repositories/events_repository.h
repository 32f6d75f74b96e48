#pragma once

#include "app/core/listener_list.h"
#include "data_providers/events_data_providers/events_listener.h"

#include <QObject>

namespace softdesk {

// The two server-event channels and their listeners.
class EventsRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void addListener(const std::shared_ptr<EventsListener>& listener);
    void removeListener(const std::shared_ptr<EventsListener>& listener);
    qsizetype listenerCount() const { return _listeners.size(); }

    // Calls `call` on every listener in registration order; a failing
    // listener is logged and the others still run.
    template <typename Call>
    void dispatch(const QString& tag, Call&& call) const {
        _listeners.dispatch(tag, std::forward<Call>(call));
    }

private:
    ListenerList<EventsListener> _listeners;
};

}  // namespace softdesk
