#pragma once

#include <QString>

class QWidget;

namespace softdesk {

// Opens the client editor for `clientId` over the navigator of `context`;
// nothing when that context is gone.
void editContact(QWidget* opener, long long clientId, QWidget* context, bool crmIntegration,
                 const QString& number);

}  // namespace softdesk
