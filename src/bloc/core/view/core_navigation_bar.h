#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// The bottom navigation bar: the five entries with the messenger badge.
class CoreNavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit CoreNavigationBar(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
