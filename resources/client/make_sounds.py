#!/usr/bin/env python3
"""Makes the two answer sounds: PCM mono 8000 Hz 16 bit."""
import math, struct, wave, os

RATE = 8000

def write(name, samples):
    with wave.open(os.path.join(os.path.dirname(__file__), 'sounds', name), 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', max(-32767, min(32767, int(s)))) for s in samples))

def correct():
    # Two bright bell tones, the second held and fading: about 1.5 s.
    out = []
    for i in range(int(RATE * 1.5)):
        t = i / RATE
        f, t0 = (880.0, 0.0) if t < 0.25 else (1318.5, 0.25)
        env = math.exp(-(t - t0) * (9.0 if t < 0.25 else 3.0))
        attack = min(1.0, (t - t0) / 0.005)
        s = math.sin(2 * math.pi * f * t) + 0.3 * math.sin(2 * math.pi * 2 * f * t)
        out.append(12000 * env * attack * s)
    return out

def wrong():
    # A low buzz falling in pitch: about 0.5 s.
    out = []
    phase = 0.0
    for i in range(int(RATE * 0.5)):
        t = i / RATE
        f = 220.0 - 80.0 * t
        phase += 2 * math.pi * f / RATE
        env = min(1.0, t / 0.01) * min(1.0, (0.5 - t) / 0.05)
        s = sum(math.sin(k * phase) / k for k in (1, 3, 5, 7))
        out.append(9000 * env * s)
    return out

write('correct.wav', correct())
write('wrong.wav', wrong())
