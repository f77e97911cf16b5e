// Captures read once, each stream's audio read again from the places of
// its own frames: held against the plain reading (libpcap, and each
// stream read by going through the whole capture) on pcap in either byte
// order and either timestamp resolution and on pcapng, on a capture that
// breaks off, on hundreds of streams interleaved, and from two threads at
// once. The duplicate window of the receive statistics is held against
// every place taken in the run. The frame scan under it hands each frame
// to its observers in turn, with places they can read the frames again
// from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/rtp/capture_audio.h"
#include "media/rtp/capture_streams.h"
#include "media/rtp/rtp_packet.h"
#include "media/capture/capture_index.h"
#include "media/capture/frame_places.h"
#include "media/capture/frame_scan.h"
#include "media/capture/pcap_reader.h"
#include "media/rtp/rtp_timeline.h"
#include "support/captures.h"
#include "support/read_all.h"
#include "support/sip_captures.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

std::string Folder(const std::string& name) {
  const std::string folder = std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/reading_" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A pcap file written here field by field, in either byte order, with
// micro- or nanosecond timestamps, each frame cut to `snap` when given.
std::vector<std::uint8_t> PcapBytes(const std::vector<CapturedFrame>& frames, bool big, bool nanoseconds,
                                    std::uint32_t snap = 65535) {
  std::vector<std::uint8_t> out;
  const auto put32 = [&out, big](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      out.push_back(static_cast<std::uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
  };
  const auto put16 = [&out, big](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(big ? v >> 8 : v));
    out.push_back(static_cast<std::uint8_t>(big ? v : v >> 8));
  };
  put32(nanoseconds ? 0xA1B23C4D : 0xA1B2C3D4);
  put16(2);
  put16(4);
  put32(0);
  put32(0);
  put32(snap);
  put32(1);  // Ethernet
  for (const CapturedFrame& frame : frames) {
    const auto whole = static_cast<std::uint32_t>(frame.time);
    const double fraction = (frame.time - whole) * (nanoseconds ? 1e9 : 1e6);
    const std::size_t kept = std::min<std::size_t>(frame.bytes.size(), snap);
    put32(whole);
    put32(static_cast<std::uint32_t>(fraction + 0.5));
    put32(static_cast<std::uint32_t>(kept));
    put32(static_cast<std::uint32_t>(frame.bytes.size()));
    out.insert(out.end(), frame.bytes.begin(), frame.bytes.begin() + static_cast<long>(kept));
  }
  return out;
}

// Streams of packets of `samples` samples (20 ms by default) sent at
// once, each of its own payload, the network losing, repeating and
// reordering some of them; every seventh stream A-law, and some packets
// comfort noise. The frames are in the order they arrive.
std::vector<CapturedFrame> Calls(int streams, int packets, std::uint32_t seed, std::uint32_t samples = 160) {
  std::mt19937 random(seed);
  std::vector<CapturedFrame> frames;
  for (int k = 0; k < packets; ++k) {
    for (int s = 0; s < streams; ++s) {
      const std::uint8_t payloadType = s % 7 == 6 ? 8 : (k % 50 == 49 ? 13 : 0);
      std::vector<std::uint8_t> payload(payloadType == 13 ? 1 : samples);
      for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(random());
      }
      const auto sequence = static_cast<std::uint16_t>(65500 + k);  // wraps
      const std::vector<std::uint8_t> rtp =
          RtpPacketBytes(payloadType, sequence, samples * static_cast<std::uint32_t>(k), 0x1000u + static_cast<std::uint32_t>(s), payload);
      const Address from = Ipv4(10, 1, static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s), 4000);
      const Address to = Ipv4(10, 2, 0, 1, static_cast<std::uint16_t>(5000 + 2 * s));
      const double time = 100.0 + samples / 8000.0 * k + 0.015 * s / streams + 0.001 * (random() % 3);
      const std::uint32_t fate = random() % 100;
      if (fate < 3 && k > 2) {
        continue;  // lost
      }
      frames.push_back({time, UdpFrame(Framing::Ethernet, from, to, rtp)});
      if (fate < 5) {
        frames.push_back({time + 0.0001, UdpFrame(Framing::Ethernet, from, to, rtp)});  // repeated
      }
    }
  }
  // One packet in fifty overtaken by the one after it.
  for (std::size_t i = 10; i + 1 < frames.size(); i += 50) {
    std::swap(frames[i].bytes, frames[i + 1].bytes);
  }
  return frames;
}

// A stream's audio and timeline, read as the scan says.
struct StreamRead {
  std::vector<std::uint8_t> audio;
  RtpTimeline timeline;
};

StreamRead Read(const std::string& path, const CaptureStream& stream) {
  StreamRead read;
  std::string error;
  const std::unique_ptr<RtpAudioStream> audio = CaptureAudioStream(path, stream, &error);
  EXPECT_NE(nullptr, audio) << error;
  if (audio != nullptr) {
    read.audio = ReadAll(*audio);
    read.timeline = audio->timeline();
    EXPECT_EQ("", audio->error());
  }
  return read;
}

void ExpectSameTimeline(const RtpTimeline& a, const RtpTimeline& b, const std::string& what) {
  EXPECT_EQ(a.seconds, b.seconds) << what;
  EXPECT_EQ(a.lostPerSecond, b.lostPerSecond) << what;
  EXPECT_EQ(a.latePerSecond, b.latePerSecond) << what;
  ASSERT_EQ(a.dropouts.size(), b.dropouts.size()) << what;
  for (std::size_t i = 0; i < a.dropouts.size(); ++i) {
    EXPECT_EQ(a.dropouts[i].start, b.dropouts[i].start) << what;
    EXPECT_EQ(a.dropouts[i].packets, b.dropouts[i].packets) << what;
  }
  ASSERT_EQ(a.jitter.size(), b.jitter.size()) << what;
  for (std::size_t i = 0; i < a.jitter.size(); ++i) {
    EXPECT_EQ(a.jitter[i].at, b.jitter[i].at) << what;
    EXPECT_EQ(a.jitter[i].ms, b.jitter[i].ms) << what;
  }
}

// Both readings of the capture: the same streams, figures, audio and
// timelines, exactly; the number of streams is returned.
std::size_t ExpectPlacedAsPlain(const std::string& path, const std::string& what) {
  CaptureScan plain;
  CaptureScan placed;
  std::string error;
  EXPECT_TRUE(ScanCapture(path, &plain, &error, nullptr, CaptureReading::Plain)) << what << error;
  EXPECT_TRUE(ScanCapture(path, &placed, &error, nullptr, CaptureReading::Placed)) << what << error;
  EXPECT_EQ(plain.frames, placed.frames) << what;
  EXPECT_EQ(plain.notUdp, placed.notUdp) << what;
  EXPECT_EQ(plain.notRtp, placed.notRtp) << what;
  EXPECT_EQ(plain.malformed, placed.malformed) << what;
  EXPECT_EQ(plain.warning.empty(), placed.warning.empty()) << what << plain.warning << " / " << placed.warning;
  EXPECT_EQ(plain.warning.find("breaks off") == std::string::npos,
            placed.warning.find("breaks off") == std::string::npos)
      << what << plain.warning << " / " << placed.warning;
  EXPECT_EQ(plain.streams.size(), placed.streams.size()) << what;
  for (std::size_t i = 0; i < std::min(plain.streams.size(), placed.streams.size()); ++i) {
    const CaptureStream& a = plain.streams[i];
    const CaptureStream& b = placed.streams[i];
    const std::string stream = what + " stream " + std::to_string(i + 1);
    EXPECT_EQ(nullptr, a.index) << stream;
    EXPECT_NE(nullptr, b.index) << stream;
    EXPECT_TRUE(a.key == b.key) << stream;
    EXPECT_EQ(a.payloadTypes, b.payloadTypes) << stream;
    EXPECT_EQ(CaptureStreamFigures(a), CaptureStreamFigures(b)) << stream;
    EXPECT_EQ(a.statistics.seconds(), b.statistics.seconds()) << stream;
    EXPECT_EQ(a.cut, b.cut) << stream;
    if (!a.g711()) {
      continue;
    }
    const StreamRead readA = Read(path, a);
    const StreamRead readB = Read(path, b);
    EXPECT_FALSE(readA.audio.empty()) << stream;
    EXPECT_TRUE(readA.audio == readB.audio) << stream << ": " << readA.audio.size() << " and " << readB.audio.size()
                                            << " bytes";
    ExpectSameTimeline(readA.timeline, readB.timeline, stream);
  }
  return placed.streams.size();
}

TEST(PlacedReading, AsThePlainReadingInEveryForm) {
  const std::string folder = Folder("forms");
  const std::vector<CapturedFrame> frames = Calls(5, 120, 7);
  ASSERT_TRUE(WriteCapture(folder + "/libpcap.pcap", DLT_EN10MB, frames));
  EXPECT_EQ(5u, ExpectPlacedAsPlain(folder + "/libpcap.pcap", "written by libpcap"));
  for (const bool big : {false, true}) {
    for (const bool nano : {false, true}) {
      const std::string name = std::string(big ? "big" : "little") + (nano ? "_ns" : "_us") + ".pcap";
      WriteBytes(folder + "/" + name, PcapBytes(frames, big, nano));
      EXPECT_EQ(5u, ExpectPlacedAsPlain(folder + "/" + name, name));
    }
  }
  // Packets of 60 ms, whose records are longer than the record reader's
  // first read at a place.
  const std::vector<CapturedFrame> long60 = Calls(3, 40, 5, 480);
  for (const bool big : {false, true}) {
    const std::string name = std::string(big ? "big" : "little") + "_60ms.pcap";
    WriteBytes(folder + "/" + name, PcapBytes(long60, big, false));
    EXPECT_EQ(3u, ExpectPlacedAsPlain(folder + "/" + name, name));
  }
  // Frames cut to 60 bytes by the snap length: the headers alone.
  WriteBytes(folder + "/snapped.pcap", PcapBytes(frames, false, false, 60));
  EXPECT_EQ(5u, ExpectPlacedAsPlain(folder + "/snapped.pcap", "snapped"));
  // pcapng in either order, two sections, simple packet blocks (whose
  // time is the packet's before) among the enhanced ones.
  for (const bool big : {false, true}) {
    PcapngWriter ng(big);
    ng.Interface(1, true);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (i % 9 == 4) {
        ng.Simple(frames[i].bytes);
      } else {
        ng.Enhanced(0, frames[i].time, frames[i].bytes);
      }
    }
    std::vector<std::uint8_t> bytes = ng.bytes();
    PcapngWriter second(!big);
    second.Interface(1, false);
    second.Interface(1, true);
    const Address from = Ipv4(10, 9, 9, 9, 7000);
    const Address to = Ipv4(10, 9, 9, 8, 7002);
    for (int k = 0; k < 20; ++k) {
      second.Enhanced(1, 200.0 + 0.02 * k,
                      UdpFrame(Framing::Ethernet, from, to, RtpPacketBytes(0, static_cast<std::uint16_t>(k), 160u * k, 77,
                                                                           std::vector<std::uint8_t>(160, static_cast<std::uint8_t>(k)))));
    }
    bytes.insert(bytes.end(), second.bytes().begin(), second.bytes().end());
    const std::string name = std::string(big ? "big" : "little") + ".pcapng";
    WriteBytes(folder + "/" + name, bytes);
    EXPECT_EQ(6u, ExpectPlacedAsPlain(folder + "/" + name, name));
  }
}

// An observer of the frame scan that logs what it is handed and, given an
// index, notes each datagram's frame in a list of its own there.
class FrameLog : public FrameObserver {
 public:
  FrameLog(std::string name, bool segments, std::vector<std::string>* log, CaptureIndex* index)
      : name_(std::move(name)), segments_(segments), log_(log), index_(index) {
    if (index_ != nullptr) {
      list_ = index_->places().AddList();
    }
  }
  void Datagram(const UdpDatagram& datagram, const FramePlace& frame) override {
    log_->push_back(name_ + " datagram to " + std::to_string(datagram.destination.port) + " at " +
                    std::to_string(frame.seconds));
    if (index_ != nullptr) {
      index_->places().Add(list_, frame);
    }
  }
  void Segment(const TcpSegment& segment, const FramePlace& frame) override {
    log_->push_back(name_ + " segment to " + std::to_string(segment.destination.port) + " at " +
                    std::to_string(frame.seconds));
  }
  bool takesSegments() const override { return segments_; }
  std::size_t list() const { return list_; }

 private:
  std::string name_;
  bool segments_;
  std::vector<std::string>* log_;
  CaptureIndex* index_;
  std::size_t list_ = 0;
};

// A datagram, a TCP segment, a frame that is not IP, an IP fragment, a
// datagram longer than its frame and one more datagram: each handed to
// the observers in the order they were added (segments only to the one
// that takes them), the rest counted; read placed, the places noted bring
// the datagrams' frames back.
TEST(FrameScan, HandsEachFrameToItsObserversInTurn) {
  const std::string folder = Folder("frame_scan");
  const Address from = Ipv4(10, 0, 0, 1, 4000);
  std::vector<std::uint8_t> notIp(12, 0x22);
  Put16(notIp, 0x0806);
  notIp.resize(42);
  std::vector<std::uint8_t> fragment = UdpFrame(Framing::Ethernet, from, Ipv4(10, 0, 0, 2, 5004), {1, 2, 3});
  fragment[14 + 6] = 0x20;  // more fragments
  std::vector<std::uint8_t> overlong = UdpFrame(Framing::Ethernet, from, Ipv4(10, 0, 0, 2, 5006), {1, 2, 3});
  overlong[14 + 20 + 4] = 0x0F;  // the UDP length
  const std::vector<CapturedFrame> frames = {
      {1.0, UdpFrame(Framing::Ethernet, from, Ipv4(10, 0, 0, 2, 5000), {1, 2, 3})},
      {2.0, TcpFrame(from, Ipv4(10, 0, 0, 3, 5060), 7, 0, "INVITE")},
      {3.0, notIp},
      {4.0, fragment},
      {5.0, overlong},
      {6.0, UdpFrame(Framing::Ethernet, from, Ipv4(10, 0, 0, 2, 5002), {4})},
  };
  const std::string path = folder + "/frames.pcap";
  ASSERT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
  const std::vector<std::string> expected = {
      "first datagram to 5000 at 1.000000", "second datagram to 5000 at 1.000000",
      "first segment to 5060 at 2.000000",  "first datagram to 5002 at 6.000000",
      "second datagram to 5002 at 6.000000"};
  for (const CaptureReading reading : {CaptureReading::Placed, CaptureReading::Plain}) {
    const bool placed = reading == CaptureReading::Placed;
    FrameScan scan;
    std::string error;
    ASSERT_TRUE(scan.Open(path, &error, reading)) << error;
    ASSERT_EQ(placed, scan.index() != nullptr);
    std::vector<std::string> log;
    FrameLog first("first", true, &log, scan.index().get());
    FrameLog second("second", false, &log, nullptr);
    scan.Add(first);
    scan.Add(second);
    scan.Run();
    EXPECT_EQ(expected, log) << placed;
    EXPECT_EQ(6u, scan.counts().frames);
    EXPECT_EQ(3u, scan.counts().notUdp);
    EXPECT_EQ(1u, scan.counts().malformed);
    EXPECT_EQ("", scan.warning());
    if (!placed) {
      continue;
    }
    const std::unique_ptr<CapturedFrames> again = scan.index()->Frames(first.list(), &error);
    ASSERT_NE(nullptr, again) << error;
    std::vector<std::uint16_t> ports;
    CapturedFrameView frame;
    while (again->Next(&frame)) {
      UdpDatagram datagram;
      ASSERT_EQ(PacketFault::None, ParseFrame(frame.link, frame.bytes, frame.size, &datagram, frame.wire));
      ports.push_back(datagram.destination.port);
    }
    EXPECT_EQ("", again->error());
    EXPECT_EQ((std::vector<std::uint16_t>{5000, 5002}), ports);
  }
}

// A capture that breaks off inside a record, in each form: the frames
// before are read, by both readings alike, and it says it breaks off.
TEST(PlacedReading, ACaptureThatBreaksOff) {
  const std::string folder = Folder("cut");
  const std::vector<CapturedFrame> frames = Calls(3, 60, 11);
  for (const bool big : {false, true}) {
    std::vector<std::uint8_t> bytes = PcapBytes(frames, big, true);
    for (const std::size_t cut : {bytes.size() / 2 + 7, bytes.size() - 1, std::size_t{24 + 10}}) {
      std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      const std::string path = folder + "/cut.pcap";
      WriteBytes(path, shorter);
      const std::string what = std::string(big ? "big" : "little") + " cut at " + std::to_string(cut);
      ExpectPlacedAsPlain(path, what);
      CaptureScan scan;
      std::string error;
      ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
      EXPECT_NE(std::string::npos, scan.warning.find("the capture breaks off (truncated")) << what << scan.warning;
    }
  }
}

// Records the plain reading refuses or cuts, and headers it does not
// take: the same from the record reader.
TEST(PlacedReading, RecordsOfEveryShapeAsLibpcapReadsThem) {
  const std::string folder = Folder("records");
  const std::vector<CapturedFrame> frames = Calls(2, 30, 3);
  const std::vector<std::uint8_t> good = PcapBytes(frames, false, false);
  struct RecordCase {
    const char* name;
    std::size_t at;  // the byte patched
    std::uint32_t value;  // its new little-endian 32-bit value
    bool scans;
  };
  const std::size_t second = 24 + 16 + frames[0].bytes.size();  // the second record's header
  const std::vector<RecordCase> cases{
      {"a record longer than any kept", second + 8, 300000, true},
      {"a captured length past the snap length", second + 8, 70000, true},
      {"a wire length shorter than the captured", second + 12, 20, true},
      {"a snap length of 0", 16, 0, true},
      {"version 3", 4, 3, false},
      {"version 2.9", 4, 0x00090002, false},
      {"link layer 105", 20, 105, false},
  };
  for (const RecordCase& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) {
      bytes[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    }
    const std::string path = folder + "/patched.pcap";
    WriteBytes(path, bytes);
    CaptureScan plain;
    CaptureScan placed;
    std::string error;
    EXPECT_EQ(c.scans, ScanCapture(path, &plain, &error, nullptr, CaptureReading::Plain)) << c.name << error;
    EXPECT_EQ(c.scans, ScanCapture(path, &placed, &error, nullptr, CaptureReading::Placed)) << c.name << error;
    if (c.scans) {
      ExpectPlacedAsPlain(path, c.name);
    }
  }
  // The record reader alone, past the end of the bytes it is given.
  PcapFormat format;
  std::string error;
  ASSERT_TRUE(ParsePcapHeader(good.data(), good.size(), &format, &error)) << error;
  EXPECT_FALSE(ParsePcapHeader(good.data(), 23, &format, &error));
  PcapRecord record;
  for (std::size_t size = 0; size < 16 + frames[0].bytes.size(); ++size) {
    const std::vector<std::uint8_t> part(good.begin() + 24, good.begin() + 24 + static_cast<long>(size));
    EXPECT_EQ(PcapRecordFault::Truncated, ParsePcapRecord(format, part.data(), part.size(), &record, &error)) << size;
  }
}

// 300 streams interleaved packet by packet: each stream's audio is its
// own payloads in order, read from its places alone, and as the plain
// reading reads it.
TEST(PlacedReading, HundredsOfStreamsInterleavedEachReadWhole) {
  const std::string folder = Folder("many");
  constexpr int kStreams = 300;
  std::vector<CapturedFrame> frames;
  std::vector<std::vector<std::uint8_t>> sent(kStreams);
  for (int k = 0; k < 12; ++k) {
    for (int s = 0; s < kStreams; ++s) {
      std::vector<std::uint8_t> payload(160);
      for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(s * 7 + k * 13 + i);
      }
      payload[0] = payload[0] == 0xFF ? 0xFE : payload[0];
      sent[s].insert(sent[s].end(), payload.begin(), payload.end());
      const Address from = Ipv6(static_cast<std::uint8_t>(s % 200), static_cast<std::uint16_t>(6000 + s));
      frames.push_back({50.0 + 0.02 * k + 0.00005 * s,
                        UdpFrame(Framing::EthernetVlan, from, Ipv6(250, 6000),
                                 RtpPacketBytes(0, static_cast<std::uint16_t>(k), 160u * k, 0xABC00000u + s, payload))});
    }
  }
  const std::string path = folder + "/many.pcap";
  ASSERT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
  ASSERT_EQ(static_cast<std::size_t>(kStreams), scan.streams.size());
  for (const CaptureStream& stream : scan.streams) {
    const std::size_t s = stream.key.ssrc - 0xABC00000u;
    ASSERT_LT(s, sent.size());
    EXPECT_TRUE(Read(path, stream).audio == sent[s]) << "stream of ssrc " << std::hex << stream.key.ssrc;
  }
  EXPECT_EQ(static_cast<std::size_t>(kStreams), ExpectPlacedAsPlain(path, "300 streams"));
}

// Streams of one scan read at once from two threads, each its own half of
// them: each gets the audio it gets alone.
TEST(PlacedReading, StreamsReadFromTwoThreadsAtOnce) {
  const std::string folder = Folder("threads");
  const std::string path = folder + "/calls.pcap";
  WriteBytes(path, PcapBytes(Calls(8, 150, 5), true, false));
  CaptureScan scan;
  std::string error;
  ASSERT_TRUE(ScanCapture(path, &scan, &error)) << error;
  ASSERT_EQ(8u, scan.streams.size());
  std::vector<std::vector<std::uint8_t>> alone;
  for (const CaptureStream& stream : scan.streams) {
    alone.push_back(Read(path, stream).audio);
  }
  std::vector<std::vector<std::uint8_t>> together(scan.streams.size());
  const auto half = [&](std::size_t first) {
    for (std::size_t i = first; i < scan.streams.size(); i += 2) {
      std::string reason;
      const std::unique_ptr<AudioStream> audio = CaptureAudioStream(path, scan.streams[i], &reason);
      if (audio != nullptr) {
        together[i] = ReadAll(*audio);
      }
    }
  };
  std::thread other(half, 1);
  half(0);
  other.join();
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_FALSE(alone[i].empty()) << i;
    EXPECT_TRUE(alone[i] == together[i]) << "stream " << i + 1;
  }
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// A run keeps the scans of all its captures while it renders them one
// after another: the scans hold no descriptor of their captures, and all
// of them share one temporary file, so that a run over more captures
// than a process may open files still reads them all.
TEST(PlacedReading, ScansOfManyCapturesHoldOneDescriptorInAll) {
  const std::string folder = Folder("descriptors");
  const std::vector<std::uint8_t> bytes = PcapBytes(Calls(4, 200, 13), false, false);
  const std::size_t before = OpenDescriptors();
  std::vector<CaptureScan> scans(40);
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const std::string path = folder + "/" + std::to_string(i) + ".pcap";
    WriteBytes(path, bytes);
    std::string error;
    ASSERT_TRUE(ScanCapture(path, &scans[i], &error)) << error;
  }
  EXPECT_LE(OpenDescriptors(), before + 1);
  // Every stream of every scan still reads back whole.
  const StreamRead first = Read(folder + "/0.pcap", scans[0].streams.at(0));
  EXPECT_FALSE(first.audio.empty());
  for (std::size_t i = 0; i < scans.size(); ++i) {
    EXPECT_TRUE(Read(folder + "/" + std::to_string(i) + ".pcap", scans[i].streams.at(0)).audio == first.audio) << i;
  }
}

// Places round trip: steps of any size (offsets past 4 GB), the times of
// untimed frames, many lists filled at once, each spilled in many chunks.
TEST(FramePlaces, EveryPlaceComesBackInOrder) {
  FramePlaces places;
  std::mt19937_64 random(1);
  std::vector<std::vector<FramePlace>> added(40);
  std::vector<std::size_t> lists;
  for (std::size_t i = 0; i < added.size(); ++i) {
    lists.push_back(places.AddList());
  }
  std::uint64_t offset = 24;
  for (int n = 0; n < 20000; ++n) {
    const std::size_t list = random() % added.size();
    const std::uint64_t step = n % 1000 == 999 ? (std::uint64_t{1} << 33) + random() % 1000 : 16 + random() % 2000;
    offset += step;
    FramePlace place{offset, random() % 13 == 0, 0.0};
    place.seconds = place.untimed ? static_cast<double>(random() % 1000000) / 7.0 : 0.0;
    places.Add(lists[list], place);
    added[list].push_back(place);
  }
  for (std::size_t list = 0; list < added.size(); ++list) {
    EXPECT_EQ(added[list].size(), places.frames(lists[list]));
    FramePlaces::Cursor cursor(places, lists[list]);
    FramePlace place;
    for (const FramePlace& expected : added[list]) {
      ASSERT_TRUE(cursor.Next(&place)) << list;
      EXPECT_EQ(expected.offset, place.offset);
      EXPECT_EQ(expected.untimed, place.untimed);
      if (expected.untimed) {
        EXPECT_EQ(expected.seconds, place.seconds);
      }
    }
    EXPECT_FALSE(cursor.Next(&place)) << list;
  }
}

// --- duplicates ------------------------------------------------------------

// The receive statistics against a model that keeps every place taken in
// the run: each packet a duplicate exactly when its place was taken
// already, on sequences that repeat packets near and far, reorder them,
// wrap, jump and restart.
TEST(RtpStatistics, DuplicatesAreThePlacesTakenAlready) {
  struct SequenceCase {
    const char* name;
    std::vector<std::uint16_t> sequences;
  };
  std::vector<SequenceCase> cases{
      {"in order, one repeated", {1, 2, 3, 3, 4, 5}},
      {"repeated after the window's worth", {}},
      {"reordered and repeated", {10, 11, 13, 12, 12, 14, 11, 15}},
      {"wrapping", {65533, 65534, 65535, 0, 65535, 1, 0, 2}},
      {"a restart, then the old places", {100, 101, 102, 9000, 9001, 102, 9001, 9002, 101}},
      {"ninety-nine back", {}},
      {"a lost place that comes late, a window's worth on", {}},
  };
  for (std::uint16_t s = 0; s < 1100; ++s) {
    cases[1].sequences.push_back(s);
  }
  cases[1].sequences.push_back(5);       // too far back: a jump, held
  cases[1].sequences.push_back(1099);    // repeated
  cases[1].sequences.push_back(1000);    // within the last hundred, repeated
  for (std::uint16_t s = 200; s < 400; ++s) {
    cases[5].sequences.push_back(s);
  }
  cases[5].sequences.push_back(301);
  cases[5].sequences.push_back(300);
  for (std::uint16_t s = 0; s <= 1100; ++s) {
    if (s != 1050) {
      cases[6].sequences.push_back(s);
    }
  }
  cases[6].sequences.push_back(1050);  // its slot last held place 26
  cases[6].sequences.push_back(1050);
  // Random runs: steps mostly of one, now and then back, repeated or a few
  // ahead (lost packets), and an occasional jump far ahead.
  std::mt19937 random(9);
  for (int run = 0; run < 20; ++run) {
    SequenceCase random_case{"random", {}};
    auto sequence = static_cast<std::uint16_t>(random());
    for (int i = 0; i < 3000; ++i) {
      const std::uint32_t fate = random() % 100;
      const std::uint16_t step = fate < 75   ? 1
                                 : fate < 85 ? static_cast<std::uint16_t>(2 + random() % 4)
                                 : fate < 92 ? static_cast<std::uint16_t>(-(random() % 120))
                                 : fate < 99 ? 0
                                             : static_cast<std::uint16_t>(random());
      sequence = static_cast<std::uint16_t>(sequence + step);
      random_case.sequences.push_back(sequence);
    }
    cases.push_back(random_case);
  }
  for (const SequenceCase& c : cases) {
    RtpStatistics statistics;
    std::set<std::int64_t> taken;  // in this run
    std::uint64_t placesTaken = 0;  // in every run
    std::uint64_t duplicates = 0;
    double time = 0.0;
    for (std::size_t i = 0; i < c.sequences.size(); ++i) {
      const RtpArrival place = statistics.Arrived(c.sequences[i], 160u * c.sequences[i], time += 0.02);
      if (place.newRun) {
        taken.clear();
      }
      if (place.takesHeld) {
        EXPECT_TRUE(taken.insert(place.extended - 1).second) << c.name << " at " << i;
        ++placesTaken;
      }
      // Packets on probation before the held one, taken with it.
      placesTaken += place.probationTaken;
      duplicates += place.probationDuplicates;
      if (place.duplicate) {
        ++duplicates;
        EXPECT_EQ(1u, taken.count(place.extended)) << c.name << " at " << i << ": a duplicate of a place not taken";
      } else if (place.taken) {
        EXPECT_TRUE(taken.insert(place.extended).second) << c.name << " at " << i << ": a place taken twice";
        ++placesTaken;
      }
    }
    EXPECT_EQ(duplicates, statistics.duplicated()) << c.name;
    EXPECT_EQ(placesTaken, statistics.received()) << c.name;
  }
}

}  // namespace
