#include "repositories/events_repository.h"

namespace softdesk {

void EventsRepository::addListener(const std::shared_ptr<EventsListener>& listener) {
    log.d("EventsRepository:addListener");
    _listeners.add(listener);
}

void EventsRepository::removeListener(const std::shared_ptr<EventsListener>& listener) {
    log.d("EventsRepository:removeListener");
    _listeners.remove(listener);
}

}  // namespace softdesk
