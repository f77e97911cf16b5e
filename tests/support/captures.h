// Packet captures the tests write themselves: RTP packets in UDP over
// IPv4 or IPv6, in Ethernet frames (with VLAN tags when asked) or Linux
// cooked frames, or in IP packets and Ethernet frames to be wrapped
// further, written with libpcap's dump functions.
#pragma once

#include <pcap/pcap.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Address {
  bool ipv6 = false;
  std::uint8_t bytes[16] = {};
  std::uint16_t port = 0;
};

inline Address Ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  Address address;
  address.bytes[0] = a;
  address.bytes[1] = b;
  address.bytes[2] = c;
  address.bytes[3] = d;
  address.port = port;
  return address;
}

// 2001:db8::N
inline Address Ipv6(std::uint8_t n, std::uint16_t port) {
  Address address;
  address.ipv6 = true;
  address.bytes[0] = 0x20;
  address.bytes[1] = 0x01;
  address.bytes[2] = 0x0D;
  address.bytes[3] = 0xB8;
  address.bytes[15] = n;
  address.port = port;
  return address;
}

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

// An RTP packet: version 2, no padding, extension or CSRCs.
inline std::vector<std::uint8_t> RtpPacketBytes(std::uint8_t payloadType, std::uint16_t sequence,
                                                std::uint32_t timestamp, std::uint32_t ssrc,
                                                const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> packet{0x80, payloadType};
  Put16(packet, sequence);
  Put32(packet, timestamp);
  Put32(packet, ssrc);
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// A compound RTCP packet as a sender ends a stream: a receiver report
// with no report blocks, then a BYE for `ssrcs`.
inline std::vector<std::uint8_t> RtcpGoodbyeBytes(std::uint32_t sender, const std::vector<std::uint32_t>& ssrcs) {
  std::vector<std::uint8_t> packet{0x80, 201};  // RR, no report blocks
  Put16(packet, 1);
  Put32(packet, sender);
  packet.push_back(static_cast<std::uint8_t>(0x80 | ssrcs.size()));
  packet.push_back(203);
  Put16(packet, static_cast<std::uint16_t>(ssrcs.size()));
  for (const std::uint32_t ssrc : ssrcs) {
    Put32(packet, ssrc);
  }
  return packet;
}

enum class Framing { Ethernet, EthernetVlan, LinuxCooked };

// An IPv6 or IPv4 header (by the source's kind) for `length` bytes of the
// protocol's header and payload after it, unfragmented, checksum 0.
inline void PutIpHeader(std::vector<std::uint8_t>& frame, const Address& from, const Address& to,
                        std::uint8_t protocol, std::size_t length) {
  if (from.ipv6) {
    Put32(frame, 0x60000000);
    Put16(frame, static_cast<std::uint32_t>(length));
    frame.push_back(protocol);
    frame.push_back(64);
    frame.insert(frame.end(), from.bytes, from.bytes + 16);
    frame.insert(frame.end(), to.bytes, to.bytes + 16);
  } else {
    frame.push_back(0x45);
    frame.push_back(0);
    Put16(frame, static_cast<std::uint32_t>(20 + length));
    Put32(frame, 0x00004000);  // don't fragment
    frame.push_back(64);
    frame.push_back(protocol);
    Put16(frame, 0);
    frame.insert(frame.end(), from.bytes, from.bytes + 4);
    frame.insert(frame.end(), to.bytes, to.bytes + 4);
  }
}

// A UDP header for `body` bytes after it, checksum 0.
inline void PutUdpHeader(std::vector<std::uint8_t>& out, std::uint16_t from, std::uint16_t to, std::size_t body) {
  Put16(out, from);
  Put16(out, to);
  Put16(out, static_cast<std::uint32_t>(8 + body));
  Put16(out, 0);
}

// An IP packet (by the source's kind) of the protocol around `payload`.
inline std::vector<std::uint8_t> IpPacket(const Address& from, const Address& to, std::uint8_t protocol,
                                          const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> packet;
  PutIpHeader(packet, from, to, protocol, payload.size());
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// The UDP datagram in IP, without a link layer.
inline std::vector<std::uint8_t> UdpPacket(const Address& from, const Address& to,
                                           const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> datagram;
  PutUdpHeader(datagram, from.port, to.port, payload.size());
  datagram.insert(datagram.end(), payload.begin(), payload.end());
  return IpPacket(from, to, 17, datagram);
}

// An Ethernet frame of the EtherType around `body`.
inline std::vector<std::uint8_t> EthernetFrame(std::uint16_t etherType, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> frame(12, 0x22);  // destination and source MAC
  Put16(frame, etherType);
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// The UDP datagram in IP in a frame of the framing.
inline std::vector<std::uint8_t> UdpFrame(Framing framing, const Address& from, const Address& to,
                                          const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> frame;
  const std::uint16_t etherType = from.ipv6 ? 0x86DD : 0x0800;
  if (framing == Framing::LinuxCooked) {
    Put16(frame, 0);      // sent to us
    Put16(frame, 1);      // Ethernet addresses
    Put16(frame, 6);
    frame.insert(frame.end(), 8, 0x11);
    Put16(frame, etherType);
  } else {
    frame.insert(frame.end(), 12, 0x22);  // destination and source MAC
    if (framing == Framing::EthernetVlan) {
      Put16(frame, 0x8100);
      Put16(frame, 42);
    }
    Put16(frame, etherType);
  }
  const std::size_t udpLength = 8 + payload.size();
  PutIpHeader(frame, from, to, 17, udpLength);
  Put16(frame, from.port);
  Put16(frame, to.port);
  Put16(frame, static_cast<std::uint32_t>(udpLength));
  Put16(frame, 0);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

struct CapturedFrame {
  double time;  // seconds
  std::vector<std::uint8_t> bytes;
};

// Writes the frames as a pcap file of the link type (libpcap's DLT_
// numbers), each cut to `snap` bytes when a snap length is given;
// false when it cannot be written.
inline bool WriteCapture(const std::string& path, int linkType, const std::vector<CapturedFrame>& frames,
                         std::size_t snap = 0) {
  pcap_t* dead = pcap_open_dead(linkType, snap != 0 ? static_cast<int>(snap) : 65535);
  if (dead == nullptr) {
    return false;
  }
  pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
  if (dumper == nullptr) {
    pcap_close(dead);
    return false;
  }
  for (const CapturedFrame& frame : frames) {
    pcap_pkthdr header{};
    header.ts.tv_sec = static_cast<long>(frame.time);
    header.ts.tv_usec = static_cast<long>((frame.time - static_cast<double>(header.ts.tv_sec)) * 1e6 + 0.5);
    header.len = static_cast<bpf_u_int32>(frame.bytes.size());
    header.caplen = snap != 0 && snap < frame.bytes.size() ? static_cast<bpf_u_int32>(snap) : header.len;
    pcap_dump(reinterpret_cast<u_char*>(dumper), &header, frame.bytes.data());
  }
  pcap_dump_close(dumper);
  pcap_close(dead);
  return true;
}

// A pcapng file written block by block, in either byte order: a section
// header, interface descriptions, enhanced and simple packet blocks.
class PcapngWriter {
 public:
  explicit PcapngWriter(bool bigEndian) : big_(bigEndian) {
    Block(0x0A0D0D0A, [this] {
      Put32(0x1A2B3C4D);
      Put16(1);
      Put16(0);
      Put32(0xFFFFFFFF);  // section length unknown
      Put32(0xFFFFFFFF);
    });
  }
  // An interface of the link type; nanoseconds when asked, else microseconds.
  void Interface(std::uint16_t linkType, bool nanoseconds) {
    Block(1, [this, linkType, nanoseconds] {
      Put16(linkType);
      Put16(0);
      Put32(65535);
      if (nanoseconds) {
        Put16(9);  // if_tsresol
        Put16(1);
        bytes_.insert(bytes_.end(), {9, 0, 0, 0});
      }
      Put32(0);  // end of options
    });
    nanoseconds_.push_back(nanoseconds);
  }
  // A frame as captured; `wire`, when larger, the length it had before the
  // capture cut it.
  void Enhanced(std::uint32_t interface, double time, const std::vector<std::uint8_t>& frame, std::size_t wire = 0) {
    Block(6, [&] {
      const auto stamp = static_cast<std::uint64_t>(time * (nanoseconds_.at(interface) ? 1e9 : 1e6) + 0.5);
      Put32(interface);
      Put32(static_cast<std::uint32_t>(stamp >> 32));
      Put32(static_cast<std::uint32_t>(stamp));
      Put32(static_cast<std::uint32_t>(frame.size()));
      Put32(static_cast<std::uint32_t>(std::max(wire, frame.size())));
      Data(frame);
    });
  }
  void Simple(const std::vector<std::uint8_t>& frame) {
    Block(3, [&] {
      Put32(static_cast<std::uint32_t>(frame.size()));
      Data(frame);
    });
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  template <typename Body>
  void Block(std::uint32_t type, Body body) {
    Put32(type);
    const std::size_t lengthAt = bytes_.size();
    Put32(0);
    body();
    const auto length = static_cast<std::uint32_t>(bytes_.size() - lengthAt + 8);
    Put32(length);
    std::vector<std::uint8_t> field;
    for (int i = 0; i < 4; ++i) {
      field.push_back(static_cast<std::uint8_t>(big_ ? length >> (24 - 8 * i) : length >> (8 * i)));
    }
    std::copy(field.begin(), field.end(), bytes_.begin() + static_cast<long>(lengthAt));
  }
  void Data(const std::vector<std::uint8_t>& frame) {
    bytes_.insert(bytes_.end(), frame.begin(), frame.end());
    bytes_.insert(bytes_.end(), (4 - frame.size() % 4) % 4, 0);
  }
  void Put16(std::uint32_t value) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    big_ ? bytes_.insert(bytes_.end(), {b[1], b[0]}) : bytes_.insert(bytes_.end(), {b[0], b[1]});
  }
  void Put32(std::uint32_t value) {
    if (big_) {
      Put16(value >> 16);
      Put16(value & 0xFFFF);
    } else {
      Put16(value & 0xFFFF);
      Put16(value >> 16);
    }
  }

  const bool big_;
  std::vector<std::uint8_t> bytes_;
  std::vector<bool> nanoseconds_;
};

}  // namespace testing_support
