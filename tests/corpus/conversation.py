"""Two parties talking in turns: who speaks when, and their words laid on
their tracks.

A plan is a list of (party, at, seconds, kind): party 0 or 1, call time,
length, and kind 'turn' or 'backchannel'.
"""


def plan(rng, start, end, first=1, turns=(2.0, 8.0), pauses=(0.3, 2.0), backchannel=0.0, overlap=0.0,
         silent=()):
    """Turns from `start` to `end`, `first` speaking first. With
    `backchannel` the listener says "mm-hm" that often in a turn (per
    second); with `overlap` that share of turns starts before the last
    one ends. A party in `silent` says nothing (its turns are left out,
    the other's go on as planned)."""
    out = []
    t = start
    party = first
    while True:
        seconds = min(rng.uniform(*turns), end - t)
        if seconds < min(turns[0], 1.0):
            break
        if party not in silent:
            out.append((party, t, seconds, 'turn'))
            out += _backchannels(rng, 1 - party, t, seconds, backchannel, silent)
        t += seconds
        if overlap and rng.random() < overlap:
            t -= rng.uniform(0.3, 0.8)
        else:
            t += rng.uniform(*pauses)
        party = 1 - party
    return out


def _backchannels(rng, listener, at, seconds, rate, silent):
    out = []
    if not rate or listener in silent:
        return out
    t = at + rng.uniform(1.5, 3.0)
    while t < at + seconds - 1.0:
        out.append((listener, t, 0.0, 'backchannel'))
        t += rng.uniform(0.7, 1.3) / rate
    return out


def monologue(rng, party, start, seconds, every=(2.5, 4.5)):
    """`party` talks for `seconds` in one stretch (breaths within it),
    the other only saying "mm-hm" every few seconds."""
    out = [(party, start, seconds, 'turn')]
    t = start + rng.uniform(*every)
    while t < start + seconds - 1.0:
        out.append((1 - party, t, 0.0, 'backchannel'))
        t += rng.uniform(*every)
    return out


def speak(tracks, voices, turns, rng):
    """Lays each turn of the plan on its party's track."""
    for party, at, seconds, kind in turns:
        voice = voices[party]
        sound = voice.turn(seconds, rng) if kind == 'turn' else voice.backchannel(rng)
        tracks[party].put(at, sound)


def speak_from_pool(tracks, voices, rng, start, end, pool=16, first=1):
    """A long call made cheaply: each party's turns drawn from a pool of
    `pool` turns (2 to 8 s) encoded once, pauses of 0.3 to 2 s between."""
    pools = [[tracks[p].encoded(voices[p].turn(rng.uniform(2.0, 8.0), rng)) for _ in range(pool)] for p in (0, 1)]
    t = start
    party = first
    while True:
        codes = rng.choice(pools[party])
        if t + len(codes) / 8000.0 > end:
            break
        tracks[party].put_codes(t, codes)
        t += len(codes) / 8000.0 + rng.uniform(0.3, 2.0)
        party = 1 - party


def last_speech_end(turns):
    """Where the last turn of the plan ends."""
    return max(at + seconds for _, at, seconds, kind in turns if kind == 'turn')
