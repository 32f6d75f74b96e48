#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// Draws nothing; opens the update sheet after a version check that found
// a critical or blocking update.
class NeedToUpdateNotificationModal : public QWidget {
    Q_OBJECT
public:
    explicit NeedToUpdateNotificationModal(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
