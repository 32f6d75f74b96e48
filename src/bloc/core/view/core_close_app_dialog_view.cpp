#include "bloc/core/view/core_close_app_dialog_view.h"

namespace softdesk {

CoreCloseAppDialogView::CoreCloseAppDialogView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreCloseAppDialogView"));
}

}  // namespace softdesk
