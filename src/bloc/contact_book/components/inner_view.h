#pragma once

#include "bloc/contact_book/contact_book_state.h"
#include "bloc/contact_book/contact_book_view.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace softdesk {

class ContactBookTabsView;
class ErrorPage;
class VoIPBloc;

// The book's body for the controller's state: the loading view, the tab
// frame, or the error page with Reload. Sizes follow the window; a resize
// rebuilds the body from the state it shows, without loading anything.
class ContactBookInnerView : public QWidget {
    Q_OBJECT
public:
    ContactBookInnerView(ContactBookBloc* bloc, ContactBookViewOptions options, SearchTextController* search,
                         VoIPBloc* voip, QWidget* parent = nullptr);
    ~ContactBookInnerView() override;

    // What is shown now (one of them, the others null).
    QWidget* loadingView() const;
    ErrorPage* errorPage() const;
    ContactBookTabsView* tabsView() const;

private:
    void onState();
    void rebuild();

    QPointer<ContactBookBloc> _bloc;
    ContactBookViewOptions _options;
    SearchTextController* _search;
    VoIPBloc* _voip;
    // The state the body shows, to tell a new error from the same one.
    std::optional<ContactBookState> _shown;
    QPointer<QWidget> _content;
};

}  // namespace softdesk
