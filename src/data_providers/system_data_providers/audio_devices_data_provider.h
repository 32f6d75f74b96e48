#pragma once

// The audio inputs and outputs the media engine sees, the system's default
// devices, the routing of the call audio to a chosen device, the microphone
// check, and the listeners told when the set of devices changes.

#include "base/listener_list.h"
#include "models/settings/audio_device.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace softdesk::media {
class AudioDevices;
class WebRtcSessionFactory;
}  // namespace softdesk::media

namespace softdesk {

// Every method logs "AudioDevicesDataProvider:<method>"; failures are logged
// under the same tag and never raised.
class AudioDevicesDataProvider : public QObject {
    Q_OBJECT
public:
    // `callAudio` makes the calls' media sessions: live and later calls
    // follow the devices set here (null: only the system default changes).
    explicit AudioDevicesDataProvider(media::WebRtcSessionFactory* callAudio = nullptr);
    ~AudioDevicesDataProvider() override;

    // An absent listener is ignored. A listener must not add or remove
    // listeners from its callback.
    void addListener(const std::shared_ptr<AudioDevicesChangeListener>& listener);
    void removeListener(const std::shared_ptr<AudioDevicesChangeListener>& listener);

    // In the engine's order; none when the engine cannot list them (not the
    // same as an empty list).
    std::optional<QList<AudioDevice>> getOutputDevices();
    std::optional<QList<AudioDevice>> getInputDevices();
    // The system's default device; none without devices of the kind or when
    // the system reports no default.
    std::optional<AudioDevice> getDefaultOutputDevice();
    std::optional<AudioDevice> getDefaultInputDevice();

    // Routes the call audio to the output and makes it the system's default
    // output. A device of another type changes nothing.
    void setOutputDevice(const AudioDevice& device);
    // Routes the call audio to the input; the system's default input stays.
    void setInputDevice(const AudioDevice& device);

    // This platform knows no connected or speaker-phone device: always none.
    std::optional<AudioDevice> getConnectedOutputDevice();
    std::optional<AudioDevice> getConnectedInputDevice();
    std::optional<AudioDevice> getSpeakerPhoneOutputDevice();
    std::optional<AudioDevice> getSpeakerPhoneInputDevice();

    // Whether an audio-only capture of the default input opens.
    QCoro::Task<bool> checkAudioDevicesAreAvailable();

    // Completes once the media engine is loaded, without holding up the
    // event loop meanwhile (the questions above wait for it otherwise).
    QCoro::Task<> waitForMediaEngine();

    qsizetype listenerCount() const { return _listeners.size(); }

private:
    void _onDevicesChanged();

    media::WebRtcSessionFactory* _callAudio;
    std::unique_ptr<media::AudioDevices> _devices;
    ListenerList<AudioDevicesChangeListener> _listeners;
};

}  // namespace softdesk
