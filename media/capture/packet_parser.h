// Captured link-layer frames taken apart down to their UDP datagrams and
// TCP segments. Every length is checked against the bytes there are
// before it is used, so any input is safe; what does not parse says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The link layers of the captures that are read (libpcap's numbers):
// BSD loopback with the family in the capturing machine's byte order
// (Null) or in network order (Loop), and PPP with or without its HDLC
// address and control bytes.
enum class LinkLayer {
  Null = 0,
  Ethernet = 1,
  Ppp = 9,
  RawIp = 101,
  Loop = 108,
  LinuxCooked = 113,
  LinuxCooked2 = 276,
};

// An address and port; IPv4 addresses in the first four bytes.
struct Endpoint {
  bool ipv6 = false;
  std::uint8_t address[16] = {};
  std::uint16_t port = 0;
  bool operator==(const Endpoint& other) const;
  bool operator<(const Endpoint& other) const;
};

// "10.0.0.1-5004" or "2001:db8::1-5004", as it stands in a file name.
std::string EndpointName(const Endpoint& endpoint);
// "10.0.0.1:5004" or "[2001:db8::1]:5004", as a person writes it.
std::string EndpointText(const Endpoint& endpoint);
// Whether two endpoints are of the same host, whatever their ports.
bool SameAddress(const Endpoint& a, const Endpoint& b);

struct UdpDatagram {
  Endpoint source;
  Endpoint destination;
  const std::uint8_t* payload = nullptr;
  std::size_t size = 0;      // the payload bytes there are
  std::size_t wireSize = 0;  // its length on the wire: more than size when the capture kept only the start
};

// A TCP segment's payload and its place in its flow's byte stream.
struct TcpSegment {
  Endpoint source;
  Endpoint destination;
  std::uint32_t sequence = 0;  // of the payload's first byte (of the SYN, on a SYN)
  bool syn = false;
  bool fin = false;
  bool rst = false;
  const std::uint8_t* payload = nullptr;
  std::size_t size = 0;      // the payload bytes there are
  std::size_t wireSize = 0;  // its length on the wire: more than size when the capture kept only the start
};

// Why a frame, or a packet it carries, was not taken: the faults of the
// payloads' own parsers (RTP's) are named here too, so that one fault
// tells why at any depth.
enum class PacketFault {
  None,
  NotUdp,         // another protocol, or not IP at all
  NotTcp,         // the same, where TCP is looked for
  Fragment,       // a fragment of a larger IP datagram
  Truncated,      // shorter than its headers say
  TooDeep,        // more encapsulations inside each other than are read
  NotRtp,         // not RTP version 2
  BadPadding,     // padding longer than the payload
  BadExtension,   // a header extension running past the packet
  BadCsrc,        // CSRCs running past the packet
  EmptyPayload,   // nothing after the headers
};

const char* PacketFaultName(PacketFault fault);

// The UDP datagram inside a captured frame, through the tunnels and
// encapsulations that are read (up to four inside each other): IPv4 and
// IPv6 in either, GRE (carrying Ethernet or IP), VXLAN on UDP port 4789,
// MPLS label stacks and PPPoE sessions. `wire`, when more than size,
// is the frame's length before the capture cut it (its snap length), up
// to which the IP and UDP lengths may reach.
PacketFault ParseFrame(LinkLayer link, const std::uint8_t* bytes, std::size_t size, UdpDatagram* datagram,
                       std::size_t wire = 0);

// The TCP segment inside a captured frame, read as ParseFrame reads
// UDP: the same link layers, IP versions and snap length.
PacketFault ParseTcpFrame(LinkLayer link, const std::uint8_t* bytes, std::size_t size, TcpSegment* segment,
                          std::size_t wire = 0);

// The IP packet, from its header on, of a frame that is a fragment of a
// larger datagram: Fragment with *packet and *packetSize (the bytes
// captured from there) set, or the fault that a frame of another kind
// has.
PacketFault ParseFragmentFrame(LinkLayer link, const std::uint8_t* bytes, std::size_t size,
                               const std::uint8_t** packet, std::size_t* packetSize, std::size_t wire = 0);
