#include "bloc/core/view/lost_connection_modal.h"

namespace softdesk {

LostConnectionModal::LostConnectionModal(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("LostConnectionModal"));
}

}  // namespace softdesk
