#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// The 50 px header: the presence and main menu button and the title of
// the current navigation page; applies a change of language.
class CoreHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit CoreHeaderView(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
