#pragma once

// Plays ring-tones and sounds: a file or a built-in asset, looped or once, at
// a volume, on the chosen output device. One sound at a time: a new start
// replaces the one that plays.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstBus GstBus;

namespace softdesk::media {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    // makeSink replaces the output device (tests).
    explicit AudioPlayer(QObject* parent = nullptr, std::function<GstElement*()> makeSink = {});
    ~AudioPlayer() override;

    // The built-in sounds: "ringtone.mp3", "ringing.mp3", "busy.wav".
    static QString assetPath(const QString& name);

    // A file path or a Qt resource path (":/..."). False when it cannot be
    // read or the player cannot start; a file that turns out not to be audio
    // reports error() later. Volume is 0 to 1.
    bool play(const QString& source, bool loop, double volume = 1.0);
    bool playAsset(const QString& name, bool loop, double volume = 1.0) {
        return play(assetPath(name), loop, volume);
    }
    // Stops and releases the player; the next start opens it again.
    void stop();

    void setVolume(double volume);
    double volume() const { return _volume; }
    // Empty: the default output. Moves the sound that plays.
    void setOutputDevice(const QString& deviceId);
    bool isPlaying() const { return _pipeline != nullptr; }

signals:
    // A sound played once reached its end (the player is released).
    void finished();
    void error(QString message);

private:
    struct BusContext;
    void restart();
    static int onBusSync(GstBus* bus, GstMessage* message, void* self);

    std::function<GstElement*()> _makeSink;
    GstElement* _pipeline = nullptr;  // playbin
    GstElement* _sink = nullptr;
    QByteArray _resource;  // the bytes of a resource sound
    bool _loop = false;
    double _volume = 1.0;
    QString _outputDeviceId;
    quint64 _generation = 0;  // drops reports of a replaced sound
};

}  // namespace softdesk::media
