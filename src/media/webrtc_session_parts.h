#pragma once

// What the files of WebRtcSession share (webrtc_session.cpp: the pipeline,
// negotiation and DTMF; _send.cpp: the capture path; _receive.cpp: the far
// side's streams and playback). Private to the media engine.

#include "sip/media_session.h"

#include <gst/gst.h>

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace softdesk::media::session_parts {

inline QString encodingOf(GstCaps* caps) {
    if (!caps || gst_caps_get_size(caps) == 0) return {};
    const char* name = gst_structure_get_string(gst_caps_get_structure(caps, 0), "encoding-name");
    return name ? QString::fromUtf8(name).toUpper() : QString();
}

inline GstCaps* rawAudioCaps() {
    return gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1");
}

// The first stamp wins; later ones change nothing.
inline void stampOnce(std::atomic<qint64>& at) {
    qint64 none = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    at.compare_exchange_strong(none, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

inline qint64 steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Once connected, the far side's packets skip the queues of webrtcbin's
// receive bins (webrtc_session_receive.cpp).
void shortcutReceiveQueues(GstElement* webrtc, QObject* owner);

inline std::exception_ptr mediaError(const QString& text) {
    return std::make_exception_ptr(sip::MediaError(text.toStdString()));
}

}  // namespace softdesk::media::session_parts
