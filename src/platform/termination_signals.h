#pragma once

#include <functional>

namespace softdesk {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly end of the event loop
// (the session manager, `kill` or a closed terminal), so that what runs on
// aboutToQuit still runs: the SIP account is unregistered, the instance
// socket removed and the store written. A second such signal while that
// runs ends the process at once, as it would have without this.
namespace termination_signals {

// Installs the handlers once; `onSignal` runs on the event loop's thread
// with the signal's number (by default it quits the application).
bool install(std::function<void(int signal)> onSignal = {});

}  // namespace termination_signals

}  // namespace softdesk
