#pragma once

#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/scout_info/scout_info_repositories.h"

#include <QWidget>

class QScrollArea;

namespace softdesk {

struct CorePageContext;
class ScoutInfoCRMView;
class ScoutInfoQVDView;

// The caller information outside a call: the CRM panel of the number (when
// there is one) and the site-sessions panel of the web client id.
class ScoutInfoView : public QWidget {
    Q_OBJECT
public:
    ScoutInfoView(ScoutInfoRepositories repositories, ScoutInfoArgs args, QWidget* parent = nullptr);

    // Pushes the page ("ScoutInfoView") on the navigator of `context`, over
    // the repositories of the shell it is in.
    static void route(QWidget* context, const ScoutInfoArgs& args);
    static ScoutInfoRepositories repositoriesOf(const CorePageContext& context);

    const ScoutInfoArgs& args() const { return _args; }
    ScoutInfoCRMView* crmView() const { return _crm; }
    ScoutInfoQVDView* qvdView() const { return _qvd; }
    QScrollArea* scrollArea() const { return _scroll; }

private:
    ScoutInfoArgs _args;
    ScoutInfoCRMView* _crm = nullptr;
    ScoutInfoQVDView* _qvd = nullptr;
    QScrollArea* _scroll = nullptr;
};

}  // namespace softdesk
