#pragma once

// The default devices of the PulseAudio server (the platform's default
// audio endpoints): read the default sink and source, set the default sink.
// Each call is one short round trip on a private connection, bounded by a
// time-out, so a stuck server cannot hang the caller.

#include <QString>

#include <optional>

namespace softdesk::media::pulse {

struct DefaultDevices {
    QString sink;    // name of the default output
    QString source;  // name of the default input
};

// None when the server cannot be reached.
std::optional<DefaultDevices> defaultDevices(int timeoutMs = 2000);
// Makes the sink the default output; false when it does not exist or the
// server cannot be reached. Streams that follow the default move with it.
bool setDefaultSink(const QString& name, int timeoutMs = 2000);

// The device a running stream moves to for an id: the id itself, or for an
// empty id the server's default now (a running stream cannot be moved to
// "no device"). Empty when the default cannot be read.
QString sinkFor(const QString& deviceId);
QString sourceFor(const QString& deviceId);

}  // namespace softdesk::media::pulse
