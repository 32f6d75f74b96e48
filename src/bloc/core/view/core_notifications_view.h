#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// The banners under the header (connection, new version, audio devices)
// and the one-shot results of the shell and the call engine as snack bars.
class CoreNotificationsView : public QWidget {
    Q_OBJECT
public:
    explicit CoreNotificationsView(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
