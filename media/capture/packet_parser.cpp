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

// `wanted`: the protocol looked for; another is NotUdp, as is what is not IP.
PacketFault ParseIpv4(const std::uint8_t* bytes, std::size_t size, std::size_t missing, std::uint8_t wanted,
                      IpPacket* ip) {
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
  if (bytes[9] != wanted) {
    return PacketFault::NotUdp;
  }
  std::memcpy(ip->source.address, bytes + 12, 4);
  std::memcpy(ip->destination.address, bytes + 16, 4);
  const std::size_t captured = std::min(total, size);
  ip->payload = bytes + header;
  ip->size = captured - header;
  ip->missing = total - captured;
  return PacketFault::None;
}

PacketFault ParseIpv6(const std::uint8_t* bytes, std::size_t size, std::size_t missing, std::uint8_t wanted,
                      IpPacket* ip) {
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
  if (next != wanted) {
    return PacketFault::NotUdp;
  }
  if (at > captured) {
    return PacketFault::Truncated;
  }
  ip->source.ipv6 = true;
  ip->destination.ipv6 = true;
  std::memcpy(ip->source.address, bytes + 8, 16);
  std::memcpy(ip->destination.address, bytes + 24, 16);
  ip->payload = bytes + at;
  ip->size = captured - at;
  ip->missing = end - captured;
  return PacketFault::None;
}

PacketFault ParseIp(std::uint16_t etherType, const std::uint8_t* bytes, std::size_t size, std::size_t missing,
                    std::uint8_t wanted, IpPacket* ip) {
  if (etherType == kIpv4) {
    return ParseIpv4(bytes, size, missing, wanted, ip);
  }
  if (etherType == kIpv6) {
    return ParseIpv6(bytes, size, missing, wanted, ip);
  }
  return PacketFault::NotUdp;
}

// The IP packet of the protocol inside a captured frame of the link layer.
PacketFault ParseLink(LinkLayer link, const std::uint8_t* bytes, std::size_t size, std::size_t wire,
                      std::uint8_t wanted, IpPacket* ip) {
  const std::size_t missing = wire > size ? wire - size : 0;
  switch (link) {
    case LinkLayer::Ethernet: {
      std::size_t at = 12;
      if (size < at + 2) {
        return PacketFault::Truncated;
      }
      std::uint16_t type = ReadBig16(bytes + at);
      // One or two VLAN tags.
      for (int tags = 0; (type == kVlan || type == kQinQ) && tags < 2; ++tags) {
        at += 4;
        if (size < at + 2) {
          return PacketFault::Truncated;
        }
        type = ReadBig16(bytes + at);
      }
      return ParseIp(type, bytes + at + 2, size - at - 2, missing, wanted, ip);
    }
    case LinkLayer::LinuxCooked:
      if (size < 16) {
        return PacketFault::Truncated;
      }
      return ParseIp(ReadBig16(bytes + 14), bytes + 16, size - 16, missing, wanted, ip);
    case LinkLayer::LinuxCooked2:
      if (size < 20) {
        return PacketFault::Truncated;
      }
      return ParseIp(ReadBig16(bytes), bytes + 20, size - 20, missing, wanted, ip);
    case LinkLayer::RawIp:
      if (size < 1) {
        return PacketFault::Truncated;
      }
      return ParseIp((bytes[0] >> 4) == 6 ? kIpv6 : kIpv4, bytes, size, missing, wanted, ip);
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
