/*
 * Connects the core's interfaces to the window manager, the settings bloc, the messenger
 * repository and the navigator. Window calls and size updates are passed on, and messenger dialogs
 * are turned into JSON records. Route changes are kept in two parallel lists, one of routes and
 * one of their pages, and a changed route list is reported to the core bloc.
 */
#include "root/core_platform_adapters.h"

#include "app/window/app_window_manager.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/core/core_bloc.h"
#include "bloc/settings/application_settings_bloc.h"
#include "repositories/messenger_api_repository.h"
#include "repositories/settings_repository.h"

namespace softdesk {

void AppCoreWindow::setPreventClose(bool flag) { appWindowManager().setPreventClose(flag); }

std::optional<QSize> AppCoreWindow::getSize() const { return appWindowManager().getSize(); }

QCoro::Task<> AppCoreWindow::setupWindowSize(Settings settings) {
    // The settings are taken by value, so they live in this coroutine until the awaited resize is
    // done.
    auto task = appWindowManager().setupWindowSize(settings.applicationSettings);
    co_await task;
}

void AppCoreWindow::close() { appWindowManager().close(); }

void AppCoreWindow::terminate() { appWindowManager().terminate(); }

void SettingsCoreAppSettings::updateAppSize(double width, double height) {
    log.d("SettingsCoreAppSettings:updateAppSize " + QString::number(width) + "x" + QString::number(height));
    // A size change can arrive when the bloc is absent or already closed; it is then logged and
    // dropped.
    if (_bloc && !_bloc->isClosed()) _bloc->add(ApplicationSettingsUpdateAppSizeEvent{width, height});
}

QCoro::Task<int> MessengerCoreMessenger::getDialogsWithoutManager() {
    log.d("MessengerCoreMessenger:getDialogsWithoutManager");
    auto task = _repository->getDialogsWithoutManager();
    co_return co_await task;
}

QCoro::Task<std::vector<CoreMessengerDialog>> MessengerCoreMessenger::getOpenedDialogsByManager() {
    log.d("MessengerCoreMessenger:getOpenedDialogsByManager");
    auto task = _repository->getOpenedDialogsByManager();
    const std::vector<MessengerDialog> dialogs = co_await task;
    std::vector<CoreMessengerDialog> out;
    out.reserve(dialogs.size());
    for (const MessengerDialog& d : dialogs) {
        CoreMessengerDialog c;
        // Strings are converted to UTF-8, the form the JSON values hold. The direction becomes a
        // number: 0 for a message from the manager, 1 for anything else.
        c.record =
            Json{{"id", d.id.toStdString()},
                 {"external_chat_id", d.externalChatId.toStdString()},
                 {"userName", d.userName.toStdString()},
                 {"integrationName", d.integrationName.toStdString()},
                 {"googleClientId", d.googleClientId.toStdString()},
                 {"fio", d.fio.toStdString()},
                 {"phone", d.phone.toStdString()},
                 {"lastMessage", d.lastMessage.toStdString()},
                 {"direction", d.direction == MessengerDialogChatMessageDirection::fromManager ? 0 : 1}};
        // Tested against fromClient itself and not derived from the number above, which is 1 for
        // every direction but fromManager.
        c.lastMessageFromClient = d.direction == MessengerDialogChatMessageDirection::fromClient;
        out.push_back(std::move(c));
    }
    co_return out;
}

void CoreRouteHistory::didPush(const Route& route, const Route*) {
    // A new id for each push tells apart two entries with the same route name. The page goes to
    // the same index in _pages, and both lists must be complete before the report.
    _routes.append(CoreRoute{route.name, ++_nextId});
    _pages.append(route.page);
    report();
}

void CoreRouteHistory::didPop(const Route& route, const Route* previous) { didRemove(route, previous); }

void CoreRouteHistory::didRemove(const Route& route, const Route*) {
    // The search runs from the top so that the latest of several equal entries goes. With A, B, A
    // on the stack, removing A takes index 2 and leaves A, B. Name and page must both match;
    // without a match nothing changes and nothing is reported.
    for (qsizetype i = _routes.size() - 1; i >= 0; --i) {
        if (_pages[i] == route.page && _routes[i].name == route.name) {
            _routes.removeAt(i);
            _pages.removeAt(i);
            report();
            return;
        }
    }
}

void CoreRouteHistory::report() {
    // The lists are kept up to date even while there is no open bloc, so the next report to one
    // carries the whole history and not just the last change.
    if (_bloc && !_bloc->isClosed()) _bloc->onRouteHistoryChanged(_routes);
}

}  // namespace softdesk
