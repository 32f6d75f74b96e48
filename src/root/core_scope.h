#pragma once

// The controllers of the "/core" route: made when the signed-in user enters
// the main shell, closed when the route is left (sign-out). For now it holds
// the call engine with its platform collaborators; the shell's own
// controllers join it as they land.

#include <QObject>

#include <memory>

namespace softdesk {

class AppCallDesktop;
class AuthenticationSignOut;
class GeneralPlayer;
class RepositoryProviders;
class VoIPBloc;

class CoreScope : public QObject {
    Q_OBJECT
public:
    // Builds the engine from the registry's repositories; the engine starts
    // the SIP agent of the stored user. Without a stored user (or a
    // registry) no engine is made.
    explicit CoreScope(RepositoryProviders* repositories, QObject* parent = nullptr);
    // Closes the engine: the agent unregisters and stops.
    ~CoreScope() override;

    VoIPBloc* voipBloc() const { return _voip.get(); }

    // The end of the process: live calls get their BYE and the account is
    // unregistered, waiting at most `timeoutMs`. Runs on aboutToQuit.
    void shutdown(int timeoutMs = 3000);

private:
    std::unique_ptr<GeneralPlayer> _player;
    std::unique_ptr<AppCallDesktop> _desktop;
    std::unique_ptr<AuthenticationSignOut> _signOut;
    std::unique_ptr<VoIPBloc> _voip;
};

}  // namespace softdesk
