"""A packet capture of calls: Ethernet/IPv4/UDP frames in a pcap file, SIP
messages of one dialog with their SDP, and RTP streams sent from tracks.

Times are seconds on the capture's own axis; the file's clock starts at
a fixed date, so that every run writes the same bytes.
"""
import socket
import struct

import g711

EPOCH = 1767268800  # 2026-01-01 12:00:00 UTC
TELEPHONE_EVENT = 101
_ETHERNET = b'\x00\x11\x22\x33\x44\x55' + b'\x66\x77\x88\x99\xaa\xbb' + b'\x08\x00'


def _udp_header(src, dst, length):
    """Ethernet, IPv4 and UDP headers for a datagram of `length` bytes
    from src to dst, each (address, port)."""
    udp = struct.pack('!HHHH', src[1], dst[1], 8 + length, 0)
    ip = struct.pack('!BBHHHBBH4s4s', 0x45, 0, 28 + length, 0, 0x4000, 64, 17, 0,
                     socket.inet_aton(src[0]), socket.inet_aton(dst[0]))
    return _ETHERNET + ip + udp


class Capture:
    def __init__(self):
        self.frames = []

    def datagram(self, t, src, dst, payload):
        self.frames.append((t, _udp_header(src, dst, len(payload)) + payload))

    def write(self, path):
        self.frames.sort(key=lambda frame: frame[0])
        with open(path, 'wb') as f:
            f.write(struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))
            for t, data in self.frames:
                micros = int(round(t * 1e6))
                f.write(struct.pack('<IIII', EPOCH + micros // 1000000, micros % 1000000, len(data), len(data)))
                f.write(data)


class Party:
    """One side of a call: who it is, where its signalling and media are,
    and the media address its SDP gives (another, behind a NAT)."""

    def __init__(self, display, user, domain, address, media_port, tag, sdp_address=None):
        self.display = display
        self.user = user
        self.domain = domain
        self.address = address
        self.media_port = media_port
        self.tag = tag
        self.sdp_address = sdp_address or address
        self.cseq = 0
        self.version = 1

    def name_addr(self):
        uri = '<sip:%s@%s>' % (self.user, self.domain)
        return '"%s" %s' % (self.display, uri) if self.display else uri

    @property
    def media(self):
        return (self.address, self.media_port)

    @property
    def leg_name(self):
        """How a call's leg from this party is named: the display name,
        else the URI's user part."""
        return self.display or self.user


class Dialog:
    """The SIP messages of one call between caller and callee."""

    def __init__(self, capture, call_id, caller, callee, law, dtmf_events=True):
        self.capture = capture
        self.call_id = call_id
        self.caller = caller
        self.callee = callee
        self.law = law
        self.dtmf_events = dtmf_events
        self._established = False
        self._branch = 0
        self._last = {}  # (sender, method) -> the request's header fields

    def sdp(self, party, direction='sendrecv', address=None):
        party.version += 1
        pt = g711.PAYLOAD_TYPE[self.law]
        formats = '%d %d' % (pt, TELEPHONE_EVENT) if self.dtmf_events else '%d' % pt
        lines = ['v=0',
                 'o=%s 4711 %d IN IP4 %s' % (party.user, party.version, party.sdp_address),
                 's=call',
                 'c=IN IP4 %s' % (address or party.sdp_address),
                 't=0 0',
                 'm=audio %d RTP/AVP %s' % (party.media_port, formats),
                 'a=rtpmap:%d %s/8000' % (pt, g711.SDP_NAME[self.law])]
        if self.dtmf_events:
            lines += ['a=rtpmap:%d telephone-event/8000' % TELEPHONE_EVENT, 'a=fmtp:%d 0-16' % TELEPHONE_EVENT]
        lines.append('a=ptime:20')
        if direction:
            lines.append('a=' + direction)
        return '\r\n'.join(lines) + '\r\n'

    def _peer(self, sender):
        return self.callee if sender is self.caller else self.caller

    def _send(self, t, sender, first_line, fields, body):
        text = first_line + '\r\n' + ''.join('%s: %s\r\n' % field for field in fields)
        if body:
            text += 'Content-Type: application/sdp\r\n'
        text += 'Content-Length: %d\r\n\r\n' % len(body.encode()) + body
        self.capture.datagram(t, (sender.address, 5060), (self._peer(sender).address, 5060), text.encode())

    def request(self, t, sender, method, sdp=''):
        peer = self._peer(sender)
        if method not in ('ACK', 'CANCEL'):
            sender.cseq += 1
        self._branch += 1
        to_tag = ';tag=' + peer.tag if self._established else ''
        fields = [('Via', 'SIP/2.0/UDP %s:5060;branch=z9hG4bK%s%d' % (sender.address, sender.tag, self._branch)),
                  ('Max-Forwards', '70'),
                  ('From', '%s;tag=%s' % (sender.name_addr(), sender.tag)),
                  ('To', peer.name_addr() + to_tag),
                  ('Call-ID', self.call_id),
                  ('CSeq', '%d %s' % (sender.cseq, method)),
                  ('Contact', '<sip:%s@%s:5060>' % (sender.user, sender.sdp_address))]
        self._last[(sender, method)] = fields
        if self._established:  # within the dialog, to the peer's Contact
            target = '%s@%s:5060' % (peer.user, peer.sdp_address)
        else:
            target = '%s@%s' % (peer.user, peer.domain)
        self._send(t, sender, '%s sip:%s SIP/2.0' % (method, target), fields, sdp)

    def response(self, t, sender, code, reason, method='INVITE', sdp=''):
        """A response by `sender` to the other side's latest `method`."""
        fields = list(self._last[(self._peer(sender), method)])
        if code > 100 and not self._established and sender is self.callee:
            self._established = True
        fields = [f for f in fields if f[0] not in ('Max-Forwards', 'Contact')]
        if code > 100:
            peer_tag = ';tag=' + self.callee.tag
            fields = [('To', value + peer_tag) if name == 'To' and ';tag=' not in value else (name, value)
                      for name, value in fields]
            fields.append(('Contact', '<sip:%s@%s:5060>' % (sender.user, sender.sdp_address)))
        self._send(t, sender, 'SIP/2.0 %d %s' % (code, reason), fields, sdp)


def _event_code(key):
    return '0123456789*#ABCD'.index(key)


class RtpSender:
    """One RTP stream: packets of 20 ms from a track, each arriving a
    little after it was sent.

    spans:  [(from, to)] call times in which packets are sent (default: the
            whole track); between spans nothing is sent, and after them
            the sequence numbers go on from the last one sent and the
            timestamps follow the clock, as after a hold.
    drop:   t -> True for a packet sent at t that never arrives.
    delay:  t -> seconds the network holds a packet sent at t back.
    events: [(t, key, seconds)] RFC 4733 key presses sent in place of the
            audio: a packet every 20 ms with the press's start timestamp
            and a growing duration, then three end packets.
    """

    def __init__(self, capture, src, dst, law, rng):
        self.capture = capture
        self.src = src
        self.dst = dst
        self.law = law
        self.rng = rng
        self.ssrc = rng.getrandbits(32)
        self.first_sequence = rng.randrange(0, 65536)
        self.first_timestamp = rng.getrandbits(32)

    def send(self, track, spans=None, drop=None, delay=None, jitter_ms=1.0, events=()):
        pt = g711.PAYLOAD_TYPE[self.law]
        slots = len(track.codes) // 160
        spans = spans or [(track.start, track.start + slots * 0.02)]
        in_event = self._event_slots(track.start, events)
        audio_header = _udp_header(self.src, self.dst, 12 + 160)
        event_header = _udp_header(self.src, self.dst, 12 + 4)
        sequence = self.first_sequence
        frames = self.capture.frames
        rand = self.rng.random
        talkspurt = True
        for k in range(slots):
            t = track.start + k * 0.02
            if not any(a <= t < b for a, b in spans):
                talkspurt = True
                continue
            arrival = t + rand() * jitter_ms / 1000.0 + (delay(t) if delay else 0.0)
            event = in_event.get(k)
            if event:
                first_slot, code, duration, end, marker = event
                timestamp = (self.first_timestamp + 160 * first_slot) & 0xFFFFFFFF
                body = struct.pack('!BBH', code, (0x80 if end else 0) | 10, duration)
                header = event_header
                marker_bit, payload_type = marker, TELEPHONE_EVENT
                talkspurt = True
            else:
                timestamp = (self.first_timestamp + 160 * k) & 0xFFFFFFFF
                body = bytes(track.codes[160 * k:160 * k + 160])
                header = audio_header
                marker_bit, payload_type = talkspurt, pt
                talkspurt = False
            rtp = struct.pack('!BBHII', 0x80, (0x80 if marker_bit else 0) | payload_type, sequence & 0xFFFF,
                              timestamp, self.ssrc)
            sequence += 1
            if drop and drop(t):
                continue
            frames.append((arrival, header + rtp + body))

    @staticmethod
    def _event_slots(start, events):
        slots = {}
        for t, key, seconds in events:
            first = int(round((t - start) / 0.02))
            presses = int(round(seconds / 0.02))
            for j in range(presses):
                slots[first + j] = (first, _event_code(key), 160 * (j + 1), False, j == 0)
            for j in range(3):
                slots[first + presses + j] = (first, _event_code(key), 160 * presses, True, False)
        return slots
