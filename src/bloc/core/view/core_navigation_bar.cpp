#include "bloc/core/view/core_navigation_bar.h"

namespace softdesk {

CoreNavigationBar::CoreNavigationBar(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreNavigationBar"));
}

}  // namespace softdesk
