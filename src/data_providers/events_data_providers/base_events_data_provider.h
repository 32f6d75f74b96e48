#pragma once

#include "base/listener_list.h"
#include "data_providers/events_data_providers/events_listener.h"

#include <QString>

namespace softdesk {

// The ordered list of server-event listeners; the same listener may be added twice.
class BaseEventsDataProvider {
public:
    virtual ~BaseEventsDataProvider() = default;

    void addListener(const std::shared_ptr<EventsListener>& listener);
    void removeListener(const std::shared_ptr<EventsListener>& listener);
    void removeAllListeners();
    qsizetype listenerCount() const { return _listeners.size(); }
    const ListenerList<EventsListener>& listeners() const { return _listeners; }

protected:
    virtual QString className() const { return "BaseEventsDataProvider"; }

    ListenerList<EventsListener> _listeners;
};

}  // namespace softdesk
