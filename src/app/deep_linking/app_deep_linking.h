#pragma once

#include "base/app.h"
#include "base/listener_list.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace softdesk {

class SingleInstance;

// Links of the schemes "tel", "callto", "vxtel", "vxmsg", "vexmoor-oauth" and
// "vxspy": the one the application was started with, and those that later
// launches hand over to this running instance.
class AppDeepLinking : public QObject, public App {
    Q_OBJECT
public:
    using VoIPHandler = std::function<void(const QString& number)>;
    using VoIPSpyCallHandler = std::function<void(const QString& number, const QString& spyId,
                                                  const std::optional<QString>& clientId)>;
    using OauthHandler = std::function<void(const QString& code)>;

    static const QStringList& acceptedSchemes();

    AppDeepLinking();
    ~AppDeepLinking() override;

    // The cleaned number or name of a link of an accepted scheme, or nothing.
    static std::optional<QString> tryGetDeepLinkParamFromUri(const std::optional<QUrl>& uri);
    static std::optional<QString> tryGetDeepLinkParamFromUri(const QString& link);

    std::optional<QString> getInitialNumber() const;
    // The starting number for the one engine that dials it, cleared so that
    // the engine of a later sign-in does not dial it again.
    std::optional<QString> takeInitialNumber();

    void addVoIPHandler(std::shared_ptr<VoIPHandler> handler);
    void addVoIPSpyCallHandler(std::shared_ptr<VoIPSpyCallHandler> handler);
    void addOauthHandler(std::shared_ptr<OauthHandler> handler);
    void removeOauthHandler(const std::shared_ptr<OauthHandler>& handler);

    // One link arriving while the application runs.
    void receiveLink(const QString& link);

    // The command line the links come from (the process's by default) and the
    // socket of the single instance (the per-user default). For tests.
    void setStartArguments(QStringList arguments) { _arguments = std::move(arguments); }
    void setServerName(QString name) { _serverName = std::move(name); }

    // True when another instance was running: this launch handed its link
    // over and should end.
    bool handedOver() const { return _handedOver; }

    static AppDeepLinking& instance();

    // Tight character sets for values that reach the call engine or a header.
    static bool isSafeNumber(const QString& value);
    static bool isSafeId(const QString& value);
    static bool isSafeCode(const QString& value);

    // Bounds of outside text: a whole link, the path of a call link, and the
    // number or name taken from it.
    static constexpr qsizetype kMaxLink = 2048;
    static constexpr qsizetype kMaxLinkValue = 256;
    static constexpr qsizetype kMaxNumber = 64;

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppDeepLinking"; }

private:
    void onMessage(const QString& message);
    // Tells the user a call link was refused (refused_link_notice.cpp, apart
    // so that the link parsing builds without the desktop services).
    void refuseLink();
    QCoro::Task<> tellLinkRefused();
    QStringList linksOf(const QStringList& arguments) const;

    ListenerList<VoIPHandler> _voipHandlers;
    ListenerList<VoIPSpyCallHandler> _voipSpyCallHandlers;
    ListenerList<OauthHandler> _oauthHandlers;
    std::unique_ptr<SingleInstance> _linkSubscription;
    std::optional<QString> _initialNumber;
    std::optional<QStringList> _arguments;
    QString _serverName;
    bool _handedOver = false;
};

AppDeepLinking& appDeepLinking();

}  // namespace softdesk
