#include "bloc/core/view/need_to_update_notification_modal.h"

namespace softdesk {

NeedToUpdateNotificationModal::NeedToUpdateNotificationModal(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("NeedToUpdateNotificationModal"));
}

}  // namespace softdesk
