#pragma once

// Where the tile buttons and the contact action tray lead: the employee and
// client pages, the client editor, the SMS chat, the caller information,
// the add-to-existing sheet and the accompanying-message dialog. Each
// opener goes to its real page; a test may install its own in its place.

#include "models/contact_book/client.h"
#include "models/contact_book/client_contact.h"
#include "models/contact_book/employee.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QWidget;

namespace softdesk {

// The client editor's opener controller (`openerBloc`) is guarded: the
// opener may close while the editor is open.

// The client editor, adding a number to an existing client.
struct AddContactPageClientActionArgs {
    bool crmIntegrationExists = false;
    bool isDisabledSave = false;
    QPointer<QObject> openerBloc;
    std::optional<long long> contactId;
    ClientContact contact;
};

// The client editor over a linked client.
struct EditContactPageClientActionArgs {
    std::optional<long long> contactId;  // none for a client the service has not stored
    QString number;
    bool crmIntegrationExists = false;
    QPointer<QObject> openerBloc;
    bool isDisabledSave = false;
    // Given the client as the service saved it, before the editor closes,
    // so that what opened the editor shows the saved client.
    std::function<void(const Client&)> onSaved;
};

// The client editor making a new client.
struct CreateContactPageClientActionArgs {
    bool crmIntegrationExists = false;
    QPointer<QObject> openerBloc;
    bool isDisabledSave = false;
    Client client;
};

using ContactPageClientActionArgs =
    std::variant<AddContactPageClientActionArgs, EditContactPageClientActionArgs,
                 CreateContactPageClientActionArgs>;

struct SMSMessengerDialogChatArgs {
    QString phone;
    QString clientId;
};

struct ScoutInfoArgs {
    QString clientId;
    QString number;  // empty: no CRM panel
    // A mini-CRM client's ids, for its CRM card.
    std::optional<QString> id = std::nullopt;
    std::optional<QString> leadId = std::nullopt;
    std::optional<QString> externalId = std::nullopt;
};

// A messenger or SMS dialog handed over to an employee.
struct TransferDialogArgs {
    QString dialogId;
    QString tarnId;
    QString fio;
    QObject* hostBloc = nullptr;
};

// The add-to-existing-contact sheet for a number.
struct AddToExistingContactArgs {
    QString phone;
    QObject* bloc = nullptr;
};

// A colleague's page, opened from the book's employee rows.
struct ContactPageArgs {
    Employee employee;
    bool isCurrentUser = false;  // the row's extension number is the signed-in user's
    bool isTransferCall = false;
    bool isNewCall = false;
};

// A client's page, opened from the book's client rows.
struct ContactPageClientArgs {
    Client client;
    bool crmIntegrationExists = false;
};

struct TileRoutes {
    std::function<void(QWidget* context, const ContactPageArgs&)> openEmployeePage;
    std::function<void(QWidget* context, const ContactPageClientArgs&)> openClientPage;
    std::function<void(QWidget* context, const ContactPageClientActionArgs&)> openClientEditor;
    std::function<void(QWidget* context, const SMSMessengerDialogChatArgs&)> openSmsChat;
    std::function<void(QWidget* context, const ScoutInfoArgs&)> openScoutInfo;
    std::function<void(QWidget* context, const TransferDialogArgs&)> openAccompanyingMessageDialog;
    std::function<void(QWidget* context, const AddToExistingContactArgs&)> openAddToExistingContactSheet;
};

namespace tile_routes {

// The openers in use; a field left empty opens the real page.
void install(TileRoutes routes);
const TileRoutes& current();

void openEmployeePage(QWidget* context, const ContactPageArgs& args);
void openClientPage(QWidget* context, const ContactPageClientArgs& args);
void openClientEditor(QWidget* context, const ContactPageClientActionArgs& args);
void openSmsChat(QWidget* context, const SMSMessengerDialogChatArgs& args);
void openScoutInfo(QWidget* context, const ScoutInfoArgs& args);
void openAccompanyingMessageDialog(QWidget* context, const TransferDialogArgs& args);
void openAddToExistingContactSheet(QWidget* context, const AddToExistingContactArgs& args);

}  // namespace tile_routes
}  // namespace softdesk
