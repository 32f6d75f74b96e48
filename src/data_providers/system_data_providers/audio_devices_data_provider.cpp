/*
 * Translates between the app's AudioDevice models and the media layer's device objects. Questions
 * go to the owned media::AudioDevices, and its answers are converted on the way back; a choice of
 * device goes to the call audio and, for outputs, also to the system. Device changes travel the
 * other way, from the media object's signal through one slot to the registered listeners. An
 * absent result and an empty list stay distinct in the list methods, while the default-device
 * methods turn both into none.
 */
#include "data_providers/system_data_providers/audio_devices_data_provider.h"

#include "base/app_logs.h"
#include "media/audio_devices.h"
#include "media/webrtc_session_factory.h"

namespace softdesk {

namespace {

// Shared by both list methods: the tag names the caller, so a failure is logged under the method
// that was asked. The order of the infos is kept.
std::optional<QList<AudioDevice>> toAudioDevices(const std::optional<QList<media::MediaDeviceInfo>>& infos,
                                                 const QString& tag) {
    if (!infos) {
        log.e(tag, ErrorInfo("the media engine cannot list the audio devices"));
        return std::nullopt;
    }
    QList<AudioDevice> devices;
    for (const media::MediaDeviceInfo& info : *infos)
        devices << AudioDevice::fromMediaDeviceInfo(info.deviceId, info.label, info.kind);
    return devices;
}

// Builds the error that the setters log when they refuse a device of the other kind.
ErrorInfo wrongType(const AudioDevice& device) {
    return ErrorInfo(QStringLiteral("Wrong device type: ") + audioDeviceTypeName(device.type));
}

}  // namespace

// The media object starts following device changes in its own constructor, but its signal is
// queued through the event loop, so none is missed between making it and connecting here.
AudioDevicesDataProvider::AudioDevicesDataProvider(media::WebRtcSessionFactory* callAudio)
    : _callAudio(callAudio), _devices(std::make_unique<media::AudioDevices>()) {
    log.d("AudioDevicesDataProvider:constructor");
    connect(_devices.get(), &media::AudioDevices::devicesChanged, this,
            &AudioDevicesDataProvider::_onDevicesChanged);
}

// Defaulted here and not in the header, because the header only forward-declares
// media::AudioDevices and unique_ptr needs the complete type to delete it.
AudioDevicesDataProvider::~AudioDevicesDataProvider() = default;

void AudioDevicesDataProvider::addListener(const std::shared_ptr<AudioDevicesChangeListener>& listener) {
    log.d("AudioDevicesDataProvider:addListener");
    _listeners.add(listener);
}

void AudioDevicesDataProvider::removeListener(const std::shared_ptr<AudioDevicesChangeListener>& listener) {
    log.d("AudioDevicesDataProvider:removeListener");
    _listeners.remove(listener);
}

void AudioDevicesDataProvider::_onDevicesChanged() {
    log.d("AudioDevicesDataProvider:onDevicesChanged");
    _listeners.dispatch(QStringLiteral("AudioDevicesDataProvider:AudioDevicesChangeListener"),
                        [](AudioDevicesChangeListener& listener) {
                            // The callback is optional: a listener that left it unset is skipped,
                            // since calling it empty would fail.
                            if (listener.onDevicesChanged) listener.onDevicesChanged();
                        });
}

std::optional<QList<AudioDevice>> AudioDevicesDataProvider::getOutputDevices() {
    log.d("AudioDevicesDataProvider:getOutputDevices");
    return toAudioDevices(_devices->outputs(), QStringLiteral("AudioDevicesDataProvider:getOutputDevices"));
}

std::optional<QList<AudioDevice>> AudioDevicesDataProvider::getInputDevices() {
    log.d("AudioDevicesDataProvider:getInputDevices");
    return toAudioDevices(_devices->inputs(), QStringLiteral("AudioDevicesDataProvider:getInputDevices"));
}

std::optional<AudioDevice> AudioDevicesDataProvider::getDefaultOutputDevice() {
    log.d("AudioDevicesDataProvider:getDefaultOutputDevice");
    // Without outputs the system is not asked.
    const std::optional<QList<AudioDevice>> outputs = getOutputDevices();
    if (!outputs || outputs->isEmpty()) {
        log.w("AudioDevicesDataProvider:getDefaultOutputDevice devices list is empty");
        return std::nullopt;
    }
    // This matches the system's default by id against a fresh list, so it can still be none after
    // the check above, for instance when the default was unplugged in between.
    const std::optional<media::MediaDeviceInfo> device = _devices->defaultOutput();
    if (!device) return std::nullopt;
    return AudioDevice::fromSystemAudioDevice(device->deviceId, device->label, AudioDeviceType::output);
}

std::optional<AudioDevice> AudioDevicesDataProvider::getDefaultInputDevice() {
    log.d("AudioDevicesDataProvider:getDefaultInputDevice");
    const std::optional<QList<AudioDevice>> inputs = getInputDevices();
    if (!inputs || inputs->isEmpty()) return std::nullopt;
    // If the system's default source is the monitor of an output, the input list leaves it out,
    // nothing matches, and the result is none even though real microphones exist.
    const std::optional<media::MediaDeviceInfo> device = _devices->defaultInput();
    if (!device) return std::nullopt;
    return AudioDevice::fromSystemAudioDevice(device->deviceId, device->label, AudioDeviceType::input);
}

void AudioDevicesDataProvider::setOutputDevice(const AudioDevice& device) {
    const QString tag = QStringLiteral("AudioDevicesDataProvider:setOutputDevice");
    log.d(tag + " " + device.toString());
    // Checked before anything is touched, so a microphone passed here by mistake changes neither
    // the calls nor the system.
    if (device.type != AudioDeviceType::output) {
        log.e(tag, wrongType(device));
        return;
    }
    // The calls are routed first and regardless of the next step: if the system refuses the new
    // default, that is logged and the calls keep the chosen output.
    if (_callAudio) _callAudio->setOutputDevice(device.id);
    // The server has one default sink, so this covers every role.
    if (!_devices->setDefaultOutput(device.id))
        log.e(tag, ErrorInfo("the device cannot become the default output: " + device.id));
}

void AudioDevicesDataProvider::setInputDevice(const AudioDevice& device) {
    const QString tag = QStringLiteral("AudioDevicesDataProvider:setInputDevice");
    log.d(tag + " " + device.toString());
    if (device.type != AudioDeviceType::input) {
        log.e(tag, wrongType(device));
        return;
    }
    // Only the calls learn of the choice. The microphone check below names no device, so it does
    // not follow the input chosen here.
    if (_callAudio) _callAudio->setInputDevice(device.id);
}

std::optional<AudioDevice> AudioDevicesDataProvider::getConnectedOutputDevice() {
    log.d("AudioDevicesDataProvider:getConnectedOutputDevice");
    getOutputDevices();
    return std::nullopt;
}

std::optional<AudioDevice> AudioDevicesDataProvider::getConnectedInputDevice() {
    log.d("AudioDevicesDataProvider:getConnectedInputDevice");
    getInputDevices();
    return std::nullopt;
}

std::optional<AudioDevice> AudioDevicesDataProvider::getSpeakerPhoneOutputDevice() {
    log.d("AudioDevicesDataProvider:getSpeakerPhoneOutputDevice");
    return std::nullopt;
}

std::optional<AudioDevice> AudioDevicesDataProvider::getSpeakerPhoneInputDevice() {
    log.d("AudioDevicesDataProvider:getSpeakerPhoneInputDevice");
    return std::nullopt;
}

// The loading runs on a worker thread inside whenReady; the device provider is then started on
// this object's side, so a later list question need not load the engine itself.
QCoro::Task<> AudioDevicesDataProvider::waitForMediaEngine() {
    log.d("AudioDevicesDataProvider:waitForMediaEngine");
    // Named local: g++ 12 mishandles temporaries inside co_await.
    QCoro::Task<> ready = _devices->whenReady();
    co_await std::move(ready);
}

// False covers more than a device that fails to open: it also results when no audio arrives in
// time, or when a running call's capture is already known to deliver nothing.
QCoro::Task<bool> AudioDevicesDataProvider::checkAudioDevicesAreAvailable() {
    log.d("AudioDevicesDataProvider:checkAudioDevicesAreAvailable");
    // Named local: g++ 12 mishandles temporaries inside co_await.
    QCoro::Task<bool> check = _devices->checkMicrophone();
    const bool available = co_await std::move(check);
    if (!available)
        log.e("AudioDevicesDataProvider:checkAudioDevicesAreAvailable",
              ErrorInfo("the microphone cannot be opened"));
    co_return available;
}

}  // namespace softdesk
