/*
 * Builds a media session for each call and hands its ownership to the caller, keeping only weak
 * pointers. The chosen device ids live here: new sessions fall back on them, and a change is
 * passed on to the sessions still open. The slow first GStreamer set-up can run ahead on one
 * thread, which the destructor joins.
 */
#include "media/webrtc_session_factory.h"

#include "media/gst_support.h"
#include "media/sdp_text.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcFactory, "softdesk.media.factory")

namespace softdesk::media {

WebRtcSessionFactory::WebRtcSessionFactory(WebRtcSessionOptions options) : _options(std::move(options)) {}

WebRtcSessionFactory::~WebRtcSessionFactory() {
    // Destroying a joinable std::thread ends the process, so this waits out a warm-up still
    // running.
    if (_warmUp.joinable()) _warmUp.join();
}

void WebRtcSessionFactory::prepare() {
    // The thread stays joinable after its work is done, so later calls start nothing.
    if (_warmUp.joinable()) return;
    _warmUp = std::thread(&WebRtcSessionFactory::warmUp);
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
    // Called only to prune: otherwise entries of ended calls would pile up until the next device
    // change.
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
    // This also moves sessions created with a device id of their own.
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
