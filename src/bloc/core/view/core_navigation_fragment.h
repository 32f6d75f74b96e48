#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// The page area: the page of the current navigation index.
class CoreNavigationFragment : public QWidget {
    Q_OBJECT
public:
    explicit CoreNavigationFragment(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
