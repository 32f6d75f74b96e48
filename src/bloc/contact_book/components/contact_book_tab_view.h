#pragma once

// What the contact book's tab frame hands each of its tabs (Clients,
// Employees, Departments), and the search text the three tabs share.

#include "bloc/contact_book/contact_book_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace softdesk {

class ContactBookBloc;
class VoIPBloc;

// The search text shared by the tabs of one book, so that a text typed in
// one tab is already in the others' fields. The opener may give its own
// (a sheet that keeps it while the book is rebuilt); the book makes one
// otherwise.
class SearchTextController : public QObject {
    Q_OBJECT
public:
    explicit SearchTextController(QObject* parent = nullptr) : QObject(parent) {}

    QString text() const { return _text; }
    void setText(const QString& text) {
        if (text == _text) return;
        _text = text;
        emit textChanged(_text);
    }

signals:
    void textChanged(const QString& text);

private:
    QString _text;
};

struct ContactBookTabArgs {
    QPointer<ContactBookBloc> bloc;
    SearchTextController* searchController = nullptr;
    // Asks the sheet that hosts the book to redraw; may be empty.
    std::function<void()> setHostState;
    // The opener's widget: pages are pushed and the call engine is reached
    // through it; the book itself when the opener gave none. Guarded: the
    // opener may go while a sheet with this book is still open.
    QPointer<QWidget> hostContext;
    VoIPBloc* voip = nullptr;
    // The opener's controller, for the add and transfer-dialog buttons;
    // guarded, as the opener's page may go while a sheet still loads.
    QPointer<QObject> hostBloc;
    bool isAddToExistingContact = false;
    bool isTransferCall = false;
    bool isNewCall = false;
    bool isTransferDialog = false;
    std::optional<QString> phone;
    std::optional<QString> dialogId;
};

// One tab of the book: made once by the tab frame and handed every new
// loaded state, so that its search field, scroll position and open tray
// survive the controller's updates.
class ContactBookTabView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setState(const ContactBookLoadedState& state) = 0;
};

}  // namespace softdesk
