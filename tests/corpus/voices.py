"""Talkers: what each party says, as floats in 16-bit units at 8000 Hz.

A voice has material (the speech fixture played at its own speed, or
speech-like babble synthesised once) and an active speech level in dBov.
A turn is pieces of its material, some reversed, each at a slightly
different speed, with short breaths between them; a backchannel
("mm-hm") is one short piece.
"""
import math
import os
from array import array

import signals

_FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fixtures', 'speech_8k_s16le.raw')
# Where the fixture speaks (its gaps are digital silence).
_FIXTURE_PHRASES = [(0.0, 2.85), (3.3, 5.25)]


def _fixture():
    with open(_FIXTURE, 'rb') as f:
        raw = array('h')
        raw.frombytes(f.read())
    return [float(v) for v in raw]


class Voice:
    def __init__(self, material, phrases, level_dbov):
        self._material = material
        self._phrases = [(signals.samples(a), signals.samples(b)) for a, b in phrases]
        self._gain = 10.0 ** ((level_dbov - signals.active_level_dbov(material)) / 20.0)
        self.level_dbov = level_dbov

    def at_level(self, level_dbov):
        """The same talker at another active speech level."""
        other = Voice.__new__(Voice)
        other.__dict__.update(self.__dict__)
        other._gain = self._gain * 10.0 ** ((level_dbov - self.level_dbov) / 20.0)
        other.level_dbov = level_dbov
        return other

    def _piece(self, rng, longest):
        start, end = rng.choice(self._phrases)
        length = min(end - start, signals.samples(rng.uniform(0.6, 2.8)), longest)
        at = rng.randint(start, end - length)
        piece = self._material[at:at + length]
        if rng.random() < 0.3:
            piece.reverse()
        speed = rng.uniform(0.96, 1.04)
        if abs(speed - 1.0) > 0.005:
            piece = signals.resampled(piece, speed)
        g = self._gain * rng.uniform(0.85, 1.15)
        return signals.faded([v * g for v in piece])

    def turn(self, seconds, rng):
        """About `seconds` of talk, ending on speech."""
        want = signals.samples(seconds)
        out = []
        while want - len(out) > signals.samples(0.3):
            out += self._piece(rng, want - len(out))
            if want - len(out) > signals.samples(0.5):
                out += [0.0] * signals.samples(rng.uniform(0.05, 0.2))
        return out

    def backchannel(self, rng):
        """A short "mm-hm", 0.2 to 0.6 s."""
        return signals.faded(self._piece(rng, signals.samples(rng.uniform(0.2, 0.6))), 0.03)


def fixture_voice(speed, level_dbov):
    """The fixture's talker, `speed` times as fast (0.9 to 1.1)."""
    material = signals.resampled(_fixture(), speed)
    phrases = [(a / speed, b / speed) for a, b in _FIXTURE_PHRASES]
    return Voice(material, phrases, level_dbov)


_VOWELS = [(730, 1090, 2440), (530, 1840, 2480), (270, 2290, 3010), (570, 840, 2410), (300, 870, 2240),
           (660, 1720, 2410), (490, 1350, 1690), (440, 1020, 2240), (400, 1920, 2560)]


def _coefficients(formants):
    out = []
    for hz, bandwidth in zip(formants, (70.0, 100.0, 140.0)):
        r = math.exp(-math.pi * bandwidth / signals.RATE)
        out.append((2.0 * r * math.cos(2.0 * math.pi * hz / signals.RATE), -r * r))
    return out


def babble(seconds, rng, f0):
    """Speech-like babble: words of one to four syllables (a syllable
    every 0.15 to 0.3 s) of voiced harmonics at about `f0`, shaped by
    three formants that move from vowel to vowel, some syllables opening
    with a burst of fricative noise some 20 dB under the vowels; pauses
    between words."""
    n = signals.samples(seconds)
    voiced = []
    noise = []
    state = [0.0] * 6
    tilt = 0.0
    phase = 0.0
    formants = rng.choice(_VOWELS)
    while len(voiced) < n:
        pitch = f0 * rng.uniform(0.9, 1.15)
        for _ in range(rng.randint(1, 4)):
            length = signals.samples(rng.uniform(0.15, 0.3))
            if rng.random() < 0.35:
                burst = signals.samples(rng.uniform(0.03, 0.07))
                last = 0.0
                for i in range(burst):
                    v = rng.gauss(0.0, 1.0)
                    noise.append((v - last) * math.sin(math.pi * i / burst))
                    last = v
                voiced += [0.0] * burst
            target = rng.choice(_VOWELS)
            for block in range(0, length, 40):
                mix = min(1.0, block / 240.0)
                coefficients = _coefficients([a + (b - a) * mix for a, b in zip(formants, target)])
                for i in range(block, min(block + 40, length)):
                    phase += pitch * (1.0 - 0.15 * i / length) / signals.RATE
                    pulse = 0.0
                    if phase >= 1.0:
                        phase -= 1.0
                        pulse = 1.0
                    tilt = 0.88 * tilt + pulse
                    v = tilt
                    for k, (a1, a2) in enumerate(coefficients):
                        y = v + a1 * state[2 * k] + a2 * state[2 * k + 1]
                        state[2 * k + 1] = state[2 * k]
                        state[2 * k] = y
                        v = y * 0.05
                    voiced.append(v * math.sin(math.pi * i / length) ** 0.6)
            noise += [0.0] * (len(voiced) - len(noise))
            formants = target
        gap = [0.0] * signals.samples(rng.uniform(0.06, 0.35))
        voiced += gap
        noise += gap
    voiced_scale = 16000.0 / max(abs(v) for v in voiced)
    noise_scale = 1600.0 / max(max(abs(v) for v in noise), 1e-9)
    out = [0.0] * n
    last_in = last_out = 0.0
    for i in range(n):  # a DC blocker, about 80 Hz
        v = voiced[i] * voiced_scale
        last_out = v - last_in + 0.94 * last_out
        last_in = v
        out[i] = last_out + noise[i] * noise_scale
    return out


def babble_voice(f0, level_dbov, rng, seconds=12.0):
    material = babble(seconds, rng, f0)
    return Voice(material, [(0.0, seconds)], level_dbov)
