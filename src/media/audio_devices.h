#pragma once

// The audio inputs and outputs the media engine can use (PulseAudio sources
// and sinks, through GStreamer's device provider), their changes, the
// default devices, and a one-shot microphone check.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

typedef struct _GstDeviceProvider GstDeviceProvider;
typedef struct _GstMessage GstMessage;
typedef struct _GstBus GstBus;

namespace softdesk::media {

// A device as a WebRTC engine describes it.
struct MediaDeviceInfo {
    QString deviceId;  // the PulseAudio name, as sessions take it
    QString label;
    QString kind;  // "audioinput" or "audiooutput"
    bool operator==(const MediaDeviceInfo&) const = default;
};

class AudioDevices : public QObject {
    Q_OBJECT
public:
    // Starts following the devices: at once when GStreamer is loaded,
    // otherwise once a thread of its own has loaded it (see whenReady).
    explicit AudioDevices(QObject* parent = nullptr);
    ~AudioDevices() override;

    // Initialises GStreamer on a thread of its own (the loop goes on
    // meanwhile: the first start after an install scans every plugin) and
    // starts the device provider; the questions below then answer at once.
    // Asked before, they wait for it on the caller's thread.
    QCoro::Task<> whenReady();

    // Inputs then outputs, in the server's order; none when the audio
    // server cannot be reached (an empty list means no devices). Monitor
    // sources of outputs are not inputs.
    std::optional<QList<MediaDeviceInfo>> enumerateDevices() const;
    std::optional<QList<MediaDeviceInfo>> inputs() const { return ofKind(QStringLiteral("audioinput")); }
    std::optional<QList<MediaDeviceInfo>> outputs() const { return ofKind(QStringLiteral("audiooutput")); }

    // The server's default devices; none when there is no server or no such
    // device in the lists.
    std::optional<MediaDeviceInfo> defaultInput() const;
    std::optional<MediaDeviceInfo> defaultOutput() const;
    // Makes the output the default one of the audio server (every role: the
    // server has one default sink). False when it is no known output.
    bool setDefaultOutput(const QString& deviceId);

    // Opens an audio-only capture on the input (empty: the default) and
    // gives true once audio arrives, false on failure or after the time-out.
    // The capture is released right after.
    // While a call's capture delivers nothing (see reportSilentCapture) the
    // answer is false at once: the microphone does not work for calls.
    QCoro::Task<bool> checkMicrophone(QString deviceId = {}, int timeoutMs = 3000);

    // A call's capture (one per session) delivers nothing and the call
    // sends silence (true), or it delivers again or the call ended (false).
    // Every AudioDevices tells devicesChanged when that changes, so that
    // what follows the devices checks the microphone again. Qt thread.
    static void reportSilentCapture(const void* call, bool silent);

signals:
    // The set of devices changed (added, removed, changed).
    void devicesChanged();

private:
    std::optional<QList<MediaDeviceInfo>> ofKind(const QString& kind) const;
    static int onBusSync(GstBus* bus, GstMessage* message, void* self);
    // Starts the engine and the provider once (on the caller's thread).
    void start() const;

    mutable bool _tried = false;
    mutable GstDeviceProvider* _provider = nullptr;
    mutable bool _started = false;
};

}  // namespace softdesk::media
