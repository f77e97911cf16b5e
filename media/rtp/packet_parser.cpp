#include "media/rtp/packet_parser.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "media/rtp/byte_order.h"

namespace {

constexpr std::uint16_t kIpv4 = 0x0800;
constexpr std::uint16_t kIpv6 = 0x86DD;
constexpr std::uint16_t kVlan = 0x8100;
constexpr std::uint16_t kQinQ = 0x88A8;
constexpr std::uint8_t kUdp = 17;

// `missing`: the bytes the capture cut off the end, which the length
// fields may count.
PacketFault ParseUdp(const std::uint8_t* bytes, std::size_t size, std::size_t missing, UdpDatagram* datagram) {
  if (size < 8) {
    return PacketFault::Truncated;
  }
  const std::size_t length = ReadBig16(bytes + 4);
  if (length < 8 || length > size + missing) {
    return PacketFault::Truncated;
  }
  datagram->source.port = ReadBig16(bytes);
  datagram->destination.port = ReadBig16(bytes + 2);
  datagram->payload = bytes + 8;
  datagram->size = std::min(length, size) - 8;
  datagram->wireSize = length - 8;
  return PacketFault::None;
}

PacketFault ParseIpv4(const std::uint8_t* bytes, std::size_t size, std::size_t missing, UdpDatagram* datagram) {
  if (size < 20 || (bytes[0] >> 4) != 4) {
    return size < 20 ? PacketFault::Truncated : PacketFault::NotUdp;
  }
  const std::size_t header = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
  const std::size_t total = ReadBig16(bytes + 2);
  if (header < 20 || total < header || header > size || total > size + missing) {
    return PacketFault::Truncated;
  }
  if ((ReadBig16(bytes + 6) & 0x3FFF) != 0) {
    return PacketFault::Fragment;  // more fragments, or an offset
  }
  if (bytes[9] != kUdp) {
    return PacketFault::NotUdp;
  }
  datagram->source = Endpoint{};
  datagram->destination = Endpoint{};
  std::memcpy(datagram->source.address, bytes + 12, 4);
  std::memcpy(datagram->destination.address, bytes + 16, 4);
  const std::size_t captured = std::min(total, size);
  return ParseUdp(bytes + header, captured - header, total - captured, datagram);
}

PacketFault ParseIpv6(const std::uint8_t* bytes, std::size_t size, std::size_t missing, UdpDatagram* datagram) {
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
  if (next != kUdp) {
    return PacketFault::NotUdp;
  }
  if (at > captured) {
    return PacketFault::Truncated;
  }
  datagram->source = Endpoint{};
  datagram->destination = Endpoint{};
  datagram->source.ipv6 = true;
  datagram->destination.ipv6 = true;
  std::memcpy(datagram->source.address, bytes + 8, 16);
  std::memcpy(datagram->destination.address, bytes + 24, 16);
  return ParseUdp(bytes + at, captured - at, end - captured, datagram);
}

PacketFault ParseIp(std::uint16_t etherType, const std::uint8_t* bytes, std::size_t size, std::size_t missing,
                    UdpDatagram* datagram) {
  if (etherType == kIpv4) {
    return ParseIpv4(bytes, size, missing, datagram);
  }
  if (etherType == kIpv6) {
    return ParseIpv6(bytes, size, missing, datagram);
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

const char* PacketFaultName(PacketFault fault) {
  switch (fault) {
    case PacketFault::None: return "none";
    case PacketFault::NotUdp: return "not UDP";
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
      return ParseIp(type, bytes + at + 2, size - at - 2, missing, datagram);
    }
    case LinkLayer::LinuxCooked:
      if (size < 16) {
        return PacketFault::Truncated;
      }
      return ParseIp(ReadBig16(bytes + 14), bytes + 16, size - 16, missing, datagram);
    case LinkLayer::LinuxCooked2:
      if (size < 20) {
        return PacketFault::Truncated;
      }
      return ParseIp(ReadBig16(bytes), bytes + 20, size - 20, missing, datagram);
    case LinkLayer::RawIp:
      if (size < 1) {
        return PacketFault::Truncated;
      }
      return ParseIp((bytes[0] >> 4) == 6 ? kIpv6 : kIpv4, bytes, size, missing, datagram);
  }
  return PacketFault::NotUdp;
}

PacketFault ParseRtp(const std::uint8_t* bytes, std::size_t size, RtpPacket* packet, std::size_t wireSize) {
  // Cut by the capture: the header must be there; the padding, in the
  // last byte, is not known.
  const bool cut = wireSize > size;
  const PacketFault headerFault = cut ? PacketFault::Truncated : PacketFault::None;
  if (size < 12) {
    return size >= 1 && (bytes[0] >> 6) != 2 ? PacketFault::NotRtp : PacketFault::Truncated;
  }
  if ((bytes[0] >> 6) != 2) {
    return PacketFault::NotRtp;
  }
  const bool padding = (bytes[0] & 0x20) != 0;
  const bool extension = (bytes[0] & 0x10) != 0;
  const std::size_t csrcs = bytes[0] & 0x0F;
  packet->marker = (bytes[1] & 0x80) != 0;
  packet->payloadType = bytes[1] & 0x7F;
  packet->sequence = ReadBig16(bytes + 2);
  packet->timestamp = ReadBig32(bytes + 4);
  packet->ssrc = ReadBig32(bytes + 8);
  std::size_t at = 12 + csrcs * 4;
  if (at > size) {
    return cut ? headerFault : PacketFault::BadCsrc;
  }
  if (extension) {
    if (at + 4 > size) {
      return cut ? headerFault : PacketFault::BadExtension;
    }
    at += 4 + static_cast<std::size_t>(ReadBig16(bytes + at + 2)) * 4;
    if (at > size) {
      return cut ? headerFault : PacketFault::BadExtension;
    }
  }
  std::size_t end = cut ? wireSize : size;
  if (padding && !cut) {
    const std::size_t pad = bytes[size - 1];
    if (pad == 0 || pad > end - at) {
      return PacketFault::BadPadding;
    }
    end -= pad;
  }
  if (end == at) {
    return PacketFault::EmptyPayload;
  }
  packet->payload = bytes + at;
  packet->size = end - at;
  packet->captured = std::min(end, size) - at;
  return PacketFault::None;
}

std::string PayloadTypeName(std::uint8_t payloadType) {
  static const char* const kNames[35] = {
      "PCMU", "reserved", "reserved", "GSM", "G723", "DVI4", "DVI4", "LPC", "PCMA", "G722", "L16", "L16",
      "QCELP", "CN", "MPA", "G728", "DVI4", "DVI4", "G729", "reserved", "unassigned", "unassigned", "unassigned",
      "unassigned", "unassigned", "CelB", "JPEG", "unassigned", "nv", "unassigned", "unassigned", "H261", "MPV",
      "MP2T", "H263"};
  if (payloadType < 35) {
    return kNames[payloadType];
  }
  return payloadType >= 96 ? "dynamic" : "unassigned";
}
