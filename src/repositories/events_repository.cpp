/*
 * Opens and closes the server-event channels through one owned provider, which also keeps the
 * listeners. connect() reads the stored user anew, hands it to the provider's setup() and only
 * then awaits the provider's connect(). dispose() and destroy() share a coroutine whose task they
 * drop, so they can return while the closing is still running.
 */
#include "repositories/events_repository.h"

#include "data_providers/store_data_providers/user_data_provider.h"

#include <stdexcept>

namespace softdesk {

namespace {
// The channels' closing is started, not waited for.
QCoro::Task<> disposeDetached(QPointer<DesktopEventsDataProvider> provider, bool needReset) {
    if (!provider) co_return;
    try {
        auto disposeTask = provider->dispose(needReset);
        co_await std::move(disposeTask);
    } catch (...) {
        // Both callers drop the task, so an exception let out here would reach nobody; it ends in
        // the log.
        log.e("EventsRepository:dispose", ErrorInfo::fromCurrentException());
    }
}
}  // namespace

EventsRepository::EventsRepository(UserDataProvider* userDataProvider,
                                   std::unique_ptr<DesktopEventsDataProvider> provider, QObject* parent)
    : QObject(parent),
      _userDataProvider(userDataProvider),
      _provider(provider ? std::move(provider) : std::make_unique<DesktopEventsDataProvider>()) {}

EventsRepository::~EventsRepository() = default;

QCoro::Task<> EventsRepository::connect() {
    log.d("EventsRepository:connect");
    // Thrown inside a coroutine, so the caller gets it on awaiting the task. Both checks precede
    // setup(), which leaves the provider untouched on failure.
    if (!_userDataProvider) throw std::runtime_error("EventsRepository:connect: no user store");
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("EventsRepository:connect: no signed-in user");
    _provider->setup(*user);
    auto connectTask = _provider->connect();
    co_await std::move(connectTask);
}

void EventsRepository::dispose() {
    log.d("EventsRepository:dispose");
    disposeDetached(_provider.get(), false);
}

void EventsRepository::destroy() {
    log.d("EventsRepository:destroy");
    // Runs before the closing starts, so the listeners are already gone while the channels shut
    // down.
    _provider->removeAllListeners();
    disposeDetached(_provider.get(), true);
}

void EventsRepository::addListener(const std::shared_ptr<EventsListener>& listener) {
    log.d("EventsRepository:addListener");
    _provider->addListener(listener);
}

void EventsRepository::removeListener(const std::shared_ptr<EventsListener>& listener) {
    log.d("EventsRepository:removeListener");
    _provider->removeListener(listener);
}

}  // namespace softdesk
