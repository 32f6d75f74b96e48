/*
 * Hosts the messenger page: it owns the controller, fills itself with the body that draws the
 * controller's states, and on destruction deletes the body before handing the controller to a
 * coroutine that closes it and then frees it.
 */
#include "bloc/messenger/messenger_view.h"

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/messenger/messenger_bloc.h"
#include "bloc/messenger/messenger_view_widget.h"

#include <QVBoxLayout>

namespace softdesk {

namespace {

QCoro::Task<> closeMessengerViewBloc(std::unique_ptr<MessengerBloc> bloc) {
    // The controller lives until its close has run.
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

}  // namespace

MessengerView::MessengerView(CorePageContext context, QWidget* parent)
    : QWidget(parent),
      _bloc(std::make_unique<MessengerBloc>(context.user, context.messenger, context.events, context.core)) {
    setObjectName(QStringLiteral("MessengerView"));
    log.d("MessengerView:constructor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _body = new MessengerViewWidget(_bloc.get(), context.core, this);
    layout->addWidget(_body);
    // Added last: the body has connected to the controller by now, so it hears the state changes
    // this load brings.
    _bloc->add(MessengerLoadEvent{});
}

MessengerView::~MessengerView() {
    log.d("MessengerView:dispose");
    // The body goes first: it must not see the controller's last states.
    delete _body;
    startTask(closeMessengerViewBloc(std::move(_bloc)), QStringLiteral("MessengerView:dispose"));
}

}  // namespace softdesk
