/*
 * Describes an audio device from one of three sources: the media engine, the system's device
 * service or a stored record. The sources differ in how the type is found: mapped from a kind
 * word, taken from the caller, or read as a number.
 */
#include "models/settings/audio_device.h"

namespace softdesk {

QString audioDeviceTypeName(AudioDeviceType type) {
    switch (type) {
    case AudioDeviceType::input: return QStringLiteral("input");
    case AudioDeviceType::output: return QStringLiteral("output");
    case AudioDeviceType::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString AudioDevice::toString() const {
    return QStringLiteral("id: ") + id + QStringLiteral(", label: ") + label + QStringLiteral(", type: ") +
           audioDeviceTypeName(type);
}

AudioDevice AudioDevice::fromMediaDeviceInfo(const QString& deviceId, const QString& label,
                                             const QString& kind) {
    // Stays unknown for other kinds, "videoinput" for example; the match is exact and
    // case-sensitive.
    AudioDeviceType type = AudioDeviceType::unknown;
    if (kind == QLatin1String("audioinput")) type = AudioDeviceType::input;
    if (kind == QLatin1String("audiooutput")) type = AudioDeviceType::output;
    return {deviceId, label, type};
}

AudioDevice AudioDevice::fromSystemAudioDevice(const QString& deviceId, const QString& name,
                                               AudioDeviceType askedKind) {
    return {deviceId, name, askedKind};
}

AudioDevice AudioDevice::fromJson(const Json& j) {
    AudioDevice d;
    d.id = json::requireString(j, "AudioDevice", "id");
    d.label = json::requireString(j, "AudioDevice", "label");
    // A record without a type reads as 2, which is `unknown`.
    const long long type = json::optionalInt(j, "AudioDevice", "type").value_or(2);
    // Must precede the cast, which would accept a number such as 7 and give a value with no
    // enumerator.
    if (type < 0 || type > 2) json::fail("AudioDevice", "type", "is out of range");
    d.type = static_cast<AudioDeviceType>(type);
    return d;
}

Json AudioDevice::toJson() const {
    Json j = Json::object();
    j["id"] = json::str(id);
    j["label"] = json::str(label);
    // Writes 0, 1 or 2 by enumerator position, so reordering the enum would change the meaning of
    // stored records.
    j["type"] = static_cast<int>(type);
    return j;
}

}  // namespace softdesk
