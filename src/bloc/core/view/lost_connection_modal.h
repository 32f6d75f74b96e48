#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// Draws nothing; opens the lost-connection dialog while the internet is
// away and closes it when it returns.
class LostConnectionModal : public QWidget {
    Q_OBJECT
public:
    explicit LostConnectionModal(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
