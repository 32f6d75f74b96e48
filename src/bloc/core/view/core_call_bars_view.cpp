#include "bloc/core/view/core_call_bars_view.h"

namespace softdesk {

CoreWaitingCallListCallBarView::CoreWaitingCallListCallBarView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreWaitingCallListCallBarView"));
}

}  // namespace softdesk
