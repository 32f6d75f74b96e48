#pragma once

// The controllers' door to the audio devices: forwards every call to the
// provider of the same name.

#include "data_providers/system_data_providers/audio_devices_data_provider.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace softdesk {

class AudioDeviceRepository {
public:
    explicit AudioDeviceRepository(std::unique_ptr<AudioDevicesDataProvider> dataProvider);
    ~AudioDeviceRepository();

    void addListener(const std::shared_ptr<AudioDevicesChangeListener>& listener);
    void removeListener(const std::shared_ptr<AudioDevicesChangeListener>& listener);
    std::optional<QList<AudioDevice>> getOutputDevices();
    std::optional<QList<AudioDevice>> getInputDevices();
    std::optional<AudioDevice> getDefaultOutputDevice();
    std::optional<AudioDevice> getDefaultInputDevice();
    void setOutputDevice(const AudioDevice& device);
    void setInputDevice(const AudioDevice& device);
    std::optional<AudioDevice> getConnectedOutputDevice();
    std::optional<AudioDevice> getConnectedInputDevice();
    std::optional<AudioDevice> getSpeakerPhoneOutputDevice();
    std::optional<AudioDevice> getSpeakerPhoneInputDevice();
    QCoro::Task<bool> checkAudioDevicesAreAvailable();
    // Completes once the media engine is loaded; the loop runs meanwhile.
    QCoro::Task<> waitForMediaEngine();

    AudioDevicesDataProvider& dataProvider() const { return *_dataProvider; }

private:
    std::unique_ptr<AudioDevicesDataProvider> _dataProvider;
};

}  // namespace softdesk
