/*
 * Builds the page that stacks a CRM panel and a site-sessions panel in one scroll area, and opens
 * it. route() finds the navigator and the shell's context, narrows that context to the
 * repositories and pushes a new page over them. The constructor hands them to the panels with the
 * ids from its arguments; the page itself looks nothing up.
 */
#include "bloc/scout_info/scout_info_view.h"

#include "base/app_logs.h"
#include "bloc/call/call_view.h"
#include "bloc/core/view/core_page_context.h"
#include "bloc/scout_info_crm/scout_info_crm_view.h"
#include "bloc/scout_info_qvd/scout_info_qvd_view.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/standard_pages.h"

#include <QVBoxLayout>

namespace softdesk {

namespace {
// Marks the literal for translation extraction; the constructor repeats it, so both must change
// together.
[[maybe_unused]] const char* const kScoutInfoTitle = QT_TRANSLATE_NOOP("softdesk", "Scout info");
}

ScoutInfoView::ScoutInfoView(ScoutInfoRepositories repositories, ScoutInfoArgs args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("ScoutInfoView"));
    log.d("ScoutInfoView:constructor");
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("ScoutInfoBody"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the white on this widget; a bare rule would cascade to the panels.
    body->setStyleSheet(QStringLiteral("#ScoutInfoBody { background: white; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);
    // An empty number makes no CRM panel, so crmView() stays null; the site panel is made whatever
    // the client id.
    if (!_args.number.isEmpty()) {
        _crm = new ScoutInfoCRMView(repositories, _args.number, _args.id, _args.leadId, _args.externalId,
                                    std::nullopt, body);
        column->addWidget(_crm);
    }
    _qvd = new ScoutInfoQVDView(repositories.scoutInfo, repositories.settings, repositories.events,
                                _args.clientId, body);
    column->addWidget(_qvd);
    column->addStretch(1);
    _scroll = new ScrollBarWidget(body);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SimplePage(_scroll, QStringLiteral("Scout info"), {}, this));
}

ScoutInfoRepositories ScoutInfoView::repositoriesOf(const CorePageContext& context) {
    return ScoutInfoRepositories{context.scoutInfo, context.settings, context.telephony, context.user,
                                 context.events};
}

void ScoutInfoView::route(QWidget* context, const ScoutInfoArgs& args) {
    log.d("ScoutInfoView:route");
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) return;
    // Outside a shell the page still opens, over a default context.
    const CorePageContext shell = CallView::contextOf(context).value_or(CorePageContext{});
    navigator->push(QStringLiteral("ScoutInfoView"), new ScoutInfoView(repositoriesOf(shell), args));
}

}  // namespace softdesk
