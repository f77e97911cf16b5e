// IP fragments put together again: a SIP INVITE split into IPv4
// fragments and into IPv6 fragment headers, read as a call whatever the
// fragments' order, refused when they overlap, and a TCP segment in
// fragments; the bounds on what is held in reassembly (how many
// datagrams, how long, how large); and tshark as an oracle for the
// message the fragments make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "media/call/capture_calls.h"
#include "media/capture/ip_reassembly.h"
#include "media/capture/packet_parser.h"
#include "support/captures.h"
#include "support/run_tool.h"
#include "support/sip_captures.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr std::size_t kEthernet = 14;

std::string Folder(const std::string& name) {
  const std::string folder = std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/fragments_" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A UDP header and its payload: what the fragments carry.
std::vector<std::uint8_t> UdpBytes(const Address& from, const Address& to, const std::string& text) {
  std::vector<std::uint8_t> bytes;
  Put16(bytes, from.port);
  Put16(bytes, to.port);
  Put16(bytes, static_cast<std::uint32_t>(8 + text.size()));
  Put16(bytes, 0);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// One fragment of UDP (or another protocol), at `offset` bytes into the
// datagram, in an Ethernet frame: in IPv4, or in IPv6 with a fragment
// header.
std::vector<std::uint8_t> FragmentFrame(const Address& from, const Address& to, std::uint32_t id, std::size_t offset,
                                        const std::vector<std::uint8_t>& data, bool more, std::uint8_t protocol = 17) {
  std::vector<std::uint8_t> frame(12, 0x22);
  Put16(frame, from.ipv6 ? 0x86DD : 0x0800);
  if (from.ipv6) {
    Put32(frame, 0x60000000);
    Put16(frame, static_cast<std::uint32_t>(8 + data.size()));
    frame.push_back(44);
    frame.push_back(64);
    frame.insert(frame.end(), from.bytes, from.bytes + 16);
    frame.insert(frame.end(), to.bytes, to.bytes + 16);
    frame.push_back(protocol);
    frame.push_back(0);
    Put16(frame, static_cast<std::uint32_t>(offset | (more ? 1 : 0)));
    Put32(frame, id);
  } else {
    frame.push_back(0x45);
    frame.push_back(0);
    Put16(frame, static_cast<std::uint32_t>(20 + data.size()));
    Put16(frame, id & 0xFFFF);
    Put16(frame, static_cast<std::uint32_t>((more ? 0x2000 : 0) | (offset / 8)));
    frame.push_back(64);
    frame.push_back(protocol);
    Put16(frame, 0);
    frame.insert(frame.end(), from.bytes, from.bytes + 4);
    frame.insert(frame.end(), to.bytes, to.bytes + 4);
  }
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}

// The bytes of a datagram of the protocol as fragments of `chunk` bytes
// (a multiple of 8) but the last, in order.
std::vector<std::vector<std::uint8_t>> FragmentsOf(const Address& from, const Address& to, std::uint32_t id,
                                                   const std::vector<std::uint8_t>& bytes, std::uint8_t protocol,
                                                   std::size_t chunk) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t end = std::min(bytes.size(), at + chunk);
    frames.push_back(FragmentFrame(from, to, id, at,
                                   {bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end)},
                                   end < bytes.size(), protocol));
  }
  return frames;
}

// The UDP datagram of `text` as fragments.
std::vector<std::vector<std::uint8_t>> Fragments(const Address& from, const Address& to, std::uint32_t id,
                                                 const std::string& text, std::size_t chunk = 128) {
  return FragmentsOf(from, to, id, UdpBytes(from, to, text), 17, chunk);
}

enum class Order { InOrder, Reversed, ShuffledWithRepeat, Overlapping };

struct FragmentedCall {
  std::string path;
  std::string callId;
  std::size_t fragments = 0;
};

// A call whose INVITE is fragmented as `order` says, its 200 OK whole.
FragmentedCall WriteFragmentedCall(const std::string& folder, bool ipv6, Order order) {
  const Address caller = ipv6 ? Ipv6(1, 5060) : Ipv4(10, 0, 0, 1, 5060);
  const Address callee = ipv6 ? Ipv6(2, 5060) : Ipv4(10, 0, 0, 2, 5060);
  Dialog dialog;
  dialog.callId = std::string("fragmented-") + (ipv6 ? "6" : "4") + "@example.com";
  const std::string invite = Request(dialog, "INVITE", 1, true, Sdp(Ipv4(10, 0, 0, 1, 4000)), false);
  std::vector<std::vector<std::uint8_t>> pieces = Fragments(caller, callee, 0x1234, invite);
  EXPECT_GE(pieces.size(), 3u) << "the INVITE is to need several fragments";
  if (order == Order::Reversed) {
    std::reverse(pieces.begin(), pieces.end());
  } else if (order == Order::ShuffledWithRepeat) {
    std::mt19937 random(7);
    std::shuffle(pieces.begin(), pieces.end(), random);
    pieces.insert(pieces.begin() + 1, pieces[0]);  // before the datagram is complete
  } else if (order == Order::Overlapping) {
    // Other bytes over the second fragment's, before the last fragment.
    pieces.insert(pieces.end() - 1, FragmentFrame(caller, callee, 0x1234, 192, std::vector<std::uint8_t>(16, 'X'), true));
  }
  std::vector<CapturedFrame> frames;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    frames.push_back({1.0 + 0.001 * static_cast<double>(i), pieces[i]});
  }
  frames.push_back({2.0, UdpFrame(Framing::Ethernet, callee, caller,
                                  Bytes(Response(dialog, "200 OK", 1, "INVITE", true, Sdp(Ipv4(10, 0, 0, 2, 4002)))))});
  FragmentedCall call;
  call.path = folder + "/" + (ipv6 ? "ipv6" : "ipv4") + "_" + std::to_string(static_cast<int>(order)) + ".pcap";
  call.callId = dialog.callId;
  call.fragments = pieces.size();
  EXPECT_TRUE(WriteCapture(call.path, DLT_EN10MB, frames));
  return call;
}

bool HasCall(const CaptureCalls& calls, const std::string& callId) {
  return std::any_of(calls.calls.begin(), calls.calls.end(),
                     [&](const Call& call) { return call.signalled() && call.dialog->callId == callId; });
}

// The INVITE is read from its fragments in any order, an exact repeat let
// by, over either IP version; fragments that overlap with other bytes
// refuse it, and the refusal is counted.
TEST(FragmentCapture, InviteReadFromItsFragments) {
  const std::string folder = Folder("invite");
  struct Case {
    Order order;
    bool read;
  };
  for (const bool ipv6 : {false, true}) {
    for (const Case c : {Case{Order::InOrder, true}, Case{Order::Reversed, true}, Case{Order::ShuffledWithRepeat, true},
                         Case{Order::Overlapping, false}}) {
      const FragmentedCall written = WriteFragmentedCall(folder, ipv6, c.order);
      CaptureCalls calls;
      std::string error;
      ASSERT_TRUE(ReadCaptureCalls(written.path, &calls, &error)) << error;
      const FragmentCounts& counts = calls.scan.fragments;
      const std::string what = written.path;
      EXPECT_EQ(c.read, HasCall(calls, written.callId)) << what;
      EXPECT_EQ(c.read ? 2u : 1u, calls.sipMessages) << what;
      EXPECT_EQ(0u, calls.sipErrors) << what << ": " << calls.firstSipError;
      EXPECT_EQ(written.fragments, counts.frames) << what;
      EXPECT_EQ(written.fragments, calls.scan.notUdp) << what << ": the fragments' frames are not UDP on their own";
      EXPECT_EQ(c.read ? 1u : 0u, counts.reassembled) << what;
      EXPECT_EQ(c.read ? 0u : 1u, counts.overlapping) << what;
      EXPECT_EQ(c.order == Order::ShuffledWithRepeat ? 1u : 0u, counts.duplicates) << what;
      EXPECT_EQ(0u, counts.timedOut + counts.tooMany + counts.tooLarge + counts.unfinished + counts.unreadable) << what;
      EXPECT_NE(std::string::npos, FragmentCountsText(counts).find(c.read ? "1 datagram put together"
                                                                           : "1 refused for overlapping fragments"))
          << FragmentCountsText(counts);
    }
  }
}

// A TCP segment that was fragmented is read as its flow's segment: the
// INVITE it carries makes the call.
TEST(FragmentCapture, TcpSegmentFromItsFragments) {
  const std::string folder = Folder("tcp");
  for (const bool ipv6 : {false, true}) {
    const Address caller = ipv6 ? Ipv6(1, 40000) : Ipv4(10, 0, 0, 1, 40000);
    const Address callee = ipv6 ? Ipv6(2, 5060) : Ipv4(10, 0, 0, 2, 5060);
    Dialog dialog;
    dialog.callId = std::string("over-tcp-") + (ipv6 ? "6" : "4") + "@example.com";
    const std::string invite = Request(dialog, "INVITE", 1, true, Sdp(Ipv4(10, 0, 0, 1, 4000)), false);
    std::vector<CapturedFrame> frames{{1.0, TcpFrame(caller, callee, 999, kTcpSyn, "")}};
    const std::vector<std::uint8_t> segment = TcpFrame(caller, callee, 1000, 0, invite);
    const std::size_t header = kEthernet + (ipv6 ? 40 : 20);
    auto pieces = FragmentsOf(caller, callee, 9, {segment.begin() + static_cast<long>(header), segment.end()}, 6, 128);
    std::reverse(pieces.begin(), pieces.end());
    for (const auto& piece : pieces) {
      frames.push_back({1.1, piece});
    }
    const std::string path = folder + (ipv6 ? "/ipv6.pcap" : "/ipv4.pcap");
    ASSERT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
    CaptureCalls calls;
    std::string error;
    ASSERT_TRUE(ReadCaptureCalls(path, &calls, &error)) << error;
    EXPECT_EQ(1u, calls.scan.fragments.reassembled) << path;
    EXPECT_TRUE(HasCall(calls, dialog.callId)) << path;
  }
}

// The IP packet of an Ethernet frame.
std::vector<std::uint8_t> IpOf(const std::vector<std::uint8_t>& frame) {
  return {frame.begin() + static_cast<long>(kEthernet), frame.end()};
}

// What is put together is the datagram as sent, over either IP version,
// and reads as one unfragmented packet.
TEST(FragmentCapture, WholeDatagramAsSent) {
  for (const bool ipv6 : {false, true}) {
    const Address from = ipv6 ? Ipv6(1, 1000) : Ipv4(10, 0, 0, 1, 1000);
    const Address to = ipv6 ? Ipv6(2, 2000) : Ipv4(10, 0, 0, 2, 2000);
    const std::string text(1000, 'a');
    IpReassembly reassembly;
    const auto pieces = Fragments(from, to, 77, text, 64);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      const std::vector<std::uint8_t> ip = IpOf(pieces[i]);
      EXPECT_FALSE(reassembly.Add(ip.data(), ip.size(), 0.0)) << i;
    }
    const std::vector<std::uint8_t> last = IpOf(pieces.back());
    ASSERT_TRUE(reassembly.Add(last.data(), last.size(), 0.0)) << ipv6;
    EXPECT_EQ(0u, reassembly.pending());
    UdpDatagram datagram;
    const std::vector<std::uint8_t>& whole = reassembly.whole();
    ASSERT_EQ(PacketFault::None, ParseFrame(LinkLayer::RawIp, whole.data(), whole.size(), &datagram)) << ipv6;
    EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(datagram.payload), datagram.size));
    EXPECT_EQ(1000, datagram.source.port);
    EXPECT_EQ(2000, datagram.destination.port);
    EXPECT_EQ(ipv6, datagram.source.ipv6);
    EXPECT_EQ(whole.size(), (ipv6 ? 40u : 20u) + 8 + text.size());
    if (!ipv6) {
      std::uint32_t sum = 0;
      for (std::size_t i = 0; i < 20; i += 2) {
        sum += static_cast<std::uint32_t>(whole[i] << 8 | whole[i + 1]);
      }
      EXPECT_EQ(0xFFFFu, (sum & 0xFFFF) + (sum >> 16)) << "the header's checksum";
    }
  }
}

// Fragments whose fields do not add up are refused as they come: the
// datagram too large, a fragment but the last not of whole 8-byte blocks,
// one cut by the capture, two last fragments that disagree.
TEST(FragmentCapture, FragmentsThatDoNotAddUp) {
  const Address from = Ipv4(10, 0, 0, 1, 1000);
  const Address to = Ipv4(10, 0, 0, 2, 2000);
  const auto add = [](IpReassembly& reassembly, const std::vector<std::uint8_t>& frame, std::size_t cut = 0) {
    const std::vector<std::uint8_t> ip = IpOf(frame);
    return reassembly.Add(ip.data(), ip.size() - cut, 0.0);
  };
  IpReassembly reassembly;
  EXPECT_FALSE(add(reassembly, FragmentFrame(from, to, 1, 65528, std::vector<std::uint8_t>(16, 1), false)));
  EXPECT_EQ(1u, reassembly.counts().tooLarge);
  EXPECT_FALSE(add(reassembly, FragmentFrame(from, to, 2, 0, std::vector<std::uint8_t>(12, 1), true)));
  EXPECT_FALSE(add(reassembly, FragmentFrame(from, to, 3, 0, std::vector<std::uint8_t>(16, 1), true), 4));
  EXPECT_EQ(2u, reassembly.counts().unreadable);
  EXPECT_FALSE(add(reassembly, FragmentFrame(from, to, 4, 16, std::vector<std::uint8_t>(16, 1), false)));
  EXPECT_FALSE(add(reassembly, FragmentFrame(from, to, 4, 16, std::vector<std::uint8_t>(8, 1), false)));
  EXPECT_EQ(1u, reassembly.counts().overlapping);
  // A refused datagram's later fragments are dropped with it.
  EXPECT_FALSE(add(reassembly, FragmentFrame(from, to, 4, 0, std::vector<std::uint8_t>(16, 1), true)));
  EXPECT_EQ(0u, reassembly.counts().reassembled);
  reassembly.Finish();
  EXPECT_EQ(0u, reassembly.counts().unfinished) << "the refused are not counted twice";
}

// However many datagrams are begun and never finished, no more than the
// table's size are held, the oldest making way and counted; those held
// past the time limit are dropped and counted, and a datagram after them
// is still put together.
TEST(FragmentCapture, UnfinishedFragmentsStayBounded) {
  const std::string folder = Folder("bounded");
  const Address from = Ipv4(10, 0, 0, 1, 5060);
  const Address to = Ipv4(10, 0, 0, 2, 5060);
  constexpr std::uint32_t kBegun = 3000;
  std::vector<CapturedFrame> frames;
  for (std::uint32_t id = 0; id < kBegun; ++id) {
    frames.push_back({1.0 + id * 1e-4, FragmentFrame(from, to, id, 0, std::vector<std::uint8_t>(1400, 0x55), true)});
  }
  Dialog dialog;
  dialog.callId = "after-the-flood@example.com";
  for (const auto& piece : Fragments(from, to, 0xBEEF, Request(dialog, "INVITE", 1, true, Sdp(from), false))) {
    frames.push_back({100.0, piece});
  }
  const std::string path = folder + "/flood.pcap";
  ASSERT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
  CaptureCalls calls;
  std::string error;
  ASSERT_TRUE(ReadCaptureCalls(path, &calls, &error)) << error;
  const FragmentCounts& counts = calls.scan.fragments;
  EXPECT_EQ(kBegun - IpReassembly::kMaxDatagrams, counts.tooMany);
  EXPECT_EQ(IpReassembly::kMaxDatagrams, counts.timedOut);
  EXPECT_EQ(1u, counts.reassembled);
  EXPECT_EQ(0u, counts.unfinished);
  EXPECT_TRUE(HasCall(calls, dialog.callId));

  // Directly: what is held never passes the bound.
  IpReassembly reassembly(8, 30.0);
  for (std::uint32_t id = 0; id < 100; ++id) {
    const std::vector<std::uint8_t> ip = IpOf(FragmentFrame(from, to, id, 8, std::vector<std::uint8_t>(8, 1), true));
    reassembly.Expire(id);
    reassembly.Add(ip.data(), ip.size(), id);
    ASSERT_LE(reassembly.pending(), 8u);
  }
  reassembly.Finish();
  EXPECT_EQ(100u, reassembly.counts().tooMany + reassembly.counts().timedOut + reassembly.counts().unfinished);
  EXPECT_EQ(8u, reassembly.counts().unfinished);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Where tshark is installed, it reads from the same fragments the same
// INVITE, whose Call-ID the calls have.
TEST(FragmentCapture, TsharkReadsTheSameInvite) {
  if (RunCommand("command -v tshark >/dev/null 2>&1").status != 0) {
    GTEST_SKIP() << "tshark is not installed";
  }
  const std::string folder = Folder("tshark");
  for (const bool ipv6 : {false, true}) {
    for (const Order order : {Order::InOrder, Order::Reversed}) {
      const FragmentedCall written = WriteFragmentedCall(folder, ipv6, order);
      const RunResult run = RunCommand("tshark -r '" + written.path + "' -T fields -e sip.Call-ID 2>/dev/null");
      ASSERT_EQ(0, run.status) << run.output;
      EXPECT_EQ(std::vector<std::string>({written.callId, written.callId}), Lines(run.output)) << written.path;
      CaptureCalls calls;
      std::string error;
      ASSERT_TRUE(ReadCaptureCalls(written.path, &calls, &error)) << error;
      EXPECT_TRUE(HasCall(calls, written.callId)) << written.path;
    }
  }
}

}  // namespace
