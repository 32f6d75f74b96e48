#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QWidget>

namespace softdesk {

// The strip of call bars: the active call, a ringing or dialled call, the
// waiting-call count with its sheet of all calls, and the held call.
class CoreWaitingCallListCallBarView : public QWidget {
    Q_OBJECT
public:
    explicit CoreWaitingCallListCallBarView(CorePageContext context, QWidget* parent = nullptr);

private:
    CorePageContext _context;
};

}  // namespace softdesk
