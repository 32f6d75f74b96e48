#pragma once

#include "bloc/core/view/core_page_context.h"

#include <QPointer>
#include <QWidget>

namespace softdesk {

class CoreCallingCallBarView;
class Navigator;

// The ringing bar of the shell over the pages pushed on it (a chat, a
// settings page, a contact's page): an incoming call that rings can be seen,
// answered and declined whatever page is on top. It shows only while the
// shell page itself and the call screen, which have bars of their own, are
// not on top. Answering or a tap opens the call screen over the top page.
class CoreRingingOverPagesBar : public QWidget {
    Q_OBJECT
public:
    // `shell` is the shell page whose call engine the bar follows; the call
    // screen it opens finds the shell's controllers through it.
    CoreRingingOverPagesBar(CorePageContext context, QWidget* shell);

    // Goes over the pages of `navigator` (see Navigator::setTopBar).
    void attach(Navigator* navigator);
    CoreCallingCallBarView* callingBar() const { return _callingBar; }

private:
    void _refresh();

    CorePageContext _context;
    QPointer<QWidget> _shell;
    QPointer<Navigator> _navigator;
    CoreCallingCallBarView* _callingBar;
};

}  // namespace softdesk
