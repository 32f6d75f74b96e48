#!/usr/bin/env python3
"""Makes the built-in tones (run by hand; the results are committed).

ringtone.mp3: two short rising chirps then a pause (3 s, looped by callers).
ringing.mp3:  ring-back, 425 Hz for 1 s then 4 s of silence (looped).
busy.wav:     busy, 425 Hz 0.5 s on / 0.5 s off, three times (played once).
The MP3s need gst-launch-1.0 with lamemp3enc (gstreamer1.0-tools).
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

here = os.path.dirname(os.path.abspath(__file__))


def tone(rate, seconds, freqs, level=0.4):
    n = int(rate * seconds)
    fade = int(rate * 0.01)  # 10 ms ramps: no clicks
    out = []
    for i in range(n):
        v = sum(math.sin(2 * math.pi * f * i / rate) for f in freqs) / len(freqs)
        ramp = min(1.0, i / fade, (n - 1 - i) / fade) if fade else 1.0
        out.append(v * level * ramp)
    return out


def silence(rate, seconds):
    return [0.0] * int(rate * seconds)


def write_wav(path, rate, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def to_mp3(wav, mp3):
    subprocess.run(["gst-launch-1.0", "-q", "filesrc", f"location={wav}", "!", "wavparse", "!",
                    "audioconvert", "!", "lamemp3enc", "target=bitrate", "bitrate=32", "cbr=true", "!",
                    "id3v2mux", "!", "filesink", f"location={mp3}"], check=True)


def main():
    rate = 16000
    chirp = tone(rate, 0.15, [660]) + tone(rate, 0.15, [880]) + tone(rate, 0.2, [1100])
    ringtone = chirp + silence(rate, 0.2) + chirp + silence(rate, 1.8)
    ringing = tone(rate, 1.0, [425]) + silence(rate, 4.0)
    busy = (tone(8000, 0.5, [425]) + silence(8000, 0.5)) * 3
    with tempfile.TemporaryDirectory() as tmp:
        for name, samples in (("ringtone", ringtone), ("ringing", ringing)):
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, rate, samples)
            to_mp3(wav, os.path.join(here, name + ".mp3"))
    write_wav(os.path.join(here, "busy.wav"), 8000, busy)
    return 0


if __name__ == "__main__":
    sys.exit(main())
