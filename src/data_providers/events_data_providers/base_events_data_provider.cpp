/*
 * Keeps the listeners that derived providers dispatch server events to, and logs each change under
 * the name className() gives.
 */
#include "data_providers/events_data_providers/base_events_data_provider.h"

namespace softdesk {

void BaseEventsDataProvider::addListener(const std::shared_ptr<EventsListener>& listener) {
    log.d(className() + ":addListener");
    _listeners.add(listener);
}

void BaseEventsDataProvider::removeListener(const std::shared_ptr<EventsListener>& listener) {
    log.d(className() + ":removeListener");
    _listeners.remove(listener);
}

void BaseEventsDataProvider::removeAllListeners() {
    log.d(className() + ":removeAllListeners");
    // Goes back to the list on each pass, as removing an entry changes it.
    while (_listeners.size() > 0)
        _listeners.remove(_listeners.items().first());
}

}  // namespace softdesk
