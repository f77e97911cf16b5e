// Frames of every tunnel, encapsulation and link layer that is read, each
// carrying the same SIP or RTP datagram: taken apart down to it, refused
// when cut short anywhere, bounded in depth, read whole from pcap and
// pcapng captures, and, where tshark is installed, against its reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/capture/frame_scan.h"
#include "media/capture/packet_parser.h"
#include "support/captures.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Bytes = std::vector<std::uint8_t>;

// Builds frames from the inside out: a SIP datagram or TCP segment is put in IP, wrapped by small
// byte helpers, and gathered in one table of cases that most of the tests walk. Parser tests hand
// the frames straight to ParseFrame and ParseTcpFrame; capture tests first write the same frames
// to files and read them back through FrameScan or tshark. Inner and outer addresses differ, so a
// parser that stops at an outer header reports the wrong endpoints. The payload is the last thing
// in a case's frame, which the truncation test relies on to tell headers from data.
constexpr int kDltNull = 0;
constexpr int kDltEthernet = 1;
constexpr int kDltPpp = 9;
constexpr int kDltLoop = 108;

// Takes `head` by value and appends to that copy, so a header already built can be joined to
// several bodies without being changed.
Bytes Join(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

Bytes Udp(std::uint16_t from, std::uint16_t to, const Bytes& body) {
  Bytes datagram;
  PutUdpHeader(datagram, from, to, body.size());
  return Join(datagram, body);
}

// A VXLAN packet of network 0x123456 around an inner Ethernet frame.
Bytes Vxlan(const Bytes& inner) { return Join({0x08, 0, 0, 0, 0x12, 0x34, 0x56, 0}, inner); }

// An MPLS label entry: label, bottom-of-stack bit, TTL 64.
Bytes Label(std::uint32_t label, bool bottom) {
  // The label takes the top 20 bits, the bottom-of-stack bit is 0x100 and the TTL the low byte;
  // the three traffic class bits stay zero. Label 200 at the bottom gives 0x000C8140, label 100
  // above it 0x00064040.
  const std::uint32_t entry = label << 12 | (bottom ? 0x100u : 0u) | 64u;
  Bytes bytes;
  Put32(bytes, entry);
  return bytes;
}

// A PPPoE session header: version and type 1, code 0 for session data, session 0x1234, then the
// length and the PPP protocol.
Bytes Pppoe(std::uint16_t protocol, const Bytes& packet) {
  Bytes header{0x11, 0x00, 0x12, 0x34};
  // The PPPoE length counts the two protocol bytes as well as the packet, so a packet of 100 bytes
  // is announced as 102. Without the 2 the packet would appear to end two bytes early.
  Put16(header, static_cast<std::uint32_t>(packet.size() + 2));
  Put16(header, protocol);
  return Join(header, packet);
}

// One frame and how to read it. `link` is what the parser is told and `dlt` what a capture file's
// header says; they must name the same link layer, or the parser tests and the capture tests would
// read the frame differently.
struct Case {
  const char* name;
  LinkLayer link;
  int dlt;
  Bytes frame;
  bool ipv6;  // of the datagram inside
};

const Address kFrom4 = Ipv4(10, 0, 0, 1, 5060);
const Address kTo4 = Ipv4(10, 0, 0, 2, 5062);
const Address kFrom6 = Ipv6(1, 5060);
const Address kTo6 = Ipv6(2, 5062);
// The outer addresses go into IP headers alone, so their port of 0 is never written. They come
// from other ranges or end in other numbers than the inner ones, so the endpoint checks can tell
// the two layers apart.
const Address kOuter4a = Ipv4(192, 0, 2, 7, 0);
const Address kOuter4b = Ipv4(192, 0, 2, 8, 0);
const Address kOuter6a = Ipv6(7, 0);
const Address kOuter6b = Ipv6(8, 0);

// Built once and returned by reference, so comparisons and size calculations share the same 54
// bytes.
const Bytes& Payload() {
  static const Bytes payload = [] {
    const std::string sip = "OPTIONS sip:b@example.com SIP/2.0\r\nCall-ID: tunnel\r\n\r\n";
    return Bytes(sip.begin(), sip.end());
  }();
  return payload;
}

Bytes Inner4() { return UdpPacket(kFrom4, kTo4, Payload()); }
Bytes Inner6() { return UdpPacket(kFrom6, kTo6, Payload()); }

// A TCP segment of the payload at sequence number 1000, in IP.
Bytes TcpPacket(const Address& from, const Address& to) {
  Bytes segment;
  // The fixed fields are 2 + 2 + 4 + 4 + 8 = 20 bytes, which must agree with the 0x50 below: a
  // data offset of five 32-bit words. Options added here would need a larger offset, or they would
  // be read as payload.
  Put16(segment, from.port);
  Put16(segment, to.port);
  Put32(segment, 1000);
  Put32(segment, 0);
  segment.insert(segment.end(), {0x50, 0x10, 0xFF, 0xFF, 0, 0, 0, 0});  // 20 bytes, ACK
  return IpPacket(from, to, 6, Join(segment, Payload()));
}

// Each case around the IPv4 packet `in4` or the IPv6 packet `in6`.
std::vector<Case> Cases(const Bytes& in4 = Inner4(), const Bytes& in6 = Inner6()) {
  // Flags 0xB0 announce a checksum (0x80), a key (0x20) and a sequence number (0x10), and 0x86DD
  // an IPv6 packet. Each flag adds four bytes, hence the 12 filler bytes, so the inner packet
  // starts at offset 16. The parser has to find it from the flags.
  Bytes greChecksumKeySequence{0xB0, 0x00, 0x86, 0xDD};
  greChecksumKeySequence.insert(greChecksumKeySequence.end(), 12, 0x5A);
  // The wrapping stays the same whatever `in4` and `in6` hold, so passing TCP packets turns the
  // whole table into TCP cases. `ipv6` follows the inner packet: IPv6 in IPv4 is true although the
  // outer header is IPv4. The NULL cases cover both byte orders of the family word, and 24, 28 and
  // 30 are the values different BSD systems use for IPv6.
  return {
      {"IPv4 in IPv4", LinkLayer::Ethernet, kDltEthernet, EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 4, in4)),
       false},
      {"IPv6 in IPv4", LinkLayer::Ethernet, kDltEthernet, EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 41, in6)),
       true},
      {"IPv6 in IPv6", LinkLayer::Ethernet, kDltEthernet, EthernetFrame(0x86DD, IpPacket(kOuter6a, kOuter6b, 41, in6)),
       true},
      {"IPv4 in IPv6", LinkLayer::Ethernet, kDltEthernet, EthernetFrame(0x86DD, IpPacket(kOuter6a, kOuter6b, 4, in4)),
       false},
      {"GRE carrying IPv4", LinkLayer::Ethernet, kDltEthernet,
       EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 47, Join({0x00, 0x00, 0x08, 0x00}, in4))), false},
      {"GRE with checksum, key and sequence carrying IPv6", LinkLayer::Ethernet, kDltEthernet,
       EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 47, Join(greChecksumKeySequence, in6))), true},
      {"GRE with a key carrying Ethernet", LinkLayer::Ethernet, kDltEthernet,
       EthernetFrame(0x86DD, IpPacket(kOuter6a, kOuter6b, 47,
                                      Join({0x20, 0x00, 0x65, 0x58, 0, 0, 0, 9}, EthernetFrame(0x0800, in4)))),
       false},
      {"VXLAN over IPv4", LinkLayer::Ethernet, kDltEthernet,
       EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 17, Udp(49152, 4789, Vxlan(EthernetFrame(0x0800, in4))))),
       false},
      {"VXLAN over IPv6", LinkLayer::Ethernet, kDltEthernet,
       EthernetFrame(0x86DD, IpPacket(kOuter6a, kOuter6b, 17, Udp(49152, 4789, Vxlan(EthernetFrame(0x86DD, in6))))),
       true},
      {"MPLS two labels", LinkLayer::Ethernet, kDltEthernet,
       EthernetFrame(0x8847, Join(Join(Label(100, false), Label(200, true)), in4)), false},
      {"MPLS multicast", LinkLayer::Ethernet, kDltEthernet, EthernetFrame(0x8848, Join(Label(300, true), in6)), true},
      {"PPPoE IPv4", LinkLayer::Ethernet, kDltEthernet, EthernetFrame(0x8864, Pppoe(0x0021, in4)), false},
      {"PPPoE IPv6", LinkLayer::Ethernet, kDltEthernet, EthernetFrame(0x8864, Pppoe(0x0057, in6)), true},
      {"NULL, little-endian IPv4", LinkLayer::Null, kDltNull, Join({2, 0, 0, 0}, in4), false},
      {"NULL, little-endian IPv6 (24)", LinkLayer::Null, kDltNull, Join({24, 0, 0, 0}, in6), true},
      {"NULL, big-endian IPv6 (30)", LinkLayer::Null, kDltNull, Join({0, 0, 0, 30}, in6), true},
      {"LOOP IPv4", LinkLayer::Loop, kDltLoop, Join({0, 0, 0, 2}, in4), false},
      {"LOOP IPv6 (28)", LinkLayer::Loop, kDltLoop, Join({0, 0, 0, 28}, in6), true},
      {"PPP with address and control", LinkLayer::Ppp, kDltPpp, Join({0xFF, 0x03, 0x00, 0x21}, in4), false},
      {"PPP without them", LinkLayer::Ppp, kDltPpp, Join({0x00, 0x57}, in6), true},
  };
}

// Copies all 16 address bytes for either version, so Address and Endpoint must keep an IPv4
// address in the same place.
Endpoint Expected(const Address& address) {
  Endpoint endpoint;
  endpoint.ipv6 = address.ipv6;
  std::copy(address.bytes, address.bytes + 16, endpoint.address);
  endpoint.port = address.port;
  return endpoint;
}

TEST(PacketTunnels, EachCarriesTheSameDatagram) {
  for (const Case& c : Cases()) {
    UdpDatagram datagram;
    // An assertion that ends the test, because the checks below follow the payload pointer, which
    // means nothing after a failed parse.
    ASSERT_EQ(PacketFault::None, ParseFrame(c.link, c.frame.data(), c.frame.size(), &datagram)) << c.name;
    EXPECT_EQ(Expected(c.ipv6 ? kFrom6 : kFrom4), datagram.source) << c.name;
    EXPECT_EQ(Expected(c.ipv6 ? kTo6 : kTo4), datagram.destination) << c.name;
    EXPECT_EQ(Payload(), Bytes(datagram.payload, datagram.payload + datagram.size)) << c.name;
    EXPECT_EQ(Payload().size(), datagram.wireSize) << c.name;
    TcpSegment segment;
    // The TCP parser must get through the same wrapping and then refuse the datagram as NotTcp;
    // any other fault would mean it stopped on the way.
    EXPECT_EQ(PacketFault::NotTcp, ParseTcpFrame(c.link, c.frame.data(), c.frame.size(), &segment)) << c.name;
  }
}

TEST(PacketTunnels, EachCarriesTheSameSegment) {
  for (const Case& c : Cases(TcpPacket(kFrom4, kTo4), TcpPacket(kFrom6, kTo6))) {
    TcpSegment segment;
    ASSERT_EQ(PacketFault::None, ParseTcpFrame(c.link, c.frame.data(), c.frame.size(), &segment)) << c.name;
    EXPECT_EQ(Expected(c.ipv6 ? kFrom6 : kFrom4), segment.source) << c.name;
    EXPECT_EQ(Expected(c.ipv6 ? kTo6 : kTo4), segment.destination) << c.name;
    EXPECT_EQ(1000u, segment.sequence) << c.name;
    EXPECT_EQ(Payload(), Bytes(segment.payload, segment.payload + segment.size)) << c.name;
    UdpDatagram datagram;
    // In the VXLAN cases the outer packet is UDP, yet NotUdp is expected: the innermost transport
    // decides, not the first one met.
    EXPECT_EQ(PacketFault::NotUdp, ParseFrame(c.link, c.frame.data(), c.frame.size(), &datagram)) << c.name;
  }
}

// Cut short at every byte, a frame is refused; cut by a snap length (its
// length on the wire known), it is read as far as its headers are whole,
// and never past the bytes there are.
TEST(PacketTunnels, CutShortAtEveryByte) {
  for (const Case& c : Cases()) {
    // Holds because the payload ends the frame with nothing after it; a trailer or padding in a
    // case would shift this boundary.
    const std::size_t headers = c.frame.size() - Payload().size();
    // Starts at zero bytes, where data() of the empty vector may be null, so the parser must check
    // the size before it reads.
    for (std::size_t cut = 0; cut < c.frame.size(); ++cut) {
      const Bytes shorter(c.frame.begin(), c.frame.begin() + static_cast<long>(cut));
      UdpDatagram datagram;
      // With no wire length given, the bytes present count as the whole frame. A cut inside the
      // payload must then be refused too, since the headers promise more than there is.
      EXPECT_NE(PacketFault::None, ParseFrame(c.link, shorter.data(), shorter.size(), &datagram)) << c.name << cut;
      // The last argument is the frame's length on the wire, which tells the parser that the
      // missing bytes were cut by the capture and not by the sender.
      const PacketFault snapped = ParseFrame(c.link, shorter.data(), shorter.size(), &datagram, c.frame.size());
      // With 62 bytes of headers and a cut at 70, `size` is 8 while `wireSize` stays 54. A cut
      // exactly at the end of the headers is still read, with a size of 0.
      if (cut >= headers) {
        ASSERT_EQ(PacketFault::None, snapped) << c.name << " " << cut;
        EXPECT_EQ(cut - headers, datagram.size) << c.name << " " << cut;
        EXPECT_EQ(Payload().size(), datagram.wireSize) << c.name << " " << cut;
      } else if (snapped == PacketFault::None) {
        // Which fault a cut header gives is left open; reading it as whole is the one failure.
        ADD_FAILURE() << c.name << ": headers cut at " << cut << " read as whole";
      }
    }
  }
}

// IPv4 in IPv4 `depth` times around the datagram, in an Ethernet frame.
Bytes Nested(int depth) {
  // Wraps from the inside out, one IP header a turn, so depth 0 is the plain datagram in Ethernet.
  Bytes packet = Inner4();
  for (int i = 0; i < depth; ++i) {
    packet = IpPacket(kOuter4a, kOuter4b, 4, packet);
  }
  return EthernetFrame(0x0800, packet);
}

TEST(PacketTunnels, NestingIsBounded) {
  UdpDatagram datagram;
  // Four levels are the deepest read and five the first refused, so this pair pins the limit from
  // both sides and must change with it.
  const Bytes four = Nested(4);
  EXPECT_EQ(PacketFault::None, ParseFrame(LinkLayer::Ethernet, four.data(), four.size(), &datagram));
  const Bytes five = Nested(5);
  EXPECT_EQ(PacketFault::TooDeep, ParseFrame(LinkLayer::Ethernet, five.data(), five.size(), &datagram));
  // Each kind of encapsulation counts: MPLS, GRE, VXLAN and IP in IP are
  // four, and PPPoE inside them a fifth.
  const auto wrapped = [](const Bytes& inVxlan) {
    // The source port is 1 here and 49152 in the table, so VXLAN has to be recognised by its
    // destination port.
    const Bytes vxlan = IpPacket(kOuter4a, kOuter4b, 17, Udp(1, 4789, Vxlan(inVxlan)));
    const Bytes gre = IpPacket(kOuter4a, kOuter4b, 47, Join({0x00, 0x00, 0x08, 0x00}, vxlan));
    // The Ethernet header inside VXLAN is no level of its own; otherwise the mixed frame of four
    // would already be refused.
    return EthernetFrame(0x8847, Join(Label(1, true), gre));
  };
  const Bytes ipInIp = IpPacket(kOuter4a, kOuter4b, 4, Inner4());
  const Bytes mixedFour = wrapped(EthernetFrame(0x0800, ipInIp));
  ASSERT_EQ(PacketFault::None, ParseFrame(LinkLayer::Ethernet, mixedFour.data(), mixedFour.size(), &datagram));
  EXPECT_EQ(Expected(kFrom4), datagram.source);
  const Bytes mixedFive = wrapped(EthernetFrame(0x8864, Pppoe(0x0021, ipInIp)));
  EXPECT_EQ(PacketFault::TooDeep, ParseFrame(LinkLayer::Ethernet, mixedFive.data(), mixedFive.size(), &datagram));
}

TEST(PacketTunnels, WhatIsNotReadSaysSo) {
  struct Refused {
    const char* name;
    LinkLayer link;
    Bytes frame;
    PacketFault fault;
  };
  const Bytes in4 = Inner4();
  // Neither label has the bottom bit and the frame ends after them, so the parser runs out of
  // bytes looking for the bottom. That is why Truncated is expected here and NotUdp in the other
  // cases.
  Bytes bottomless = EthernetFrame(0x8847, Join(Label(1, false), Label(2, false)));
  // NotUdp covers what is complete but not followed. The version of GRE sits in the low bits of
  // its second byte, and an MPLS payload is told by its first four bits, here 0 and neither 4 nor
  // 6. The discovery case puts code 0x09 where session data has 0. LOOP is read in network order
  // alone, so {2, 0, 0, 0} is no known family there, though NULL takes it as IPv4.
  const std::vector<Refused> cases{
      {"GRE version 1", LinkLayer::Ethernet,
       EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 47, Join({0x00, 0x01, 0x08, 0x00}, in4))),
       PacketFault::NotUdp},
      {"GRE of another protocol", LinkLayer::Ethernet,
       EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 47, Join({0x00, 0x00, 0x88, 0xBE}, in4))),
       PacketFault::NotUdp},
      {"MPLS stack without a bottom", LinkLayer::Ethernet, bottomless, PacketFault::Truncated},
      {"MPLS of neither IP version", LinkLayer::Ethernet, EthernetFrame(0x8847, Join(Label(1, true), {0, 0, 0, 0})),
       PacketFault::NotUdp},
      {"PPPoE discovery", LinkLayer::Ethernet, EthernetFrame(0x8864, Join({0x11, 0x09}, Pppoe(0x0021, in4))),
       PacketFault::NotUdp},
      {"PPPoE of LCP", LinkLayer::Ethernet, EthernetFrame(0x8864, Pppoe(0xC021, in4)), PacketFault::NotUdp},
      {"NULL of another family", LinkLayer::Null, Join({7, 0, 0, 0}, in4), PacketFault::NotUdp},
      {"LOOP in host order", LinkLayer::Loop, Join({2, 0, 0, 0}, in4), PacketFault::NotUdp},
      {"PPP of LCP", LinkLayer::Ppp, Join({0xFF, 0x03, 0xC0, 0x21}, in4), PacketFault::NotUdp},
  };
  for (const Refused& c : cases) {
    UdpDatagram datagram;
    EXPECT_EQ(c.fault, ParseFrame(c.link, c.frame.data(), c.frame.size(), &datagram)) << c.name;
  }
  // A datagram to VXLAN's port without its flag is an ordinary datagram.
  const Bytes plain =
      EthernetFrame(0x0800, IpPacket(kOuter4a, kOuter4b, 17, Udp(49152, 4789, Join(Bytes(8, 0), Payload()))));
  UdpDatagram datagram;
  ASSERT_EQ(PacketFault::None, ParseFrame(LinkLayer::Ethernet, plain.data(), plain.size(), &datagram));
  // The port of the outer header: without the flag the eight zero bytes are part of the payload,
  // and nothing is unwrapped.
  EXPECT_EQ(4789, datagram.destination.port);
}

// Empties the folder first, so files of an earlier run cannot be read by mistake. Tests must use
// different names, since a second call with the same one deletes what the first wrote.
std::string Folder(const std::string& name) {
  const std::string folder = std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/packet_tunnel_" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The datagrams a scan of a capture hands on.
class Datagrams : public FrameObserver {
 public:
  void Datagram(const UdpDatagram& datagram, const FramePlace&) override {
    // Copies the bytes, so they can be compared after the scan whatever becomes of its buffer.
    payloads.emplace_back(datagram.payload, datagram.payload + datagram.size);
    sources.push_back(datagram.source);
  }
  // Segments are dropped, so a frame wrongly taken for TCP shows as a payload missing from the
  // count.
  void Segment(const TcpSegment&, const FramePlace&) override {}
  std::vector<Bytes> payloads;
  std::vector<Endpoint> sources;
};

// The cases' frames of one link type, as a pcap file's frames.
std::vector<CapturedFrame> FramesOf(int dlt) {
  // Keeps the order of the table, which lets the tshark test match output lines to frames by
  // index.
  std::vector<CapturedFrame> frames;
  for (const Case& c : Cases()) {
    if (c.dlt == dlt) {
      // The size is taken before the frame is added, so times run 1.00, 1.02, 1.04 and so on.
      frames.push_back({1.0 + 0.02 * static_cast<double>(frames.size()), c.frame});
    }
  }
  return frames;
}

// A failed ASSERT here leaves this helper and not the test that called it, so the caller goes on
// to its next file. `what` names the file in each message.
void ExpectReadWhole(const std::string& path, std::size_t frames, const std::string& what) {
  FrameScan scan;
  std::string error;
  ASSERT_TRUE(scan.Open(path, &error, CaptureReading::Placed)) << what << ": " << error;
  Datagrams datagrams;
  scan.Add(datagrams);
  scan.Run();
  EXPECT_EQ(frames, scan.counts().frames) << what;
  // Frames that are skipped or refused are counted and not reported as errors, so these counts
  // must be zero as well as the number of payloads right.
  EXPECT_EQ(0u, scan.counts().notUdp) << what;
  EXPECT_EQ(0u, scan.counts().malformed) << what;
  EXPECT_EQ("", scan.warning()) << what;
  ASSERT_EQ(frames, datagrams.payloads.size()) << what;
  for (const Bytes& payload : datagrams.payloads) {
    EXPECT_EQ(Payload(), payload) << what;
  }
}

TEST(Capture, EachLinkTypeReadWhole) {
  const std::string folder = Folder("link_types");
  PcapngWriter pcapng(false);
  std::size_t all = 0;
  // A pcapng packet names its interface by the position of that interface's description, counted
  // from 0. This counter must therefore advance once for each Interface() call.
  std::uint32_t interface = 0;
  for (const int dlt : {kDltEthernet, kDltNull, kDltPpp, kDltLoop}) {
    const std::vector<CapturedFrame> frames = FramesOf(dlt);
    ASSERT_FALSE(frames.empty());
    const std::string path = folder + "/link" + std::to_string(dlt) + ".pcap";
    ASSERT_TRUE(WriteCapture(path, dlt, frames));
    ExpectReadWhole(path, frames.size(), path);
    // Read plain, through libpcap, too.
    FrameScan plain;
    std::string error;
    ASSERT_TRUE(plain.Open(path, &error, CaptureReading::Plain)) << error;
    Datagrams datagrams;
    plain.Add(datagrams);
    plain.Run();
    EXPECT_EQ(frames.size(), datagrams.payloads.size()) << path;
    // The description has to precede the packets that refer to it. As each one brings its own link
    // type, the combined file makes the reader choose the link layer frame by frame.
    pcapng.Interface(static_cast<std::uint16_t>(dlt), false);
    for (const CapturedFrame& frame : frames) {
      // Times start again at 1.00 for each link type: the 13 Ethernet frames end at 1.24 and the
      // NULL frames then begin at 1.00, so the combined file is not in time order.
      pcapng.Enhanced(interface, frame.time, frame.bytes);
    }
    ++interface;
    all += frames.size();
  }
  const std::string path = folder + "/all.pcapng";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before it is opened for reading below.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pcapng.bytes().data()), static_cast<std::streamsize>(pcapng.bytes().size()));
  ExpectReadWhole(path, all, path);
}

// Where tshark is installed, it finds the same ports in every frame.
TEST(Capture, TunnelsAsTsharkReadsThem) {
  if (RunCommand("command -v tshark >/dev/null 2>&1").status != 0) {
    GTEST_SKIP() << "tshark is not installed";
  }
  const std::string folder = Folder("tshark");
  for (const int dlt : {kDltEthernet, kDltNull, kDltPpp, kDltLoop}) {
    const std::vector<CapturedFrame> frames = FramesOf(dlt);
    const std::string path = folder + "/link" + std::to_string(dlt) + ".pcap";
    ASSERT_TRUE(WriteCapture(path, dlt, frames));
    // `occurrence=l` prints the last value of a field in a frame, the innermost one; otherwise
    // VXLAN frames would give the outer UDP ports. Errors are discarded so that no warning is
    // taken for a frame's line.
    const RunResult run = RunCommand("tshark -r '" + path +
                                     "' -T fields -E occurrence=l -e ip.src -e ipv6.src -e udp.srcport"
                                     " -e udp.dstport 2>/dev/null");
    ASSERT_EQ(0, run.status) << run.output;
    LinkLayer link = LinkLayer::Ethernet;
    ASSERT_TRUE(KnownLinkType(dlt, &link));
    std::istringstream lines(run.output);
    std::string line;
    std::size_t index = 0;
    for (; std::getline(lines, line); ++index) {
      // Guards the index below against more lines than frames; the check after the loop catches
      // fewer.
      ASSERT_LT(index, frames.size()) << line;
      UdpDatagram datagram;
      const Bytes& frame = frames[index].bytes;
      ASSERT_EQ(PacketFault::None, ParseFrame(link, frame.data(), frame.size(), &datagram));
      std::vector<std::string> fields;
      std::istringstream split(line);
      // Splitting at tabs keeps an empty field before a tab, so a frame without IPv4 still gives
      // four fields, the first one empty, and the columns stay in place.
      for (std::string field; std::getline(split, field, '\t');) {
        fields.push_back(field);
      }
      ASSERT_EQ(4u, fields.size()) << path << " frame " << index << ": " << line;
      const std::string text = EndpointText(datagram.source);
      const std::string host =
          datagram.source.ipv6 ? text.substr(1, text.find(']') - 1) : text.substr(0, text.find(':'));
      // Where the IP versions are mixed, both address columns are filled and one holds the outer
      // address, so the inner version picks the column.
      EXPECT_EQ(host, fields[datagram.source.ipv6 ? 1 : 0]) << path << " frame " << index;
      EXPECT_EQ(std::to_string(datagram.source.port), fields[2]) << path << " frame " << index;
      EXPECT_EQ(std::to_string(datagram.destination.port), fields[3]) << path << " frame " << index;
    }
    EXPECT_EQ(frames.size(), index) << path;
  }
}

}  // namespace
