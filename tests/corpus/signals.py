"""The sounds of the corpus, as lists of floats in 16-bit units at 8000 Hz.

Levels are in dBov: 0 dBov is the power of a full-scale 16-bit square
wave, so a full-scale sine is at -3 dBov and a sine of amplitude A at
20 log10(A / 32768) - 3 dBov.
"""
import math

RATE = 8000
FULL_SCALE = 32768.0


def samples(seconds):
    return int(round(seconds * RATE))


def rms_of_dbov(dbov):
    return FULL_SCALE * 10.0 ** (dbov / 20.0)


def amplitude_of_dbov(dbov):
    """The peak amplitude of a sine at `dbov`."""
    return rms_of_dbov(dbov) * math.sqrt(2.0)


def active_level_dbov(values, floor_dbov=-45.0):
    """The mean power of the 20 ms windows at or above `floor_dbov`."""
    floor = rms_of_dbov(floor_dbov) ** 2
    powers = []
    for start in range(0, len(values) - 159, 160):
        window = values[start:start + 160]
        power = sum(v * v for v in window) / 160.0
        if power >= floor:
            powers.append(power)
    if not powers:
        return -math.inf
    return 10.0 * math.log10(sum(powers) / len(powers) / FULL_SCALE ** 2)


def faded(values, seconds=0.01):
    """`values` with raised-cosine fades in and out."""
    out = list(values)
    n = min(samples(seconds), len(out) // 2)
    for i in range(n):
        g = 0.5 - 0.5 * math.cos(math.pi * i / n)
        out[i] *= g
        out[-1 - i] *= g
    return out


def resampled(values, speed):
    """`values` played `speed` times as fast, by linear interpolation."""
    count = int((len(values) - 1) / speed)
    last = len(values) - 1
    out = [0.0] * count
    for i in range(count):
        p = i * speed
        k = int(p)
        f = p - k
        out[i] = values[k] + (values[min(k + 1, last)] - values[k]) * f
    return out


def tone(parts, seconds, start_phase=0.0):
    """A sum of sines: parts is [(hz, dbov), ...]."""
    n = samples(seconds)
    out = [0.0] * n
    for hz, dbov in parts:
        a = amplitude_of_dbov(dbov)
        w = 2.0 * math.pi * hz / RATE
        sin = math.sin
        for i in range(n):
            out[i] += a * sin(w * i + start_phase)
    return faded(out, 0.002)


def cadence(parts, on, off, seconds):
    """A tone switched on for `on` s and off for `off` s, over `seconds`."""
    burst = tone(parts, on)
    gap = [0.0] * samples(off)
    out = []
    while len(out) < samples(seconds):
        out += burst + gap
    return out[:samples(seconds)]


def special_information_tone(dbov=-24.0):
    """950, 1400 and 1800 Hz, 330 ms each."""
    out = []
    for hz in (950.0, 1400.0, 1800.0):
        out += tone([(hz, dbov)], 0.33)
    return out


def answer_tone_am(seconds, dbov=-15.0):
    """2100 Hz amplitude-modulated at 15 Hz by 20 %, its phase reversed
    every 450 ms."""
    a = amplitude_of_dbov(dbov) / 1.2
    w = 2.0 * math.pi * 2100.0 / RATE
    m = 2.0 * math.pi * 15.0 / RATE
    reversal = samples(0.45)
    out = []
    for i in range(samples(seconds)):
        flip = math.pi if (i // reversal) % 2 else 0.0
        out.append(a * (1.0 + 0.2 * math.sin(m * i)) * math.sin(w * i + flip))
    return faded(out, 0.002)


def v21_flags(seconds, dbov=-15.0):
    """V.21 channel 2 (1650 Hz mark, 1850 Hz space) at 300 bit/s, the
    HDLC flag 0x7E sent again and again, least significant bit first,
    in continuous phase."""
    a = amplitude_of_dbov(dbov)
    bits = [(0x7E >> k) & 1 for k in range(8)]
    out = []
    phase = 0.0
    for i in range(samples(seconds)):
        bit = bits[int(i * 300 / RATE) % 8]
        phase += 2.0 * math.pi * (1650.0 if bit else 1850.0) / RATE
        out.append(a * math.sin(phase))
    return faded(out, 0.002)


DTMF_ROWS = (697.0, 770.0, 852.0, 941.0)
DTMF_COLUMNS = (1209.0, 1336.0, 1477.0, 1633.0)
DTMF_KEYS = '123A456B789C*0#D'


def dtmf_key(key, seconds, low_dbov=-12.0, high_dbov=-10.0):
    k = DTMF_KEYS.index(key)
    return tone([(DTMF_ROWS[k // 4], low_dbov), (DTMF_COLUMNS[k % 4], high_dbov)], seconds)


# Chords for music on hold: the notes of each, in Hz.
_CHORDS = [(261.6, 329.6, 392.0), (220.0, 261.6, 329.6), (174.6, 220.0, 261.6), (196.0, 246.9, 293.7),
           (293.7, 370.0, 440.0), (246.9, 311.1, 370.0), (329.6, 415.3, 493.9), (349.2, 440.0, 523.3)]


def music(seconds, rng, dbov=-24.0):
    """Sine chords changing every 0.5 s."""
    out = []
    while len(out) < samples(seconds):
        notes = rng.choice(_CHORDS)
        out += faded(tone([(hz, dbov - 4.8) for hz in notes], 0.5), 0.015)
    return out[:samples(seconds)]
