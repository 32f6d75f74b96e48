#pragma once

#include <QString>

namespace softdesk {

// Load the visitor's site data through the loading state.
struct ScoutInfoQVDRequestEvent {
    QString clientId;
};

// Reload the visitor's data silently and mark it live.
struct ScoutInfoQVDAddClientLiveInSiteEvent {
    QString clientId;
};

// The error state again, its message shown (the view sends `showError` false).
struct ScoutInfoQVDShowErrorMessageEvent {
    QString message;
    bool showError = false;
};

struct ScoutInfoQVDSetEmptyStateEvent {};

}  // namespace softdesk
