#include "bloc/core/view/core_notifications_view.h"

namespace softdesk {

CoreNotificationsView::CoreNotificationsView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreNotificationsView"));
}

}  // namespace softdesk
