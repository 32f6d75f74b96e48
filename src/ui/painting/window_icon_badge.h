#pragma once

#include <QIcon>

#include "app/notifications/notification_taskbar.h"

namespace softdesk {

// The taskbar overlay drawn over the application's window icon: a red disc
// in the lower right corner with the label, or a smaller disc for the plain
// mark. Clearing puts back the icon the application had before.
QIcon windowIconWithBadge(const QIcon& base, const QString& label);
WindowsNotificationTaskbar::Overlay windowIconOverlay();

}  // namespace softdesk
