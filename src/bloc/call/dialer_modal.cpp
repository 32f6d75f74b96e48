#include "bloc/call/dialer_modal.h"

#include "base/app_logs.h"

namespace softdesk {

void dialerModal(QWidget*, QWidget*) { log.d("dialerModal"); }

}  // namespace softdesk
