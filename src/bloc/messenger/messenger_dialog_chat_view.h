#pragma once

// The page of one messenger dialog over the shell: the client's name and
// number, the conversation with its earlier closed dialogs, the input, the
// bar with the next useful request, closing the dialog and the actions menu.

#include "bloc/core/view/core_page_context.h"
#include "bloc/messenger/chat_page_result.h"
#include "models/messenger/messenger_dialog.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace softdesk {

class ChatView;
class ErrorPage;
class LoadingView;
class MessengerBloc;
class MessengerDialogChatBloc;
struct MessengerDialogChatLoadedState;
class ModalOverlay;
struct User;

struct MessengerDialogChatArgs {
    MessengerDialog dialog;
    MessengerBloc* messengerBloc = nullptr;  // the list page's controller (the signed-in user)
    QWidget* context = nullptr;              // the list page: the handle to the shell's scope
};

class MessengerDialogChatView : public QWidget {
    Q_OBJECT
public:
    // The actions menu's entries, by the menu's values.
    enum Action {
        scoutInfo = 0,
        createContact = 1,
        addToExisting = 2,
        editContact = 3,
        call = 4,
        sendToCrm = 5,
        transferDialog = 6
    };
    // The bar under the header.
    enum class Bar { none, requestContactDetails, requestPhoneNumber, sendDataToCrm };

    MessengerDialogChatView(MessengerDialogChatArgs args, QWidget* parent = nullptr);
    ~MessengerDialogChatView() override;

    // Pushes the page ("MessengerDialogChatView") on the navigator of
    // `args.context`; `onResult` hears how it went, once.
    static MessengerDialogChatView* route(const MessengerDialogChatArgs& args, ChatPageResult onResult = {});

    // Leaves the page with a result (a transfer: true, a close: false).
    void leave(bool result);

    const MessengerDialogChatArgs& args() const { return _args; }
    MessengerDialogChatBloc* bloc() const { return _bloc.get(); }

    // The header: the name as shown (cut) and in full, the number under it
    // (empty when not shown), the close button and the actions menu (none
    // outside a loaded state).
    QString nameText() const;
    QString fullName() const;
    QString phoneText() const;
    QLabel* phoneLabel() const { return _phone; }
    QAbstractButton* backButton() const;
    QAbstractButton* closeButton() const;
    QToolButton* menuButton() const;
    // The actions menu (its entries as built for the last loaded state).
    QMenu* actionsMenu() const { return _actionsMenu; }
    // The menu's entries as offered now: value and label, in order.
    QList<QPair<int, QString>> menuEntries() const;
    // Does what the entry of `value` does, when it is offered now.
    void triggerMenu(int value);

    Bar bar() const { return _barKind; }
    QAbstractButton* barButton() const;
    // The request-phone-number list (built at its first opening).
    QMenu* requestPhoneNumberMenu() const { return _phoneRequestMenu; }
    // Chooses a language of the phone-number request, as the list does.
    void chooseRequestLanguage(const QString& option);

    QAbstractButton* historyButton() const;
    // What the history button does.
    void onHistory();

    // The body now: LoadingView, ChatView or ErrorPage.
    QWidget* body() const;
    ChatView* chatView() const { return _chat; }
    ErrorPage* errorPage() const { return _error; }

    // The close confirmation (none when not open).
    ModalOverlay* closeConfirmation() const;
    void openCloseConfirmation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rebuilds from the controller's state; `react`: a state it published.
    void _onState(bool react);
    void _react();
    void _buildHeader(const MessengerDialogChatLoadedState* loaded);
    void _buildBar(const MessengerDialogChatLoadedState* loaded);
    void _buildBody(const MessengerDialogChatLoadedState* loaded, bool isError);
    void _placeHistoryButton();
    void _onSend(const QString& text, QPlainTextEdit* input);
    void _copyPhone();
    void _call();
    const MessengerDialogChatLoadedState* _loaded() const;
    std::optional<User> _user() const;
    QWidget* _opener() const;

    MessengerDialogChatArgs _args;
    ChatPageResult _onResult;
    std::optional<CorePageContext> _context;
    std::unique_ptr<MessengerDialogChatBloc> _bloc;
    // The last state said a contact-details request succeeded.
    bool _contactRequestWasSent = false;
    bool _leaving = false;

    QToolButton* _back = nullptr;
    QLabel* _name = nullptr;
    QString _fullName;
    QLabel* _phone = nullptr;
    QToolButton* _close = nullptr;
    QToolButton* _menu = nullptr;
    QMenu* _actionsMenu = nullptr;
    QWidget* _barSlot = nullptr;
    QHBoxLayout* _barLayout = nullptr;
    QPointer<QAbstractButton> _barButton;
    Bar _barKind = Bar::none;
    QMenu* _phoneRequestMenu = nullptr;
    QWidget* _bodyArea = nullptr;
    QStackedWidget* _stack = nullptr;
    LoadingView* _loading = nullptr;
    ChatView* _chat = nullptr;
    std::optional<QString> _unsent;
    ErrorPage* _error = nullptr;
    QToolButton* _history = nullptr;
    QPointer<ModalOverlay> _confirmation;
};

}  // namespace softdesk
