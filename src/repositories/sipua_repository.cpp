#include "repositories/sipua_repository.h"

#include "base/app_debug.h"
#include "base/app_logs.h"
#include "base/app_version.h"
#include "data_providers/store_data_providers/settings_data_provider.h"
#include "data_providers/store_data_providers/user_data_provider.h"
#include "env/env.h"
#include "media/webrtc_session_factory.h"
#include "models/stun_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <stdexcept>

namespace softdesk {

namespace {
constexpr int kSipPort = 5071;
}

SIPUARepository::SIPUARepository(SettingsDataProvider* settingsDataProvider, UserDataProvider* userDataProvider,
                                 std::unique_ptr<sip::MediaSessionFactory> mediaFactory, SettingsTuning tuning)
    : _settingsDataProvider(settingsDataProvider),
      _userDataProvider(userDataProvider),
      _mediaFactory(std::move(mediaFactory)),
      _tuning(std::move(tuning)) {}

SIPUARepository::~SIPUARepository() {
    if (_agent) {
        _agent->setListener(nullptr);
        _agent->stop();
    }
}

std::unique_ptr<sip::MediaSessionFactory> SIPUARepository::makeMediaFactory() {
    return std::make_unique<media::WebRtcSessionFactory>();
}

QList<sip::IceServer> SIPUARepository::buildIceServers(const std::optional<Settings>& settings) {
    QStringList addresses;
    if (settings) {
        // Only the address the check matched reaches the agent, never the
        // text around it.
        const QString own = STUNServer::matchedAddress(settings->voIPSettings.userSTUNServer);
        if (!own.isEmpty()) addresses << own;
    }
    addresses << Env::stunServers();
    QList<sip::IceServer> out;
    QStringList seen;
    for (const QString& address : addresses) {
        const QString url = QStringLiteral("stun:") + address.trimmed();
        if (address.trimmed().isEmpty() || seen.contains(url)) continue;
        seen << url;
        out.append(sip::IceServer{url, {}, {}});
    }
    return out;
}

sip::UaSettings SIPUARepository::buildSetting(const User& user, const std::optional<Settings>& settings) const {
    sip::UaSettings s;
    const QString port = QString::number(kSipPort);
    s.webSocketUrl = QStringLiteral("wss://") + user.registrationServer + QLatin1Char(':') + port;
    s.sipUri = QStringLiteral("sip:") + user.qvdSip + QLatin1Char('@') + user.registrationServer + QLatin1Char(':') + port;
    s.contactUri = s.sipUri + QStringLiteral(";transport=ws");
    s.registerContactParams = {{QStringLiteral("transport"), QStringLiteral("ws")}, {QStringLiteral("port"), port}};
    s.authorizationUser = user.qvdSip;
    s.displayName = user.qvdSip;
    s.password = user.qvdPassword;
    s.registerOnStart = true;
    s.registerExpires = 600;
    s.userAgent = appVersion().sipUserAgent();
    s.dtmfMode = sip::DtmfMode::Rfc2833;
    s.iceServers = buildIceServers(settings);
    s.trustedCaFile = Env::sipTrustedCaFile();
    s.sipDomain = Env::sipDomain();
    QStringList urls;
    for (const auto& ice : s.iceServers) urls << QStringLiteral("{url: ") + ice.url + QLatin1Char('}');
    log.d("SIPUARepository:_buildSetting: STUN-Servers: [" + urls.join(", ") + "]");
    if (_tuning) _tuning(s);
    return s;
}

void SIPUARepository::connect(sip::UaListener* listener) {
    log.d("SIPUARepository:connect");
    if (_agent) {
        log.d("SIPUARepository:connect: SIPUA helper already initialized");
        return;
    }
    const std::optional<User> user = _userDataProvider->getUser();
    if (!user) throw std::runtime_error("SIPUARepository:connect: no user is stored");
    sip::Logger logger;
    if (appDebug().sipLogs()) {
        logger = [](sip::LogLevel level, const QString& line) {
            if (level == sip::LogLevel::Error) {
                log.e("SIPUA", line);
            } else {
                log.d("SIPUA: " + line);
            }
        };
    }
    auto agent = std::make_unique<sip::UserAgent>(*_mediaFactory, logger);
    QString error;
    if (!agent->start(buildSetting(*user, _settingsDataProvider->getSettings()), &error)) {
        throw std::runtime_error(("SIPUARepository:connect: " + error).toStdString());
    }
    agent->setListener(listener);
    _agent = std::move(agent);
}

bool SIPUARepository::isRegistered() const {
    log.d("SIPUARepository:isRegistered");
    return _agent && _agent->isStarted() && _agent->isRegistered();
}

sip::Call* SIPUARepository::callTo(const QString& number) {
    log.d("SIPUARepository:callTo: number:" + number);
    if (!_agent) throw std::runtime_error("SIPUARepository:callTo: SIPUA must be initialized and connected first");
    QString error;
    sip::Call* call = _agent->call(number, _agent->callOptions(), &error);
    if (!call) log.w("SIPUARepository:callTo", error);
    return call;
}

sip::Call* SIPUARepository::callToSpy(const QString& spyId) {
    log.d("SIPUARepository:callToSpy");
    if (!_agent) throw std::runtime_error("SIPUARepository:callToSpy: SIPUA must be initialized and connected first");
    sip::CallOptions options = _agent->callOptions();
    options.extraHeaders = {{QStringLiteral("X-spy-unique"), spyId}};
    QString error;
    sip::Call* call = _agent->call(QStringLiteral("spychannel"), options, &error);
    if (!call) log.w("SIPUARepository:callToSpy", error);
    return call;
}

sip::CallOptions SIPUARepository::getCallOptions() const {
    log.d("SIPUARepository:getCallOptions");
    if (!_agent) throw std::runtime_error("SIPUARepository:getCallOptions: SIPUA must be initialized and connected first");
    return _agent->callOptions();
}

void SIPUARepository::dispose(sip::UaListener* listener) {
    log.d("SIPUARepository:dispose");
    if (!_agent) return;
    try {
        _agent->removeListener(listener);
        // stop() ends the calls, unregisters when registered and then closes
        // the transport.
        _agent->stop();
        retire(std::move(_agent));
    } catch (...) {
        log.e("SIPUARepository:dispose", ErrorInfo::fromCurrentException());
    }
}

void SIPUARepository::retire(std::unique_ptr<sip::UserAgent> agent) {
    std::erase_if(_retiring, [](const auto& a) { return !a->isStarted(); });
    if (!agent->isStarted()) return;
    _retiring.push_back(std::move(agent));
}

void SIPUARepository::waitForStopped(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    auto pending = [this] {
        return std::any_of(_retiring.begin(), _retiring.end(), [](const auto& a) { return a->isStarted(); });
    };
    while (pending() && timer.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    _retiring.clear();
}

}  // namespace softdesk
