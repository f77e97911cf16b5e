// Calls as they travel: RTP in captures the test writes itself from the
// speech fixture, with a table of network faults, read by the packet
// parser, the capture reader and spectrum-render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/captures.h"
#include "support/read_all.h"
#include "support/run_tool.h"
#include "support/signals.h"
#include "media/audio/g711.h"
#include "media/rtp/capture_audio.h"
#include "media/rtp/capture_streams.h"
#include "media/rtp/rtp_packet.h"
#include "apps/common/png_image.h"
#include "media/rtp/rtcp_packet.h"
#include "media/rtp/receive_figures.h"
#include "media/rtp/rtp_timeline.h"
#include "media/rtp/telephone_event.h"
#include "apps/spectrum-render/report/report_picture.h"
#include "spectrum_analyzer.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr std::size_t kPacketSamples = 160;

// --- the packet parser -----------------------------------------------------

struct RtpCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  PacketFault fault;
  std::size_t payloadAt;  // where the payload starts, when it parses
  std::size_t payloadSize;
};

std::vector<std::uint8_t> Header(std::uint8_t first, std::vector<std::uint8_t> rest = {}) {
  std::vector<std::uint8_t> bytes{first, 0, 0, 1, 0, 0, 0, 160, 0x1A, 0x2B, 0x3C, 0x4D};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

TEST(PacketParser, RtpHeadersOfEveryShape) {
  const std::vector<RtpCase> cases{
      {"plain", Header(0x80, {1, 2, 3}), PacketFault::None, 12, 3},
      {"two CSRCs", Header(0x82, {0, 0, 0, 1, 0, 0, 0, 2, 9}), PacketFault::None, 20, 1},
      {"extension of one word", Header(0x90, {0xBE, 0xDE, 0, 1, 7, 7, 7, 7, 5, 6}), PacketFault::None, 20, 2},
      {"padding of two", Header(0xA0, {1, 2, 3, 0, 2}), PacketFault::None, 12, 3},
      {"all three", Header(0xB1, {0, 0, 0, 9, 0, 0, 0, 0, 4, 1}), PacketFault::None, 20, 1},
      {"short", {0x80, 0, 0, 1}, PacketFault::Truncated, 0, 0},
      {"empty", {}, PacketFault::Truncated, 0, 0},
      {"version 1", Header(0x40, {1}), PacketFault::NotRtp, 0, 0},
      {"version 0", Header(0x00, {1}), PacketFault::NotRtp, 0, 0},
      {"short version 3", {0xC0, 1}, PacketFault::NotRtp, 0, 0},
      {"no payload", Header(0x80), PacketFault::EmptyPayload, 0, 0},
      {"padding only", Header(0xA0, {0, 0, 3}), PacketFault::EmptyPayload, 0, 0},
      {"padding past the payload", Header(0xA0, {1, 9}), PacketFault::BadPadding, 0, 0},
      {"padding of zero", Header(0xA0, {1, 0}), PacketFault::BadPadding, 0, 0},
      {"CSRCs past the packet", Header(0x8F, {1, 2, 3, 4}), PacketFault::BadCsrc, 0, 0},
      {"extension header cut", Header(0x90, {0xBE, 0xDE}), PacketFault::BadExtension, 0, 0},
      {"extension past the packet", Header(0x90, {0xBE, 0xDE, 0xFF, 0xFF, 1}), PacketFault::BadExtension, 0, 0},
  };
  for (const RtpCase& c : cases) {
    RtpPacket packet;
    // A copy of exactly the packet's size, so that a read past it is caught.
    const std::vector<std::uint8_t> bytes = c.bytes;
    EXPECT_EQ(c.fault, ParseRtp(bytes.data(), bytes.size(), &packet)) << c.name;
    if (c.fault == PacketFault::None) {
      EXPECT_EQ(bytes.data() + c.payloadAt, packet.payload) << c.name;
      EXPECT_EQ(c.payloadSize, packet.size) << c.name;
      EXPECT_EQ(0x1A2B3C4Du, packet.ssrc) << c.name;
      EXPECT_EQ(1, packet.sequence) << c.name;
      EXPECT_EQ(160u, packet.timestamp) << c.name;
    }
  }
}

// RTCP on the RTP port: told apart from RTP, and its goodbyes found in a
// compound packet; a packet whose lengths run past its bytes is refused.
TEST(PacketParser, RtcpGoodbyes) {
  struct ByeCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool parses;
    std::vector<std::uint32_t> ssrcs;
  };
  std::vector<std::uint8_t> longer = RtcpGoodbyeBytes(1, {0x1234ABCD});
  longer[3] = 9;  // the receiver report claims 40 bytes of 12
  std::vector<std::uint8_t> tooMany = RtcpGoodbyeBytes(1, {7});
  tooMany[8] = 0x83;  // three sources in a BYE of one word
  const std::vector<ByeCase> cases{
      {"report then goodbye", RtcpGoodbyeBytes(1, {0x1234ABCD}), true, {0x1234ABCD}},
      {"goodbye for two", RtcpGoodbyeBytes(1, {5, 6}), true, {5, 6}},
      {"goodbye for none", RtcpGoodbyeBytes(1, {}), true, {}},
      {"a length past the packet", longer, false, {}},
      {"more sources than words", tooMany, false, {}},
      {"cut in a header", {0x80, 201, 0}, false, {}},
  };
  for (const ByeCase& c : cases) {
    const std::vector<std::uint8_t> bytes = c.bytes;  // exactly its size, so a read past it is caught
    EXPECT_TRUE(IsRtcp(bytes.data(), bytes.size())) << c.name;
    std::vector<std::uint32_t> ssrcs{99};
    EXPECT_EQ(c.parses, RtcpByeSources(bytes.data(), bytes.size(), &ssrcs)) << c.name;
    EXPECT_EQ(c.ssrcs, ssrcs) << c.name;
  }
  for (const std::uint8_t payloadType : {0, 8, 0x80, 0x88, 101, 0xBF, 0xE0, 0xE5}) {
    const std::vector<std::uint8_t> rtp = RtpPacketBytes(payloadType, 1, 160, 7, {1, 2});
    EXPECT_FALSE(IsRtcp(rtp.data(), rtp.size())) << "RTP with marker and type byte " << int(payloadType);
  }
  for (const std::uint8_t packetType : {192, 223}) {  // the ends of RTCP's range
    const std::vector<std::uint8_t> rtcp{0x80, packetType, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(IsRtcp(rtcp.data(), rtcp.size())) << int(packetType);
  }
}

// RFC 4733 event payloads: four bytes, of any event (keys 0 to 16, flash
// the last, tones beyond), the end bit apart from the reserved one and
// the volume.
TEST(PacketParser, TelephoneEventPayloads) {
  struct EventCase {
    std::vector<std::uint8_t> bytes;
    bool parses;
    std::uint8_t event;
    bool end;
    std::uint8_t volume;
    std::uint16_t duration;
    char digit;  // of the event
  };
  for (const EventCase& c : {
           EventCase{{11, 0x0A, 0x01, 0x40}, true, 11, false, 10, 320, '#'},
           EventCase{{16, 0xFF, 0x00, 0xA0}, true, 16, true, 63, 160, '!'},
           EventCase{{10, 0x80, 0xFF, 0xFF}, true, 10, true, 0, 65535, '*'},
           EventCase{{17, 0x0A, 0x01, 0x40}, true, 17, false, 10, 320, '?'},
           EventCase{{32, 0x8A, 0x3E, 0x80}, true, 32, true, 10, 16000, '?'},  // ANS
           EventCase{{255, 0x00, 0x00, 0x00}, true, 255, false, 0, 0, '?'},
           EventCase{{5, 0x0A, 0x01}, false, 0, false, 0, 0, '?'},
           EventCase{{5, 0x0A, 0x01, 0x40, 0}, false, 0, false, 0, 0, '?'},
       }) {
    const std::vector<std::uint8_t> bytes = c.bytes;  // exactly its size
    TelephoneEventPayload payload;
    ASSERT_EQ(c.parses, ParseTelephoneEvent(bytes.data(), bytes.size(), &payload)) << int(bytes[0]) << " of " << bytes.size();
    if (c.parses) {
      EXPECT_EQ(c.digit, DtmfDigit(payload.event));
      EXPECT_EQ(c.event, payload.event);
      EXPECT_EQ(c.end, payload.end);
      EXPECT_EQ(c.volume, payload.volume);
      EXPECT_EQ(c.duration, payload.duration);
    }
  }
  EXPECT_EQ('?', DtmfDigit(17));
}

TEST(PacketParser, TelephoneEventNames) {
  const std::vector<std::pair<int, std::string>> names{
      {0, "DTMF 0"}, {11, "DTMF #"}, {15, "DTMF D"}, {16, "flash"}, {17, "event 17"}, {22, "event 22"},
      {23, "CRdSeg"}, {28, "V8bISeg"}, {31, "V21H300"}, {32, "ANS"}, {33, "/ANS"}, {34, "ANSam"}, {35, "/ANSam"},
      {36, "CNG"}, {37, "V.21 channel 1 '0' bit"}, {38, "V.21 channel 1 '1' bit"}, {39, "V.21 channel 2 '0' bit"},
      {40, "V.21 channel 2 '1' bit"}, {41, "event 41"}, {255, "event 255"}, {256, "no event"}, {-1, "no event"}};
  for (const auto& [event, name] : names) {
    EXPECT_EQ(name, TelephoneEventName(event)) << event;
  }
  EXPECT_TRUE(IsKeyEvent(16));
  EXPECT_FALSE(IsKeyEvent(17));
}

// An IPv6 frame in Ethernet with extension headers, each of a type and a
// length in bytes, between its IP header and what that carried.
std::vector<std::uint8_t> WithExtensions(std::vector<std::uint8_t> frame,
                                         const std::vector<std::pair<std::uint8_t, std::size_t>>& headers) {
  const std::size_t ip = 14;
  const std::uint8_t carried = frame[ip + 6];
  frame[ip + 6] = headers.front().first;
  std::vector<std::uint8_t> chain;
  for (std::size_t k = 0; k < headers.size(); ++k) {
    chain.push_back(k + 1 < headers.size() ? headers[k + 1].first : carried);
    chain.push_back(static_cast<std::uint8_t>(headers[k].second / 8 - 1));
    chain.insert(chain.end(), headers[k].second - 2, 0);
  }
  frame.insert(frame.begin() + static_cast<long>(ip + 40), chain.begin(), chain.end());
  const std::size_t length = (frame[ip + 4] << 8 | frame[ip + 5]) + chain.size();
  frame[ip + 4] = static_cast<std::uint8_t>(length >> 8);
  frame[ip + 5] = static_cast<std::uint8_t>(length);
  return frame;
}

TEST(PacketParser, FramesOfEachLinkLayerDownToTheirDatagram) {
  const Address from = Ipv4(10, 0, 0, 1, 5004);
  const Address to = Ipv4(10, 0, 0, 2, 5006);
  const std::vector<std::uint8_t> payload{1, 2, 3, 4, 5};
  struct FrameCase {
    const char* name;
    LinkLayer link;
    std::vector<std::uint8_t> frame;
  };
  std::vector<std::uint8_t> twoTags = UdpFrame(Framing::EthernetVlan, from, to, payload);
  twoTags.insert(twoTags.begin() + 12, {0x88, 0xA8, 0x00, 0x07});  // an outer 802.1ad tag
  const std::vector<std::uint8_t> ipv6 = UdpFrame(Framing::Ethernet, Ipv6(1, 5004), Ipv6(2, 5006), payload);
  const std::vector<FrameCase> cases{
      {"Ethernet", LinkLayer::Ethernet, UdpFrame(Framing::Ethernet, from, to, payload)},
      {"VLAN", LinkLayer::Ethernet, UdpFrame(Framing::EthernetVlan, from, to, payload)},
      {"two VLAN tags", LinkLayer::Ethernet, twoTags},
      {"Linux cooked", LinkLayer::LinuxCooked, UdpFrame(Framing::LinuxCooked, from, to, payload)},
      {"IPv6", LinkLayer::Ethernet, ipv6},
      {"IPv6 extension headers", LinkLayer::Ethernet, WithExtensions(ipv6, {{0, 8}, {43, 16}, {60, 24}})},
  };
  for (const FrameCase& c : cases) {
    UdpDatagram datagram;
    ASSERT_EQ(PacketFault::None, ParseFrame(c.link, c.frame.data(), c.frame.size(), &datagram)) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(datagram.payload, datagram.payload + datagram.size), payload) << c.name;
    EXPECT_EQ(5004, datagram.source.port) << c.name;
    EXPECT_EQ(5006, datagram.destination.port) << c.name;
    // Every frame cut short anywhere is refused, never read past its end.
    for (std::size_t cut = 0; cut < c.frame.size(); ++cut) {
      const std::vector<std::uint8_t> shorter(c.frame.begin(), c.frame.begin() + static_cast<long>(cut));
      EXPECT_NE(PacketFault::None, ParseFrame(c.link, shorter.data(), shorter.size(), &datagram)) << c.name << cut;
    }
  }
  EXPECT_EQ("10.0.0.1-5004", EndpointName(Endpoint{false, {10, 0, 0, 1}, 5004}));
  std::vector<std::uint8_t> fragment = UdpFrame(Framing::Ethernet, from, to, payload);
  fragment[14 + 6] = 0x20;  // more fragments
  UdpDatagram datagram;
  EXPECT_EQ(PacketFault::Fragment, ParseFrame(LinkLayer::Ethernet, fragment.data(), fragment.size(), &datagram));
  const std::vector<std::uint8_t> fragment6 = WithExtensions(ipv6, {{0, 8}, {44, 8}});
  EXPECT_EQ(PacketFault::Fragment, ParseFrame(LinkLayer::Ethernet, fragment6.data(), fragment6.size(), &datagram));
  std::vector<std::uint8_t> tcp = UdpFrame(Framing::Ethernet, from, to, payload);
  tcp[14 + 9] = 6;
  EXPECT_EQ(PacketFault::NotUdp, ParseFrame(LinkLayer::Ethernet, tcp.data(), tcp.size(), &datagram));
  struct Named {
    std::uint8_t payloadType;
    const char* name;
  };
  for (const Named n : {Named{0, "PCMU"}, Named{8, "PCMA"}, Named{13, "CN"}, Named{34, "H263"}, Named{35, "unassigned"},
                        Named{95, "unassigned"}, Named{96, "dynamic"}, Named{127, "dynamic"}}) {
    EXPECT_EQ(n.name, PayloadTypeName(n.payloadType)) << int(n.payloadType);
  }
}

// --- captures ---------------------------------------------------------------

RunResult RunRender(const std::string& arguments) {
  return RunCommand(std::string("'") + SPECTRUM_RENDER_PATH + "' 2>&1 " + arguments);
}


// The speech fixture as mu-law bytes, and as A-law bytes.
std::vector<std::uint8_t> SpeechMuLaw() {
  std::vector<std::uint8_t> bytes;
  for (const std::int16_t sample : Speech()) {
    bytes.push_back(CompandSample(sample));
  }
  return bytes;
}

std::vector<std::uint8_t> SpeechALaw() {
  std::vector<std::uint8_t> bytes;
  for (const std::int16_t sample : Speech()) {
    int best = 0;
    for (int byte = 1; byte < 256; ++byte) {
      if (std::abs(ExpandALaw(static_cast<std::uint8_t>(byte)) - sample) <
          std::abs(ExpandALaw(static_cast<std::uint8_t>(best)) - sample)) {
        best = byte;
      }
    }
    bytes.push_back(static_cast<std::uint8_t>(best));
  }
  return bytes;
}

// One stream of the capture and the faults the network gave it.
struct StreamPlan {
  Address from;
  Address to;
  std::uint32_t ssrc;
  std::uint8_t payloadType;
  Framing framing = Framing::Ethernet;
  std::vector<std::uint8_t> audio;
  std::set<std::size_t> lost;        // packets never sent
  std::set<std::size_t> duplicated;  // sent twice
  std::set<std::size_t> delayed;     // arrive three packets late
  std::size_t jumpAt = 0;            // from this packet on, the timestamps jump 20 s (0: never)
  double start = 0.0;
};

StreamPlan Plan(const Address& from, const Address& to, std::uint32_t ssrc, std::uint8_t payloadType, Framing framing,
                std::vector<std::uint8_t> audio) {
  StreamPlan plan;
  plan.from = from;
  plan.to = to;
  plan.ssrc = ssrc;
  plan.payloadType = payloadType;
  plan.framing = framing;
  plan.audio = std::move(audio);
  return plan;
}

std::size_t PacketsOf(const StreamPlan& plan) { return (plan.audio.size() + kPacketSamples - 1) / kPacketSamples; }

void AddStream(const StreamPlan& plan, std::vector<CapturedFrame>* frames) {
  const std::size_t packets = PacketsOf(plan);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < packets; ++i) {
    if (plan.lost.count(i) == 0) {
      order.push_back(i);
    }
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (plan.delayed.count(order[k]) != 0 && k + 3 < order.size()) {
      std::rotate(order.begin() + static_cast<long>(k), order.begin() + static_cast<long>(k) + 1,
                  order.begin() + static_cast<long>(k) + 4);
      k += 3;
    }
  }
  std::size_t slot = 0;
  for (const std::size_t i : order) {
    const std::size_t at = i * kPacketSamples;
    const std::vector<std::uint8_t> payload(plan.audio.begin() + static_cast<long>(at),
                                            plan.audio.begin() + static_cast<long>(std::min(plan.audio.size(), at + kPacketSamples)));
    const std::uint32_t timestamp =
        static_cast<std::uint32_t>(1000 + at + (plan.jumpAt != 0 && i >= plan.jumpAt ? 20 * 8000 : 0));
    const std::vector<std::uint8_t> rtp =
        RtpPacketBytes(plan.payloadType, static_cast<std::uint16_t>(65500 + i), timestamp, plan.ssrc, payload);
    const int copies = plan.duplicated.count(i) != 0 ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      frames->push_back({plan.start + 0.02 * static_cast<double>(slot++), UdpFrame(plan.framing, plan.from, plan.to, rtp)});
    }
  }
}

std::string Folder(const std::string& name) {
  const std::string folder = std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/rtp_" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::vector<CapturedFrame> Sorted(std::vector<CapturedFrame> frames) {
  std::stable_sort(frames.begin(), frames.end(),
                   [](const CapturedFrame& a, const CapturedFrame& b) { return a.time < b.time; });
  return frames;
}

// The call of the tests: mu-law one way, A-law the other with faults, and
// around them what a capture of a call holds besides.
struct Call {
  StreamPlan clean;
  StreamPlan faulty;
  StreamPlan other;   // payload type 18
  StreamPlan ipv6;
  std::string path;
};

Call WriteCall(const std::string& folder, std::size_t snap = 0) {
  Call call;
  call.clean = Plan(Ipv4(10, 0, 0, 1, 5004), Ipv4(10, 0, 0, 2, 5006), 0x1A2B3C4D, 0, Framing::Ethernet, SpeechMuLaw());
  call.faulty = Plan(Ipv4(10, 0, 0, 2, 5006), Ipv4(10, 0, 0, 1, 5004), 0x55667788, 8, Framing::EthernetVlan, SpeechALaw());
  // 10 % of the packets lost, in bursts of four.
  for (std::size_t burst = 20; burst + 4 < PacketsOf(call.faulty); burst += 40) {
    for (std::size_t i = burst; i < burst + 4; ++i) {
      call.faulty.lost.insert(i);
    }
  }
  call.faulty.duplicated = {5, 77, 150};
  call.faulty.delayed = {10, 110, 200};
  call.faulty.start = 0.005;
  call.other = Plan(Ipv4(10, 0, 0, 3, 7000), Ipv4(10, 0, 0, 1, 7002), 0x0BADF00D, 18, Framing::Ethernet,
                std::vector<std::uint8_t>(20 * kPacketSamples, 0x11));
  call.other.start = 0.01;
  std::vector<std::uint8_t> start = SpeechMuLaw();
  start.resize(160 * 100);
  call.ipv6 = Plan(Ipv6(1, 6000), Ipv6(2, 6002), 0xCAFE0001, 0, Framing::Ethernet, start);
  call.ipv6.jumpAt = 50;
  call.ipv6.start = 0.015;
  std::vector<CapturedFrame> frames;
  for (const StreamPlan* plan : {&call.clean, &call.faulty, &call.other, &call.ipv6}) {
    AddStream(*plan, &frames);
  }
  // A UDP flow that is not RTP, and a frame that is not IP.
  std::mt19937 random(3);
  for (int i = 0; i < 30; ++i) {
    std::vector<std::uint8_t> junk(static_cast<std::size_t>(20 + i));
    for (auto& byte : junk) {
      byte = static_cast<std::uint8_t>(random());
    }
    junk[0] = static_cast<std::uint8_t>(junk[0] & 0x3F);  // not version 2
    frames.push_back({0.3 * i, UdpFrame(Framing::Ethernet, Ipv4(10, 0, 0, 9, 53), Ipv4(10, 0, 0, 1, 4000), junk)});
  }
  frames.push_back({0.01, std::vector<std::uint8_t>(60, 0x00)});
  call.path = folder + (snap != 0 ? "/snapped.pcap" : "/call.pcap");
  EXPECT_TRUE(WriteCapture(call.path, DLT_EN10MB, Sorted(frames), snap));
  return call;
}

const CaptureStream* Find(const CaptureScan& scan, std::uint32_t ssrc) {
  for (const CaptureStream& stream : scan.streams) {
    if (stream.key.ssrc == ssrc) {
      return &stream;
    }
  }
  return nullptr;
}

TEST(Capture, CountsEachStreamExactly) {
  const Call call = WriteCall(Folder("counts"));
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(call.path, &scan, &error)) << error;
  ASSERT_EQ(4u, scan.streams.size());
  EXPECT_EQ(30u, scan.notRtp);
  EXPECT_EQ(1u, scan.notUdp);
  struct Expected {
    std::uint32_t ssrc;
    std::uint64_t packets, lost, duplicated, reordered;
    bool g711;
  };
  const std::size_t speechPackets = PacketsOf(call.clean);
  const std::size_t lost = call.faulty.lost.size();
  for (const Expected& e : {Expected{0x1A2B3C4D, speechPackets, 0, 0, 0, true},
                            Expected{0x55667788, speechPackets - lost + 3, lost, 3, 3, true},
                            Expected{0x0BADF00D, 20, 0, 0, 0, false}, Expected{0xCAFE0001, 100, 0, 0, 0, true}}) {
    const CaptureStream* stream = Find(scan, e.ssrc);
    ASSERT_NE(nullptr, stream) << std::hex << e.ssrc;
    EXPECT_EQ(e.packets, stream->statistics.packets()) << std::hex << e.ssrc;
    EXPECT_EQ(e.lost, stream->statistics.lost()) << std::hex << e.ssrc;
    EXPECT_EQ(e.duplicated, stream->statistics.duplicated()) << std::hex << e.ssrc;
    EXPECT_EQ(e.reordered, stream->statistics.reordered()) << std::hex << e.ssrc;
    EXPECT_EQ(e.g711, stream->g711()) << std::hex << e.ssrc;
  }
  const CaptureStream& clean = *Find(scan, 0x1A2B3C4D);
  EXPECT_EQ("10.0.0.1-5004_to_10.0.0.2-5006_ssrc1a2b3c4d", RtpStreamName(clean.key));
  EXPECT_NEAR(0.0, clean.statistics.jitterMs(), 0.01) << "evenly spaced, evenly stamped";
  EXPECT_NEAR(0.02 * (speechPackets - 1), clean.statistics.seconds(), 1e-6);
  EXPECT_EQ("2001:db8::1-6000_to_2001:db8::2-6002_ssrccafe0001", RtpStreamName(Find(scan, 0xCAFE0001)->key));
}

// A capture of the headers alone (snap length 60): the IP and UDP lengths
// say how long each packet was, so every IPv4 stream has the figures the
// whole capture gives; the audio is not there, so each G.711 stream's
// report is drawn over silence, with its network strip, and says so.
TEST(Capture, HeadersAloneGiveTheFiguresButNoAudio) {
  const std::string folder = Folder("snapped");
  const Call whole = WriteCall(folder);
  const Call snapped = WriteCall(folder, 60);
  CaptureScan all;
  CaptureScan headers;
  std::string error;
  ASSERT_TRUE(ScanCapture(whole.path, &all, &error)) << error;
  ASSERT_TRUE(ScanCapture(snapped.path, &headers, &error)) << error;
  EXPECT_EQ(3u, headers.streams.size()) << "IPv6's UDP header lies past 60 bytes";
  EXPECT_EQ(all.malformed + 100, headers.malformed);
  for (const std::uint32_t ssrc : {0x1A2B3C4Du, 0x55667788u, 0x0BADF00Du}) {
    const CaptureStream* a = Find(all, ssrc);
    const CaptureStream* h = Find(headers, ssrc);
    ASSERT_NE(nullptr, h) << std::hex << ssrc;
    EXPECT_EQ(a->statistics.packets(), h->statistics.packets()) << std::hex << ssrc;
    EXPECT_EQ(a->statistics.lost(), h->statistics.lost()) << std::hex << ssrc;
    EXPECT_EQ(a->statistics.duplicated(), h->statistics.duplicated()) << std::hex << ssrc;
    EXPECT_EQ(a->statistics.reordered(), h->statistics.reordered()) << std::hex << ssrc;
    EXPECT_DOUBLE_EQ(a->statistics.jitterMs(), h->statistics.jitterMs()) << std::hex << ssrc;
    EXPECT_EQ(a->payloadTypes, h->payloadTypes) << std::hex << ssrc;
    EXPECT_EQ(0u, a->cut);
    EXPECT_EQ(h->statistics.packets(), h->cut) << std::hex << ssrc;
  }
  const RunResult run = RunRender("--by-stream -o '" + folder + "/out' '" + snapped.path + "'");
  EXPECT_EQ(0, run.status) << run.output;
  for (const char* stream : {"ssrc1a2b3c4d", "ssrc55667788"}) {
    const std::regex line(std::string(stream) + ": RTP .* peak (-inf|-72\\.2) dBFS.*; audio not captured "
                          "\\(the capture kept only the headers of [0-9]+ of its packets\\)");
    EXPECT_TRUE(std::regex_search(run.output, line)) << stream << " over silence: " << run.output;
  }
  EXPECT_NE(std::string::npos, run.output.find("RTP 260 packets, 28 lost, 0 late, 3 duplicated, 3 reordered"))
      << run.output;
  // The report has the network strip a whole capture's has: the same size.
  ASSERT_EQ(0, RunRender("-q --by-stream -o '" + folder + "/whole' '" + whole.path + "'").status);
  const std::string name = "_10.0.0.2-5006_to_10.0.0.1-5004_ssrc55667788_report.png";
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  int wholeWidth = 0;
  int wholeHeight = 0;
  ASSERT_TRUE(ReadPng(folder + "/out/snapped" + name, &pixels, &width, &height));
  ASSERT_TRUE(ReadPng(folder + "/whole/call" + name, &pixels, &wholeWidth, &wholeHeight));
  // Both have the network strip, whose report is taller than a file's;
  // the findings listed under it differ.
  EXPECT_EQ(wholeWidth, width);
  EXPECT_GE(height, ReportLayout::kRtpHeight);
  EXPECT_GE(wholeHeight, ReportLayout::kRtpHeight);
}

TEST(RtpStatistics, JitterIsTheSmoothedTransitDeviation) {
  // One packet 16 ms late among packets on time: its transit differs from
  // the one before by 128 timestamp units, and the next one's again; each
  // difference moves the estimate by 1/16 of its distance from it.
  RtpStatistics step;
  const auto arrive = [&step](int i, double late) {
    step.Arrived(static_cast<std::uint16_t>(i), static_cast<std::uint32_t>(160 * i), 0.02 * i + late);
  };
  for (int i = 0; i < 5; ++i) {
    arrive(i, 0.0);
  }
  EXPECT_DOUBLE_EQ(0.0, step.jitterMs());
  arrive(5, 0.016);
  EXPECT_DOUBLE_EQ(128.0 / 16 / 8, step.jitterMs());
  arrive(6, 0.0);
  EXPECT_DOUBLE_EQ((8.0 + (128.0 - 8.0) / 16) / 8, step.jitterMs());
  arrive(7, 0.0);
  EXPECT_DOUBLE_EQ(15.5 * 15 / 16 / 8, step.jitterMs());
  // Arrivals alternately on time and 2 ms late: the estimate rises
  // towards 2 ms.
  RtpStatistics statistics;
  for (int i = 0; i < 400; ++i) {
    statistics.Arrived(static_cast<std::uint16_t>(i), static_cast<std::uint32_t>(160 * i), 0.02 * i + (i % 2) * 0.002);
  }
  EXPECT_NEAR(2.0, statistics.jitterMs(), 0.01);
  EXPECT_EQ(0u, statistics.lost());
}

// The mean of the estimate is over the gaps between packets: a stream's
// first packet (and a new run's) has none, and adds no zero to it.
TEST(RtpStatistics, JitterMeanIsOverTheGapsBetweenPackets) {
  RtpStatistics two;
  two.Arrived(0, 0, 0.0);
  two.Arrived(1, 160, 0.036);  // 16 ms late: D is 128, the estimate 8 (1 ms)
  EXPECT_DOUBLE_EQ(1.0, two.jitterMeanMs());
  EXPECT_DOUBLE_EQ(1.0, two.jitterMaxMs());
  two.Arrived(2, 320, 0.056);  // as late as the one before: D is 0
  EXPECT_DOUBLE_EQ((1.0 + 15.0 / 16) / 2, two.jitterMeanMs());
  RtpStatistics one;
  one.Arrived(7, 0, 0.0);
  EXPECT_DOUBLE_EQ(0.0, one.jitterMeanMs());
}

// RFC 3550's probation decides when a source is taken; once it is, the
// packets that came on probation count too: a loss, a duplicate or a
// reordering right after the first packet is counted as any later one.
TEST(RtpStatistics, PacketsOnProbationCountOnceTheSourceIsTaken) {
  struct ProbationCase {
    const char* name;
    std::vector<int> sequence;  // in arrival order
    std::uint64_t received, lost, duplicated, reordered, stray;
  };
  const auto after = [](std::vector<int> head, int from, int to) {
    for (int s = from; s <= to; ++s) {
      head.push_back(s);
    }
    return head;
  };
  const std::vector<ProbationCase> cases{
      {"in order", after({}, 100, 109), 10, 0, 0, 0, 0},
      {"lost after the first", after({100}, 102, 110), 10, 1, 0, 0, 0},
      {"two lost after the first", after({100}, 103, 111), 10, 2, 0, 0, 0},
      {"the first twice", after({100, 100}, 101, 109), 10, 0, 1, 0, 0},
      {"the first two swapped", after({101, 100}, 102, 109), 10, 0, 0, 1, 0},
      {"reordered on probation", after({100, 102, 101}, 103, 109), 10, 0, 0, 1, 0},
      {"across the wrap", after({65535, 1}, 2, 9), 10, 1, 0, 0, 0},
      {"a stray far before", after({9999}, 100, 109), 10, 0, 0, 0, 1},
  };
  for (const ProbationCase& c : cases) {
    RtpStatistics statistics;
    for (std::size_t i = 0; i < c.sequence.size(); ++i) {
      const auto place = static_cast<std::uint32_t>(c.sequence[i] - c.sequence[0]);
      statistics.Arrived(static_cast<std::uint16_t>(c.sequence[i]), 1000 + 160 * place, 0.02 * static_cast<double>(i));
    }
    EXPECT_EQ(c.sequence.size(), statistics.packets()) << c.name;
    EXPECT_EQ(c.received, statistics.received()) << c.name;
    EXPECT_EQ(c.lost, statistics.lost()) << c.name;
    EXPECT_EQ(c.received + c.lost, statistics.expected()) << c.name;
    EXPECT_EQ(c.duplicated, statistics.duplicated()) << c.name;
    EXPECT_EQ(c.reordered, statistics.reordered()) << c.name;
    EXPECT_EQ(c.stray, statistics.stray()) << c.name;
  }
}

// A sender whose clock runs 50 ppm fast: one slope through every stretch,
// whether its timestamps run on, jump back 30 s or forward 30 s, or its
// sequence and timestamps start again.
TEST(RtpStatistics, ClockSkewIsOneSlopeOverEveryStretch) {
  struct SkewCase {
    const char* name;
    std::uint32_t timestampStep;  // added to the timestamps from packet 100 on
    std::uint16_t sequenceStep;   // added to the sequence numbers from packet 100 on
  };
  const std::vector<SkewCase> cases{{"straight", 0, 0},
                                    {"timestamps 30 s back", static_cast<std::uint32_t>(-30 * 8000), 0},
                                    {"timestamps 30 s on", 30 * 8000, 0},
                                    {"sender restart", 123456789, 30000}};
  for (const SkewCase& c : cases) {
    RtpStatistics statistics;
    for (int i = 0; i < 600; ++i) {
      const bool after = i >= 300;
      statistics.Arrived(static_cast<std::uint16_t>(i + (after ? c.sequenceStep : 0)),
                         static_cast<std::uint32_t>(160 * i) + (after ? c.timestampStep : 0), 5.0 + 0.02 * i / (1 + 50e-6));
    }
    EXPECT_NEAR(50.0, statistics.skewPpm(), 0.01) << c.name;
    EXPECT_TRUE(statistics.skewMeasured()) << c.name;
    EXPECT_EQ(c.sequenceStep != 0 ? 1u : 0u, statistics.restarts()) << c.name;
  }
}

// The skew is given only over kRtpSkewMinSeconds and kRtpSkewMinPackets:
// a few packets' estimate is noise (a 1 ms wobble over 9 packets is
// thousands of ppm).
TEST(RtpStatistics, ClockSkewIsMeasuredOnlyOverALongEnoughStream) {
  struct LengthCase {
    int packets;
    double interval;  // seconds between packets
    const char* said;
  };
  const std::vector<LengthCase> cases{{9, 0.02, "clock skew not measured (under 10 s)"},
                                      {499, 0.02, "clock skew not measured (under 10 s)"},
                                      {502, 0.02, "clock skew +50.0 ppm"},
                                      {199, 0.06, "clock skew not measured (under 200 packets)"},
                                      {201, 0.06, "clock skew +50.0 ppm"}};
  for (const LengthCase& c : cases) {
    CaptureStream stream;
    const auto step = static_cast<std::uint32_t>(c.interval * kRtpClockRate + 0.5);
    for (int i = 0; i < c.packets; ++i) {
      // Each arrival up to 1 ms late.
      const double wobble = (i % 3) * 0.0005;
      stream.statistics.Arrived(static_cast<std::uint16_t>(i), step * static_cast<std::uint32_t>(i),
                                c.interval * i / (1 + 50e-6) + (c.packets < 20 ? wobble : 0.0));
    }
    const std::string line = CaptureStreamFigures(stream);
    EXPECT_NE(std::string::npos, line.find(c.said)) << c.packets << ": " << line;
    EXPECT_EQ(std::string(c.said).find("ppm") != std::string::npos, stream.statistics.skewMeasured()) << c.packets;
  }
}

// One packet as the network delivers it: its header, and which 160
// samples of the audio it carries.
struct Sent {
  std::uint16_t sequence;
  std::uint32_t timestamp;
  std::size_t chunk;
};

// Packets `first` to `last` (excluded) of a stream, their sequence numbers
// from `sequence`, their timestamps from `timestamp`.
std::vector<Sent> Packets(std::size_t first, std::size_t last, std::uint16_t sequence, std::uint32_t timestamp) {
  std::vector<Sent> sent;
  for (std::size_t i = first; i < last; ++i) {
    sent.push_back({static_cast<std::uint16_t>(sequence + (i - first)),
                    static_cast<std::uint32_t>(timestamp + kPacketSamples * (i - first)), i});
  }
  return sent;
}

std::vector<Sent> Joined(std::vector<Sent> a, const std::vector<Sent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Moves the packet at `from` in the sending order to `to`.
std::vector<Sent> Moved(std::vector<Sent> sent, std::size_t from, std::size_t to) {
  const Sent packet = sent[from];
  sent.erase(sent.begin() + static_cast<long>(from));
  sent.insert(sent.begin() + static_cast<long>(to), packet);
  return sent;
}

// A capture of one stream's RTP packets, each at its time.
struct Timed {
  double time;
  std::vector<std::uint8_t> rtp;
};

std::string WritePackets(const std::string& path, const std::vector<Timed>& packets) {
  std::vector<CapturedFrame> frames;
  for (const Timed& packet : packets) {
    frames.push_back({packet.time, UdpFrame(Framing::Ethernet, Ipv4(10, 0, 0, 1, 5004), Ipv4(10, 0, 0, 2, 5006), packet.rtp)});
  }
  EXPECT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
  return path;
}

// A mu-law stream of the packets, one every 20 ms, in a capture of its own.
std::string WriteStream(const std::string& path, const std::vector<std::uint8_t>& audio, const std::vector<Sent>& sent) {
  std::vector<Timed> packets;
  for (std::size_t slot = 0; slot < sent.size(); ++slot) {
    const auto at = audio.begin() + static_cast<long>(sent[slot].chunk * kPacketSamples);
    const std::vector<std::uint8_t> payload(at, at + static_cast<long>(kPacketSamples));
    packets.push_back({0.02 * static_cast<double>(slot),
                       RtpPacketBytes(0, sent[slot].sequence, sent[slot].timestamp, 0x77, payload)});
  }
  return WritePackets(path, packets);
}

// 1 kHz at 8000 Hz: eight samples a period, twenty periods a packet.
std::vector<std::uint8_t> ToneMuLaw(std::size_t packets) {
  std::vector<std::uint8_t> bytes;
  for (const std::int16_t sample : Tone(static_cast<int>(packets * kPacketSamples), 1000, 8000, 8000)) {
    bytes.push_back(CompandSample(sample));
  }
  return bytes;
}

// The audio the chunks make, -1 a packet's length of silence.
std::vector<std::uint8_t> Chunks(const std::vector<std::uint8_t>& audio, const std::vector<int>& chunks) {
  std::vector<std::uint8_t> bytes;
  for (const int chunk : chunks) {
    const auto at = audio.begin() + chunk * static_cast<long>(kPacketSamples);
    if (chunk < 0) {
      bytes.insert(bytes.end(), kPacketSamples, 0xFF);
    } else {
      bytes.insert(bytes.end(), at, at + static_cast<long>(kPacketSamples));
    }
  }
  return bytes;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> chunks;
  for (int i = first; i < last; ++i) {
    chunks.push_back(i);
  }
  return chunks;
}

std::vector<int> Concatenated(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// How the validation takes a stream through jumps, restarts and
// reordering: its figures, its audio, and its summary line.
TEST(Capture, RunsOfOneStreamThroughJumpsRestartsAndReordering) {
  const std::string folder = Folder("runs");
  const std::vector<std::uint8_t> speech = SpeechMuLaw();
  const std::vector<std::uint8_t> tone = ToneMuLaw(60);
  struct RunCase {
    const char* name;
    const std::vector<std::uint8_t>& audio;
    std::vector<Sent> sent;
    std::uint64_t received, lost, late, reordered, restarts, stray;
    std::vector<int> chunks;  // the audio expected, -1 for a packet of silence
    const char* summary;
  };
  const std::vector<Sent> straight = Packets(0, 60, 100, 1000);
  const std::vector<Sent> longer = Packets(0, 120, 100, 1000);
  // Timestamps wrap at packet 20, whose packet before is lost; sequence
  // numbers at packet 36.
  std::vector<Sent> wrapping = Packets(0, 60, 65500, 0u - 20 * 160);
  wrapping.erase(wrapping.begin() + 19);
  std::vector<Sent> restartLosing = Joined(Packets(0, 30, 50000, 7777), Packets(30, 60, 0, 0));
  restartLosing.erase(restartLosing.begin() + 40);
  const std::vector<RunCase> cases{
      {"sequence jump forward", speech, Joined(Packets(0, 30, 100, 1000), Packets(30, 60, 20130, 1000 + 30 * 160)),
       60, 0, 0, 0, 1, 0, Range(0, 60), "; RTP 60 packets, 0 lost, 0 late, 0 duplicated, 0 reordered"},
      // A jump of kRtpMaxDropout is one, a packet less is a loss.
      {"sequence 3000 ahead", speech, Joined(Packets(0, 30, 100, 1000), Packets(30, 60, 129 + 3000, 1000 + 30 * 160)),
       60, 0, 0, 0, 1, 0, Range(0, 60), ", 1 sequence restart"},
      {"sequence 2999 ahead", speech, Joined(Packets(0, 30, 100, 1000), Packets(30, 60, 129 + 2999, 1000 + 30 * 160)),
       60, 2998, 0, 0, 0, 0, Range(0, 60), "; RTP 60 packets, 2998 lost, 0 late"},
      // Sequence numbers and timestamps wrapping round, from the first
      // packet's next on and in the middle.
      {"sequence wraps after the first", speech, Packets(0, 60, 65535, 1000), 60, 0, 0, 0, 0, 0, Range(0, 60),
       "; RTP 60 packets, 0 lost, 0 late, 0 duplicated, 0 reordered"},
      {"sequence and timestamps wrap", speech, wrapping, 59, 1, 0, 0, 0, 0,
       Concatenated(Range(0, 19), Concatenated({-1}, Range(20, 60))), "; RTP 59 packets, 1 lost, 0 late"},
      {"sequence jump back", speech, Joined(Packets(0, 30, 30000, 1000), Packets(30, 60, 10000, 1000 + 30 * 160)),
       60, 0, 0, 0, 1, 0, Range(0, 60), ", 1 sequence restart"},
      // Sequence and timestamps start again: a segment of its own, a
      // packet lost in it silent in its place.
      {"sender restart", tone, restartLosing, 59, 1, 0, 0, 1, 0,
       Concatenated(Range(0, 40), Concatenated({-1}, Range(41, 60))), "; RTP 59 packets, 1 lost, 0 late"},
      {"reordered by one", speech, Moved(straight, 10, 11), 60, 0, 0, 1, 0, 0, Range(0, 60), "0 late, 0 duplicated, 1 reordered"},
      // Sixteen packets before it (the reorder window), and seventeen:
      // played before it came, silence in its place, counted late, not lost.
      {"reordered by the window", speech, Moved(straight, 10, 26), 60, 0, 0, 1, 0, 0, Range(0, 60),
       "0 lost, 0 late, 0 duplicated, 1 reordered"},
      {"reordered past the window", speech, Moved(straight, 10, 27), 60, 0, 1, 1, 0, 0,
       Concatenated(Range(0, 10), Concatenated({-1}, Range(11, 60))), "; RTP 60 packets, 0 lost, 1 late, 0 duplicated, 1 reordered"},
      // kRtpMaxMisorder back is a jump, refused; a packet less is late.
      {"99 back", speech, Moved(longer, 10, 109), 120, 0, 1, 1, 0, 0,
       Concatenated(Range(0, 10), Concatenated({-1}, Range(11, 120))), "; RTP 120 packets, 0 lost, 1 late, 0 duplicated, 1 reordered"},
      {"100 back", speech, Moved(longer, 10, 110), 119, 1, 0, 0, 0, 1,
       Concatenated(Range(0, 10), Concatenated({-1}, Range(11, 120))), "; RTP 120 packets, 1 lost, 0 late, 0 duplicated, 0 reordered"},
      // A stray datagram of the same source before it: not taken.
      {"stray packet first", speech, Joined({{9999, 5, 59}}, Packets(0, 59, 100, 1000)), 59, 0, 0, 0, 0, 1,
       Range(0, 59), "; RTP 60 packets, 0 lost, 0 late"},
  };
  for (const RunCase& c : cases) {
    const std::string path = WriteStream(folder + "/" + std::string(c.name) + ".pcap", c.audio, c.sent);
    CaptureScan scan;
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scan, &error)) << c.name << error;
    ASSERT_EQ(1u, scan.streams.size()) << c.name;
    const CaptureStream& stream = scan.streams[0];
    EXPECT_EQ(c.sent.size(), stream.statistics.packets()) << c.name;
    EXPECT_EQ(c.received, stream.statistics.received()) << c.name;
    EXPECT_EQ(c.lost, stream.statistics.lost()) << c.name;
    EXPECT_EQ(c.late, stream.late) << c.name;
    EXPECT_EQ(c.reordered, stream.statistics.reordered()) << c.name;
    EXPECT_EQ(c.restarts, stream.statistics.restarts()) << c.name;
    EXPECT_EQ(c.stray, stream.statistics.stray()) << c.name;
    const std::unique_ptr<AudioStream> audio = CaptureAudioStream(path, stream, &error);
    ASSERT_NE(nullptr, audio) << c.name << error;
    EXPECT_TRUE(ReadAll(*audio) == Chunks(c.audio, c.chunks)) << c.name;
    const RunResult run = RunRender("-o '" + folder + "/out' '" + path + "'");
    EXPECT_EQ(0, run.status) << c.name << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.summary)) << c.name << ": " << run.output;
  }
}

// A stream as calls send it: mu-law, comfort noise and a pause, A-law,
// and two DTMF digits as RFC 4733 events (their end packets sent three
// times) in the same sequence of packets.
TEST(Capture, OneReceiverForEveryPayloadOfAStream) {
  const std::string folder = Folder("payloads");
  const std::vector<std::uint8_t> mu = SpeechMuLaw();
  const std::vector<std::uint8_t> a = SpeechALaw();
  std::vector<Timed> packets;
  std::uint16_t sequence = 7;
  const auto send = [&](std::uint8_t payloadType, std::uint32_t timestamp, std::vector<std::uint8_t> payload) {
    packets.push_back({0.02 * static_cast<double>(packets.size()),
                       RtpPacketBytes(payloadType, sequence++, timestamp, 0x77, payload)});
  };
  const auto audio = [&](std::uint8_t payloadType, int first, int last) {
    for (int i = first; i < last; ++i) {
      const auto at = (payloadType == 8 ? a : mu).begin() + i * static_cast<long>(kPacketSamples);
      send(payloadType, static_cast<std::uint32_t>(i * kPacketSamples), std::vector<std::uint8_t>(at, at + kPacketSamples));
    }
  };
  // An event's packets: its start timestamp each time, its duration so far.
  const auto event = [&](std::uint8_t digit, int at, int updates) {
    for (int k = 1; k <= updates + 3; ++k) {
      const bool end = k > updates;
      const auto duration = static_cast<std::uint32_t>(kPacketSamples * static_cast<std::size_t>(std::min(k, updates + 1)));
      send(101, static_cast<std::uint32_t>(at * static_cast<int>(kPacketSamples)),
           {digit, static_cast<std::uint8_t>((end ? 0x80 : 0) | 10), static_cast<std::uint8_t>(duration >> 8),
            static_cast<std::uint8_t>(duration)});
    }
  };
  audio(0, 0, 20);
  send(13, 20 * kPacketSamples, {0x40});  // comfort noise at -64 dBov until packet 30
  audio(8, 30, 40);
  event(5, 40, 3);  // '5' for four packets' time, no audio meanwhile
  audio(8, 44, 60);
  event(11, 60, 1);  // '#'
  audio(8, 62, 70);
  const std::string path = WritePackets(folder + "/payloads.pcap", packets);
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
  ASSERT_EQ(1u, scan.streams.size());
  const CaptureStream& stream = scan.streams[0];
  EXPECT_EQ(packets.size(), stream.statistics.packets());
  EXPECT_EQ(0u, stream.statistics.lost()) << "events and comfort noise fill the sequence";
  EXPECT_EQ(101, stream.telephoneEvents);
  const std::map<std::uint8_t, std::uint64_t> types{{0, 20}, {8, 34}, {13, 1}, {101, 10}};
  EXPECT_EQ(types, stream.payloadTypes);
  ASSERT_EQ(2u, stream.dtmf.size()) << "each event once, however often its end is sent";
  EXPECT_EQ('5', stream.dtmf[0].digit);
  EXPECT_EQ(4 * kPacketSamples, stream.dtmf[0].duration);
  EXPECT_EQ(40 * kPacketSamples, stream.dtmf[0].timestamp);
  EXPECT_DOUBLE_EQ(0.02 * 31, stream.dtmf[0].start);
  EXPECT_EQ(10, stream.dtmf[0].volume);
  EXPECT_TRUE(stream.dtmf[0].ended);
  EXPECT_EQ('#', stream.dtmf[1].digit);
  EXPECT_EQ(2 * kPacketSamples, stream.dtmf[1].duration);
  // Both laws as 16-bit samples, silence (0) for the comfort noise and
  // the events' time.
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < 70 * kPacketSamples; ++i) {
    const std::size_t chunk = i / kPacketSamples;
    const bool silent = (chunk >= 20 && chunk < 30) || (chunk >= 40 && chunk < 44) || (chunk >= 60 && chunk < 62);
    const std::int16_t value = silent ? 0 : chunk < 20 ? ExpandCompandedSpectrumAnalyzerSample(mu[i]) : ExpandALaw(a[i]);
    expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF));
    expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
  }
  const std::unique_ptr<AudioStream> decoded = CaptureAudioStream(path, stream, &error);
  ASSERT_NE(nullptr, decoded) << error;
  EXPECT_FALSE(decoded->companded());
  EXPECT_TRUE(ReadAll(*decoded) == expected);
  const RunResult run = RunRender("-o '" + folder + "/out' '" + path + "'");
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("; RTP 65 packets, 0 lost, 0 late, 0 duplicated, 0 reordered")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("; DTMF 5#")) << run.output;
}

// A stream of one sender, a packet every 20 ms: its slots, each audio
// (PCMU, its timestamp the slot's time) or a telephone-event packet or
// comfort noise, arriving on time unless delayed.
struct SlotStream {
  std::vector<Timed> packets;
  std::uint16_t sequence = 500;
  std::size_t slot = 0;
  std::size_t audio = 0;  // packets of audio sent

  void Send(std::uint8_t payloadType, std::uint32_t timestamp, const std::vector<std::uint8_t>& payload) {
    packets.push_back({1.0 + 0.02 * static_cast<double>(slot++),
                       RtpPacketBytes(payloadType, sequence++, timestamp, 0x4733, payload)});
  }
  void Audio(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, ++audio) {
      Send(0, static_cast<std::uint32_t>(kPacketSamples * slot), std::vector<std::uint8_t>(kPacketSamples, 0x55));
    }
  }
  // An RFC 4733 event in place of the audio: `updates` packets of its
  // start timestamp, its duration growing by a packet's, then its end
  // three times.
  void Event(std::uint8_t event, int updates) {
    const auto start = static_cast<std::uint32_t>(kPacketSamples * slot);
    for (int k = 1; k <= updates + 3; ++k) {
      const bool end = k > updates;
      const auto duration = static_cast<std::uint32_t>(kPacketSamples * static_cast<std::size_t>(std::min(k, updates)));
      Send(101, start, {event, static_cast<std::uint8_t>((end ? 0x80 : 0) | 10), static_cast<std::uint8_t>(duration >> 8),
                        static_cast<std::uint8_t>(duration)});
    }
  }
  // A pause of `slots` with comfort noise at its start.
  void Pause(std::size_t slots) {
    Send(kPayloadComfortNoise, static_cast<std::uint32_t>(kPacketSamples * slot), {0x40});
    slot += slots - 1;
  }
  std::string Write(const std::string& path) {
    std::stable_sort(packets.begin(), packets.end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
    return WritePackets(path, packets);
  }
};

std::uint64_t Total(const std::vector<std::uint32_t>& perSecond) {
  std::uint64_t total = 0;
  for (const std::uint32_t count : perSecond) {
    total += count;
  }
  return total;
}

// RFC 3550's jitter and the playout's lateness are of audio alone: three
// keys pressed for 300 ms each in a perfectly timed stream, their event
// packets keeping the press's start timestamp, leave the jitter at 0; an
// event or comfort noise packet that comes after its place was played is
// not late, an audio packet is. Every packet keeps its place in the
// sequence.
TEST(Capture, TelephoneEventsAndComfortNoiseTakeNoPartInJitterOrLateness) {
  const std::string folder = Folder("timed");
  SlotStream sent;
  sent.Audio(50);
  const std::size_t firstKey = sent.packets.size();
  sent.Event(1, 15);
  sent.Audio(32);
  const std::size_t noise = sent.packets.size();
  sent.Pause(10);
  sent.Audio(30);
  const std::size_t secondKey = sent.packets.size();
  sent.Event(2, 15);
  sent.Audio(32);
  sent.Event(3, 15);
  sent.Audio(22);
  ASSERT_EQ(firstKey + 18, static_cast<std::size_t>(std::find_if(sent.packets.begin(), sent.packets.end(), [](const Timed& p) {
                                                      return p.time > 1.0 + 0.02 * 67.5;
                                                    }) - sent.packets.begin()))
      << "each press 300 ms of updates and its three ends, one slot each";
  struct TimedCase {
    const char* name;
    std::size_t delayed;  // the packet 600 ms late (past the playout's window), or none
    std::uint64_t late;
    bool jitter;  // the audio's transit varies
  };
  const std::size_t none = sent.packets.size();
  const std::vector<TimedCase> cases{
      {"perfectly timed", none, 0, false},
      {"an end packet late", secondKey + 17, 0, false},
      {"an update late", firstKey + 3, 0, false},
      {"comfort noise late", noise, 0, false},
      {"audio late", 80, 1, true},
  };
  for (const TimedCase& c : cases) {
    SlotStream stream = sent;
    if (c.delayed != none) {
      stream.packets[c.delayed].time += 0.6;
    }
    const std::string path = stream.Write(folder + "/" + std::string(c.name) + ".pcap");
    CaptureScan scan;
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scan, &error)) << c.name << error;
    ASSERT_EQ(1u, scan.streams.size()) << c.name;
    const CaptureStream& s = scan.streams[0];
    EXPECT_EQ(101, s.telephoneEvents) << c.name;
    ASSERT_EQ(3u, s.dtmf.size()) << c.name;
    EXPECT_EQ(15u * kPacketSamples, s.dtmf[0].duration) << c.name;
    EXPECT_EQ(stream.packets.size(), s.statistics.packets()) << c.name;
    EXPECT_EQ(0u, s.statistics.lost()) << c.name << ": events and comfort noise fill the sequence";
    EXPECT_EQ(c.late, s.late) << c.name;
    const ReceiveFigures figures = FiguresOf(s);
    EXPECT_EQ(c.late, figures.late) << c.name;
    if (c.jitter) {
      EXPECT_GT(figures.jitterMaxMs, 10.0) << c.name;
    } else {
      EXPECT_NEAR(0.0, figures.jitterMaxMs, 1e-6) << c.name;
      EXPECT_NEAR(0.0, figures.jitterMeanMs, 1e-6) << c.name;
    }
    // The timeline: a jitter point for each packet of audio played, the
    // late one alone counted late and nothing lost.
    const std::unique_ptr<RtpAudioStream> audio = CaptureAudioStream(path, s, &error);
    ASSERT_NE(nullptr, audio) << c.name << error;
    ReadAll(*audio);
    const RtpTimeline& timeline = audio->timeline();
    EXPECT_EQ(stream.audio - c.late, timeline.jitter.size()) << c.name;
    const double largest = std::max_element(timeline.jitter.begin(), timeline.jitter.end(), [](const RtpJitterPoint& a, const RtpJitterPoint& b) {
                             return a.ms < b.ms;
                           })->ms;
    if (!c.jitter) {
      EXPECT_NEAR(0.0, largest, 1e-6) << c.name;
    }
    EXPECT_EQ(c.late, Total(timeline.latePerSecond)) << c.name;
    EXPECT_EQ(0u, Total(timeline.lostPerSecond)) << c.name;
    ASSERT_EQ(3u, timeline.digits.size()) << c.name;
    EXPECT_NEAR(1.0, timeline.digits[0].at, 1e-9) << c.name << ": after 50 packets of audio";
  }
}

// Events other than keys (RFC 4734's fax and modem tones) are kept: each
// once on the timeline where its first packet was played, as long as its
// packets said, the keys among them still digits; a stream of tones alone
// is telephone-events too.
TEST(Capture, ToneEventsAreKeptOnTheTimeline) {
  const std::string folder = Folder("tones");
  struct ToneCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, int>> events;  // code and updates, 40 packets of audio before each
    std::string digits;
  };
  const std::vector<ToneCase> cases{
      {"answer tone alone", {{32, 25}}, ""},
      {"tones", {{36, 10}, {34, 50}, {33, 5}}, ""},
      {"a tone and keys", {{5, 4}, {37, 3}, {11, 2}}, "5#"},
  };
  for (const ToneCase& c : cases) {
    // Each tone where its first packet comes, after the audio and the
    // events before it (each its updates' and its ends' time), as long as
    // its updates.
    SlotStream sent;
    std::vector<RtpToneEvent> tones;
    for (const auto& [event, updates] : c.events) {
      sent.Audio(40);
      if (!IsKeyEvent(event)) {
        tones.push_back({0.02 * static_cast<double>(sent.slot), 0.02 * updates, event});
      }
      sent.Event(event, updates);
    }
    sent.Audio(40);
    const std::string path = sent.Write(folder + "/" + std::string(c.name) + ".pcap");
    CaptureScan scan;
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scan, &error)) << c.name << error;
    ASSERT_EQ(1u, scan.streams.size()) << c.name;
    const CaptureStream& stream = scan.streams[0];
    EXPECT_EQ(101, stream.telephoneEvents) << c.name;
    std::string digits;
    for (const DtmfEvent& event : stream.dtmf) {
      digits += event.digit;
    }
    EXPECT_EQ(c.digits, digits) << c.name;
    ASSERT_EQ(tones.size(), stream.tones.size()) << c.name;
    const std::unique_ptr<RtpAudioStream> audio = CaptureAudioStream(path, stream, &error);
    ASSERT_NE(nullptr, audio) << c.name << error;
    ReadAll(*audio);
    RtpTimeline timeline = audio->timeline();
    ASSERT_EQ(c.digits.size(), timeline.digits.size()) << c.name;
    ASSERT_EQ(tones.size(), timeline.toneEvents.size()) << c.name;
    for (std::size_t k = 0; k < tones.size(); ++k) {
      EXPECT_EQ(tones[k].event, stream.tones[k].event) << c.name << " " << k;
      EXPECT_EQ(tones[k].event, timeline.toneEvents[k].event) << c.name << " " << k;
      EXPECT_NEAR(tones[k].at, timeline.toneEvents[k].at, 1e-9) << c.name << " " << k;
      EXPECT_NEAR(tones[k].seconds, timeline.toneEvents[k].seconds, 1e-9) << c.name << " " << k;
    }
    // A stretch from 1 s to 2 s keeps the tones in it, on its own axis.
    FitTimeline(&timeline, 1.0, 1.0);
    std::vector<double> kept;
    for (const RtpToneEvent& tone : tones) {
      if (tone.at >= 1.0 && tone.at < 2.0) {
        kept.push_back(tone.at - 1.0);
      }
    }
    ASSERT_EQ(kept.size(), timeline.toneEvents.size()) << c.name;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      EXPECT_NEAR(kept[k], timeline.toneEvents[k].at, 1e-9) << c.name;
    }
  }
}

// A 20 s call whose sender pauses for 12 s (DTX, or hold): the pause, which
// the arrival times bear out, is 12 s of silence, however long it is. When
// the arrivals pause for more than twice as long, the timestamps do not
// tell the pause: the audio goes on as a new segment.
TEST(Capture, APauseTheArrivalsBearOutIsSilenceOfItsLength) {
  const std::string folder = Folder("pause");
  const std::vector<std::uint8_t> tone = ToneMuLaw(1);
  for (const double later : {0.0, 18.0}) {  // the arrivals after the pause, beyond its 12 s
    std::vector<Timed> packets;
    for (int i = 0; i < 1000; ++i) {
      if (i >= 100 && i < 700) {
        continue;  // 2 s in, 12 s without a packet
      }
      packets.push_back({0.02 * i + (i >= 700 ? later : 0.0),
                         RtpPacketBytes(0, static_cast<std::uint16_t>(packets.size()),
                                        static_cast<std::uint32_t>(kPacketSamples * static_cast<std::size_t>(i)), 0x77, tone)});
    }
    const std::string path = WritePackets(folder + "/pause.pcap", packets);
    CaptureScan scan;
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
    ASSERT_EQ(1u, scan.streams.size());
    EXPECT_EQ(0u, scan.streams[0].statistics.lost());
    EXPECT_NEAR(0.0, scan.streams[0].statistics.jitterMs(), 1e-9);
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 1000; ++i) {
      if (i >= 100 && i < 700) {
        expected.insert(expected.end(), later == 0.0 ? kPacketSamples : 0, 0xFF);
      } else {
        expected.insert(expected.end(), tone.begin(), tone.end());
      }
    }
    const std::unique_ptr<AudioStream> audio = CaptureAudioStream(path, scan.streams[0], &error);
    ASSERT_NE(nullptr, audio) << error;
    const std::vector<std::uint8_t> got = ReadAll(*audio);
    EXPECT_EQ(expected.size(), got.size()) << later;
    EXPECT_TRUE(got == expected) << later;
  }
}

TEST(Capture, AudioIsPlacedByRtpTimeWithSilenceWhereItWasLost) {
  const Call call = WriteCall(Folder("placement"));
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(call.path, &scan, &error)) << error;
  // A-law: the lost packets' places are silence, the rest in order, each
  // byte expanded to 16 bits.
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < call.faulty.audio.size(); ++i) {
    const std::uint8_t byte = call.faulty.lost.count(i / kPacketSamples) != 0 ? 0xD5 : call.faulty.audio[i];
    const auto bits = static_cast<std::uint16_t>(ExpandALaw(byte));
    expected.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    expected.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  const std::unique_ptr<AudioStream> faulty = CaptureAudioStream(call.path, *Find(scan, 0x55667788), &error);
  ASSERT_NE(nullptr, faulty) << error;
  EXPECT_FALSE(faulty->companded());
  EXPECT_TRUE(ReadAll(*faulty) == expected) << "reordered put back, duplicates dropped, losses silent";
  // The 20 s jump starts a new segment: no 20 s of silence.
  const std::unique_ptr<AudioStream> jumped = CaptureAudioStream(call.path, *Find(scan, 0xCAFE0001), &error);
  ASSERT_NE(nullptr, jumped) << error;
  EXPECT_TRUE(jumped->companded());
  EXPECT_TRUE(ReadAll(*jumped) == call.ipv6.audio);
  EXPECT_NEAR(0.0, Find(scan, 0xCAFE0001)->statistics.jitterMs(), 0.01) << "a jump is no jitter";
}

// --- spectrum-render --------------------------------------------------------

bool SamePicture(const std::string& a, const std::string& b) {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  return ReadPng(a, &first, &w1, &h1) && ReadPng(b, &second, &w2, &h2) && w1 == w2 && h1 == h2 && first == second;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Each G.711 stream renders exactly as the same audio from a file: the
// clean one as the .ul file of the speech, the faulty one as the speech
// with silence where packets were lost, so the dropouts land where they
// happened, column for column.
TEST(SpectrumRenderCapture, StreamsRenderAsTheSameAudioFromAFile) {
  const std::string folder = Folder("render");
  const Call call = WriteCall(folder);
  const RunResult run = RunRender("--by-stream -o '" + folder + "/out' '" + call.path + "'");
  ASSERT_EQ(0, run.status) << run.output;
  WriteBytes(folder + "/clean.ul", call.clean.audio);
  std::vector<std::uint8_t> faulty;
  for (std::size_t i = 0; i < call.faulty.audio.size(); ++i) {
    faulty.push_back(call.faulty.lost.count(i / kPacketSamples) != 0 ? 0xD5 : call.faulty.audio[i]);
  }
  WriteBytes(folder + "/faulty.al", faulty);
  ASSERT_EQ(0, RunRender("-q -o '" + folder + "/files' '" + folder + "/clean.ul' '" + folder + "/faulty.al'").status);
  const std::string clean = folder + "/out/call_10.0.0.1-5004_to_10.0.0.2-5006_ssrc1a2b3c4d";
  const std::string lossy = folder + "/out/call_10.0.0.2-5006_to_10.0.0.1-5004_ssrc55667788";
  for (const char* view : {"_spectrum.png", "_level.png"}) {
    EXPECT_TRUE(SamePicture(clean + view, folder + "/files/clean" + view)) << view;
    EXPECT_TRUE(SamePicture(lossy + view, folder + "/files/faulty" + view)) << view;
  }
  EXPECT_TRUE(fs::exists(clean + "_report.png"));
  // One summary line per stream with its RTP figures; the other payload
  // type is named and skipped.
  EXPECT_NE(std::string::npos, run.output.find("; RTP 285 packets, 0 lost, 0 late, 0 duplicated, 0 reordered, jitter peak 0.00 ms, mean 0.00 ms"))
      << run.output;
  EXPECT_NE(std::string::npos, run.output.find("28 lost, 0 late, 3 duplicated, 3 reordered")) << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find("stream 3 10.0.0.3-7000_to_10.0.0.1-7002_ssrc0badf00d: payload type 18 (G729) is not "
                            "G.711; skipped; RTP 20 packets, 0 lost, 0 late"))
      << run.output;
  EXPECT_TRUE(fs::exists(folder + "/out/call_2001:db8::1-6000_to_2001:db8::2-6002_ssrccafe0001_level.png"));
}

TEST(SpectrumRenderCapture, OneStreamByNumberOrBySsrc) {
  const std::string folder = Folder("choose");
  const Call call = WriteCall(folder);
  for (const char* choice : {"--stream 2", "--ssrc 55667788"}) {  // the second stream to appear
    fs::remove_all(folder + "/out");
    const RunResult run = RunRender(std::string(choice) + " -o '" + folder + "/out' '" + call.path + "'");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, std::count(run.output.begin(), run.output.end(), '\n')) << choice << ": " << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ssrc55667788")) << choice;
    EXPECT_EQ(4, std::distance(fs::directory_iterator(folder + "/out"), fs::directory_iterator{})) << choice;
  }
  // A number past the streams there are, however large, finds none.
  for (const char* choice : {"--ssrc 99", "--stream 70000", "--stream 4000000000"}) {
    const RunResult none = RunRender(std::string(choice) + " -o '" + folder + "/out' '" + call.path + "'");
    EXPECT_EQ(1, none.status) << choice;
    EXPECT_NE(std::string::npos, none.output.find("no such G.711 RTP stream")) << choice << ": " << none.output;
  }
  EXPECT_EQ(2, RunRender("--ssrc xyz '" + call.path + "'").status);
}

TEST(SpectrumRenderCapture, BadCapturesSayWhatTheyAre) {
  const std::string folder = Folder("bad");
  const Call call = WriteCall(folder);
  // Cut off inside a packet: what came before is rendered, with a warning.
  std::ifstream in(call.path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(bytes.size() / 2 + 7);
  std::ofstream(folder + "/cut.pcap", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const RunResult cut = RunRender("-o '" + folder + "/out' '" + folder + "/cut.pcap'");
  EXPECT_EQ(0, cut.status) << cut.output;
  // Said once for the capture, not again for each of its streams.
  const auto count = [&cut](const std::string& text) {
    int found = 0;
    for (std::size_t at = cut.output.find(text); at != std::string::npos; at = cut.output.find(text, at + 1)) {
      ++found;
    }
    return found;
  };
  EXPECT_EQ(1, count("warning: the capture breaks off")) << cut.output;
  EXPECT_LE(2, count("; RTP ")) << "streams rendered: " << cut.output;
  // No RTP at all.
  std::vector<CapturedFrame> frames;
  for (int i = 0; i < 10; ++i) {
    frames.push_back({0.1 * i, UdpFrame(Framing::LinuxCooked, Ipv4(1, 2, 3, 4, 53), Ipv4(5, 6, 7, 8, 53),
                                        std::vector<std::uint8_t>(30, 0x01))});
  }
  ASSERT_TRUE(WriteCapture(folder + "/dns.pcap", DLT_LINUX_SLL, frames));
  const RunResult dns = RunRender("-o '" + folder + "/out' '" + folder + "/dns.pcap'");
  EXPECT_EQ(1, dns.status);
  EXPECT_NE(std::string::npos, dns.output.find("no G.711 RTP stream among 0 RTP streams in 10 packets (10 other UDP"))
      << dns.output;
  // A link layer that is not read, named or not.
  for (const std::uint8_t link : {105, 250}) {  // 802.11, and one that has no name
    ASSERT_TRUE(WriteCapture(folder + "/link.pcap", DLT_LINUX_SLL, frames));
    std::fstream patch(folder + "/link.pcap", std::ios::binary | std::ios::in | std::ios::out);
    patch.seekp(20);
    patch.put(static_cast<char>(link));  // the file header's link type, low byte first
    patch.close();
    const RunResult other = RunRender("-o '" + folder + "/out' '" + folder + "/link.pcap'");
    EXPECT_EQ(1, other.status) << link;
    EXPECT_NE(std::string::npos, other.output.find("a capture of link layer ")) << other.output;
  }
  // Only a capture's header.
  bytes.resize(24);
  std::ofstream(folder + "/empty.pcap", std::ios::binary).write(bytes.data(), 24);
  EXPECT_EQ(1, RunRender("-o '" + folder + "/out' '" + folder + "/empty.pcap'").status);
}

// A pcapng file (section, interface and enhanced packet blocks, written
// here by hand) gives the pictures the pcap file gives.
TEST(SpectrumRenderCapture, PcapngAsPcap) {
  const std::string folder = Folder("pcapng");
  const StreamPlan plan = Plan(Ipv4(10, 0, 0, 1, 5004), Ipv4(10, 0, 0, 2, 5006), 0x1A2B3C4D, 0, Framing::Ethernet, SpeechMuLaw());
  std::vector<CapturedFrame> frames;
  AddStream(plan, &frames);
  ASSERT_TRUE(WriteCapture(folder + "/call.pcap", DLT_EN10MB, frames));
  std::vector<std::uint8_t> ng;
  const auto put32 = [&ng](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      ng.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  };
  const auto put16 = [&ng](std::uint32_t v) {
    ng.push_back(static_cast<std::uint8_t>(v));
    ng.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put32(0x0A0D0D0A), put32(28), put32(0x1A2B3C4D), put16(1), put16(0), put32(0xFFFFFFFF), put32(0xFFFFFFFF), put32(28);
  put32(1), put32(20), put16(1), put16(0), put32(65535), put32(20);
  for (const CapturedFrame& frame : frames) {
    const std::uint32_t padded = static_cast<std::uint32_t>((frame.bytes.size() + 3) / 4 * 4);
    const auto micros = static_cast<std::uint64_t>(frame.time * 1e6 + 0.5);
    put32(6), put32(32 + padded), put32(0), put32(static_cast<std::uint32_t>(micros >> 32)),
        put32(static_cast<std::uint32_t>(micros)), put32(static_cast<std::uint32_t>(frame.bytes.size())),
        put32(static_cast<std::uint32_t>(frame.bytes.size()));
    ng.insert(ng.end(), frame.bytes.begin(), frame.bytes.end());
    ng.insert(ng.end(), padded - frame.bytes.size(), 0);
    put32(32 + padded);
  }
  WriteBytes(folder + "/call.pcapng", ng);
  ASSERT_EQ(0, RunRender("-q -o '" + folder + "/a' '" + folder + "/call.pcap'").status);
  const RunResult run = RunRender("-q -o '" + folder + "/b' '" + folder + "/call.pcapng'");
  ASSERT_EQ(0, run.status) << run.output;
  for (const char* view : {"_spectrum.png", "_level.png"}) {
    const std::string name = "/call_10.0.0.1-5004_to_10.0.0.2-5006_ssrc1a2b3c4d";
    EXPECT_TRUE(SamePicture(folder + "/a" + name + view, folder + "/b" + name + view)) << view;
  }
}


// A pcapng of two interfaces of different link types (Ethernet, and Linux
// cooked with nanosecond timestamps), in either byte order, read block by
// block: each stream as the pcap of its own link type gives it. A file
// that breaks off says it is truncated; a damaged one says so, and
// nothing of truncation.
// Telephone-event packets of which the capture kept only half of the
// first four's 4-byte events (its snap length, say): no digit is read from
// bytes the capture does not hold, the cut packets are counted as cut, and
// the whole ones still make the stream's event.
TEST(Capture, EventsCutByTheSnapLengthAreNotDecoded) {
  const std::string folder = Folder("cut_events");
  PcapngWriter ng(false);
  ng.Interface(DLT_EN10MB, false);
  for (int i = 0; i < 8; ++i) {
    const int duration = 160 * (i + 1);
    const std::vector<std::uint8_t> event{5, static_cast<std::uint8_t>(i == 7 ? 0x8A : 0x0A),
                                          static_cast<std::uint8_t>(duration >> 8),
                                          static_cast<std::uint8_t>(duration & 0xFF)};
    std::vector<std::uint8_t> frame =
        UdpFrame(Framing::Ethernet, Ipv4(10, 0, 0, 1, 5004), Ipv4(10, 0, 0, 2, 5006),
                 RtpPacketBytes(101, static_cast<std::uint16_t>(i), 8000, 0x0BADCAFE, event));
    const std::size_t wire = frame.size();
    if (i < 4) {
      frame.resize(wire - 2);  // the event's duration not captured
    }
    ng.Enhanced(0, 0.02 * i, frame, wire);
  }
  WriteBytes(folder + "/cut.pcapng", ng.bytes());
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(folder + "/cut.pcapng", &scan, &error)) << error;
  ASSERT_EQ(1u, scan.streams.size());
  EXPECT_EQ(4u, scan.streams[0].cut);
  ASSERT_EQ(1u, scan.streams[0].dtmf.size());
  EXPECT_EQ('5', scan.streams[0].dtmf[0].digit);
  EXPECT_EQ(160u * 8, scan.streams[0].dtmf[0].duration) << "read from the whole packets only";
}

TEST(Capture, PcapngOfTwoLinkTypesInEitherByteOrder) {
  const std::string folder = Folder("pcapng_links");
  const StreamPlan ethernet = Plan(Ipv4(10, 0, 0, 1, 5004), Ipv4(10, 0, 0, 2, 5006), 0x1A2B3C4D, 0, Framing::Ethernet, SpeechMuLaw());
  StreamPlan cooked = Plan(Ipv4(10, 0, 0, 2, 5006), Ipv4(10, 0, 0, 1, 5004), 0x55667788, 8, Framing::LinuxCooked, SpeechALaw());
  cooked.lost = {7, 8, 100};
  cooked.delayed = {50};
  cooked.start = 0.0071234;
  std::vector<CapturedFrame> first;
  std::vector<CapturedFrame> second;
  AddStream(ethernet, &first);
  AddStream(cooked, &second);
  ASSERT_TRUE(WriteCapture(folder + "/ethernet.pcap", DLT_EN10MB, first));
  ASSERT_TRUE(WriteCapture(folder + "/cooked.pcap", DLT_LINUX_SLL, second));
  for (const bool big : {false, true}) {
    PcapngWriter ng(big);
    ng.Interface(DLT_EN10MB, false);
    ng.Interface(DLT_LINUX_SLL, true);
    ng.Simple(std::vector<std::uint8_t>(60, 0));  // not IP
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
      if (i < first.size()) {
        ng.Enhanced(0, first[i].time, first[i].bytes);
      }
      if (i < second.size()) {
        ng.Enhanced(1, second[i].time, second[i].bytes);
      }
    }
    const std::string path = folder + (big ? "/big.pcapng" : "/little.pcapng");
    WriteBytes(path, ng.bytes());
    CaptureScan scan;
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
    EXPECT_EQ("", scan.warning) << big;
    EXPECT_EQ(1u, scan.notUdp) << big;
    ASSERT_EQ(2u, scan.streams.size()) << big;
    for (const char* pcap : {"/ethernet.pcap", "/cooked.pcap"}) {
      CaptureScan alone;
      ASSERT_TRUE(ScanCapture(folder + pcap, &alone, &error)) << error;
      ASSERT_EQ(1u, alone.streams.size());
      const CaptureStream& expected = alone.streams[0];
      const CaptureStream* got = Find(scan, expected.key.ssrc);
      ASSERT_NE(nullptr, got) << pcap << big;
      EXPECT_EQ(expected.statistics.packets(), got->statistics.packets()) << pcap << big;
      EXPECT_EQ(expected.statistics.lost(), got->statistics.lost()) << pcap << big;
      EXPECT_EQ(expected.statistics.reordered(), got->statistics.reordered()) << pcap << big;
      EXPECT_NEAR(expected.statistics.jitterMs(), got->statistics.jitterMs(), 1e-6) << pcap << big;
      EXPECT_NEAR(expected.statistics.seconds(), got->statistics.seconds(), 1e-6) << pcap << big;
      const std::unique_ptr<AudioStream> a = CaptureAudioStream(folder + pcap, expected, &error);
      const std::unique_ptr<AudioStream> b = CaptureAudioStream(path, *got, &error);
      ASSERT_TRUE(a != nullptr && b != nullptr) << error;
      EXPECT_TRUE(ReadAll(*a) == ReadAll(*b)) << pcap << big;
    }
    // Cut inside a block, and a block whose trailing length is wrong.
    std::vector<std::uint8_t> cut = ng.bytes();
    cut.resize(cut.size() / 2 + 5);
    WriteBytes(folder + "/cut.pcapng", cut);
    ASSERT_TRUE(ScanCapture(folder + "/cut.pcapng", &scan, &error)) << error;
    EXPECT_NE(std::string::npos, scan.warning.find("breaks off (truncated pcapng file")) << scan.warning;
    EXPECT_EQ(2u, scan.streams.size()) << "the packets before the break are read";
    std::vector<std::uint8_t> damaged = ng.bytes();
    damaged[28 + 20 + 1] ^= 0x01;  // after the section header, the first interface's trailing length
    WriteBytes(folder + "/damaged.pcapng", damaged);
    ASSERT_TRUE(ScanCapture(folder + "/damaged.pcapng", &scan, &error)) << error;
    EXPECT_NE(std::string::npos, scan.warning.find("is damaged (a pcapng block whose two lengths differ)"))
        << scan.warning;
    EXPECT_EQ(std::string::npos, scan.warning.find("truncated")) << scan.warning;
  }
}

}  // namespace

// --- the report of a stream's network -------------------------------------

// A call as a network delivers it: the speech at 20 ms a packet from a
// sender whose clock runs 80 ppm fast, each packet 0 to 3 ms late, ten
// packets lost at 2 s and one at 4 s, one sent twice, one overtaken by the
// next, one 600 ms late (played out before it came), and a DTMF '7' as
// four telephone-events in place of the audio at 5 s.
struct NetworkCall {
  std::vector<Timed> packets;  // in arrival order
  std::string path;
};

constexpr std::size_t kNetworkPackets = 285;

NetworkCall WriteNetworkCall(const std::string& path) {
  std::vector<std::uint8_t> speech = SpeechMuLaw();
  speech.resize(kNetworkPackets * kPacketSamples, 0xFF);
  NetworkCall call;
  for (std::size_t i = 0; i < kNetworkPackets; ++i) {
    if ((i >= 100 && i < 110) || i == 200) {
      continue;
    }
    double arrival = 1.0 + 0.02 * static_cast<double>(i) / (1 + 80e-6) + 0.001 * static_cast<double>(i * 7 % 4);
    arrival += i == 150 ? 0.025 : i == 260 ? 0.6 : 0.0;
    const auto timestamp = static_cast<std::uint32_t>(1000 + kPacketSamples * i);
    const auto sequence = static_cast<std::uint16_t>(40000 + i);
    std::vector<std::uint8_t> rtp;
    if (i >= 250 && i < 254) {
      const auto duration = static_cast<std::uint32_t>(kPacketSamples * (i - 249));
      const bool end = i == 253;
      rtp = RtpPacketBytes(101, sequence, 1000 + kPacketSamples * 250, 0x77,
                           {7, static_cast<std::uint8_t>((end ? 0x80 : 0) | 10), static_cast<std::uint8_t>(duration >> 8),
                            static_cast<std::uint8_t>(duration)});
    } else {
      const auto at = speech.begin() + static_cast<long>(i * kPacketSamples);
      rtp = RtpPacketBytes(0, sequence, timestamp, 0x77, std::vector<std::uint8_t>(at, at + kPacketSamples));
    }
    call.packets.push_back({arrival, rtp});
    if (i == 50) {
      call.packets.push_back({arrival + 0.005, rtp});
    }
  }
  std::stable_sort(call.packets.begin(), call.packets.end(),
                   [](const Timed& a, const Timed& b) { return a.time < b.time; });
  call.path = WritePackets(path, call.packets);
  return call;
}

// The figures worked out here from the packets as captured (to the
// microsecond), by the definitions: the jitter estimate after each packet
// of audio taken (telephone-events keep their start timestamp, and take no
// part), the largest gap between arrivals, the least-squares slope of the
// timestamps on the arrival times of the packets in order whose
// timestamp moved on.
struct Figures {
  std::uint64_t packets = 0;
  double jitterMean = 0.0;
  double jitterMax = 0.0;
  double maxDelta = 0.0;
  double skewPpm = 0.0;
};

Figures FiguresOf(const std::vector<Timed>& packets) {
  Figures figures;
  std::set<std::uint16_t> seen;
  std::vector<std::pair<double, double>> points;  // arrival, timestamp in seconds
  std::size_t taken = 0;
  double jitter = 0.0;
  double sum = 0.0;
  double lastTransit = 0.0;
  int highest = -1;
  std::uint32_t lastFitted = 0;
  const auto time = [&](std::size_t k) { return std::round(packets[k].time * 1e6) / 1e6; };
  for (std::size_t k = 0; k < packets.size(); ++k) {
    const std::vector<std::uint8_t>& rtp = packets[k].rtp;
    ++figures.packets;
    if (k > 0) {
      figures.maxDelta = std::max(figures.maxDelta, time(k) - time(k - 1));
    }
    const auto sequence = static_cast<std::uint16_t>(rtp[2] << 8 | rtp[3]);
    const std::uint32_t timestamp = static_cast<std::uint32_t>(rtp[4]) << 24 | static_cast<std::uint32_t>(rtp[5]) << 16 |
                                    static_cast<std::uint32_t>(rtp[6]) << 8 | rtp[7];
    if (!seen.insert(sequence).second) {
      continue;  // a duplicate
    }
    const double transit = time(k) * 8000 - timestamp;
    if ((rtp[1] & 0x7F) != 101) {
      if (taken > 0) {
        jitter += (std::fabs(transit - lastTransit) - jitter) / 16;
        sum += jitter;  // the mean is of the gaps, the first packet's none
      }
      ++taken;
      lastTransit = transit;
      figures.jitterMax = std::max(figures.jitterMax, jitter);
    }
    if (sequence > highest && (points.empty() || timestamp > lastFitted)) {
      points.emplace_back(time(k), timestamp / 8000.0);
      lastFitted = timestamp;
    }
    highest = std::max(highest, static_cast<int>(sequence));
  }
  figures.jitterMean = sum / static_cast<double>(taken - 1) / 8;
  figures.jitterMax /= 8;
  double mx = 0.0, my = 0.0;
  for (const auto& [x, y] : points) {
    mx += x / static_cast<double>(points.size());
    my += y / static_cast<double>(points.size());
  }
  double sxx = 0.0, sxy = 0.0;
  for (const auto& [x, y] : points) {
    sxx += (x - mx) * (x - mx);
    sxy += (x - mx) * (y - my);
  }
  figures.skewPpm = (sxy / sxx - 1) * 1e6;
  return figures;
}

// The receiver's figures, its line of them, and its timeline on the
// audio's time axis.
TEST(Capture, NetworkFiguresAndTimelineOfAStream) {
  const std::string folder = Folder("network");
  const NetworkCall call = WriteNetworkCall(folder + "/network.pcap");
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(call.path, &scan, &error)) << error;
  ASSERT_EQ(1u, scan.streams.size());
  const CaptureStream& stream = scan.streams[0];
  const RtpStatistics& s = stream.statistics;
  const Figures figures = FiguresOf(call.packets);
  EXPECT_EQ(figures.packets, s.packets());
  EXPECT_EQ(11u, s.lost());
  EXPECT_EQ(1u, s.duplicated());
  EXPECT_EQ(2u, s.reordered()) << "the overtaken packet and the late one";
  EXPECT_EQ(1u, stream.late);
  EXPECT_NEAR(figures.jitterMean, s.jitterMeanMs(), 1e-9);
  EXPECT_NEAR(figures.jitterMax, s.jitterMaxMs(), 1e-9);
  EXPECT_NEAR(figures.maxDelta, s.maxDeltaSeconds(), 1e-9);
  EXPECT_NEAR(0.22, figures.maxDelta, 0.004) << "the gap of the ten packets lost";
  EXPECT_NEAR(figures.skewPpm, s.skewPpm(), 1e-3);
  EXPECT_NEAR(80.0, s.skewPpm(), 20.0) << "the arrivals' slow drift, past the late packets and the events";
  // The line of figures reads back as them, to its precision.
  unsigned long long packets = 0, lost = 0, duplicated = 0, reordered = 0, late = 0;
  double share = 0.0, mean = 0.0, largest = 0.0, delta = 0.0;
  const std::string line = CaptureStreamFigures(stream);
  ASSERT_EQ(9, std::sscanf(line.c_str(),
                            "%llu packets, %lf %% lost (%llu), %llu duplicated, %llu reordered, %llu late; jitter mean "
                            "%lf ms, max %lf ms; max delta %lf ms; clock skew",
                            &packets, &share, &lost, &duplicated, &reordered, &late, &mean, &largest, &delta))
      << line;
  // Under 6 s of packets: too short for its skew to be given.
  EXPECT_FALSE(s.skewMeasured());
  EXPECT_NE(std::string::npos, line.find("; clock skew not measured (under 10 s)")) << line;
  EXPECT_EQ(figures.packets, packets);
  EXPECT_NEAR(100.0 * 11 / kNetworkPackets, share, 0.05);
  EXPECT_EQ(11u, lost);
  EXPECT_EQ(1u, duplicated);
  EXPECT_EQ(2u, reordered);
  EXPECT_EQ(1u, late);
  EXPECT_NEAR(figures.jitterMean, mean, 0.005);
  EXPECT_NEAR(figures.jitterMax, largest, 0.005);
  EXPECT_NEAR(figures.maxDelta * 1000, delta, 0.05);

  // The timeline: the audio's seconds, where the packets had been.
  const std::unique_ptr<RtpAudioStream> audio = CaptureAudioStream(call.path, stream, &error);
  ASSERT_NE(nullptr, audio) << error;
  EXPECT_TRUE(audio->timeline().dropouts.empty()) << "no timeline before the audio is read";
  EXPECT_EQ(kNetworkPackets * kPacketSamples, ReadAll(*audio).size());
  const RtpTimeline& timeline = audio->timeline();
  EXPECT_DOUBLE_EQ(0.02 * kNetworkPackets, timeline.seconds);
  ASSERT_EQ(3u, timeline.dropouts.size());
  // Start, seconds, packets and those of them that came late.
  const double expected[3][4] = {{2.0, 0.2, 10, 0}, {4.0, 0.02, 1, 0}, {5.2, 0.02, 1, 1}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(expected[k][0], timeline.dropouts[static_cast<std::size_t>(k)].start, 1e-9) << k;
    EXPECT_NEAR(expected[k][1], timeline.dropouts[static_cast<std::size_t>(k)].seconds, 1e-9) << k;
    EXPECT_EQ(expected[k][2], timeline.dropouts[static_cast<std::size_t>(k)].packets) << k;
    EXPECT_EQ(expected[k][3], timeline.dropouts[static_cast<std::size_t>(k)].cameLate) << k;
  }
  const std::vector<std::uint32_t> lostPerSecond{0, 0, 10, 0, 1, 0};
  const std::vector<std::uint32_t> latePerSecond{0, 0, 0, 0, 0, 1};
  EXPECT_EQ(lostPerSecond, timeline.lostPerSecond);
  EXPECT_EQ(latePerSecond, timeline.latePerSecond);
  ASSERT_EQ(1u, timeline.digits.size());
  EXPECT_EQ('7', timeline.digits[0].digit);
  EXPECT_DOUBLE_EQ(5.0, timeline.digits[0].at);
  EXPECT_EQ(kNetworkPackets - 11 - 1 - 4, timeline.jitter.size()) << "a point for each packet of audio played";
  EXPECT_DOUBLE_EQ(0.0, timeline.jitter.front().at);
}

// The x of a time on the report's time axis, which spans all `samples`
// samples.
double ReportX(double seconds, std::size_t samples) {
  return ReportXOfTime(seconds, static_cast<double>(samples) / 8000.0);
}

// The report of a stream carries the network strip under the level panel,
// each dropout marked on the spectrogram and the level panel at its time,
// and the digit where it was sent; a file's report has none of them.
// The stretches a playout fills with silence of its own, between packets
// that came in sequence: after comfort noise, and a sender's pause with
// its timestamps moved on; a lost packet's place is a dropout instead.
TEST(Capture, TheSendersOwnSilencesAreFills) {
  RtpStatistics statistics;
  RtpPlayout playout(RtpOutput::MuLaw, 4);
  RtpTimelineRecorder recorder(playout);
  const std::vector<std::uint8_t> audio(160, 0x55);
  const std::uint8_t noise[1] = {40};
  std::vector<std::uint8_t> out;
  std::uint16_t sequence = 1;
  std::uint32_t timestamp = 0;
  double arrival = 0.0;
  const auto send = [&](std::uint8_t type, std::uint32_t samplesAfter) {
    const RtpArrival place = statistics.Arrived(sequence++, timestamp, arrival, type != kPayloadComfortNoise);
    playout.Add(place, type, timestamp, type == kPayloadComfortNoise ? noise : audio.data(),
                type == kPayloadComfortNoise ? 1 : audio.size(), arrival);
    recorder.Arrived(place, statistics.jitterMs(), false);
    playout.Release(false, &out);
    timestamp += samplesAfter;
    arrival += samplesAfter / 8000.0;
  };
  for (int k = 0; k < 10; ++k) send(kPayloadPcmu, 160);
  send(kPayloadComfortNoise, 8000 * 20);  // 20 s of comfort noise
  for (int k = 0; k < 10; ++k) send(kPayloadPcmu, 160);
  timestamp += 8000 * 3;  // a pause of 3 s without packets
  arrival += 3.0;
  for (int k = 0; k < 10; ++k) send(kPayloadPcmu, 160);
  ++sequence;  // one lost
  for (int k = 0; k < 10; ++k) send(kPayloadPcmu, 160);
  playout.Release(true, &out);
  const RtpTimeline timeline = recorder.Timeline({});
  ASSERT_EQ(2u, timeline.fills.size());
  EXPECT_NEAR(0.2, timeline.fills[0].start, 1e-9);
  EXPECT_NEAR(20.0, timeline.fills[0].seconds, 1e-9);
  EXPECT_NEAR(20.4, timeline.fills[1].start, 1e-9);
  EXPECT_NEAR(3.0, timeline.fills[1].seconds, 1e-9);
  ASSERT_EQ(1u, timeline.dropouts.size());
  EXPECT_NEAR(23.6, timeline.dropouts[0].start, 1e-9);
}

TEST(SpectrumRenderCapture, ReportMarksTheNetworkOnTheTimeAxis) {
  using L = ReportLayout;
  const std::string folder = Folder("network_report");
  const NetworkCall call = WriteNetworkCall(folder + "/network.pcap");
  const RunResult run = RunRender("-q -o '" + folder + "/out' '" + call.path + "'");
  ASSERT_EQ(0, run.status) << run.output;
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(folder + "/out/network_10.0.0.1-5004_to_10.0.0.2-5006_ssrc00000077_report.png", &pixels, &width,
                      &height));
  ASSERT_EQ(L::kWidth, width);
  // Its findings (the dropouts, the quality) are listed under the panels.
  ASSERT_GT(height, L::kRtpHeight);
  const auto at = [&](double x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] & 0xFFFFFF;
  };
  const std::size_t samples = kNetworkPackets * kPacketSamples;
  const int spectrogramMark = L::kSpectrogramTop + L::kRtpShift + 3;
  const int levelMark = L::kLevelTop + L::kRtpShift + L::kLevelHeight - 4;
  // The dropouts' marks: over each stretch, and nowhere between them.
  for (const auto& [start, length] : {std::pair<double, double>{2.0, 0.2}, {4.0, 0.02}, {5.2, 0.02}}) {
    const double x = std::floor(ReportX(start, samples)) + std::max(0.0, std::floor(ReportX(length, samples) - L::kPlotLeft) / 2);
    EXPECT_EQ(L::kDropoutMark, at(x, spectrogramMark)) << start;
    EXPECT_EQ(L::kDropoutMark, at(x, levelMark)) << start;
  }
  for (const double clear : {0.5, 1.0, 1.9, 2.3, 3.0, 4.1, 5.1}) {
    EXPECT_NE(L::kDropoutMark, at(ReportX(clear, samples), spectrogramMark)) << clear;
    EXPECT_NE(L::kDropoutMark, at(ReportX(clear, samples), levelMark)) << clear;
  }
  // The strip: lost packets in the third second and the fifth, the late
  // one in the sixth, none in the second.
  const int bar = L::kStripTop + L::kStripHeight - 3;
  EXPECT_EQ(L::kLostBar, at(ReportX(2.5, samples), bar));
  EXPECT_EQ(L::kLostBar, at(ReportX(4.5, samples), bar));
  EXPECT_EQ(L::kLateBar, at(ReportX(5.5, samples), bar));
  EXPECT_NE(L::kLostBar, at(ReportX(1.5, samples), bar));
  EXPECT_NE(L::kLateBar, at(ReportX(1.5, samples), bar));
  // The digit: a dashed line through the level panel at 5 s.
  const double digitX = std::round(ReportX(5.0, samples));
  int dashes = 0;
  for (int y = L::kLevelTop + L::kRtpShift + 1; y < L::kLevelTop + L::kRtpShift + L::kLevelHeight - 1; ++y) {
    dashes += at(digitX, y) == L::kDigitMark ? 1 : 0;
  }
  EXPECT_GT(dashes, L::kLevelHeight / 3);

  // The same audio from a file: a report of the file's height, with no
  // mark or bar anywhere.
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(call.path, &scan, &error)) << error;
  const std::unique_ptr<AudioStream> audio = CaptureAudioStream(call.path, scan.streams.at(0), &error);
  ASSERT_NE(nullptr, audio) << error;
  WriteBytes(folder + "/network.ul", ReadAll(*audio));
  ASSERT_EQ(0, RunRender("-q -o '" + folder + "/file' '" + folder + "/network.ul'").status);
  ASSERT_TRUE(ReadPng(folder + "/file/network_report.png", &pixels, &width, &height));
  EXPECT_EQ(L::kHeight, height);
  for (const std::uint32_t colour : {L::kDropoutMark, L::kLostBar, L::kLateBar, L::kDigitMark}) {
    EXPECT_EQ(0, std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return (p & 0xFFFFFF) == colour; }))
        << std::hex << colour;
  }
}

// --- tshark as an oracle ----------------------------------------------------

struct TsharkStream {
  long packets = 0;
  long lost = 0;
  double maxDeltaMs = 0.0;
};

// tshark's RTP stream statistics of a capture, by SSRC: each row's
// "Pkts", "Lost" (the figure before its percentage) and "Max Delta(ms)"
// (the third after it); the payload column may hold several words.
std::map<std::uint32_t, TsharkStream> TsharkStreams(const std::string& path) {
  const RunResult run =
      RunCommand("tshark -q -o rtp.heuristic_rtp:TRUE -z rtp,streams -r '" + path + "' 2>/dev/null");
  std::map<std::uint32_t, TsharkStream> streams;
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> word;
    for (std::string w; words >> w;) {
      word.push_back(w);
    }
    const auto ssrc = std::find_if(word.begin(), word.end(), [](const std::string& w) { return w.rfind("0x", 0) == 0; });
    const auto share = std::find_if(word.begin(), word.end(), [](const std::string& w) { return w.front() == '('; });
    if (ssrc == word.end() || share == word.end() || share - word.begin() < 2 || word.end() - share < 4) {
      continue;
    }
    TsharkStream stream;
    stream.lost = std::stol(*(share - 1));
    stream.packets = std::stol(*(share - 2));
    stream.maxDeltaMs = std::stod(*(share + 3));
    streams[static_cast<std::uint32_t>(std::stoul(*ssrc, nullptr, 16))] = stream;
  }
  return streams;
}

// Where tshark is installed, its RTP stream statistics agree with the
// receiver's on captures of a clean stream, a lossy one with duplicates
// and reordering, a timestamp jump, and packets reordered by one and past
// the playout's window: the same packets, its "Lost" being the lost here
// less the duplicates (it counts every packet received), and the same
// largest gap between arrivals.
TEST(Tshark, AgreesOnPacketsLostAndMaxDelta) {
  if (RunCommand("command -v tshark >/dev/null 2>&1").status != 0) {
    GTEST_SKIP() << "tshark is not installed";
  }
  const std::string folder = Folder("tshark");
  const std::vector<std::uint8_t> speech = SpeechMuLaw();
  const std::vector<Sent> straight = Packets(0, 60, 100, 1000);
  const std::vector<std::string> captures{
      WriteCall(folder).path,
      WriteStream(folder + "/by_one.pcap", speech, Moved(straight, 10, 11)),
      WriteStream(folder + "/past_window.pcap", speech, Moved(straight, 10, 30)),
  };
  int compared = 0;
  for (const std::string& path : captures) {
    CaptureScan scan;
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
    const std::map<std::uint32_t, TsharkStream> oracle = TsharkStreams(path);
    for (const CaptureStream& stream : scan.streams) {
      const RtpStatistics& s = stream.statistics;
      const auto found = oracle.find(stream.key.ssrc);
      ASSERT_NE(oracle.end(), found) << path << ": tshark lists no stream of ssrc " << stream.key.ssrc;
      const TsharkStream& t = found->second;
      EXPECT_EQ(static_cast<long>(s.packets()), t.packets) << path << " " << stream.key.ssrc;
      EXPECT_EQ(static_cast<long>(s.lost()) - static_cast<long>(s.duplicated()), t.lost) << path << " " << stream.key.ssrc;
      EXPECT_NEAR(s.maxDeltaSeconds() * 1000, t.maxDeltaMs, 0.0015) << path << " " << stream.key.ssrc;
      ++compared;
    }
  }
  EXPECT_EQ(6, compared) << "four streams of the call, and two of one stream each";
}
