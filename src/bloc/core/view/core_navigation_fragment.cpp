#include "bloc/core/view/core_navigation_fragment.h"

namespace softdesk {

CoreNavigationFragment::CoreNavigationFragment(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreNavigationFragment"));
}

}  // namespace softdesk
