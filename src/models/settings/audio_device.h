#pragma once

#include "base/json_helpers.h"

#include <QString>

#include <functional>

namespace softdesk {

// Stored by index.
enum class AudioDeviceType { input, output, unknown };

QString audioDeviceTypeName(AudioDeviceType type);

// An audio input or output as kept in the settings.
struct AudioDevice {
    QString id;
    QString label;
    AudioDeviceType type = AudioDeviceType::unknown;

    bool operator==(const AudioDevice&) const = default;

    // "id: ..., label: ..., type: ..."
    QString toString() const;

    // kind "audioinput" / "audiooutput" of the media engine; others unknown.
    static AudioDevice fromMediaDeviceInfo(const QString& deviceId, const QString& label,
                                           const QString& kind);
    // A device of the system's default-device service: `askedKind` is the
    // kind that was asked for (input or output).
    static AudioDevice fromSystemAudioDevice(const QString& deviceId, const QString& name,
                                             AudioDeviceType askedKind);

    static AudioDevice fromJson(const Json& j);
    Json toJson() const;
};

// Called each time the set of audio devices changes.
struct AudioDevicesChangeListener {
    std::function<void()> onDevicesChanged;
};

}  // namespace softdesk
