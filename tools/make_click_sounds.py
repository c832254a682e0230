#!/usr/bin/env python3
"""Synthesise the metronome's click sounds into res/snd/<set>/click_<strength>.wav.

Three sets of three strengths. Each file is a RIFF WAVE of 32-bit IEEE float samples, mono, 48000 Hz and at
most 2048 samples long, because the click engine plays each click whole from a buffer of that size.
Standard library only:

    python3 tools/make_click_sounds.py
"""

import math
import os
import random
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "res", "snd")

RATE = 48000
MAX_SAMPLES = 2048
# Peak level per strength: accent and strong stand out from normal, none gets near full scale.
PEAK = {"normal": 0.5, "accent": 0.72, "strong": 0.92}


def envelope(n, length, attack, tau):
    """Raised-cosine attack of `attack` samples, exponential decay, cosine fade over the last 96 samples."""
    a = 0.5 - 0.5 * math.cos(math.pi * n / attack) if n < attack else 1.0
    d = math.exp(-max(0, n - attack) / tau)
    fade = length - 96
    f = 0.5 + 0.5 * math.cos(math.pi * (n - fade) / 96) if n >= fade else 1.0
    return a * d * f


def electronic(freq, length=1440):
    """A clean sine blip with a touch of its octave for bite."""
    out = []
    for n in range(length):
        t = n / RATE
        s = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)
        out.append(s * envelope(n, length, 24, RATE * 0.006))
    return out


def cowbell(freq, length=MAX_SAMPLES):
    """Two inharmonic partials (ratio 1.48), each a softened square wave, ringing a little longer."""

    def soft_square(phase):
        return math.sin(phase) + math.sin(3 * phase) / 3 + math.sin(5 * phase) / 5

    out = []
    for n in range(length):
        t = n / RATE
        s = soft_square(2 * math.pi * freq * t) + 0.8 * soft_square(2 * math.pi * freq * 1.48 * t)
        out.append(s * envelope(n, length, 12, RATE * 0.012))
    return out


def wood(freq, length=1200, seed=7):
    """A struck hollow block: a noise tap exciting three damped body modes."""
    rng = random.Random(seed)  # fixed, so every run writes the same files
    modes = [(1.0, 1.0, 0.0060), (2.57, 0.45, 0.0030), (4.9, 0.2, 0.0016)]  # ratio, level, decay time
    out = []
    for n in range(length):
        t = n / RATE
        s = sum(level * math.sin(2 * math.pi * freq * ratio * t) * math.exp(-t / tau) for ratio, level, tau in modes)
        if n < 48:
            s += 0.6 * (rng.random() * 2 - 1) * (1 - n / 48)
        out.append(s * envelope(n, length, 6, 1e9))
    return out


# set -> strength -> samples; higher strengths also sit higher in pitch
SETS = {
    "default": {"normal": lambda: electronic(1000), "accent": lambda: electronic(1500),
                "strong": lambda: electronic(2000)},
    "cowbell": {"normal": lambda: cowbell(560), "accent": lambda: cowbell(660), "strong": lambda: cowbell(780)},
    "wood": {"normal": lambda: wood(820), "accent": lambda: wood(1000), "strong": lambda: wood(1230)},
}


def normalised(samples, peak):
    top = max(abs(s) for s in samples)
    return [s * peak / top for s in samples]


def write_wav(path, samples):
    """RIFF WAVE, format 3 (IEEE float): the 18-byte fmt chunk and the fact chunk that non-PCM formats carry."""
    assert 0 < len(samples) <= MAX_SAMPLES
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHHH", 3, 1, RATE, RATE * 4, 4, 32, 0)
    fact = struct.pack("<I", len(samples))
    chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", len(fact)) + fact
              + b"data" + struct.pack("<I", len(data)) + data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def main():
    for set_name, strengths in SETS.items():
        folder = os.path.join(OUT_DIR, set_name)
        os.makedirs(folder, exist_ok=True)
        for strength, make in strengths.items():
            path = os.path.join(folder, "click_%s.wav" % strength)
            write_wav(path, normalised(make(), PEAK[strength]))
            print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
