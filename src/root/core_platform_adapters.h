#pragma once

// The shell controller's collaborators on this platform: the window through
// AppWindowManager, the window size stored by the app-wide
// ApplicationSettingsBloc, the messenger figures through
// MessengerAPIRepository, and the route history of the navigator.

#include "bloc/core/core_collaborators.h"
#include "ui/navigation/navigator.h"

#include <QPointer>

#include <memory>

namespace softdesk {

class ApplicationSettingsBloc;
class CoreBloc;
class MessengerAPIRepository;

// The main window. terminate() ends the application as the desktop sleep
// helper does on "terminate_app" when no callback owns it.
class AppCoreWindow : public CoreWindow {
public:
    void setPreventClose(bool flag) override;
    std::optional<QSize> getSize() const override;
    QCoro::Task<> setupWindowSize(Settings settings) override;
    void close() override;
    void terminate() override;
};

// Hands the window's size to the "/core" route's app-wide
// ApplicationSettingsBloc, which the route owns, outliving this, and closes.
class SettingsCoreAppSettings : public CoreAppSettings {
public:
    explicit SettingsCoreAppSettings(ApplicationSettingsBloc* bloc) : _bloc(bloc) {}
    void updateAppSize(double width, double height) override;
    ApplicationSettingsBloc* bloc() const { return _bloc; }

private:
    ApplicationSettingsBloc* _bloc;
};

class MessengerCoreMessenger : public CoreMessenger {
public:
    explicit MessengerCoreMessenger(MessengerAPIRepository* repository) : _repository(repository) {}
    QCoro::Task<int> getDialogsWithoutManager() override;
    QCoro::Task<std::vector<CoreMessengerDialog>> getOpenedDialogsByManager() override;

private:
    MessengerAPIRepository* _repository;
};

// Follows a navigator's route stack and hands the whole history to the
// shell after every change, the top route last.
class CoreRouteHistory : public NavigatorObserver {
public:
    explicit CoreRouteHistory(CoreBloc* bloc) : _bloc(bloc) {}

    void didPush(const Route& route, const Route* previous) override;
    void didPop(const Route& route, const Route* previous) override;
    void didRemove(const Route& route, const Route* previous) override;

    const QList<CoreRoute>& routes() const { return _routes; }
    // The controller is closed: no more reports.
    void detach() { _bloc = nullptr; }

private:
    void report();

    CoreBloc* _bloc;
    QList<CoreRoute> _routes;
    QList<QPointer<QWidget>> _pages;
    int _nextId = 0;
};

}  // namespace softdesk
