#include "root/core_scope.h"

#include "app/deep_linking/app_deep_linking.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/authentication_repository.h"
#include "repositories/scout_info_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "root/repository_providers.h"
#include "root/voip_platform_adapters.h"

#include <QCoreApplication>

namespace softdesk {

CoreScope::CoreScope(RepositoryProviders* repositories, QObject* parent) : QObject(parent) {
    log.d("CoreScope:constructor");
    if (!repositories || !repositories->has<SIPUARepository>()) return;
    try {
        UserRepository& users = repositories->get<UserRepository>();
        if (!users.getUser()) {
            log.w("CoreScope:constructor", "no signed-in user: no call engine");
            return;
        }
        _player = std::make_unique<GeneralPlayer>();
        _desktop = std::make_unique<AppCallDesktop>();
        VoIPCollaborators c;
        c.player = _player.get();
        c.desktop = _desktop.get();
        if (repositories->has<AuthenticationRepository>()) {
            _signOut =
                std::make_unique<AuthenticationSignOut>(&repositories->get<AuthenticationRepository>());
            c.signOut = _signOut.get();
        }
        if (repositories->has<ScoutInfoRepository>())
            c.scoutInfoRepository = &repositories->get<ScoutInfoRepository>();
        // The starting link is dialled once, by the first engine that connects.
        c.initialNumber = [] { return appDeepLinking().takeInitialNumber(); };
        _voip = std::make_unique<VoIPBloc>(&repositories->get<SIPUARepository>(), &users,
                                           &repositories->get<SettingsRepository>(),
                                           &repositories->get<TelephonyDataStoreRepository>(), c);
    } catch (...) {
        log.e("CoreScope:constructor", ErrorInfo::fromCurrentException());
        _voip.reset();
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { shutdown(); });
}

CoreScope::~CoreScope() {
    log.d("CoreScope:destructor");
    if (_voip && !_voip->isClosed()) startTask(_voip->close(), QStringLiteral("CoreScope:close"));
    _voip.reset();
}

void CoreScope::shutdown(int timeoutMs) {
    log.d("CoreScope:shutdown");
    if (_voip && !_voip->isClosed()) _voip->shutdown(timeoutMs);
}

}  // namespace softdesk
