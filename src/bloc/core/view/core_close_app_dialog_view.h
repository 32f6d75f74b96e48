#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// The close watcher: draws nothing; asks for confirmation of every close
// request and ends the application once no call is left.
class CoreCloseAppDialogView : public QWidget {
    Q_OBJECT
public:
    explicit CoreCloseAppDialogView(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
