#include "media/webrtc_session_factory.h"

#include "media/gst_support.h"
#include "media/sdp_text.h"

#include <QLoggingCategory>

#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcFactory, "softdesk.media.factory")

namespace softdesk::media {

namespace {
// Low, not idle: a call that needs the certificate while the machine is busy
// waits for this thread, which must still get its share.
constexpr int kWarmUpNice = 10;
}  // namespace

WebRtcSessionFactory::WebRtcSessionFactory(WebRtcSessionOptions options) : _options(std::move(options)) {}

WebRtcSessionFactory::~WebRtcSessionFactory() {
    if (_warmUp.joinable()) _warmUp.join();
}

void WebRtcSessionFactory::prepare() {
    if (_warmUp.joinable()) return;
    _warmUp = std::thread([] {
        // The key is wanted by the first call, not by the start-up that is
        // still going on: on a small machine it yields the core to it. Only
        // this thread is lowered (a thread's nice value is its own on Linux).
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWarmUpNice);
        warmUp();
    });
}

void WebRtcSessionFactory::warmUp() {
    static std::once_flag once;
    std::call_once(once, [] {
        ensureGstInitialized();
        // The DTLS decoder makes the process-wide certificate when created.
        if (GstElement* dtls = gst_element_factory_make("dtlssrtpdec", nullptr)) gst_object_unref(dtls);
    });
}

QString WebRtcSessionFactory::unusableOffer(const QByteArray& sdp) const {
    return sdp::unusableOffer(QString::fromUtf8(sdp));
}

std::unique_ptr<sip::MediaSession> WebRtcSessionFactory::createSession(
    const sip::MediaSessionConfig& config) {
    sip::MediaSessionConfig effective = config;
    if (effective.inputDeviceId.isEmpty()) effective.inputDeviceId = _inputDeviceId;
    if (effective.outputDeviceId.isEmpty()) effective.outputDeviceId = _outputDeviceId;
    auto session = std::make_unique<WebRtcSession>(effective, _options);
    liveSessions();
    _sessions << QPointer<WebRtcSession>(session.get());
    return session;
}

QList<QPointer<WebRtcSession>> WebRtcSessionFactory::liveSessions() {
    _sessions.removeIf([](const QPointer<WebRtcSession>& s) { return s.isNull() || s->isClosed(); });
    return _sessions;
}

void WebRtcSessionFactory::setInputDevice(const QString& deviceId) {
    qCDebug(lcFactory) << "WebRtcSessionFactory:setInputDevice" << deviceId;
    _inputDeviceId = deviceId;
    for (const auto& session : liveSessions())
        session->setInputDevice(deviceId);
}

void WebRtcSessionFactory::setOutputDevice(const QString& deviceId) {
    qCDebug(lcFactory) << "WebRtcSessionFactory:setOutputDevice" << deviceId;
    _outputDeviceId = deviceId;
    for (const auto& session : liveSessions())
        session->setOutputDevice(deviceId);
}

}  // namespace softdesk::media
