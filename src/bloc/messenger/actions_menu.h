#pragma once

// The actions of an SMS conversation's number behind a green dots button:
// which entries there are follows from the linked client, the account's CRM
// integration and whether a dialog is open.

#include <QList>
#include <QString>
#include <QToolButton>

#include <optional>

class QMenu;

namespace softdesk {

struct ActionItem {
    int value = 0;
    QString label;  // translation key
    QString icon;   // popup-menu icon name
    bool enabled = true;

    bool operator==(const ActionItem&) const = default;
};

class ActionsMenu : public QToolButton {
    Q_OBJECT
public:
    // The values the entries carry.
    enum Value {
        scoutInfo = 0,
        call = 1,
        createContact = 2,
        addToExisting = 3,
        editContact = 4,
        transfer = 5
    };

    // `clientId`: the linked mini-CRM client's id, when one is known.
    ActionsMenu(std::optional<QString> clientId, bool crmIntegrationExists, bool hasOpenedDialog,
                QWidget* parent = nullptr);

    // The entries, in the order shown.
    static QList<ActionItem> entries(const std::optional<QString>& clientId, bool crmIntegrationExists,
                                     bool hasOpenedDialog);
    const QList<ActionItem>& items() const { return _items; }
    QMenu* popup() const { return _menu; }
    // Chooses the entry of `value`, as a click on it does; a disabled or
    // missing entry does nothing.
    void choose(int value);

signals:
    void selected(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ActionItem> _items;
    QMenu* _menu;
};

}  // namespace softdesk
