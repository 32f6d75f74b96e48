#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QPointer>
#include <QWidget>

namespace softdesk {

// The page area: the page of the current navigation index, made anew each
// time the index changes (the old page and its controller go with it).
class CoreNavigationFragment : public QWidget {
    Q_OBJECT
public:
    explicit CoreNavigationFragment(CorePageContext context, QWidget* parent = nullptr);
    ~CoreNavigationFragment() override;

    QWidget* currentPage() const { return _page; }
    int shownIndex() const { return _shownIndex; }

private:
    void onState();
    QWidget* pageFor(int navigationIndex);

    CorePageContext _context;
    QPointer<QWidget> _page;
    int _shownIndex = -1;
};

}  // namespace softdesk
