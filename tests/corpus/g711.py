"""G.711 mu-law and A-law by table: 16-bit samples to codes and back.

Encoding goes through a 65536-entry table indexed by the sample's 16 bits
read unsigned, so that a whole buffer is encoded by one C-level map
instead of a Python call per sample.
"""
from array import array

MU_LAW = 'ulaw'
A_LAW = 'alaw'

# The code a digital-silence sample is sent as, and each law's RTP
# payload type and SDP name.
SILENCE = {MU_LAW: 0xFF, A_LAW: 0xD5}
PAYLOAD_TYPE = {MU_LAW: 0, A_LAW: 8}
SDP_NAME = {MU_LAW: 'PCMU', A_LAW: 'PCMA'}


def _mu_law(sample):
    value = sample >> 2  # 14 bits
    mask = 0xFF
    if value < 0:
        value = -value
        mask = 0x7F
    value = min(value, 8159) + 0x21
    segment = 0
    while segment < 8 and value > (0x40 << segment) - 1:
        segment += 1
    if segment >= 8:
        return 0x7F ^ mask
    return ((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask


def _a_law(sample):
    value = sample >> 3  # 13 bits
    mask = 0xD5
    if value < 0:
        mask = 0x55
        value = -value - 1
    segment = 0
    while segment < 8 and value > (0x20 << segment) - 1:
        segment += 1
    if segment >= 8:
        return 0x7F ^ mask
    code = segment << 4
    code |= (value >> 1) & 0x0F if segment < 2 else (value >> segment) & 0x0F
    return code ^ mask


def _mu_law_expanded(code):
    code = ~code & 0xFF
    t = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4)
    return 0x84 - t if code & 0x80 else t - 0x84


def _a_law_expanded(code):
    code ^= 0x55
    t = (code & 0x0F) << 4
    segment = (code & 0x70) >> 4
    if segment == 0:
        t += 8
    else:
        t = (t + 0x108) << (segment - 1)
    return t if code & 0x80 else -t


def _signed(index):
    return index - 65536 if index >= 32768 else index


_ENCODE = {
    MU_LAW: bytes(_mu_law(_signed(i)) for i in range(65536)),
    A_LAW: bytes(_a_law(_signed(i)) for i in range(65536)),
}
_DECODE = {
    MU_LAW: array('h', (_mu_law_expanded(c) for c in range(256))),
    A_LAW: array('h', (_a_law_expanded(c) for c in range(256))),
}


def clamp16(values):
    """Floats or ints to an array of 16-bit samples, saturating."""
    return array('h', [-32768 if v < -32768 else 32767 if v > 32767 else int(v) for v in values])


def encode(law, samples):
    """An array('h') of samples to their codes."""
    unsigned = array('H')
    unsigned.frombytes(samples.tobytes())
    return bytes(map(_ENCODE[law].__getitem__, unsigned))


def decode(law, codes):
    """Codes to an array('h') of their 16-bit values."""
    return array('h', map(_DECODE[law].__getitem__, codes))
