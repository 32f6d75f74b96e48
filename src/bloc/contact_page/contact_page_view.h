#pragma once

#include "bloc/contact_book/tile/tile_routes_view.h"

#include <QPointer>
#include <QWidget>

namespace softdesk {

class ContactInfoRowWidget;
class VoIPBloc;

// A colleague's page: avatar with presence, name, extension number, SIP and
// phone contacts and e-mail. A tap on a number dials it or, opened from the
// transfer picker, hands the current call over to it; a long press copies.
class ContactPageView : public QWidget {
    Q_OBJECT
public:
    ContactPageView(ContactPageArgs args, QWidget* hostContext, VoIPBloc* voip, QWidget* parent = nullptr);

    // Pushes the page named "ContactPageView" over the navigator of
    // `hostContext`, whose shell gives it the call engine.
    static void route(QWidget* hostContext, const ContactPageArgs& args);

    QString titleText() const;
    QList<ContactInfoRowWidget*> rows() const;

private:
    void _onItemTab(const QString& number);
    void _copy(const QString& text, const QString& messageKey);
    // Closes the sheet the page was opened from, when it was one.
    void _closeHostSheet();

    ContactPageArgs _args;
    QPointer<QWidget> _hostContext;
    QPointer<VoIPBloc> _voip;
};

}  // namespace softdesk
