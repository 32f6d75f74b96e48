#pragma once

// The contact book on screen. One view serves the shell's "Contact book"
// page and the pickers that other screens open over themselves (new call,
// blind transfer, adding a number to a client, handing a dialog over); the
// mode decides which tabs exist and what each row offers. Each view makes
// its own controller over the root's shared repositories, so two books on
// screen keep separate states but share the repository's cache.

#include "bloc/core/view/core_page_context.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace softdesk {

class ContactBookBloc;
class ContactBookInnerView;
class SearchTextController;

// What an opener sets; each opener sets exactly one of the five flags.
struct ContactBookViewOptions {
    bool isAddToExistingContact = false;  // pick a client to which `phone` is added
    bool isNewCall = false;               // the call screen's new-call picker
    bool isTransferCall = false;          // the call screen's blind-transfer picker
    bool isMainPage = false;              // the shell's "Contact book" page
    bool isTransferDialog = false;        // pick who takes over dialog `dialogId`
    // Asks the sheet that hosts the book to redraw; may be empty.
    std::function<void()> setHostState;
    // The opener's widget, through which the shell's controllers are found
    // and pages are pushed; the book itself when empty. Guarded: a sheet
    // may outlive the screen that opened it.
    QPointer<QWidget> hostContext;
    // The search text the tabs share; the view makes its own when empty.
    SearchTextController* searchController = nullptr;
    std::optional<QString> phone;
    // The opener's controller, for the add and transfer-dialog buttons;
    // guarded, as the opener's page may go while a sheet still loads.
    QPointer<QObject> hostBloc;
    std::optional<QString> dialogId;
    // The opener's controller to show (the call screen's, shared by its
    // sheets); when empty the view makes its own and loads it.
    QPointer<ContactBookBloc> bloc;
};

class ContactBookView : public QWidget {
    Q_OBJECT
public:
    // `scope` gives the shell's controllers and repositories; without it they
    // are looked up through `hostContext` (else `parent`): the call screen
    // or the shell page it lies in.
    explicit ContactBookView(ContactBookViewOptions options,
                             std::optional<CorePageContext> scope = std::nullopt, QWidget* parent = nullptr);
    ~ContactBookView() override;

    ContactBookBloc* bloc() const;
    ContactBookInnerView* innerView() const { return _inner; }
    SearchTextController* searchController() const { return _search; }
    const ContactBookViewOptions& options() const { return _options; }

private:
    ContactBookViewOptions _options;
    std::unique_ptr<ContactBookBloc> _bloc;  // none when the opener gave one
    SearchTextController* _search = nullptr;
    ContactBookInnerView* _inner = nullptr;
};

}  // namespace softdesk
