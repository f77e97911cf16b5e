// RTCP as calls send it: sender and receiver reports and XR VoIP metrics
// in compound packets, taken apart field by field and refused where they
// do not fit, and gathered for each RTP stream of a capture the test
// writes itself, with the round trips their times measure; tshark as an
// oracle for the fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/captures.h"
#include "support/run_tool.h"
#include "media/rtp/capture_streams.h"
#include "media/rtp/rtcp_collector.h"
#include "media/rtp/rtcp_packet.h"
#include "media/rtp/rtcp_xr.h"
#include "media/rtp/receive_figures.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// --- packets as senders and receivers send them -----------------------------

struct Block {
  std::uint32_t ssrc = 0;
  std::uint8_t fraction = 0;
  std::int32_t cumulative = 0;
  std::uint32_t highest = 0;
  std::uint32_t jitter = 0;
  std::uint32_t lsr = 0;
  std::uint32_t dlsr = 0;
};

void PutHeader(std::vector<std::uint8_t>& out, std::uint8_t count, std::uint8_t type, std::size_t words) {
  out.push_back(static_cast<std::uint8_t>(0x80 | count));
  out.push_back(type);
  Put16(out, static_cast<std::uint32_t>(words));
}

void PutBlocks(std::vector<std::uint8_t>& out, const std::vector<Block>& blocks) {
  for (const Block& b : blocks) {
    Put32(out, b.ssrc);
    out.push_back(b.fraction);
    const auto lost = static_cast<std::uint32_t>(b.cumulative) & 0xFFFFFF;
    out.push_back(static_cast<std::uint8_t>(lost >> 16));
    Put16(out, lost & 0xFFFF);
    Put32(out, b.highest);
    Put32(out, b.jitter);
    Put32(out, b.lsr);
    Put32(out, b.dlsr);
  }
}

std::vector<std::uint8_t> SenderReport(std::uint32_t ssrc, std::uint64_t ntp, const std::vector<Block>& blocks = {}) {
  std::vector<std::uint8_t> out;
  PutHeader(out, static_cast<std::uint8_t>(blocks.size()), 200, 6 + 6 * blocks.size());
  Put32(out, ssrc);
  Put32(out, static_cast<std::uint32_t>(ntp >> 32));
  Put32(out, static_cast<std::uint32_t>(ntp));
  Put32(out, 123456);  // RTP timestamp
  Put32(out, 500);     // packets
  Put32(out, 80000);   // octets
  PutBlocks(out, blocks);
  return out;
}

std::vector<std::uint8_t> ReceiverReport(std::uint32_t ssrc, const std::vector<Block>& blocks) {
  std::vector<std::uint8_t> out;
  PutHeader(out, static_cast<std::uint8_t>(blocks.size()), 201, 1 + 6 * blocks.size());
  Put32(out, ssrc);
  PutBlocks(out, blocks);
  return out;
}

std::vector<std::uint8_t> SourceDescription(std::uint32_t ssrc) {
  std::vector<std::uint8_t> out;
  PutHeader(out, 1, 202, 3);
  Put32(out, ssrc);
  out.insert(out.end(), {1, 3, 'a', 'b', 'c', 0, 0, 0});  // CNAME "abc", the list's end, padded to the word
  return out;
}

// A VoIP metrics block's 32 bytes after its header, every field its own
// value.
struct Voip {
  std::uint32_t ssrc = 0;
  std::uint8_t loss = 12, discard = 25, burst = 64, gap = 3;
  std::uint16_t burstMs = 120, gapMs = 4000, roundTrip = 84, endSystem = 45;
  std::int8_t signal = -18, noise = -62;
  std::uint8_t rerl = 30, gmin = 16, r = 82, extR = 127, mosLq = 41, mosCq = 127, rx = 0x95;
  std::uint16_t jbNominal = 40, jbMax = 80, jbAbsMax = 200;
};

void PutVoip(std::vector<std::uint8_t>& out, const Voip& v, std::size_t words = 8) {
  out.insert(out.end(), {7, 0});
  Put16(out, static_cast<std::uint32_t>(words));
  Put32(out, v.ssrc);
  out.insert(out.end(), {v.loss, v.discard, v.burst, v.gap});
  Put16(out, v.burstMs);
  Put16(out, v.gapMs);
  Put16(out, v.roundTrip);
  Put16(out, v.endSystem);
  out.insert(out.end(), {static_cast<std::uint8_t>(v.signal), static_cast<std::uint8_t>(v.noise), v.rerl, v.gmin, v.r,
                         v.extR, v.mosLq, v.mosCq, v.rx, 0});
  Put16(out, v.jbNominal);
  Put16(out, v.jbMax);
  Put16(out, v.jbAbsMax);
  out.resize(out.size() - 32 + 4 * words, 0);  // a block of another length keeps what fits of it
}

// An XR packet: a receiver reference time block (type 4) to step over,
// then a VoIP metrics block.
std::vector<std::uint8_t> ExtendedReport(std::uint32_t sender, const Voip& voip, std::size_t voipWords = 8) {
  std::vector<std::uint8_t> out;
  PutHeader(out, 0, 207, 1 + 3 + 1 + voipWords);
  Put32(out, sender);
  out.insert(out.end(), {4, 0, 0, 2});
  Put32(out, 0x12345678);
  Put32(out, 0x9ABCDEF0);
  PutVoip(out, voip, voipWords);
  return out;
}

std::vector<std::uint8_t> Joined(std::vector<std::vector<std::uint8_t>> packets) {
  std::vector<std::uint8_t> out;
  for (const auto& packet : packets) {
    out.insert(out.end(), packet.begin(), packet.end());
  }
  return out;
}

// NTP seconds and fraction, and the middle 32 bits an LSR names it by.
constexpr std::uint64_t Ntp(std::uint32_t seconds, std::uint32_t fraction) {
  return static_cast<std::uint64_t>(seconds) << 32 | fraction;
}
constexpr std::uint32_t Lsr(std::uint64_t ntp) { return static_cast<std::uint32_t>((ntp >> 16) & 0xFFFFFFFF); }

// What a compound packet's parsers made of it, packet by packet.
struct Read {
  bool splits = false;
  std::vector<RtcpReport> reports;
  std::size_t refusedReports = 0;
  std::vector<RtcpVoipMetricsBlock> voip;
  std::size_t refusedBlocks = 0;
  std::size_t refusedXr = 0;
};

Read ReadCompound(const std::vector<std::uint8_t>& bytes) {
  Read read;
  std::vector<RtcpPacketView> packets;
  read.splits = SplitRtcp(bytes.data(), bytes.size(), &packets);
  for (const RtcpPacketView& packet : packets) {
    EXPECT_TRUE(packet.body >= bytes.data() + 4 && packet.body + packet.size <= bytes.data() + bytes.size())
        << "a packet's body outside the datagram";
    if (packet.type == kRtcpSenderReport || packet.type == kRtcpReceiverReport) {
      RtcpReport report;
      if (ParseRtcpReport(packet, &report)) {
        EXPECT_LE(report.blocks.size() * 24, packet.size) << "more blocks than the packet holds";
        read.reports.push_back(report);
      } else {
        ++read.refusedReports;
      }
    } else if (packet.type == kRtcpExtendedReport) {
      RtcpExtendedReport xr;
      if (ParseRtcpExtendedReport(packet, &xr)) {
        EXPECT_LE(xr.voip.size() * 36, packet.size) << "more blocks than the packet holds";
        read.voip.insert(read.voip.end(), xr.voip.begin(), xr.voip.end());
        read.refusedBlocks += xr.refused;
      } else {
        ++read.refusedXr;
      }
    }
  }
  return read;
}

// --- the parsers --------------------------------------------------------------

// A compound of an SR with two blocks, an RR, an SDES, an XR and a BYE:
// every field read back as it was written, the cumulative loss as a
// signed 24-bit number.
TEST(RtcpPacket, ReportsAndVoipMetricsFieldByField) {
  const Block first{0xA1A1A1A1, 26, -5, 0x0001FFFF, 40, 0x56789ABC, 16384};
  const Block second{0xC3C3C3C3, 255, 0x7FFFFF, 7, 0xFFFFFFFF, 0, 0};
  const Block third{0xD4D4D4D4, 1, -0x800000, 65536, 3, 1, 65536};
  Voip voip;
  voip.ssrc = 0xA1A1A1A1;
  const std::vector<std::uint8_t> bytes =
      Joined({SenderReport(0xB2B2B2B2, Ntp(0x12345678, 0x9ABC0000), {first, second}), ReceiverReport(0xE5E5E5E5, {third}),
              SourceDescription(0xB2B2B2B2), ExtendedReport(0xB2B2B2B2, voip), RtcpGoodbyeBytes(0xB2B2B2B2, {0xB2B2B2B2})});
  ASSERT_TRUE(IsRtcp(bytes.data(), bytes.size()));
  const Read read = ReadCompound(bytes);
  ASSERT_TRUE(read.splits);
  ASSERT_EQ(3u, read.reports.size()) << "the SR, the RR, and the goodbye's RR";
  EXPECT_EQ(0u, read.refusedReports + read.refusedBlocks + read.refusedXr);
  const RtcpReport& sr = read.reports[0];
  EXPECT_TRUE(sr.sender);
  EXPECT_EQ(0xB2B2B2B2, sr.ssrc);
  EXPECT_EQ(Ntp(0x12345678, 0x9ABC0000), sr.ntp);
  EXPECT_EQ(0x56789ABCu, NtpMiddle(sr.ntp));
  EXPECT_EQ(123456u, sr.rtpTimestamp);
  EXPECT_EQ(500u, sr.packets);
  EXPECT_EQ(80000u, sr.octets);
  const RtcpReport& rr = read.reports[1];
  EXPECT_FALSE(rr.sender);
  EXPECT_EQ(0xE5E5E5E5, rr.ssrc);
  const std::vector<std::pair<RtcpReportBlock, Block>> blocks{
      {sr.blocks.at(0), first}, {sr.blocks.at(1), second}, {rr.blocks.at(0), third}};
  for (const auto& [got, sent] : blocks) {
    EXPECT_EQ(sent.ssrc, got.ssrc);
    EXPECT_EQ(sent.fraction, got.fractionLost);
    EXPECT_EQ(sent.cumulative, got.cumulativeLost) << std::hex << sent.ssrc;
    EXPECT_EQ(sent.highest, got.highestSequence);
    EXPECT_EQ(sent.jitter, got.jitter);
    EXPECT_EQ(sent.lsr, got.lastSr);
    EXPECT_EQ(sent.dlsr, got.delaySinceLastSr);
  }
  ASSERT_EQ(1u, read.voip.size()) << "the reference time block stepped over";
  const RtcpVoipMetricsBlock& v = read.voip[0];
  EXPECT_EQ(voip.ssrc, v.ssrc);
  EXPECT_EQ(voip.loss, v.lossRate);
  EXPECT_EQ(voip.gapMs, v.gapDuration);
  EXPECT_EQ(voip.roundTrip, v.roundTripDelay);
  EXPECT_EQ(voip.signal, v.signalLevel);
  EXPECT_EQ(voip.noise, v.noiseLevel);
  EXPECT_EQ(voip.mosLq, v.mosLq);
  EXPECT_EQ(voip.jbAbsMax, v.jitterBufferAbsoluteMaximum);
  // In their units: rates of 256, MOS of 10, 127 unavailable.
  const RtcpVoipMetrics metrics = VoipMetricsOf(v);
  EXPECT_DOUBLE_EQ(12 / 256.0, metrics.lossRate);
  EXPECT_DOUBLE_EQ(25 / 256.0, metrics.discardRate);
  EXPECT_DOUBLE_EQ(0.25, metrics.burstDensity);
  EXPECT_DOUBLE_EQ(3 / 256.0, metrics.gapDensity);
  EXPECT_DOUBLE_EQ(84.0, metrics.roundTripMs);
  EXPECT_DOUBLE_EQ(45.0, metrics.endSystemDelayMs);
  EXPECT_EQ(-18, metrics.signalDb);
  EXPECT_EQ(-62, metrics.noiseDb);
  EXPECT_EQ(82, metrics.rFactor);
  EXPECT_DOUBLE_EQ(4.1, metrics.mosLq);
  EXPECT_DOUBLE_EQ(0.0, metrics.mosCq);
  std::vector<std::uint32_t> byes;
  ASSERT_TRUE(RtcpByeSources(bytes.data(), bytes.size(), &byes));
  EXPECT_EQ(std::vector<std::uint32_t>{0xB2B2B2B2}, byes);
}

// Lengths and counts that do not fit are refused where they stand: a
// compound whose packets do not fill it gives nothing, a packet whose
// fields do not fit its length is left out and the others read, an XR
// block that does not fit is left out.
TEST(RtcpPacket, GarbledFieldsAreRefusedOneByOne) {
  const Block block{7, 1, 2, 3, 4, 5, 6};
  const std::vector<std::uint8_t> rr = ReceiverReport(1, {block});
  const auto with = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
  };
  const auto padded = [](std::vector<std::uint8_t> packet, std::uint8_t count) {
    packet[0] |= 0x20;
    packet.back() = count;
    return packet;
  };
  std::vector<std::uint8_t> shortSender = SenderReport(2, 9);
  shortSender.resize(20);  // the SSRC and 16 bytes of the sender's information
  shortSender[3] = 4;
  Voip voip;
  voip.ssrc = 7;
  std::vector<std::uint8_t> pastPacket = ExtendedReport(2, voip);
  pastPacket[23] = 9;  // the VoIP block claims a word more than there is
  std::vector<std::uint8_t> sevenWords = ExtendedReport(2, voip, 7);
  std::vector<std::uint8_t> twoVoip = ExtendedReport(2, voip, 7);  // a short VoIP block, then a whole one
  PutVoip(twoVoip, voip);
  twoVoip[3] = static_cast<std::uint8_t>(twoVoip[3] + 9);
  struct GarbledCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool splits;
    std::size_t reports, refusedReports, voip, refusedBlocks, refusedXr;
  };
  const std::vector<GarbledCase> cases{
      {"whole", Joined({rr, ExtendedReport(1, voip)}), true, 1, 0, 1, 0, 0},
      {"a length past the datagram", Joined({rr, with(rr, 3, 8)}), false, 0, 0, 0, 0, 0},
      {"a length of the whole 16 bits", with(rr, 2, 0xFF), false, 0, 0, 0, 0, 0},
      {"a header cut short", Joined({rr, {0x80, 201, 0}}), false, 0, 0, 0, 0, 0},
      {"a datagram of one byte", {0x80}, false, 0, 0, 0, 0, 0},
      {"version 1 in the second packet", Joined({rr, with(rr, 0, 0x41)}), false, 0, 0, 0, 0, 0},
      {"more blocks than the report holds", Joined({with(rr, 0, 0x82), rr}), true, 1, 1, 0, 0, 0},
      {"31 blocks in a report of none", Joined({with(ReceiverReport(1, {}), 0, 0x9F), rr}), true, 1, 1, 0, 0, 0},
      {"a report of no sender", Joined({{0x80, 201, 0, 0}, rr}), true, 1, 1, 0, 0, 0},
      {"a sender report without its sender's information", Joined({shortSender, rr}), true, 1, 1, 0, 0, 0},
      {"padding longer than the packet", Joined({rr, padded(rr, 29)}), true, 1, 1, 0, 0, 0},
      {"padding of nothing", Joined({rr, padded(rr, 0)}), true, 1, 1, 0, 0, 0},
      {"padding of the blocks", Joined({rr, padded(rr, 24)}), true, 1, 1, 0, 0, 0},
      {"an XR without its sender", Joined({rr, {0x80, 207, 0, 0}}), true, 1, 0, 0, 0, 1},
      {"an XR block past the packet", Joined({rr, pastPacket}), true, 1, 0, 0, 1, 0},
      {"a VoIP block of seven words", Joined({rr, sevenWords}), true, 1, 0, 0, 1, 0},
      {"a short VoIP block then a whole one", Joined({rr, twoVoip}), true, 1, 0, 1, 1, 0},
  };
  for (const GarbledCase& c : cases) {
    const std::vector<std::uint8_t> bytes = c.bytes;  // exactly its size, so a read past it is caught
    const Read read = ReadCompound(bytes);
    EXPECT_EQ(c.splits, read.splits) << c.name;
    EXPECT_EQ(c.reports, read.reports.size()) << c.name;
    EXPECT_EQ(c.refusedReports, read.refusedReports) << c.name;
    EXPECT_EQ(c.voip, read.voip.size()) << c.name;
    EXPECT_EQ(c.refusedBlocks, read.refusedBlocks) << c.name;
    EXPECT_EQ(c.refusedXr, read.refusedXr) << c.name;
    for (const RtcpReport& report : read.reports) {
      ASSERT_EQ(1u, report.blocks.size()) << c.name;
      EXPECT_EQ(7u, report.blocks[0].ssrc) << c.name;
      EXPECT_EQ(6u, report.blocks[0].delaySinceLastSr) << c.name;
    }
  }
}

// Cut anywhere, a compound splits only where one of its packets ends;
// with any byte changed, nothing it gives lies outside it.
TEST(RtcpPacket, CutOrChangedAnywhereNothingIsReadOutsideIt) {
  Voip voip;
  const std::vector<std::uint8_t> whole =
      Joined({SenderReport(3, Ntp(5, 6), {{1, 2, 3, 4, 5, 6, 7}}), ReceiverReport(4, {{8, 9, 10, 11, 12, 13, 14}}),
              ExtendedReport(4, voip), RtcpGoodbyeBytes(4, {4})});
  std::vector<std::size_t> ends;
  std::vector<RtcpPacketView> packets;
  ASSERT_TRUE(SplitRtcp(whole.data(), whole.size(), &packets));
  for (const RtcpPacketView& packet : packets) {
    ends.push_back(static_cast<std::size_t>(packet.body + packet.size - whole.data()));
  }
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    const bool boundary = size == 0 || std::find(ends.begin(), ends.end(), size) != ends.end();
    EXPECT_EQ(boundary, ReadCompound(cut).splits) << size;
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (const std::uint8_t value : {0x00, 0x01, 0x1F, 0x20, 0x7F, 0x80, 0xBF, 0xFF}) {
      std::vector<std::uint8_t> changed = whole;
      changed[at] = value;
      ReadCompound(changed);
      std::vector<std::uint32_t> byes;
      if (RtcpByeSources(changed.data(), changed.size(), &byes)) {
        EXPECT_LE(byes.size() * 4, changed.size()) << at;
      }
    }
  }
}

// --- the figures of a capture's streams ----------------------------------------

const Address kCaller = Ipv4(10, 0, 0, 1, 5004);
const Address kCallee = Ipv4(10, 0, 0, 2, 5006);
constexpr std::uint32_t kCallerSsrc = 0xA1;
constexpr std::uint32_t kCalleeSsrc = 0xB2;

Address Port(Address address, int offset) {
  address.port = static_cast<std::uint16_t>(address.port + offset);
  return address;
}

std::string Folder(const std::string& name) {
  const std::string folder = std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/rtcp_" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

constexpr std::uint64_t kFirstSr = Ntp(0x12345678, 0x9ABC0000);
constexpr std::uint64_t kSecondSr = Ntp(0x12345678 + 5, 0x9ABC0000);

// The RTCP of a 12 s call, at its capture times: the caller's sender
// reports at 2 s and 7 s, the callee's reports on the caller's stream
// after them (two naming a sender report, measuring round trips of 80
// and 60 ms; one naming none, one an SR never captured, one whose delay
// is longer than the time since its SR), its VoIP metrics, a report of
// no blocks (shorter than an RTP header), and a datagram whose length
// runs past its end.
struct TimedRtcp {
  double time;
  bool fromCaller;
  std::vector<std::uint8_t> bytes;
};

std::vector<TimedRtcp> CallRtcp(const Voip& voip) {
  const std::vector<std::uint8_t> sdes = SourceDescription(kCalleeSsrc);
  std::vector<std::uint8_t> garbled = ReceiverReport(kCalleeSsrc, {{kCallerSsrc, 200, 99, 0, 8000, 0, 0}});
  garbled[3] = 20;
  return {
      {2.0, true, Joined({SenderReport(kCallerSsrc, kFirstSr), SourceDescription(kCallerSsrc)})},
      {2.33, false, Joined({ReceiverReport(kCalleeSsrc, {{kCallerSsrc, 13, 3, 100, 40, Lsr(kFirstSr), 16384}}), sdes})},
      {7.0, true, SenderReport(kCallerSsrc, kSecondSr)},
      {7.56, false,
       Joined({SenderReport(kCalleeSsrc, Ntp(0x12345680, 0), {{kCallerSsrc, 51, 7, 350, 16, Lsr(kSecondSr), 32768}}), sdes})},
      {8.0, false, ReceiverReport(kCalleeSsrc, {{kCallerSsrc, 0, 7, 375, 24, 0, 0}})},
      {8.5, false, ReceiverReport(kCalleeSsrc, {{kCallerSsrc, 0, 8, 400, 24, 0xDEADBEEF, 100}})},
      {9.0, false, ReceiverReport(kCalleeSsrc, {{kCallerSsrc, 2, 9, 425, 32, Lsr(kSecondSr), 3 * 65536}})},
      {9.5, false, ExtendedReport(kCalleeSsrc, voip)},
      {9.8, false, ReceiverReport(kCalleeSsrc, {})},
      {10.0, false, garbled},
  };
}

// Both ways 20 ms a packet for 12 s, the caller's silent from 5 s for
// 100 ms; the RTCP on the RTP port + `offset` (0: multiplexed).
std::string WriteCall(const std::string& path, int offset, const std::vector<TimedRtcp>& rtcp) {
  std::vector<CapturedFrame> frames;
  for (int i = 0; i < 600; ++i) {
    const double time = 0.02 * i;
    const std::vector<std::uint8_t> audio(160, 0x55);
    if (i < 250 || i > 254) {
      frames.push_back({time, UdpFrame(Framing::Ethernet, kCaller, kCallee,
                                       RtpPacketBytes(0, static_cast<std::uint16_t>(i), 160u * i, kCallerSsrc, audio))});
    }
    frames.push_back({time + 0.001, UdpFrame(Framing::Ethernet, kCallee, kCaller,
                                             RtpPacketBytes(0, static_cast<std::uint16_t>(9000 + i), 160u * i, kCalleeSsrc, audio))});
  }
  for (const TimedRtcp& r : rtcp) {
    const Address from = Port(r.fromCaller ? kCaller : kCallee, offset);
    const Address to = Port(r.fromCaller ? kCallee : kCaller, offset);
    frames.push_back({r.time, UdpFrame(Framing::Ethernet, from, to, r.bytes)});
  }
  std::stable_sort(frames.begin(), frames.end(), [](const CapturedFrame& a, const CapturedFrame& b) { return a.time < b.time; });
  EXPECT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
  return path;
}

const CaptureStream* StreamOf(const CaptureScan& scan, std::uint32_t ssrc) {
  for (const CaptureStream& stream : scan.streams) {
    if (stream.key.ssrc == ssrc) {
      return &stream;
    }
  }
  return nullptr;
}

// The caller's stream carries what its receiver said of it, on the RTP
// port + 1 or multiplexed on the RTP port: the largest fraction lost, the
// last cumulative loss and jitter, the largest jitter, and the mean of
// the round trips its reports' times measure; the callee's stream its
// sender reports alone. The RTP streams are as they were without it.
TEST(RtcpCapture, FiguresOfEachStreamFromItsRtcp) {
  const std::string folder = Folder("figures");
  Voip voip;
  voip.ssrc = kCallerSsrc;
  const std::vector<TimedRtcp> rtcp = CallRtcp(voip);
  for (const int offset : {1, 0}) {
    const std::string what = offset == 1 ? "RTCP on the next port" : "RTCP multiplexed";
    const std::string path = WriteCall(folder + "/call_" + std::to_string(offset) + ".pcap", offset, rtcp);
    CaptureScan scan;
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scan, &error)) << what << error;
    ASSERT_EQ(2u, scan.streams.size()) << what;
    EXPECT_EQ(rtcp.size(), scan.notRtp) << what << ": RTCP is no stream's RTP";
    EXPECT_EQ(0u, scan.malformed) << what << ": nor malformed RTP, however short";
    const CaptureStream* caller = StreamOf(scan, kCallerSsrc);
    const CaptureStream* callee = StreamOf(scan, kCalleeSsrc);
    ASSERT_TRUE(caller != nullptr && callee != nullptr) << what;
    EXPECT_EQ(595u, caller->statistics.packets()) << what;
    EXPECT_EQ(5u, caller->statistics.lost()) << what;
    ASSERT_TRUE(caller->rtcp.has_value()) << what;
    const RtcpFigures& said = *caller->rtcp;
    EXPECT_EQ(2u, said.senderReports) << what;
    EXPECT_EQ(5u, said.reportBlocks) << what << ": the garbled datagram's left out";
    EXPECT_DOUBLE_EQ(51 / 256.0, said.fractionLost) << what;
    EXPECT_EQ(9, said.cumulativeLost) << what;
    EXPECT_DOUBLE_EQ(4.0, said.jitterMs) << what << ": 32 at 8000 Hz";
    EXPECT_DOUBLE_EQ(5.0, said.jitterMaxMs) << what;
    EXPECT_EQ(2u, said.roundTrips) << what;
    EXPECT_NEAR(70.0, said.roundTripMs, 1e-6) << what << ": (330 - 250 + 560 - 500) / 2 ms";
    ASSERT_TRUE(said.voip.has_value()) << what;
    EXPECT_DOUBLE_EQ(84.0, said.voip->roundTripMs) << what;
    EXPECT_DOUBLE_EQ(4.1, said.voip->mosLq) << what;
    ASSERT_TRUE(callee->rtcp.has_value()) << what;
    EXPECT_EQ(1u, callee->rtcp->senderReports) << what;
    EXPECT_EQ(0u, callee->rtcp->reportBlocks) << what;
    EXPECT_DOUBLE_EQ(-1.0, callee->rtcp->roundTripMs) << what;
    EXPECT_FALSE(callee->rtcp->voip.has_value()) << what;
    // The receive figures carry them, and the largest gap between arrivals.
    const ReceiveFigures figures = FiguresOf(*caller);
    ASSERT_TRUE(figures.rtcp.has_value()) << what;
    EXPECT_EQ(said.reportBlocks, figures.rtcp->reportBlocks) << what;
    EXPECT_DOUBLE_EQ(said.roundTripMs, figures.rtcp->roundTripMs) << what;
    EXPECT_NEAR(120.0, figures.maxDeltaMs, 1e-6) << what << ": five packets missing";
    EXPECT_DOUBLE_EQ(caller->statistics.maxDeltaSeconds() * 1000.0, figures.maxDeltaMs) << what;
  }
  // Without RTCP, none.
  const std::string path = WriteCall(folder + "/none.pcap", 1, {});
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
  ASSERT_EQ(2u, scan.streams.size());
  EXPECT_FALSE(scan.streams[0].rtcp.has_value());
  EXPECT_FALSE(FiguresOf(scan.streams[0]).rtcp.has_value());
}

UdpDatagram DatagramOf(const Endpoint& from, const Endpoint& to, const std::vector<std::uint8_t>& bytes) {
  UdpDatagram datagram;
  datagram.source = from;
  datagram.destination = to;
  datagram.payload = bytes.data();
  datagram.size = bytes.size();
  datagram.wireSize = bytes.size();
  return datagram;
}

Endpoint Host(std::uint8_t last, std::uint16_t port) {
  Endpoint endpoint;
  endpoint.address[0] = 10;
  endpoint.address[3] = last;
  endpoint.port = port;
  return endpoint;
}

// One SSRC relayed on two paths (through a host that keeps it): each
// path's stream has its own reports; a stream whose RTCP came by other
// hosts has it when one path alone carried that SSRC.
TEST(RtcpCollector, EachPathOfASourceHasItsOwnReports) {
  RtcpCollector collector;
  const Endpoint caller = Host(1, 5005), relay = Host(9, 7001), callee = Host(2, 5007);
  const std::vector<std::uint8_t> near = ReceiverReport(0xFE, {{0xA1, 10, 1, 0, 8, 0, 0}});
  const std::vector<std::uint8_t> far = ReceiverReport(0xEF, {{0xA1, 20, 2, 0, 16, 0, 0}});
  const std::vector<std::uint8_t> other = ReceiverReport(0xEF, {{0xC3, 30, 3, 0, 24, 0, 0}});
  EXPECT_TRUE(collector.Add(DatagramOf(relay, caller, near), 1.0));
  EXPECT_TRUE(collector.Add(DatagramOf(callee, relay, far), 1.0));
  EXPECT_TRUE(collector.Add(DatagramOf(callee, relay, other), 1.0));
  const auto nearFigures = collector.FiguresOf(RtpStreamKey{Host(1, 5004), Host(9, 7000), 0xA1});
  const auto farFigures = collector.FiguresOf(RtpStreamKey{Host(9, 7002), Host(2, 5006), 0xA1});
  ASSERT_TRUE(nearFigures.has_value() && farFigures.has_value());
  EXPECT_EQ(1, nearFigures->cumulativeLost);
  EXPECT_EQ(2, farFigures->cumulativeLost);
  EXPECT_FALSE(collector.FiguresOf(RtpStreamKey{Host(3, 1), Host(4, 2), 0xA1}).has_value())
      << "two paths of the SSRC, neither the stream's";
  const auto elsewhere = collector.FiguresOf(RtpStreamKey{Host(5, 1), Host(6, 2), 0xC3});
  ASSERT_TRUE(elsewhere.has_value()) << "the SSRC's one path";
  EXPECT_EQ(3, elsewhere->cumulativeLost);
  EXPECT_FALSE(collector.FiguresOf(RtpStreamKey{caller, callee, 0x99}).has_value());
  const std::vector<std::uint8_t> garbled{0x80, 201, 0, 9};
  EXPECT_FALSE(collector.Add(DatagramOf(callee, relay, garbled), 2.0));
  EXPECT_EQ(1u, collector.refused());
}

// The latest kRememberedSenderReports sender reports of a source are
// remembered for the round trip: a report naming one of them measures
// it, one naming an earlier one does not.
TEST(RtcpCollector, RoundTripsOfTheLatestSenderReports) {
  const Endpoint caller = Host(1, 5005), callee = Host(2, 5007);
  const int sent = 100;
  for (const int named : {sent - static_cast<int>(kRememberedSenderReports), sent - static_cast<int>(kRememberedSenderReports) - 1,
                          sent - 1}) {
    RtcpCollector collector;
    for (int k = 0; k < sent; ++k) {
      const std::vector<std::uint8_t> sr = SenderReport(0xA1, Ntp(1000 + static_cast<std::uint32_t>(k), 0));
      collector.Add(DatagramOf(caller, callee, sr), 5.0 * k);
    }
    // Named 1.5 s after its SR was captured, held 0.5 s by the receiver.
    const std::vector<std::uint8_t> rr =
        ReceiverReport(0xB2, {{0xA1, 0, 0, 0, 0, Lsr(Ntp(1000 + static_cast<std::uint32_t>(named), 0)), 32768}});
    collector.Add(DatagramOf(callee, caller, rr), 5.0 * named + 1.5);
    const auto figures = collector.FiguresOf(RtpStreamKey{Host(1, 5004), Host(2, 5006), 0xA1});
    ASSERT_TRUE(figures.has_value()) << named;
    EXPECT_EQ(static_cast<std::uint64_t>(sent), figures->senderReports) << named;
    const bool remembered = named >= sent - static_cast<int>(kRememberedSenderReports);
    EXPECT_EQ(remembered ? 1u : 0u, figures->roundTrips) << named;
    EXPECT_NEAR(remembered ? 1000.0 : -1.0, figures->roundTripMs, 1e-6) << named;
  }
}

// A receiver that says it held a report no time (DLSR 0), or a round
// trip of more than kLongestRoundTrip, measures nothing: either would
// rate a clean call by a delay of seconds.
TEST(RtcpCollector, RoundTripsThatCannotBeAreLeftOut) {
  const Endpoint caller = Host(1, 5005), callee = Host(2, 5007);
  struct Case {
    double after;       // the report's capture, after the SR's
    std::uint32_t dlsr;  // 1/65536 s
    bool measured;  // 0.2 s and 1.9 s are; 2.5 s is too long
  };
  for (const Case c : {Case{0.3, 6554, true}, Case{4.5, 0, false}, Case{0.3, 0, false}, Case{2.4, 32768, true},
                       Case{3.0, 32768, false}}) {
    RtcpCollector collector;
    collector.Add(DatagramOf(caller, callee, SenderReport(0xA1, Ntp(1000, 0))), 10.0);
    collector.Add(DatagramOf(callee, caller, ReceiverReport(0xB2, {{0xA1, 0, 0, 0, 0, Lsr(Ntp(1000, 0)), c.dlsr}})),
                  10.0 + c.after);
    const auto figures = collector.FiguresOf(RtpStreamKey{Host(1, 5004), Host(2, 5006), 0xA1});
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(c.measured ? 1u : 0u, figures->roundTrips) << c.after << " " << c.dlsr;
  }
}

// Report blocks about ever more made-up sources are refused past
// kMostRtcpSources, and what was followed stays.
TEST(RtcpCollector, SourcesFollowedAreBounded) {
  const Endpoint caller = Host(1, 5005), callee = Host(2, 5007);
  RtcpCollector collector;
  collector.Add(DatagramOf(caller, callee, SenderReport(0xA1, Ntp(1000, 0))), 1.0);
  for (std::uint32_t k = 0; k < kMostRtcpSources + 100; ++k) {
    collector.Add(DatagramOf(callee, caller, ReceiverReport(0xB2, {{0x10000 + k, 0, 0, 0, 0, 0, 0}})), 2.0);
  }
  EXPECT_EQ(101u, collector.refused());
  EXPECT_TRUE(collector.FiguresOf(RtpStreamKey{Host(1, 5004), Host(2, 5006), 0xA1}).has_value());
  EXPECT_FALSE(collector.FiguresOf(RtpStreamKey{Host(1, 5004), Host(2, 5006), 0x10000 + kMostRtcpSources + 50}).has_value());
}

// --- tshark as an oracle ----------------------------------------------------------

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) {
    parts.push_back(part);
  }
  return parts;
}

// Where tshark is installed, it reads the report blocks and VoIP metrics
// of the call's RTCP as the parsers do, frame by frame. Its identifier
// and fraction fields are the SDES chunks' and the XR blocks' too, which
// follow the report blocks in these compounds: the first of them are the
// report blocks'.
TEST(Tshark, AgreesOnRtcpReportFields) {
  if (RunCommand("command -v tshark >/dev/null 2>&1").status != 0) {
    GTEST_SKIP() << "tshark is not installed";
  }
  const std::string folder = Folder("tshark");
  Voip voip;
  voip.ssrc = kCallerSsrc;
  voip.signal = -7;
  std::vector<TimedRtcp> rtcp = CallRtcp(voip);
  rtcp.pop_back();  // the garbled datagram, which tshark shows as far as it goes
  rtcp.push_back({11.0, false, ReceiverReport(kCalleeSsrc, {{kCallerSsrc, 255, -5, 0x00020001, 0xFFFFFFFF, 1, 2},
                                                            {kCalleeSsrc, 1, -0x800000, 3, 0, 0, 0}})});
  std::vector<CapturedFrame> frames;
  for (const TimedRtcp& r : rtcp) {
    frames.push_back({r.time, UdpFrame(Framing::Ethernet, Port(r.fromCaller ? kCaller : kCallee, 1),
                                       Port(r.fromCaller ? kCallee : kCaller, 1), r.bytes)});
  }
  const std::string path = folder + "/rtcp.pcap";
  ASSERT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
  const RunResult run = RunCommand(
      "tshark -r '" + path + "' -d udp.port==5005,rtcp -d udp.port==5007,rtcp -T fields -E occurrence=a -E aggregator=,"
      " -e rtcp.ssrc.identifier -e rtcp.ssrc.fraction -e rtcp.ssrc.cum_nr -e rtcp.ssrc.ext_high -e rtcp.ssrc.jitter"
      " -e rtcp.ssrc.lsr -e rtcp.ssrc.dlsr -e rtcp.xr.voipmetrics.rtdelay -e rtcp.xr.voipmetrics.signallevel"
      " -e rtcp.xr.voipmetrics.noiselevel -e rtcp.xr.voipmetrics.rfactor -e rtcp.xr.voipmetrics.moslq 2>/dev/null");
  ASSERT_EQ(0, run.status) << run.output;
  const std::vector<std::string> lines = Split(run.output, '\n');
  ASSERT_EQ(rtcp.size(), lines.size()) << run.output;
  std::size_t blocks = 0;
  std::size_t voipBlocks = 0;
  for (std::size_t k = 0; k < rtcp.size(); ++k) {
    const Read read = ReadCompound(rtcp[k].bytes);
    std::vector<RtcpReportBlock> ours;
    for (const RtcpReport& report : read.reports) {
      ours.insert(ours.end(), report.blocks.begin(), report.blocks.end());
    }
    std::vector<std::string> fields = Split(lines[k], '\t');
    fields.resize(12);
    const auto value = [&](std::size_t f, std::size_t b) { return std::stoll(Split(fields[f], ',').at(b), nullptr, 0); };
    ASSERT_EQ(ours.size(), Split(fields[2], ',').size()) << lines[k];
    for (std::size_t b = 0; b < ours.size(); ++b, ++blocks) {
      EXPECT_EQ(ours[b].ssrc, static_cast<std::uint32_t>(value(0, b))) << lines[k];
      EXPECT_EQ(ours[b].fractionLost, value(1, b)) << lines[k];
      EXPECT_EQ(ours[b].cumulativeLost, value(2, b)) << lines[k];
      EXPECT_EQ(ours[b].highestSequence, static_cast<std::uint32_t>(value(3, b))) << lines[k];
      EXPECT_EQ(ours[b].jitter, static_cast<std::uint32_t>(value(4, b))) << lines[k];
      EXPECT_EQ(ours[b].lastSr, static_cast<std::uint32_t>(value(5, b))) << lines[k];
      EXPECT_EQ(ours[b].delaySinceLastSr, static_cast<std::uint32_t>(value(6, b))) << lines[k];
    }
    for (const RtcpVoipMetricsBlock& v : read.voip) {
      ++voipBlocks;
      EXPECT_EQ(v.roundTripDelay, value(7, 0)) << lines[k];
      EXPECT_EQ(v.signalLevel, value(8, 0)) << lines[k];
      EXPECT_EQ(v.noiseLevel, value(9, 0)) << lines[k];
      EXPECT_EQ(v.rFactor, value(10, 0)) << lines[k];
      EXPECT_DOUBLE_EQ(VoipMetricsOf(v).mosLq, std::stod(fields[11])) << lines[k];
    }
  }
  EXPECT_EQ(7u, blocks);
  EXPECT_EQ(1u, voipBlocks);
}

}  // namespace
