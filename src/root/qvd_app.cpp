#include "root/qvd_app.h"

#include "app/window/app_window_manager.h"
#include "base/app_logs.h"
#include "bloc/authentication/authentication_bloc.h"
#include "env/env.h"
#include "repositories/authentication_repository.h"
#include "root/core_scope.h"
#include "root/repository_providers.h"
#include "root/routes.h"
#include "ui/painting/styles.h"

#include <QVBoxLayout>

namespace softdesk {

QvdApp::QvdApp(RepositoryProviders* repositories, QWidget* parent)
    : QWidget(parent), _repositories(repositories), _navigator(new Navigator(this)) {
    setWindowTitle("Vexmoor Softdesk");
    styles::applyAppTheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    _navigator->setRoutes(getRoutes(this));
    // The shell reads the route history from the process-wide recorder.
    _navigator->addObserver(NavigationHistory::instance());
    _navigator->pushNamed("/");

    _loginDelay.setSingleShot(true);
    _loginDelay.setInterval(1000);
    connect(&_loginDelay, &QTimer::timeout, this, [this] {
        _navigator->pushNamedAndRemoveAll("/login", QVariant::fromValue(_pendingLogin));
        releaseRetiredScope();
    });

    if (_repositories && _repositories->has<AuthenticationRepository>()) {
        _authenticationBloc =
            std::make_unique<AuthenticationBloc>(&_repositories->get<AuthenticationRepository>());
        connect(_authenticationBloc.get(), &BlocBase::stateChanged, this,
                [this] { onAuthenticationStatus(_authenticationBloc->state().status); });
    }
}

QvdApp::~QvdApp() {
    // The pages go first: the shell page reads the controllers of the scopes.
    delete _navigator;
    _navigator = nullptr;
}

void QvdApp::releaseRetiredScope() {
    // The replaced pages are deleted later, in the order they were dropped;
    // the scope is queued after them.
    if (_retiredScope) _retiredScope.release()->deleteLater();
}

LoginRoutesArguments QvdApp::loginArgumentsFor(AuthenticationStatus status) {
    switch (status) {
    case AuthenticationStatus::conflictUnauthenticated:
        return {tr("Your SIP account is logged in from another device. If it wasn’t you, contact "),
                Env::support(), tr("support.")};
    case AuthenticationStatus::projectNoActive:
        return {
            tr("You cannot make or receive calls. The project is inactive. To activate, contact the project "
               "administrator or "),
            Env::support(), tr("support.")};
    default: return {"", "", ""};
    }
}

void QvdApp::onAuthenticationStatus(AuthenticationStatus status) {
    log.d("QvdApp:onAuthenticationStatus " + toString(status));
    switch (status) {
    case AuthenticationStatus::unknown:
    case AuthenticationStatus::progress: return;
    case AuthenticationStatus::authenticated:
        _loginDelay.stop();
        // One call engine per signed-in session; a repeated status keeps it.
        if (!_coreScope && _repositories) {
            _coreScope = std::make_unique<CoreScope>(_repositories);
            _coreScope->observe(_navigator);
        }
        _navigator->pushNamedAndRemoveAll("/core");
        releaseRetiredScope();
        return;
    case AuthenticationStatus::unauthenticated:
    case AuthenticationStatus::conflictUnauthenticated:
    case AuthenticationStatus::projectNoActive:
        if (!_coreScope && (_loginDelay.isActive() || _navigator->currentRouteName() == "/login")) {
            // From one signed-out status to another: the login page (or the
            // one on its way) keeps its notice and what was typed in it.
            appWindowManager().setPreventClose(false);
            return;
        }
        // The session is over: the engine unregisters now, not when the
        // login page replaces the shell, and the window's close button
        // closes again.
        if (_coreScope) {
            _coreScope->close();
            if (_retiredScope) _retiredScope.release()->deleteLater();
            _retiredScope = std::move(_coreScope);
            // The page on top (the shell, or a page over it such as a
            // settings page) stays in view until the login page comes, but
            // takes no input for controllers that have closed; dialogs and
            // sheets over it close.
            _navigator->closeOverlays();
            if (QWidget* page = _navigator->currentPage()) page->setEnabled(false);
        }
        appWindowManager().setPreventClose(false);
        _pendingLogin = loginArgumentsFor(status);
        _loginDelay.start();
        return;
    }
}

}  // namespace softdesk
