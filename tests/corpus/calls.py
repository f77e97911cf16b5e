"""A call of the corpus: its capture, its two parties and their dialog,
and a track and an RTP stream for each direction.

Side 0 is the caller, side 1 the callee; a leg is named as the record's
findings name it, "Caller → Callee" from the From and To display names
(or their URIs' user parts).
"""
import capture
import g711
import track

CALLER = 0
CALLEE = 1


class Call:
    def __init__(self, rng, law=g711.MU_LAW, caller=('Alice', 'alice', 'example.com', '10.0.0.1'),
                 callee=('Bob', 'bob', 'example.net', '10.0.0.2'), callee_sdp_address=None, callee_port=None,
                 dtmf_events=True):
        self.rng = rng
        self.law = law
        self.capture = capture.Capture()
        self.parties = [
            capture.Party(*caller, media_port=self._port(), tag='%08x' % rng.getrandbits(32)),
            capture.Party(*callee, media_port=callee_port or self._port(), tag='%08x' % rng.getrandbits(32),
                          sdp_address=callee_sdp_address),
        ]
        call_id = '%016x@%s' % (rng.getrandbits(64), caller[2])
        self.dialog = capture.Dialog(self.capture, call_id, self.parties[0], self.parties[1], law, dtmf_events)
        self.senders = [capture.RtpSender(self.capture, self.parties[s].media, self.parties[1 - s].media, law, rng)
                        for s in (CALLER, CALLEE)]

    def _port(self):
        return 2 * self.rng.randrange(5000, 30000)

    def leg(self, side):
        return '%s → %s' % (self.parties[side].leg_name, self.parties[1 - side].leg_name)

    def offer(self, side, direction='sendrecv', address=None):
        return self.dialog.sdp(self.parties[side], direction, address)

    def invite(self, ringing=0.3, early_media=None):
        """INVITE at 0, 100 Trying, and 180 Ringing at `ringing`; with
        early_media (a time), a 183 Session Progress with the callee's
        SDP then."""
        d = self.dialog
        caller, callee = self.parties
        d.request(0.0, caller, 'INVITE', self.offer(CALLER))
        d.response(0.02, callee, 100, 'Trying')
        if ringing is not None:
            d.response(ringing, callee, 180, 'Ringing')
        if early_media is not None:
            d.response(early_media, callee, 183, 'Session Progress', sdp=self.offer(CALLEE))

    def answer(self, at):
        """200 OK with the callee's SDP, and the caller's ACK."""
        caller, callee = self.parties
        self.dialog.response(at, callee, 200, 'OK', sdp=self.offer(CALLEE))
        self.dialog.request(at + 0.02, caller, 'ACK')

    def reject(self, at, code, reason):
        caller, callee = self.parties
        self.dialog.response(at, callee, code, reason)
        self.dialog.request(at + 0.02, caller, 'ACK')

    def reinvite(self, at, side, direction='sendrecv', address=None, answer_direction='sendrecv'):
        """A re-INVITE by `side` offering `direction` (at `address`), the
        other side's 200 answering `answer_direction`, and the ACK."""
        sender, peer = self.parties[side], self.parties[1 - side]
        self.dialog.request(at, sender, 'INVITE', self.offer(side, direction, address))
        self.dialog.response(at + 0.08, peer, 200, 'OK', sdp=self.offer(1 - side, answer_direction))
        self.dialog.request(at + 0.1, sender, 'ACK')

    def hang_up(self, at, side=CALLER):
        self.dialog.request(at, self.parties[side], 'BYE')
        self.dialog.response(at + 0.03, self.parties[1 - side], 200, 'OK', method='BYE')

    def track(self, start, end, noise_dbov=None):
        if noise_dbov is None:
            noise_dbov = self.rng.uniform(-68.0, -60.0) if self.law == g711.MU_LAW else self.rng.uniform(-64.0, -58.0)
        return track.Track(self.law, start, end - start, noise_dbov, self.rng)

    def send(self, side, sound_track, **network):
        self.senders[side].send(sound_track, **network)

    def write(self, path):
        self.capture.write(path)
