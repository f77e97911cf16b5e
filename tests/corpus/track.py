"""One direction's audio, companded, as its sender puts it into packets.

A track starts as line noise at its leg's noise level; sounds are laid
over it at times on the call's axis (each with fresh line noise under
it), and stretches can be made digital silence or amplified. The codes
are kept in a bytearray, so a thirty-minute track costs 14.4 MB and no
per-sample work beyond what is laid over it.
"""
import random

import g711
import signals

_NOISE_SECONDS = 8.0
_unit_noise = []


def _noise(sigma):
    """Eight seconds of white Gaussian noise of RMS `sigma`, drawn once."""
    if not _unit_noise:
        rng = random.Random(20260101)
        _unit_noise.extend(rng.gauss(0.0, 1.0) for _ in range(signals.samples(_NOISE_SECONDS)))
    return [v * sigma for v in _unit_noise]


class Track:
    def __init__(self, law, start, seconds, noise_dbov, rng):
        """`start`: the call time of the track's first sample (its first
        packet's sending time)."""
        self.law = law
        self.start = start
        self._rng = rng
        self._noise = _noise(signals.rms_of_dbov(noise_dbov))
        noise_codes = g711.encode(law, g711.clamp16(self._noise))
        n = signals.samples(seconds)
        codes = bytearray()
        while len(codes) < n:
            at = rng.randrange(0, len(noise_codes) // 2)
            codes += noise_codes[at:]
        self.codes = codes[:n]

    def _span(self, at, count):
        first = signals.samples(at - self.start)
        first = max(0, min(first, len(self.codes)))
        return first, max(first, min(first + count, len(self.codes)))

    def _noise_under(self, count):
        out = []
        while len(out) < count:
            at = self._rng.randrange(0, len(self._noise))
            out += self._noise[at:at + count - len(out)]
        return out

    def put(self, at, sound):
        """`sound` (floats, 16-bit units) from call time `at`, over line
        noise."""
        first, last = self._span(at, len(sound))
        if last > first:
            noise = self._noise_under(last - first)
            mixed = g711.clamp16([s + n for s, n in zip(sound, noise)])
            self.codes[first:last] = g711.encode(self.law, mixed)

    def put_codes(self, at, codes):
        """Codes made earlier (a turn kept for reuse) from call time `at`."""
        first, last = self._span(at, len(codes))
        self.codes[first:last] = codes[:last - first]

    def encoded(self, sound):
        """`sound` over line noise as codes, for put_codes."""
        return g711.encode(self.law, g711.clamp16([s + n for s, n in zip(sound, self._noise_under(len(sound)))]))

    def silence(self, at, seconds):
        """Digital silence: the law's idle code."""
        first, last = self._span(at, signals.samples(seconds))
        self.codes[first:last] = bytes([g711.SILENCE[self.law]]) * (last - first)

    def amplify(self, at, seconds, gain):
        """The stretch `gain` times as loud, saturating at the codec's
        largest code."""
        first, last = self._span(at, signals.samples(seconds))
        values = g711.decode(self.law, self.codes[first:last])
        self.codes[first:last] = g711.encode(self.law, g711.clamp16([v * gain for v in values]))


class PcmTrack:
    """A recorder's channel: 16-bit linear audio from time 0, line noise
    under every sound."""

    def __init__(self, seconds, noise_dbov, rng):
        noise = _noise(signals.rms_of_dbov(noise_dbov))
        n = signals.samples(seconds)
        values = []
        while len(values) < n:
            at = rng.randrange(0, len(noise) // 2)
            values += noise[at:]
        self.values = values[:n]

    def put(self, at, sound):
        first = max(0, signals.samples(at))
        end = min(first + len(sound), len(self.values))
        values = self.values
        for i in range(first, end):
            values[i] += sound[i - first]
