#pragma once

#include "bloc/contact_book/components/contact_book_list_widget.h"
#include "bloc/contact_book/components/contact_book_tab_view.h"
#include "models/contact_book/client.h"

#include <QFrame>
#include <QPointer>

#include <optional>

class QLabel;

namespace softdesk {

class AvatarButton;
class MenuTileChildren;
class TileMenuButton;

// One client: the avatar, the name and main contact, the call (or add)
// button, and under them the action tray while the row is open.
class ClientsListRow : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 64;
    static constexpr int kTrayHeight = 90;

    ClientsListRow(int index, const Client& client, const ContactBookTabArgs& args,
                   const ContactBookLoadedState& state, bool expanded, QWidget* parent = nullptr);

    int index() const { return _index; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    AvatarButton* avatar() const { return _avatar; }
    QLabel* mainContact() const { return _contact; }
    // The call button (main page) or the add button (add to existing).
    QWidget* actionButton() const { return _action; }
    // The tray, made when the row is first opened (else null).
    MenuTileChildren* tray() const { return _tray; }
    QList<TileMenuButton*> trayButtons() const;

signals:
    void headerTapped(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void makeTray();

    int _index;
    Client _client;
    ContactBookTabArgs _args;
    bool _crm = false;
    bool _expanded = false;
    AvatarButton* _avatar = nullptr;
    QLabel* _contact = nullptr;
    QWidget* _action = nullptr;
    MenuTileChildren* _tray = nullptr;
};

// The clients fetched so far, 50 a page; a progress row ends the list while
// a further page exists, and scrolling to the very end asks for it, once
// until the list is rebuilt. At most one row's tray is open.
class ClientsList : public ContactBookListWidget {
    Q_OBJECT
public:
    explicit ClientsList(ContactBookTabArgs args, QWidget* parent = nullptr);

    void setState(const ContactBookLoadedState& state);
    bool isFetching() const { return _isFetching; }
    std::optional<int> expandedIndex() const { return _expandedIndex; }
    // The row of a client while it is made (else null).
    ClientsListRow* row(int index) const;
    // The progress row while it is made (else null).
    QWidget* progressRow() const;
    bool hasProgressRow() const;

private:
    QWidget* makeRow(int index, QWidget* parent);
    void onHeaderTapped(int index);
    void onScrolledToEnd();
    int clientCount() const;

    ContactBookTabArgs _args;
    ContactBookLoadedState _state;
    bool _isFetching = false;
    std::optional<int> _expandedIndex;
};

}  // namespace softdesk
