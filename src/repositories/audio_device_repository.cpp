/*
 * Logs each audio device call by name and forwards it to the one provider this object owns. Device
 * lists, defaults and listeners are not kept here, so each answer is the provider's at the time of
 * the call. The two coroutines follow the same path, but hold the provider's task in a local and
 * await it before they finish.
 */
#include "repositories/audio_device_repository.h"

#include "base/app_logs.h"

namespace softdesk {

// A null argument is replaced by a default-built provider, so _dataProvider is set from
// construction on and the methods below use it unchecked.
AudioDeviceRepository::AudioDeviceRepository(std::unique_ptr<AudioDevicesDataProvider> dataProvider)
    : _dataProvider(dataProvider ? std::move(dataProvider) : std::make_unique<AudioDevicesDataProvider>()) {}

// The provider goes with this object, so a reference taken from dataProvider() must not outlive
// it.
AudioDeviceRepository::~AudioDeviceRepository() = default;

// The listener is passed on without a copy being kept here; removal has to reach the same
// provider, which it does as _dataProvider is never replaced.
void AudioDeviceRepository::addListener(const std::shared_ptr<AudioDevicesChangeListener>& listener) {
    log.d("AudioDeviceRepository:addListener");
    _dataProvider->addListener(listener);
}

void AudioDeviceRepository::removeListener(const std::shared_ptr<AudioDevicesChangeListener>& listener) {
    log.d("AudioDeviceRepository:removeListener");
    _dataProvider->removeListener(listener);
}

// No value and an empty list are different answers, and both reach the caller as the provider gave
// them.
std::optional<QList<AudioDevice>> AudioDeviceRepository::getOutputDevices() {
    log.d("AudioDeviceRepository:getOutputDevices");
    return _dataProvider->getOutputDevices();
}

std::optional<QList<AudioDevice>> AudioDeviceRepository::getInputDevices() {
    log.d("AudioDeviceRepository:getInputDevices");
    return _dataProvider->getInputDevices();
}

std::optional<AudioDevice> AudioDeviceRepository::getDefaultOutputDevice() {
    log.d("AudioDeviceRepository:getDefaultOutputDevice");
    return _dataProvider->getDefaultOutputDevice();
}

std::optional<AudioDevice> AudioDeviceRepository::getDefaultInputDevice() {
    log.d("AudioDeviceRepository:getDefaultInputDevice");
    return _dataProvider->getDefaultInputDevice();
}

// The device is not checked against getOutputDevices() here, and the caller gets no result back.
void AudioDeviceRepository::setOutputDevice(const AudioDevice& device) {
    log.d("AudioDeviceRepository:setOutputDevice");
    _dataProvider->setOutputDevice(device);
}

void AudioDeviceRepository::setInputDevice(const AudioDevice& device) {
    log.d("AudioDeviceRepository:setInputDevice");
    _dataProvider->setInputDevice(device);
}

std::optional<AudioDevice> AudioDeviceRepository::getConnectedOutputDevice() {
    log.d("AudioDeviceRepository:getConnectedOutputDevice");
    return _dataProvider->getConnectedOutputDevice();
}

std::optional<AudioDevice> AudioDeviceRepository::getConnectedInputDevice() {
    log.d("AudioDeviceRepository:getConnectedInputDevice");
    return _dataProvider->getConnectedInputDevice();
}

std::optional<AudioDevice> AudioDeviceRepository::getSpeakerPhoneOutputDevice() {
    log.d("AudioDeviceRepository:getSpeakerPhoneOutputDevice");
    return _dataProvider->getSpeakerPhoneOutputDevice();
}

std::optional<AudioDevice> AudioDeviceRepository::getSpeakerPhoneInputDevice() {
    log.d("AudioDeviceRepository:getSpeakerPhoneInputDevice");
    return _dataProvider->getSpeakerPhoneInputDevice();
}

QCoro::Task<bool> AudioDeviceRepository::checkAudioDevicesAreAvailable() {
    log.d("AudioDeviceRepository:checkAudioDevicesAreAvailable");
    // Named local: g++ 12 mishandles temporaries inside co_await.
    QCoro::Task<bool> check = _dataProvider->checkAudioDevicesAreAvailable();
    // After this suspension only locals are used, not members of the repository. An exception from
    // the provider's task is rethrown here and travels on to whoever awaits this one.
    const bool available = co_await std::move(check);
    co_return available;
}

// A QCoro task starts running when called, so the provider is asked at once, even before the
// caller awaits the result.
QCoro::Task<> AudioDeviceRepository::waitForMediaEngine() {
    log.d("AudioDeviceRepository:waitForMediaEngine");
    // Named local: g++ 12 mishandles temporaries inside co_await.
    QCoro::Task<> ready = _dataProvider->waitForMediaEngine();
    co_await std::move(ready);
}

}  // namespace softdesk
