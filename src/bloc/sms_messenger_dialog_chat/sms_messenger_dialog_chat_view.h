#pragma once

// The page of one SMS conversation with one number over the shell: the
// number (and the client's name when known), the open SMS dialog with the
// earlier closed ones, starting a dialog from a chosen sender, further
// messages, close, transfer and the number's other actions.

#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/core/view/core_page_context.h"
#include "bloc/messenger/chat_page_result.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_state.h"
#include "ui/widgets/modal_overlay.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace softdesk {

class ActionsMenu;
class ChatView;
class ErrorPage;
class LoadingView;
class SMSMessengerDialogChatBloc;

// One sender of the picker: the number's flag (none for a named sender),
// the number and, under it, its integration.
class SmsSenderPickerEntry : public QAbstractButton {
    Q_OBJECT
public:
    SmsSenderPickerEntry(const SMSMessengerNumber& number, QWidget* parent = nullptr);
    const SMSMessengerNumber& number() const { return _number; }
    bool hasFlag() const { return _hasFlag; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SMSMessengerNumber _number;
    bool _hasFlag = false;
};

class SMSMessengerDialogChatView : public QWidget {
    Q_OBJECT
public:
    // `context`: a widget under the shell's scope (the opener's).
    SMSMessengerDialogChatView(SMSMessengerDialogChatArgs args, QWidget* context, QWidget* parent = nullptr);
    ~SMSMessengerDialogChatView() override;

    // Pushes the page ("SMSMessengerDialogChatView") on the navigator of
    // `context`; `onResult` hears how it went, once.
    static SMSMessengerDialogChatView* route(QWidget* context, const SMSMessengerDialogChatArgs& args,
                                             ChatPageResult onResult = {});

    const SMSMessengerDialogChatArgs& args() const { return _args; }
    // Leaves the page with a result (a transfer: true, a close: false).
    void leave(bool result);

    // Absent when the shell gave no messenger.
    SMSMessengerDialogChatBloc* bloc() const { return _bloc.get(); }
    QWidget* currentBody() const;
    ChatView* chatView() const { return _chat; }
    ErrorPage* errorPage() const { return _error; }
    LoadingView* loadingView() const { return _loading; }
    QLabel* noNumbersText() const { return _noNumbers; }
    QLabel* nameLabel() const { return _name; }
    QLabel* numberLabel() const { return _number; }
    QToolButton* closeButton() const { return _close; }
    QToolButton* historyButton() const { return _history; }
    ActionsMenu* actionsMenu() const { return _menu; }
    ModalOverlay* senderPicker() const { return _picker; }
    QList<SmsSenderPickerEntry*> senderEntries() const;
    ModalOverlay* closeConfirmation() const { return _confirmation; }
    ModalOverlay* contactSheet() const { return _sheet; }

    // What the send button of the chat does with the typed message.
    void onSend(const QString& text, QPlainTextEdit* input);
    // The actions menu's entry of `value`.
    void onAction(int value);
    void openCloseConfirmation();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _onState();
    void _showLoaded(const SMSMessengerDialogChatLoadedState& state);
    void _showError(bool alert, const std::optional<TranslatableError>& error);
    void _updateHeader(const SMSMessengerDialogChatLoadedState* loaded);
    void _placeHistoryButton();
    void _openSenderPicker(const std::vector<SMSMessengerNumber>& numbers, const QString& text,
                           QPlainTextEdit* input);
    void _copyNumber();
    void _call();
    QWidget* _host();
    const SMSMessengerDialogChatLoadedState* _loaded() const;

    SMSMessengerDialogChatArgs _args;
    QPointer<QWidget> _context;
    ChatPageResult _onResult;
    std::optional<CorePageContext> _shell;
    std::unique_ptr<SMSMessengerDialogChatBloc> _bloc;
    std::optional<SMSMessengerDialogChatState> _previous;
    bool _left = false;

    QWidget* _bar = nullptr;
    QLabel* _name = nullptr;
    QLabel* _number = nullptr;
    QToolButton* _close = nullptr;
    QWidget* _menuSlot = nullptr;
    ActionsMenu* _menu = nullptr;
    QToolButton* _history = nullptr;
    QStackedWidget* _stack = nullptr;
    LoadingView* _loading = nullptr;
    ChatView* _chat = nullptr;
    std::optional<QString> _unsent;
    ErrorPage* _error = nullptr;
    QWidget* _noNumbersPage = nullptr;
    QLabel* _noNumbers = nullptr;
    QPointer<ModalOverlay> _picker;
    QPointer<ModalOverlay> _confirmation;
    // The contact-book sheet (add to existing, transfer) opened from the menu.
    QPointer<ModalOverlay> _sheet;
};

}  // namespace softdesk
