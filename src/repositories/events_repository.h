#pragma once

#include "base/listener_list.h"
#include "data_providers/events_data_providers/desktop_events_data_provider.h"
#include "data_providers/events_data_providers/events_listener.h"

#include <QObject>

#include <memory>

namespace softdesk {

class UserDataProvider;

// The two server-event channels and their listeners.
class EventsRepository : public QObject {
    Q_OBJECT
public:
    // Without a user store connect() fails; the provider defaults to one on
    // the Env addresses.
    explicit EventsRepository(UserDataProvider* userDataProvider = nullptr,
                              std::unique_ptr<DesktopEventsDataProvider> provider = nullptr,
                              QObject* parent = nullptr);
    ~EventsRepository() override;

    // Sets the channels up for the stored user (which must exist) and connects them.
    QCoro::Task<> connect();
    // Closes the channels without waiting; ids and listeners stay.
    void dispose();
    // Removes every listener and closes the channels without waiting; ids cleared.
    void destroy();

    void addListener(const std::shared_ptr<EventsListener>& listener);
    void removeListener(const std::shared_ptr<EventsListener>& listener);
    qsizetype listenerCount() const { return _provider->listenerCount(); }

    // Calls `call` on every listener in registration order; a failing
    // listener is logged and the others still run.
    template <typename Call>
    void dispatch(const QString& tag, Call&& call) const {
        _provider->listeners().dispatch(tag, std::forward<Call>(call));
    }

    DesktopEventsDataProvider& provider() const { return *_provider; }

private:
    UserDataProvider* _userDataProvider;
    std::unique_ptr<DesktopEventsDataProvider> _provider;
};

}  // namespace softdesk
