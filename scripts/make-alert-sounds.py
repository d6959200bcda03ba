#!/usr/bin/env python3
"""Writes the dispatcher's built-in alert sounds (dispatcher/sounds/*.wav).

The tones are made here, from sine waves, so the suite ships sounds of its own with no third
party's rights in them. Run it again only to change a sound; the files are kept in the tree.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050
AMPLITUDE = 0.6


def tone(frequencies, seconds, decay=0.0):
    """A chord of sine waves with 10 ms fades at both ends (no clicks), optionally decaying."""
    count = int(RATE * seconds)
    fade = int(RATE * 0.01)
    samples = []
    for i in range(count):
        t = i / RATE
        value = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        if decay:
            envelope *= math.exp(-decay * t)
        samples.append(value * envelope * AMPLITUDE)
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


SOUNDS = {
    # Emergency call: a two-tone siren that cannot be mistaken for anything else.
    "call.wav": sum(([*tone([880], 0.25), *tone([660], 0.25)] for _ in range(4)), []),
    # Escalation: the same pitch family, faster and higher, in triplets.
    "escalation.wav": sum(
        ([*tone([1047], 0.12), *silence(0.06)] * 3 + silence(0.25) for _ in range(2)), []
    ),
    # Error message: a falling pair, twice.
    "error.wav": sum(([*tone([698], 0.3), *tone([523], 0.3), *silence(0.15)] for _ in range(2)), []),
    # Service call: one soft chime, a visit announced rather than an alarm.
    "service.wav": tone([523, 659, 784], 0.9, decay=3.0),
    # Silent lift: two low beeps.
    "silentlift.wav": [*tone([440], 0.2), *silence(0.15), *tone([440], 0.2)],
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "dispatcher", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, samples in SOUNDS.items():
        write(os.path.join(folder, name), samples)


if __name__ == "__main__":
    main()
