#pragma once

#include "bloc/contact_book/tile/tile_routes_view.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QToolButton;

namespace softdesk {

class ContactBookBloc;
class ContactInfoRowWidget;
class TelephonyDataStoreRepository;
class VoIPBloc;

// A mini-CRM client's card: avatar, name, organisations, the SMS, Call and
// Scout buttons, the client's phones, e-mails and messenger links, and a
// menu to edit or remove the client.
class ContactPageClientView : public QWidget {
    Q_OBJECT
public:
    // The dynamic property under which a contact book hands its controller
    // to the pages it opens (set on the book's widget or an ancestor of the
    // opener's widget): the removal goes through it, so the book reloads.
    static constexpr const char* kContactBookBlocProperty = "contactBookBloc";

    ContactPageClientView(ContactPageClientArgs args, QWidget* hostContext, VoIPBloc* voip,
                          ContactBookBloc* contactBook, TelephonyDataStoreRepository* telephony,
                          QWidget* parent = nullptr);

    // Pushes the page named "ContactPageClientView" over the navigator of
    // `hostContext`; the call engine comes from its shell, the book's
    // controller from the property above.
    static void route(QWidget* hostContext, const ContactPageClientArgs& args);
    static ContactBookBloc* contactBookOf(QWidget* widget);

    QAbstractButton* smsButton() const { return _sms; }
    QAbstractButton* callButton() const { return _call; }
    QAbstractButton* scoutButton() const { return _scout; }
    // None when the project has its own CRM or nothing can be done.
    QToolButton* menuButton() const { return _menu; }
    QStringList menuItems() const;
    QList<ContactInfoRowWidget*> rows() const;
    QString organizationsText() const;

    void onSms();
    void onCall();
    void onScout();
    void editContact();
    // The page again for `client` (the saved one after an edit).
    void showClient(const Client& client);
    // Opens "Delete contact?".
    void removeContact();

private:
    // The page's content for `_args.client`, replacing what was there.
    void _build();
    // The client as the book lists it now, when it differs.
    void _followBook();
    void _dial(const QString& number);
    void _copy(const QString& text, const QString& messageKey);

    ContactPageClientArgs _args;
    QPointer<QWidget> _hostContext;
    QPointer<VoIPBloc> _voip;
    QPointer<ContactBookBloc> _book;
    TelephonyDataStoreRepository* _telephony;
    QAbstractButton* _sms = nullptr;
    QAbstractButton* _call = nullptr;
    QAbstractButton* _scout = nullptr;
    QToolButton* _menu = nullptr;
    QPointer<QWidget> _page;
    QString _organizations;
};

}  // namespace softdesk
