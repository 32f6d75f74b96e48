#pragma once

#include "models/user/user.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QMenu;
class QToolButton;

namespace softdesk {

class MenuTileChildren;
class TileMenuButton;

// The action tray under an expanded entry of the call history or of the
// visitor list: what can be done with its number. A project with a CRM of
// its own gets no mini-CRM actions; an entry linked to a client can edit it;
// any other can create a client or add the number to one.
class MenuTile : public QWidget {
    Q_OBJECT
public:
    enum class Variant { withoutMiniCrm, withContactId, withoutContactId };

    MenuTile(std::optional<long long> contactId, QString clientId, QString name, QString number, User user,
             QObject* bloc, QWidget* hostContext, QWidget* parent = nullptr);

    static Variant variantFor(bool crmIntegrationExists, std::optional<long long> contactId);
    Variant variant() const { return _variant; }
    MenuTileChildren* row() const { return _row; }
    QList<TileMenuButton*> tileButtons() const;
    // The three-dots pop-up of the variant without a linked client (else none).
    QToolButton* moreButton() const { return _more; }
    QMenu* moreMenu() const { return _menu; }

private:
    void message();
    void scoutInfo();
    void copy();
    void editContact();
    void createContact();
    void addToExisting();

    std::optional<long long> _contactId;
    QString _clientId;
    QString _name;
    QString _number;
    User _user;
    QPointer<QObject> _bloc;
    QPointer<QWidget> _hostContext;
    Variant _variant;
    MenuTileChildren* _row = nullptr;
    QToolButton* _more = nullptr;
    QMenu* _menu = nullptr;
};

}  // namespace softdesk
