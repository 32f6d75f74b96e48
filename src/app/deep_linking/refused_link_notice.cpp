#include "app/deep_linking/app_deep_linking.h"
#include "app/notifications/windows_notifications_manager.h"
#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"

namespace softdesk {

void AppDeepLinking::refuseLink() {
    startTask(tellLinkRefused(), QStringLiteral("AppDeepLinking:uriLinkStream"));
}

// A call link that holds nothing to dial is said so, not dropped unseen,
// once the shell has set up the notifications (before it, only logged).
QCoro::Task<> AppDeepLinking::tellLinkRefused() {
    log.d("AppDeepLinking:uriLinkStream link refused");
    NotificationsManager& notify = appNotify();
    if (!notify.initialized()) co_return;
    auto sent = notify.send(trKey(QStringLiteral("The link was not dialled")),
                            trKey(QStringLiteral("It holds no phone number or SIP name to call")), false);
    co_await sent;
}

}  // namespace softdesk
