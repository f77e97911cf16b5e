"""The cases of the corpus: each writes one file and gives its labels.

A case is a function (path, rng, cast) -> [fault, ...], registered with
its file name and whether the file is an ordinary conversation (a call
or recording a VoIP engineer would call healthy: no finding above "info"
is expected of it). A fault is {"kind", "leg", "at"}: a finding kind, the
leg as the record's findings name it ("" for the whole call), and the
time on the item's axis (a call's axis starts at its INVITE, sent at 0
in every capture here) where the episode starts. Each case's docstring
is its description in labels.json.
"""
import os
import subprocess
import sys
import wave
from array import array

import calls
import conversation
import g711
import signals
import track
import voices
from calls import CALLEE, CALLER

CASES = []


def case(file_name, ordinary):
    def register(function):
        CASES.append((file_name, ordinary, function))
        return function
    return register


def fault(kind, leg, at):
    return {'kind': kind, 'leg': leg, 'at': round(at, 3)}


class Cast:
    """The talkers: the fixture at five speeds and four babbling voices."""

    def __init__(self, rng):
        self.fixture = [voices.fixture_voice(speed, -25.0) for speed in (0.9, 0.95, 1.0, 1.05, 1.1)]
        self.babble = [voices.babble_voice(f0, -25.0, rng) for f0 in (105.0, 130.0, 190.0, 225.0)]

    def pair(self, rng, levels=(-29.0, -21.0), kind='fixture'):
        pool = {'fixture': self.fixture, 'babble': self.babble, 'any': self.fixture + self.babble}[kind]
        first, second = rng.sample(pool, 2)
        return [first.at_level(rng.uniform(*levels)), second.at_level(rng.uniform(*levels))]

    def mixed(self, rng, levels=(-29.0, -21.0)):
        return [rng.choice(self.fixture).at_level(rng.uniform(*levels)),
                rng.choice(self.babble).at_level(rng.uniform(*levels))]


def media_tracks(call, answer, end, noise=(None, None)):
    """The caller's track from just after the ACK, the callee's from just
    after its 200, both to `end`."""
    rng = call.rng
    return [call.track(answer + 0.04 + rng.uniform(0.0, 0.02), end, noise[0]),
            call.track(answer + 0.02 + rng.uniform(0.0, 0.01), end, noise[1])]


def finish(call, path, tracks, end, network=({}, {}), by=CALLER):
    for side in (CALLER, CALLEE):
        if tracks[side] is not None:
            call.send(side, tracks[side], **network[side])
    call.hang_up(end + 0.02, by)
    call.write(path)


def answered_talk(path, rng, cast, seconds, answer=2.5, law=g711.MU_LAW, talkers=None, noise=(None, None),
                  by=CALLER, call_options=None, **plan):
    """A call answered at `answer` whose parties talk in turns for
    `seconds`, the callee first; returns nothing to label."""
    call = calls.Call(rng, law, **(call_options or {}))
    call.invite(ringing=rng.uniform(0.2, 0.6))
    call.answer(answer)
    end = answer + seconds
    tracks = media_tracks(call, answer, end, noise)
    turns = conversation.plan(rng, answer + rng.uniform(0.3, 0.8), end - 0.3, first=CALLEE, **plan)
    conversation.speak(tracks, talkers or cast.pair(rng), turns, rng)
    finish(call, path, tracks, end, by=by)
    return []


# Ordinary conversations.

@case('conv-45s-ulaw.pcap', True)
def conv_45s_ulaw(path, rng, cast):
    """45 s in turns, mu-law."""
    return answered_talk(path, rng, cast, 45.0)


@case('conv-45s-alaw.pcap', True)
def conv_45s_alaw(path, rng, cast):
    """45 s in turns, A-law, one fixture talker and one babbling."""
    return answered_talk(path, rng, cast, 45.0, law=g711.A_LAW, talkers=cast.mixed(rng))


@case('conv-short.pcap', True)
def conv_short(path, rng, cast):
    """A 4 s call: a hello each way and goodbye."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 1.6
    call.answer(answer)
    end = answer + 4.0
    tracks = media_tracks(call, answer, end)
    talkers = cast.pair(rng)
    turns = [(CALLEE, answer + 0.4, 1.2, 'turn'), (CALLER, answer + 2.0, 1.6, 'turn')]
    conversation.speak(tracks, talkers, turns, rng)
    finish(call, path, tracks, end)
    return []


@case('conv-2min-alaw.pcap', True)
def conv_2min(path, rng, cast):
    """Two minutes in turns, A-law, with "mm-hm"s from the listener."""
    return answered_talk(path, rng, cast, 120.0, law=g711.A_LAW, backchannel=0.12)


@case('conv-30min.pcap', True)
def conv_30min(path, rng, cast):
    """Thirty minutes in turns (drawn from a pool of turns), mu-law."""
    call = calls.Call(rng, caller=('Dana', 'dana', 'example.com', '10.0.0.1'),
                      callee=('Eli', 'eli', 'example.net', '10.0.0.2'))
    call.invite(ringing=0.4)
    answer = 3.0
    call.answer(answer)
    end = answer + 1800.0
    tracks = media_tracks(call, answer, end)
    conversation.speak_from_pool(tracks, cast.pair(rng), rng, answer + 0.5, end - 0.5)
    finish(call, path, tracks, end)
    return []


@case('conv-late-answer.pcap', True)
def conv_late_answer(path, rng, cast):
    """Ringing for 20 s (180, then 200 20 s later), then 40 s in turns."""
    call = calls.Call(rng)
    call.invite(ringing=0.4)
    answer = 20.4
    call.answer(answer)
    end = answer + 40.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, answer + 0.5, end - 0.3)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    finish(call, path, tracks, end)
    return []


def monologue_call(path, rng, cast, speaker, law=g711.MU_LAW):
    call = calls.Call(rng, law)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 70.0
    tracks = media_tracks(call, answer, end)
    before = conversation.plan(rng, answer + 0.5, answer + 18.0)
    start = conversation.last_speech_end(before) + rng.uniform(0.4, 1.0)
    talk = conversation.monologue(rng, speaker, start, 30.0)
    after = conversation.plan(rng, start + 30.0 + rng.uniform(0.4, 1.0), end - 0.3, first=1 - speaker)
    conversation.speak(tracks, cast.pair(rng), before + talk + after, rng)
    finish(call, path, tracks, end)
    return []


@case('conv-monologue-caller.pcap', True)
def conv_monologue_caller(path, rng, cast):
    """The caller explains for 30 s, the callee only saying "mm-hm" every
    few seconds; turns before and after."""
    return monologue_call(path, rng, cast, CALLER)


@case('conv-monologue-callee.pcap', True)
def conv_monologue_callee(path, rng, cast):
    """The callee explains for 30 s, the caller only saying "mm-hm" every
    few seconds; turns before and after; A-law."""
    return monologue_call(path, rng, cast, CALLEE, g711.A_LAW)


@case('conv-quick-turns.pcap', True)
def conv_quick_turns(path, rng, cast):
    """45 s of quick exchanges: turns of 2 to 4 s, pauses of 0.3 to 0.6 s."""
    return answered_talk(path, rng, cast, 45.0, turns=(2.0, 4.0), pauses=(0.3, 0.6))


@case('conv-slow-turns.pcap', True)
def conv_slow_turns(path, rng, cast):
    """60 s of long turns (5 to 8 s) and long pauses (1.2 to 2 s)."""
    return answered_talk(path, rng, cast, 60.0, turns=(5.0, 8.0), pauses=(1.2, 2.0))


@case('conv-quiet.pcap', True)
def conv_quiet(path, rng, cast):
    """Quiet talkers (about -30 dBov) over quiet lines (-70 dBov)."""
    return answered_talk(path, rng, cast, 45.0, talkers=cast.pair(rng, (-30.5, -29.5)), noise=(-70.0, -70.0))


@case('conv-loud.pcap', True)
def conv_loud(path, rng, cast):
    """Loud talkers (about -20 dBov) over noisier lines (-60 dBov)."""
    return answered_talk(path, rng, cast, 45.0, talkers=cast.pair(rng, (-20.5, -19.5)), noise=(-60.0, -60.0))


@case('conv-babble.pcap', True)
def conv_babble(path, rng, cast):
    """50 s in turns of two babbling voices (synthesised speech)."""
    return answered_talk(path, rng, cast, 50.0, talkers=cast.pair(rng, kind='babble'), backchannel=0.1)


@case('conv-doubletalk.pcap', True)
def conv_doubletalk(path, rng, cast):
    """50 s in turns, a third of them starting before the other has
    finished."""
    return answered_talk(path, rng, cast, 50.0, overlap=0.35, talkers=cast.pair(rng, kind='any'))


@case('conv-extension.pcap', True)
def conv_extension(path, rng, cast):
    """A call to an extension with no display name ("Front Desk → 2001"),
    hung up by the callee."""
    return answered_talk(path, rng, cast, 40.0, by=CALLEE,
                         call_options={'caller': ('Front Desk', 'frontdesk', 'pbx.example.com', '10.1.0.10'),
                                       'callee': ('', '2001', 'pbx.example.com', '10.1.0.21')})


@case('conv-backchannel.pcap', True)
def conv_backchannel(path, rng, cast):
    """60 s of long turns with frequent "mm-hm"s from the listener."""
    return answered_talk(path, rng, cast, 60.0, turns=(5.0, 8.0), backchannel=0.3, talkers=cast.mixed(rng))


def hold_call(path, rng, cast, holder, direction, address, held_sends, holder_sound):
    """Talk, a hold by `holder` of about 15 s, a resume, talk again."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.2
    call.answer(answer)
    end = answer + 55.0
    tracks = media_tracks(call, answer, end)
    before = conversation.plan(rng, answer + 0.5, answer + 16.0)
    hold = conversation.last_speech_end(before) + rng.uniform(0.5, 1.0)
    resume = hold + 15.2
    answer_direction = 'recvonly' if direction == 'sendonly' else 'sendrecv'
    call.reinvite(hold, holder, direction, address, answer_direction)
    call.reinvite(resume, holder, 'sendrecv')
    after = conversation.plan(rng, resume + 0.6, end - 0.3, first=holder)
    conversation.speak(tracks, cast.pair(rng), before + after, rng)
    if holder_sound == 'music':
        tracks[holder].put(hold + 0.12, signals.music(15.0, rng))
    held = 1 - holder
    pause = [(0.0, hold + 0.1), (resume + 0.1, end)]
    network = [{}, {}]
    if not held_sends:
        network[held] = {'spans': pause}
    if holder_sound is None:
        network[holder] = {'spans': pause}
    finish(call, path, tracks, end, network)
    return [fault('hold', call.leg(holder), hold)]


@case('conv-moh.pcap', True)
def conv_moh(path, rng, cast):
    """The callee holds (re-INVITE a=sendonly) and plays music (chords
    changing every 0.5 s) for 15 s, the caller sending nothing (recvonly);
    then a sendrecv re-INVITE resumes."""
    return hold_call(path, rng, cast, CALLEE, 'sendonly', None, held_sends=False, holder_sound='music')


@case('conv-hold-sendonly.pcap', True)
def conv_hold_sendonly(path, rng, cast):
    """The caller holds (re-INVITE a=sendonly) without music for 15 s:
    both sides keep sending line noise; then a sendrecv re-INVITE
    resumes."""
    return hold_call(path, rng, cast, CALLER, 'sendonly', None, held_sends=True, holder_sound='noise')


@case('conv-hold-c0.pcap', True)
def conv_hold_c0(path, rng, cast):
    """The callee holds the old way (re-INVITE with c=0.0.0.0) for 15 s,
    neither side sending; then a re-INVITE with its address resumes."""
    return hold_call(path, rng, cast, CALLEE, None, '0.0.0.0', held_sends=False, holder_sound=None)


@case('conv-ringback.pcap', True)
def conv_ringback(path, rng, cast):
    """Early media: after its 183, the callee sends ringback (440+480 Hz,
    2 s on, 4 s off) until it answers at 11.5 s; then 35 s in turns."""
    call = calls.Call(rng)
    call.invite(ringing=0.2, early_media=0.3)
    answer = 11.5
    call.answer(answer)
    end = answer + 35.0
    tracks = media_tracks(call, answer, end)
    tracks[CALLEE] = call.track(0.32, end)
    tone_at = 0.4
    tracks[CALLEE].put(tone_at, signals.cadence([(440.0, -22.0), (480.0, -22.0)], 2.0, 4.0, answer - 0.1 - tone_at))
    turns = conversation.plan(rng, answer + 0.5, end - 0.3)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    finish(call, path, tracks, end)
    return [fault('tone', call.leg(CALLEE), tone_at)]


@case('conv-dtmf-rfc4733.pcap', True)
def conv_dtmf_rfc4733(path, rng, cast):
    """The caller keys 4711 and 19 to a menu as RFC 4733 events (payload
    type 101, 300 ms presses, every packet on time, three end packets),
    then talks to the callee in turns."""
    call = calls.Call(rng, caller=('Alice', 'alice', 'example.com', '10.0.0.1'),
                      callee=('Bank', 'service', 'bank.example', '10.0.0.9'))
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 50.0
    tracks = media_tracks(call, answer, end)
    talkers = cast.pair(rng)
    turns = [(CALLEE, answer + 0.5, 3.5, 'turn'), (CALLEE, answer + 7.0, 4.0, 'turn'),
             (CALLEE, answer + 14.0, 2.0, 'turn')]
    turns += conversation.plan(rng, answer + 16.8, end - 0.3)
    conversation.speak(tracks, talkers, turns, rng)
    start = tracks[CALLER].start
    events = [(start + 0.02 * round((answer + 4.6 + 0.6 * k - start) / 0.02), key, 0.3) for k, key in enumerate('4711')]
    events += [(start + 0.02 * round((answer + 11.6 + 0.6 * k - start) / 0.02), key, 0.3) for k, key in enumerate('19')]
    finish(call, path, tracks, end, ({'events': events, 'jitter_ms': 0.0}, {}))
    return []


def stereo_recording(path, rng, cast, seconds, rate, monologue=False):
    tracks = [track.PcmTrack(seconds, rng.uniform(-68.0, -60.0), rng) for _ in (0, 1)]
    if monologue:
        turns = conversation.plan(rng, 0.6, 14.0, first=0)
        start = conversation.last_speech_end(turns) + 0.6
        turns += conversation.monologue(rng, 1, start, 28.0)
        turns += conversation.plan(rng, start + 28.8, seconds - 0.3, first=0)
    else:
        turns = conversation.plan(rng, 0.6, seconds - 0.3, first=0, backchannel=0.1)
    conversation.speak(tracks, cast.pair(rng, kind='any'), turns, rng)
    left, right = (g711.clamp16(t.values) for t in tracks)
    if rate != signals.RATE:
        left, right = (g711.clamp16(signals.resampled(list(c), signals.RATE / rate)) for c in (left, right))
    frames = array('h', [0]) * (2 * len(left))
    frames[0::2] = left
    frames[1::2] = right
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames.tobytes())
    return []


@case('rec-stereo-8k.wav', True)
def rec_stereo_8k(path, rng, cast):
    """A call recorder's stereo WAV, 8 kHz 16-bit, one party a channel,
    50 s in turns."""
    return stereo_recording(path, rng, cast, 50.0, 8000)


@case('rec-stereo-16k.wav', True)
def rec_stereo_16k(path, rng, cast):
    """The same kind of recording at 16 kHz, 40 s."""
    return stereo_recording(path, rng, cast, 40.0, 16000)


@case('rec-stereo-monologue.wav', True)
def rec_stereo_monologue(path, rng, cast):
    """A stereo recording, 8 kHz: turns, the right-hand party's 28 s
    monologue with "mm-hm"s from the left, turns."""
    return stereo_recording(path, rng, cast, 60.0, 8000, monologue=True)


# One planted fault each.

@case('oneway-no-packets.pcap', False)
def oneway_no_packets(path, rng, cast):
    """The callee sends no packets at all; the caller says hello in turns
    for 20 s and hangs up."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 20.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, tracks[CALLER].start + 0.3, end - 0.3, first=CALLER, silent={CALLEE})
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    finish(call, path, [tracks[CALLER], None], end)
    return [fault('one-way audio', call.leg(CALLEE), tracks[CALLER].start)]


def turn_of(turns, party, after):
    """The first turn of `party` starting after `after` of at least 3 s."""
    return next((at, seconds) for p, at, seconds, kind in turns if p == party and kind == 'turn' and at > after
                and seconds >= 3.0)


def cut_mid_turn(rng, start, party, after, remaining):
    """Turns until a turn of `party` is cut 1.5 s into it (its first turn
    of at least 3 s starting after `after`), then `remaining` seconds in
    which, from 1.5 s after the cut, only the other party talks, asking
    whether anyone is there. Returns the turns, the cut and the end."""
    before = conversation.plan(rng, start, after + 25.0)
    cut = turn_of(before, party, after)[0] + 1.5
    end = cut + remaining
    kept = [turn for turn in before if turn[1] < cut]
    return kept + conversation.plan(rng, cut + 1.5, end - 0.3, first=1 - party, silent={party}), cut, end


@case('oneway-stops.pcap', False)
def oneway_stops(path, rng, cast):
    """Talk, then the callee's packets stop in the middle of one of its
    turns (some 25 s in) while the call stays up 20 s more, the caller
    asking whether anyone is there."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    turns, stop, end = cut_mid_turn(rng, answer + 0.5, CALLEE, answer + 20.0, 20.0)
    tracks = media_tracks(call, answer, end)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    finish(call, path, tracks, end, ({}, {'spans': [(0.0, stop)]}))
    return [fault('one-way audio', call.leg(CALLEE), stop)]


@case('oneway-digital-silence.pcap', False)
def oneway_digital_silence(path, rng, cast):
    """A-law: talk, then (some 20 s in) the caller's packets carry digital
    silence (0xD5) from the middle of one of its turns to the end of the
    call, 25 s later, while the callee goes on talking."""
    call = calls.Call(rng, g711.A_LAW)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    turns, mute, end = cut_mid_turn(rng, answer + 0.5, CALLER, answer + 15.0, 25.0)
    tracks = media_tracks(call, answer, end)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    tracks[CALLER].silence(mute, end - mute)
    finish(call, path, tracks, end)
    return [fault('one-way audio', call.leg(CALLER), mute)]


@case('oneway-noise-only.pcap', False)
def oneway_noise_only(path, rng, cast):
    """The callee's packets carry only line noise the whole call while
    the caller talks in turns (about half the time) for 40 s."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 40.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, tracks[CALLEE].start + 0.3, end - 0.3, first=CALLER, turns=(3.0, 6.0),
                              pauses=(0.5, 1.5), silent={CALLEE})
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    finish(call, path, tracks, end)
    return [fault('one-way audio', call.leg(CALLEE), tracks[CALLEE].start)]


@case('nat.pcap', False)
def nat(path, rng, cast):
    """The callee behind a NAT: its SDP says 192.168.77.20:50000, its RTP
    comes from 10.0.0.20:50000 and the caller's goes there; 40 s in
    turns."""
    call = calls.Call(rng, callee=('Bob', 'bob', 'example.net', '10.0.0.20'), callee_sdp_address='192.168.77.20',
                      callee_port=50000)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 40.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, answer + 0.5, end - 0.3)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    finish(call, path, tracks, end)
    return [fault('NAT', call.leg(CALLER), tracks[CALLER].start), fault('NAT', call.leg(CALLEE), tracks[CALLEE].start)]


@case('dead-air.pcap', False)
def dead_air(path, rng, cast):
    """Talk, then 15 s in which both lines carry only line noise, then
    talk again."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 55.0
    tracks = media_tracks(call, answer, end)
    before = conversation.plan(rng, answer + 0.5, answer + 20.0)
    quiet = conversation.last_speech_end(before)
    after = conversation.plan(rng, quiet + 15.0, end - 0.3)
    conversation.speak(tracks, cast.pair(rng), before + after, rng)
    finish(call, path, tracks, end)
    return [fault('dead air', '', quiet)]


@case('loss.pcap', False)
def loss(path, rng, cast):
    """0.4 s of the callee's packets lost in a row, in one of its turns."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 45.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, answer + 0.5, end - 0.3)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    at = turn_of(turns, CALLEE, 15.0)[0] + 1.0
    finish(call, path, tracks, end, ({}, {'drop': lambda t: at <= t < at + 0.4 - 1e-6}))
    return [fault('loss', call.leg(CALLEE), at)]


@case('late.pcap', False)
def late(path, rng, cast):
    """The caller's packets sent over one second are held back 500 ms
    while the rest come on time: overtaken by 25 later packets, they
    arrive after their place was played out. A delay that size is jitter
    too: the RFC 3550 estimate jumps with it."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 45.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, answer + 0.5, end - 0.3)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    at = turn_of(turns, CALLER, 15.0)[0] + 1.0
    finish(call, path, tracks, end, ({'delay': lambda t: 0.5 if at <= t < at + 1.0 else 0.0}, {}))
    return [fault('late packets', call.leg(CALLER), at), fault('high jitter', call.leg(CALLER), at)]


@case('jitter.pcap', False)
def jitter(path, rng, cast):
    """A-law: for 10 s the callee's packets are each held back a random
    0 to 140 ms (the RFC 3550 estimate running at 40 to 80 ms)."""
    call = calls.Call(rng, g711.A_LAW)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 45.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, answer + 0.5, end - 0.3)
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    at = answer + 15.0
    spread = rng.random
    finish(call, path, tracks, end, ({}, {'delay': lambda t: 0.14 * spread() if at <= t < at + 10.0 else 0.0}))
    return [fault('high jitter', call.leg(CALLEE), at)]


@case('clipping.pcap', False)
def clipping(path, rng, cast):
    """A second of the caller's speech (a talker at about -22 dBov) at 6
    times its gain, saturating."""
    call = calls.Call(rng)
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 45.0
    tracks = media_tracks(call, answer, end)
    turns = conversation.plan(rng, answer + 0.5, end - 0.3)
    conversation.speak(tracks, cast.pair(rng, (-23.0, -21.0)), turns, rng)
    at = turn_of(turns, CALLER, 12.0)[0] + 1.0
    tracks[CALLER].amplify(at, 1.0, 6.0)
    finish(call, path, tracks, end)
    return [fault('clipping', call.leg(CALLER), at)]


def early_media_call(path, rng, tone, tone_at, final_at, code, reason):
    """An INVITE, a 183 with the callee's SDP and `tone` as early media,
    then a final failure (a signalling finding of the call)."""
    call = calls.Call(rng)
    call.invite(ringing=None, early_media=0.25)
    media = call.track(0.27, final_at - 0.05)
    media.put(tone_at, tone)
    call.send(CALLEE, media)
    call.reject(final_at, code, reason)
    call.write(path)
    return [fault('tone', call.leg(CALLEE), tone_at), fault('signalling', '', final_at)]


@case('tone-busy.pcap', False)
def tone_busy(path, rng, cast):
    """A busy callee: early media of busy tone (480+620 Hz, 0.5 s on,
    0.5 s off) for 4 s, then 486 Busy Here."""
    tone = signals.cadence([(480.0, -24.0), (620.0, -24.0)], 0.5, 0.5, 4.0)
    return early_media_call(path, rng, tone, 0.35, 4.5, 486, 'Busy Here')


@case('tone-sit.pcap', False)
def tone_sit(path, rng, cast):
    """A number not in service: early media of the special information
    tone (950, 1400, 1800 Hz, 330 ms each), line noise after it, then 404."""
    return early_media_call(path, rng, signals.special_information_tone(), 0.5, 5.0, 404, 'Not Found')


def answered_tones(path, rng, seconds, caller_sounds, callee_sounds, answer=1.5):
    """An answered call whose legs carry the given sounds [(at, sound)]
    over line noise and nothing else."""
    call = calls.Call(rng, caller=('Fax 1', 'fax1', 'example.com', '10.0.0.1'),
                      callee=('Fax 2', 'fax2', 'example.net', '10.0.0.2'))
    call.invite(ringing=0.3)
    call.answer(answer)
    end = answer + seconds
    tracks = media_tracks(call, answer, end)
    for side, sounds in ((CALLER, caller_sounds), (CALLEE, callee_sounds)):
        for at, sound in sounds:
            tracks[side].put(at, sound)
    finish(call, path, tracks, end)
    return call


@case('tone-fax.pcap', False)
def tone_fax(path, rng, cast):
    """A fax call: the caller's CNG (1100 Hz, 0.5 s on, 3 s off, twice),
    the callee's CED (2100 Hz for 3 s) from 3.8 s."""
    cng = signals.tone([(1100.0, -15.0)], 0.5)
    ced = signals.tone([(2100.0, -15.0)], 3.0)
    call = answered_tones(path, rng, 10.5, [(1.6, cng), (5.1, cng)], [(3.8, ced)])
    return [fault('tone', call.leg(CALLER), 1.6), fault('tone', call.leg(CALLEE), 3.8)]


@case('tone-ansam.pcap', False)
def tone_ansam(path, rng, cast):
    """A modem answering with ANSam (2100 Hz, 15 Hz AM of 20 %, phase
    reversals every 450 ms) for 3.3 s."""
    call = answered_tones(path, rng, 7.5, [], [(2.0, signals.answer_tone_am(3.3))])
    return [fault('tone', call.leg(CALLEE), 2.0)]


@case('tone-v21.pcap', False)
def tone_v21(path, rng, cast):
    """V.21 channel 2 HDLC flags (0x7E; 1650/1850 Hz FSK at 300 bit/s) for
    1 s from the callee, as a fax's preamble."""
    call = answered_tones(path, rng, 5.5, [], [(2.5, signals.v21_flags(1.0))])
    return [fault('tone', call.leg(CALLEE), 2.5)]


@case('dtmf-rejected.pcap', False)
def dtmf_rejected(path, rng, cast):
    """In-band keys to a menu: '1' and '4' as they should be (120 ms), then
    a '5' of only 25 ms and an '8' whose high tone is 12 dB above its low
    one: neither a valid digit."""
    call = calls.Call(rng, callee=('Menu', 'ivr', 'example.net', '10.0.0.2'))
    call.invite(ringing=0.3)
    answer = 2.0
    call.answer(answer)
    end = answer + 30.0
    tracks = media_tracks(call, answer, end)
    turns = [(CALLEE, answer + 0.5, 3.0, 'turn'), (CALLEE, answer + 8.0, 3.0, 'turn'),
             (CALLEE, answer + 16.0, 3.0, 'turn'), (CALLER, answer + 22.0, 3.0, 'turn')]
    conversation.speak(tracks, cast.pair(rng), turns, rng)
    short, twisted = answer + 12.0, answer + 13.5
    tracks[CALLER].put(answer + 4.5, signals.dtmf_key('1', 0.12))
    tracks[CALLER].put(answer + 5.2, signals.dtmf_key('4', 0.12))
    tracks[CALLER].put(short, signals.dtmf_key('5', 0.025))
    tracks[CALLER].put(twisted, signals.dtmf_key('8', 0.12, low_dbov=-24.0, high_dbov=-12.0))
    finish(call, path, tracks, end)
    return [fault('DTMF rejected', call.leg(CALLER), short), fault('DTMF rejected', call.leg(CALLER), twisted)]


_DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'docs', 'make_call_capture.py')


@case('demo-call.pcap', False)
def demo_call(path, rng, cast):
    """The demonstration call of docs/make_call_capture.py: support's leg
    loses 0.4 s at 14 s, Alice's clips 23 s into her leg (which starts at
    2.55 s)."""
    subprocess.run([sys.executable, _DEMO, path], check=True)
    return [fault('loss', 'support → Alice', 14.0), fault('clipping', 'Alice → support', 2.55 + 23.0)]
