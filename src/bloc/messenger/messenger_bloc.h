#pragma once

// The controller of the messenger dialog list: the size of the queue and the
// manager's open dialogs, taking the next queued dialog, following the
// shell's dialog and message broadcasts, telling the shell which dialog is
// open in a chat page and handing it the badge count after each list it
// fetched itself.

#include "bloc/base/abstract_events_bloc.h"
#include "bloc/messenger/messenger_event.h"
#include "bloc/messenger/messenger_state.h"
#include "models/user/user.h"

#include <QPointer>

#include <optional>

namespace softdesk {

class CoreBloc;
class MessengerAPIRepository;
class UserRepository;

class MessengerBloc : public AbstractEventsBloc<MessengerState> {
public:
    MessengerBloc(UserRepository* userRepository, MessengerAPIRepository* messengerRepository,
                  EventsRepository* eventsRepository, CoreBloc* coreBloc);
    ~MessengerBloc() override;

    // The user stored when the list opened; absent when nobody was signed
    // in, and then every load ends in the error state.
    const std::optional<User>& user() const { return _user; }
    // The addresses whose hosts its data stands on (its error page waits
    // for them).
    QStringList addresses() const;

    void onInternetOnline() override;
    QCoro::Task<> close() override;

private:
    using E = Emitter<MessengerState>;

    QCoro::Task<> _onMessengerLoadEvent(MessengerLoadEvent event, E emitter);
    QCoro::Task<> _onMessengerGetFreeDialogEvent(MessengerGetFreeDialogEvent event, E emitter);
    QCoro::Task<> _onMessengerOpenDialogChatEvent(MessengerOpenDialogChatEvent event, E emitter);
    QCoro::Task<> _onMessengerCloseDialogChatEvent(MessengerCloseDialogChatEvent event, E emitter);
    QCoro::Task<> _onMessengerNoTarnIdEvent(MessengerNoTarnIdEvent event, E emitter);
    QCoro::Task<> _onMessengerUpdateDialogsWithoutManagerEvent(
        MessengerUpdateDialogsWithoutManagerEvent event, E emitter);
    QCoro::Task<> _onMessengerGetFreeDialogWSSEvent(MessengerGetFreeDialogWSSEvent event, E emitter);
    QCoro::Task<> _onMessengerCloseDialogWSSEvent(MessengerCloseDialogWSSEvent event, E emitter);
    QCoro::Task<> _onMessengerChatMessageWSSEvent(MessengerChatMessageWSSEvent event, E emitter);

    void _subscribe();
    void _unsubscribe();
    // Clears the shell's open dialog when it is the one this list opened.
    void _forgetOpenedDialog();

    MessengerAPIRepository* _messengerRepository;
    QPointer<CoreBloc> _coreBloc;
    std::optional<User> _user;
    bool _isTarnActivated = false;
    int _subscription = 0;
    // The dialog this list told the shell is open.
    QString _openedDialogId;
};

}  // namespace softdesk
