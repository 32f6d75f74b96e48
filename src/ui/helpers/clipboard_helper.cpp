/*
 * Sets the clipboard at once, even without a context, and leaves the message for a later turn of
 * the event loop.
 */
#include "ui/helpers/clipboard_helper.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "ui/notifications/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace softdesk {

void copyToClipboard(QWidget* context, const QString& text, const QString& messageKey) {
    log.d("copyToClipboard");
    QApplication::clipboard()->setText(text);
    if (!context) return;
    QPointer<QWidget> target(context);
    // With context as the receiver, Qt drops the call if the widget is destroyed first.
    QTimer::singleShot(0, context, [target, messageKey] {
        if (target) SnackBarInfo::show(target, trKey(messageKey));
    });
}

}  // namespace softdesk
