/*
 * Lays out the top menu and page title in one row and applies the core state's language and page.
 * Core changes go to onState(), which compares them with its last copy and ignores those that
 * alter neither.
 */
#include "bloc/core/view/core_header_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "bloc/core/view/core_navigation_menu.h"
#include "bloc/core/view/core_top_menu.h"
#include "ui/elements/tr_label.h"
#include "ui/painting/styles.h"

#include <QHBoxLayout>

namespace softdesk {

CoreHeaderView::CoreHeaderView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreHeaderView"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);
    _menu = new CoreTopMenu(_context, this);
    row->addWidget(_menu);
    _title = new TrLabel(corePageTitleOf(2), this);
    _title->setObjectName(QStringLiteral("CoreHeaderTitle"));
    QPalette pal = _title->palette();
    pal.setColor(QPalette::WindowText, styles::kText);
    _title->setPalette(pal);
    row->addWidget(_title, 1);
    followDisplay(this, [this] { _title->setFont(styles::font("Roboto", styles::getFontSizeLarge(), 500)); });
    if (_context.core) connect(_context.core, &BlocBase::stateChanged, this, [this] { onState(); });
    onState();
}

// The connected lambda uses members that are destroyed before the QObject base drops its
// connections, so the link is cut here.
CoreHeaderView::~CoreHeaderView() {
    if (_context.core) _context.core->disconnect(this);
}

void CoreHeaderView::onState() {
    if (!_context.core) return;
    const CoreState& state = _context.core->state();
    if (_current && _current->navigationIndex == state.navigationIndex && _current->lang == state.lang)
        return;
    _previous = _current;
    _current = state;
    log.d("CoreHeaderView:onState " + QString::number(state.navigationIndex) + " " + state.lang);
    // Also on the first build: the shell starts in the stored language, on
    // the dial pad.
    if (!_previous || _previous->lang != _current->lang) {
        // Going to page 0 and then 2 moves the index even when page 2 is already current. The
        // resulting states carry the same language, so they do not enter this branch again.
        appTranslations().setLanguage(_current->lang);
        _context.core->add(NavigatePageCoreEvent{0});
        _context.core->add(NavigatePageCoreEvent{2});
    }
    // An index of -1 becomes 0 and one past the end becomes the last item, which keeps at() in
    // range.
    const int index = std::clamp(_current->navigationIndex, 0, CoreNavigationMenu::kItemCount - 1);
    _title->setKey(CoreNavigationItem::getByMapItem(CoreNavigationMenu::_items().at(index)).title);
}

}  // namespace softdesk
