#include "media/capture/packet_parser.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "media/capture/byte_order.h"

namespace {

constexpr std::uint16_t kIpv4 = 0x0800;
constexpr std::uint16_t kIpv6 = 0x86DD;
constexpr std::uint16_t kVlan = 0x8100;
constexpr std::uint16_t kQinQ = 0x88A8;
constexpr std::uint8_t kUdp = 17;

constexpr std::uint8_t kTcp = 6;

// An IP packet's addresses and what it carries: `size` bytes there are
// and `missing` more the capture cut off, which the length fields may
// count.
struct IpPacket {
  Endpoint source;
  Endpoint destination;
  const std::uint8_t* payload = nullptr;
  std::size_t size = 0;
  std::size_t missing = 0;
};

PacketFault ParseUdp(const IpPacket& ip, UdpDatagram* datagram) {
  const std::uint8_t* bytes = ip.payload;
  if (ip.size < 8) {
    return PacketFault::Truncated;
  }
  const std::size_t length = ReadBig16(bytes + 4);
  if (length < 8 || length > ip.size + ip.missing) {
    return PacketFault::Truncated;
  }
  datagram->source = ip.source;
  datagram->destination = ip.destination;
  datagram->source.port = ReadBig16(bytes);
  datagram->destination.port = ReadBig16(bytes + 2);
  datagram->payload = bytes + 8;
  datagram->size = std::min(length, ip.size) - 8;
  datagram->wireSize = length - 8;
  return PacketFault::None;
}

PacketFault ParseTcp(const IpPacket& ip, TcpSegment* segment) {
  const std::uint8_t* bytes = ip.payload;
  if (ip.size < 20) {
    return PacketFault::Truncated;
  }
  const std::size_t header = static_cast<std::size_t>(bytes[12] >> 4) * 4;
  if (header < 20 || header > ip.size) {
    return PacketFault::Truncated;
  }
  segment->source = ip.source;
  segment->destination = ip.destination;
  segment->source.port = ReadBig16(bytes);
  segment->destination.port = ReadBig16(bytes + 2);
  segment->sequence = ReadBig32(bytes + 4);
  segment->fin = (bytes[13] & 0x01) != 0;
  segment->syn = (bytes[13] & 0x02) != 0;
  segment->rst = (bytes[13] & 0x04) != 0;
  segment->payload = bytes + header;
  segment->size = ip.size - header;
  segment->wireSize = ip.size + ip.missing - header;
  return PacketFault::None;
}

// What a frame is taken apart for: the protocol looked for, and how many
// encapsulations the headers read so far have opened.
struct Want {
  std::uint8_t protocol = kUdp;
  int depth = 0;
};

// A frame nested more deeply than this is not read, so that no frame
// leads the parser on without bound.
constexpr int kMaxEncapsulations = 4;

// One encapsulation more; false when that is more than are read.
bool Deeper(Want* want) { return ++want->depth <= kMaxEncapsulations; }

PacketFault ParseEtherType(std::uint16_t etherType, const std::uint8_t* bytes, std::size_t size,
                           std::size_t missing, Want want, IpPacket* ip);
PacketFault ParseEthernet(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want,
                          IpPacket* ip);
PacketFault ParseIpv4(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want, IpPacket* ip);
PacketFault ParseIpv6(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want, IpPacket* ip);

// An IP packet's payload by the version its first nibble says.
PacketFault ParseIpByVersion(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want,
                             IpPacket* ip) {
  if (size < 1) {
    return PacketFault::Truncated;
  }
  switch (bytes[0] >> 4) {
    case 4: return ParseIpv4(bytes, size, missing, want, ip);
    case 6: return ParseIpv6(bytes, size, missing, want, ip);
    default: return PacketFault::NotUdp;
  }
}

// GRE (RFC 2784, with RFC 2890's key and sequence number): a 4-byte
// header, optional checksum, key and sequence words, then Ethernet or IP.
PacketFault ParseGre(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want, IpPacket* ip) {
  if (size < 4) {
    return PacketFault::Truncated;
  }
  const std::uint8_t flags = bytes[0];
  if ((flags & 0x40) != 0 || (bytes[1] & 0x07) != 0) {
    return PacketFault::NotUdp;  // source routing, or not version 0
  }
  const std::size_t header =
      4 + ((flags & 0x80) != 0 ? 4 : 0) + ((flags & 0x20) != 0 ? 4 : 0) + ((flags & 0x10) != 0 ? 4 : 0);
  if (size < header) {
    return PacketFault::Truncated;
  }
  const std::uint16_t type = ReadBig16(bytes + 2);
  if (type == 0x6558) {
    return ParseEthernet(bytes + header, size - header, missing, want, ip);
  }
  if (type != kIpv4 && type != kIpv6) {
    return PacketFault::NotUdp;
  }
  return ParseEtherType(type, bytes + header, size - header, missing, want, ip);
}

// A VXLAN packet (RFC 7348) in a UDP datagram to its port, whose header
// was checked by the caller: 8 bytes, then an Ethernet frame.
PacketFault ParseVxlan(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want,
                       IpPacket* ip) {
  if (size < 8) {
    return PacketFault::Truncated;
  }
  return ParseEthernet(bytes + 8, size - 8, missing, want, ip);
}

// Whether a UDP datagram is VXLAN's: to its port, with the flag of a
// valid network identifier; or, where the capture cut the flags off, long
// enough on the wire for a VXLAN header (so that a cut header is refused,
// not taken for a datagram of its own).
bool IsVxlan(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint16_t kVxlanPort = 4789;
  if (size < 8 || ReadBig16(bytes + 2) != kVxlanPort) {
    return false;
  }
  return size > 8 ? (bytes[8] & 0x08) != 0 : ReadBig16(bytes + 4) >= 16;
}

// The payload of an IP packet of the protocol: the protocol looked for,
// or another IP packet, GRE or VXLAN carrying it; anything else is NotUdp.
PacketFault ParseIpPayload(std::uint8_t protocol, const std::uint8_t* bytes, std::size_t size,
                           std::size_t missing, Want want, IpPacket* ip) {
  constexpr std::uint8_t kIpInIp = 4;
  constexpr std::uint8_t kIpv6InIp = 41;
  constexpr std::uint8_t kGre = 47;
  const bool tunnel = protocol == kIpInIp || protocol == kIpv6InIp || protocol == kGre ||
                      (protocol == kUdp && IsVxlan(bytes, size));
  if (tunnel && !Deeper(&want)) {
    return PacketFault::TooDeep;
  }
  switch (protocol) {
    case kIpInIp: return ParseIpv4(bytes, size, missing, want, ip);
    case kIpv6InIp: return ParseIpv6(bytes, size, missing, want, ip);
    case kGre: return ParseGre(bytes, size, missing, want, ip);
    default: break;
  }
  if (tunnel) {
    // The UDP length bounds the VXLAN packet; past it are other bytes.
    const std::size_t length = ReadBig16(bytes + 4);
    if (length < 8 || length > size + missing) {
      return PacketFault::Truncated;
    }
    const std::size_t captured = std::min(length, size);
    return ParseVxlan(bytes + 8, captured - 8, length - captured, want, ip);
  }
  if (protocol != want.protocol) {
    return PacketFault::NotUdp;
  }
  ip->payload = bytes;
  ip->size = size;
  ip->missing = missing;
  return PacketFault::None;
}

PacketFault ParseIpv4(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want, IpPacket* ip) {
  if (size < 20 || (bytes[0] >> 4) != 4) {
    return size < 20 ? PacketFault::Truncated : PacketFault::NotUdp;
  }
  const std::size_t header = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
  const std::size_t total = ReadBig16(bytes + 2);
  if (header < 20 || total < header || header > size || total > size + missing) {
    return PacketFault::Truncated;
  }
  if ((ReadBig16(bytes + 6) & 0x3FFF) != 0) {
    ip->payload = bytes;  // the whole fragment, for its reassembly
    ip->size = size;
    return PacketFault::Fragment;  // more fragments, or an offset
  }
  ip->source = Endpoint{};
  ip->destination = Endpoint{};
  std::memcpy(ip->source.address, bytes + 12, 4);
  std::memcpy(ip->destination.address, bytes + 16, 4);
  const std::size_t captured = std::min(total, size);
  return ParseIpPayload(bytes[9], bytes + header, captured - header, total - captured, want, ip);
}

PacketFault ParseIpv6(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want, IpPacket* ip) {
  if (size < 40) {
    return PacketFault::Truncated;
  }
  if ((bytes[0] >> 4) != 6) {
    return PacketFault::NotUdp;
  }
  const std::size_t payload = ReadBig16(bytes + 4);
  if (40 + payload > size + missing) {
    return PacketFault::Truncated;
  }
  std::uint8_t next = bytes[6];
  std::size_t at = 40;
  const std::size_t end = 40 + payload;
  const std::size_t captured = std::min(end, size);
  // Hop-by-hop, routing and destination options are stepped over; a
  // fragment header means a fragment.
  while (next == 0 || next == 43 || next == 60 || next == 44) {
    if (next == 44) {
      ip->payload = bytes;  // the whole fragment, for its reassembly
      ip->size = size;
      return PacketFault::Fragment;
    }
    if (at + 8 > captured) {
      return PacketFault::Truncated;
    }
    const std::size_t length = (static_cast<std::size_t>(bytes[at + 1]) + 1) * 8;
    next = bytes[at];
    at += length;
    if (at > end) {
      return PacketFault::Truncated;
    }
  }
  if (at > captured) {
    return PacketFault::Truncated;
  }
  ip->source = Endpoint{};
  ip->destination = Endpoint{};
  ip->source.ipv6 = true;
  ip->destination.ipv6 = true;
  std::memcpy(ip->source.address, bytes + 8, 16);
  std::memcpy(ip->destination.address, bytes + 24, 16);
  return ParseIpPayload(next, bytes + at, captured - at, end - captured, want, ip);
}

// An MPLS label stack: 4-byte labels up to the one marked the bottom of
// the stack, then IPv4 or IPv6 by its first nibble.
PacketFault ParseMpls(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want, IpPacket* ip) {
  std::size_t at = 0;
  for (;;) {
    if (size < at + 4) {
      return PacketFault::Truncated;
    }
    const bool bottom = (bytes[at + 2] & 0x01) != 0;
    at += 4;
    if (bottom) {
      break;
    }
  }
  return ParseIpByVersion(bytes + at, size - at, missing, want, ip);
}

// A PPP frame's protocol: IPv4 or IPv6.
PacketFault ParsePppProtocol(std::uint16_t protocol, const std::uint8_t* bytes, std::size_t size,
                             std::size_t missing, Want want, IpPacket* ip) {
  switch (protocol) {
    case 0x0021: return ParseIpv4(bytes, size, missing, want, ip);
    case 0x0057: return ParseIpv6(bytes, size, missing, want, ip);
    default: return PacketFault::NotUdp;
  }
}

// A PPP frame as a PPP link's capture has it: the address and control
// bytes 0xFF 0x03 when they were sent, then the protocol in two bytes, or
// in one when compressed (an odd first byte).
PacketFault ParsePpp(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want, IpPacket* ip) {
  std::size_t at = size >= 2 && bytes[0] == 0xFF && bytes[1] == 0x03 ? 2 : 0;
  if (size < at + 1) {
    return PacketFault::Truncated;
  }
  std::uint16_t protocol = bytes[at];
  if ((protocol & 0x01) != 0) {
    at += 1;
  } else {
    if (size < at + 2) {
      return PacketFault::Truncated;
    }
    protocol = ReadBig16(bytes + at);
    at += 2;
  }
  return ParsePppProtocol(protocol, bytes + at, size - at, missing, want, ip);
}

// A PPPoE session packet (RFC 2516): version and type 0x11, code 0, the
// session, the length of the PPP frame after, and its 2-byte protocol.
PacketFault ParsePppoe(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want,
                       IpPacket* ip) {
  if (size < 6) {
    return PacketFault::Truncated;
  }
  if (bytes[0] != 0x11 || bytes[1] != 0x00) {
    return PacketFault::NotUdp;
  }
  const std::size_t length = ReadBig16(bytes + 4);
  if (length < 2 || length > size - 6 + missing || size < 8) {
    return PacketFault::Truncated;
  }
  const std::size_t captured = std::min(length, size - 6);
  return ParsePppProtocol(ReadBig16(bytes + 6), bytes + 8, captured - 2, length - captured, want, ip);
}

// What an EtherType says a frame carries, past the link layer's header.
PacketFault ParseEtherType(std::uint16_t etherType, const std::uint8_t* bytes, std::size_t size,
                           std::size_t missing, Want want, IpPacket* ip) {
  constexpr std::uint16_t kMplsUnicast = 0x8847;
  constexpr std::uint16_t kMplsMulticast = 0x8848;
  constexpr std::uint16_t kPppoeSession = 0x8864;
  switch (etherType) {
    case kIpv4: return ParseIpv4(bytes, size, missing, want, ip);
    case kIpv6: return ParseIpv6(bytes, size, missing, want, ip);
    case kMplsUnicast:
    case kMplsMulticast:
      return Deeper(&want) ? ParseMpls(bytes, size, missing, want, ip) : PacketFault::TooDeep;
    case kPppoeSession:
      return Deeper(&want) ? ParsePppoe(bytes, size, missing, want, ip) : PacketFault::TooDeep;
    default: return PacketFault::NotUdp;
  }
}

// An Ethernet frame: addresses, one or two VLAN tags, the EtherType.
PacketFault ParseEthernet(const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want,
                          IpPacket* ip) {
  std::size_t at = 12;
  if (size < at + 2) {
    return PacketFault::Truncated;
  }
  std::uint16_t type = ReadBig16(bytes + at);
  for (int tags = 0; (type == kVlan || type == kQinQ) && tags < 2; ++tags) {
    at += 4;
    if (size < at + 2) {
      return PacketFault::Truncated;
    }
    type = ReadBig16(bytes + at);
  }
  return ParseEtherType(type, bytes + at + 2, size - at - 2, missing, want, ip);
}

// A BSD loopback frame's 4-byte address family: IPv4 (2) or IPv6 (24, 28
// or 30 by the system). `big` for LOOP, whose family is in network byte
// order; NULL's is in the capturing machine's, which the frame does not
// tell, so both orders are tried (no family read is the other's swap).
PacketFault ParseLoopback(bool big, const std::uint8_t* bytes, std::size_t size, std::size_t missing, Want want,
                          IpPacket* ip) {
  if (size < 4) {
    return PacketFault::Truncated;
  }
  const std::uint32_t network = ReadBig32(bytes);
  const std::uint32_t little = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 |
                               static_cast<std::uint32_t>(bytes[3]) << 24;
  for (const std::uint32_t family : {network, little}) {
    if (family == 2) {
      return ParseIpv4(bytes + 4, size - 4, missing, want, ip);
    }
    if (family == 24 || family == 28 || family == 30) {
      return ParseIpv6(bytes + 4, size - 4, missing, want, ip);
    }
    if (big) {
      break;
    }
  }
  return PacketFault::NotUdp;
}

// The IP packet of the protocol inside a captured frame of the link layer.
PacketFault ParseLink(LinkLayer link, const std::uint8_t* bytes, std::size_t size, std::size_t wire,
                      std::uint8_t wanted, IpPacket* ip) {
  const std::size_t missing = wire > size ? wire - size : 0;
  Want want;
  want.protocol = wanted;
  switch (link) {
    case LinkLayer::Ethernet: return ParseEthernet(bytes, size, missing, want, ip);
    case LinkLayer::LinuxCooked:
      if (size < 16) {
        return PacketFault::Truncated;
      }
      return ParseEtherType(ReadBig16(bytes + 14), bytes + 16, size - 16, missing, want, ip);
    case LinkLayer::LinuxCooked2:
      if (size < 20) {
        return PacketFault::Truncated;
      }
      return ParseEtherType(ReadBig16(bytes), bytes + 20, size - 20, missing, want, ip);
    case LinkLayer::RawIp: return ParseIpByVersion(bytes, size, missing, want, ip);
    case LinkLayer::Null: return ParseLoopback(false, bytes, size, missing, want, ip);
    case LinkLayer::Loop: return ParseLoopback(true, bytes, size, missing, want, ip);
    case LinkLayer::Ppp: return ParsePpp(bytes, size, missing, want, ip);
  }
  return PacketFault::NotUdp;
}

}  // namespace

bool Endpoint::operator==(const Endpoint& other) const {
  return ipv6 == other.ipv6 && port == other.port && std::memcmp(address, other.address, sizeof address) == 0;
}

bool Endpoint::operator<(const Endpoint& other) const {
  if (ipv6 != other.ipv6) {
    return ipv6 < other.ipv6;
  }
  const int order = std::memcmp(address, other.address, sizeof address);
  return order != 0 ? order < 0 : port < other.port;
}

std::string EndpointName(const Endpoint& endpoint) {
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(endpoint.ipv6 ? AF_INET6 : AF_INET, endpoint.address, text, sizeof text);
  return std::string(text) + "-" + std::to_string(endpoint.port);
}

std::string EndpointText(const Endpoint& endpoint) {
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(endpoint.ipv6 ? AF_INET6 : AF_INET, endpoint.address, text, sizeof text);
  const std::string host = endpoint.ipv6 ? "[" + std::string(text) + "]" : std::string(text);
  return host + ":" + std::to_string(endpoint.port);
}

bool SameAddress(const Endpoint& a, const Endpoint& b) {
  return a.ipv6 == b.ipv6 && std::memcmp(a.address, b.address, sizeof a.address) == 0;
}

const char* PacketFaultName(PacketFault fault) {
  switch (fault) {
    case PacketFault::None: return "none";
    case PacketFault::NotUdp: return "not UDP";
    case PacketFault::NotTcp: return "not TCP";
    case PacketFault::Fragment: return "an IP fragment";
    case PacketFault::Truncated: return "shorter than its headers";
    case PacketFault::TooDeep: return "encapsulated too deeply";
    case PacketFault::NotRtp: return "not RTP version 2";
    case PacketFault::BadPadding: return "padding longer than the payload";
    case PacketFault::BadExtension: return "a header extension past the packet";
    case PacketFault::BadCsrc: return "CSRCs past the packet";
    case PacketFault::EmptyPayload: return "no payload";
  }
  return "unknown";
}

PacketFault ParseFrame(LinkLayer link, const std::uint8_t* bytes, std::size_t size, UdpDatagram* datagram,
                       std::size_t wire) {
  IpPacket ip;
  const PacketFault fault = ParseLink(link, bytes, size, wire, kUdp, &ip);
  return fault != PacketFault::None ? fault : ParseUdp(ip, datagram);
}

PacketFault ParseTcpFrame(LinkLayer link, const std::uint8_t* bytes, std::size_t size, TcpSegment* segment,
                          std::size_t wire) {
  IpPacket ip;
  const PacketFault fault = ParseLink(link, bytes, size, wire, kTcp, &ip);
  if (fault == PacketFault::NotUdp) {
    return PacketFault::NotTcp;
  }
  return fault != PacketFault::None ? fault : ParseTcp(ip, segment);
}

PacketFault ParseFragmentFrame(LinkLayer link, const std::uint8_t* bytes, std::size_t size,
                               const std::uint8_t** packet, std::size_t* packetSize, std::size_t wire) {
  IpPacket ip;
  const PacketFault fault = ParseLink(link, bytes, size, wire, kUdp, &ip);
  if (fault == PacketFault::Fragment) {
    *packet = ip.payload;
    *packetSize = ip.size;
  }
  return fault;
}
