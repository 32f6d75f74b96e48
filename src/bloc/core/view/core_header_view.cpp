#include "bloc/core/view/core_header_view.h"

namespace softdesk {

CoreHeaderView::CoreHeaderView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreHeaderView"));
}

}  // namespace softdesk
