// A fuzz target for calls as they travel. The last byte picks what the
// rest is: one captured frame, taken apart under every link layer down to
// its RTP packet and its RTCP reports; a run of length-prefixed RTP packets, through the
// receive statistics and the playout; the bytes of a capture file,
// through the capture reader, read plain and read placed (each stream's
// audio read back from its frames' places); a pcapng file, through its
// block reader alone; a pcap file, through the record reader alone; or a
// run of IP fragments through their reassembly.
// Nothing may read out of bounds, and what is played out must stay within
// what the packets can ask for.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/rtp/capture_audio.h"
#include "media/rtp/capture_streams.h"
#include "media/rtp/rtp_packet.h"
#include "media/capture/ip_reassembly.h"
#include "media/capture/packet_parser.h"
#include "media/capture/pcap_reader.h"
#include "media/capture/pcapng_reader.h"
#include "media/rtp/rtcp_collector.h"
#include "media/rtp/rtcp_packet.h"
#include "media/rtp/rtp_stream.h"
#include "tests/fuzz/memory_file.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "packet_fuzzer: %s\n", what);
    std::abort();
  }
}

void Frame(const std::vector<std::uint8_t>& bytes) {
  for (const LinkLayer link : {LinkLayer::Ethernet, LinkLayer::RawIp, LinkLayer::LinuxCooked, LinkLayer::LinuxCooked2,
                               LinkLayer::Null, LinkLayer::Loop, LinkLayer::Ppp}) {
    UdpDatagram datagram;
    if (ParseFrame(link, bytes.data(), bytes.size(), &datagram) != PacketFault::None) {
      continue;
    }
    Require(datagram.payload >= bytes.data() && datagram.payload + datagram.size <= bytes.data() + bytes.size(),
            "a datagram outside its frame");
    RtpPacket packet;
    if (ParseRtp(datagram.payload, datagram.size, &packet) == PacketFault::None) {
      Require(packet.size > 0 && packet.payload + packet.size <= datagram.payload + datagram.size,
              "a payload outside its datagram");
      EndpointName(datagram.source);
      RtpStreamName(RtpStreamKey{datagram.source, datagram.destination, packet.ssrc});
    }
    std::vector<std::uint32_t> ssrcs;
    if (IsRtcp(datagram.payload, datagram.size) && RtcpByeSources(datagram.payload, datagram.size, &ssrcs)) {
      Require(ssrcs.size() * 4 <= datagram.size, "more goodbyes than the packet holds");
    }
    if (IsRtcp(datagram.payload, datagram.size)) {
      // Its reports, and its reports as an answer to themselves.
      RtcpCollector collector;
      collector.Add(datagram, 1.0);
      UdpDatagram back = datagram;
      std::swap(back.source, back.destination);
      collector.Add(back, 2.0);
      const std::uint32_t ssrc = datagram.size >= 8 ? (std::uint32_t{datagram.payload[4]} << 24 |
                                                       std::uint32_t{datagram.payload[5]} << 16 |
                                                       std::uint32_t{datagram.payload[6]} << 8 | datagram.payload[7])
                                                    : 0;
      const std::optional<RtcpFigures> figures = collector.FiguresOf(RtpStreamKey{datagram.source, datagram.destination, ssrc});
      Require(!figures || figures->fractionLost <= 1.0, "a fraction lost above one");
    }
  }
}

void Packets(FuzzedDataProvider& in) {
  RtpStatistics statistics;
  RtpPlayout playout(RtpOutput::MuLaw, in.ConsumeIntegralInRange<std::size_t>(0, 20));
  std::vector<std::uint8_t> out;
  std::uint64_t payloadBytes = 0;
  std::uint64_t packets = 0;
  double arrival = 0.0;
  while (in.remaining_bytes() > 0) {
    const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 200));
    arrival += in.ConsumeIntegralInRange<int>(0, 100) / 1000.0;
    RtpPacket packet;
    if (ParseRtp(bytes.data(), bytes.size(), &packet) != PacketFault::None) {
      continue;
    }
    ++packets;
    payloadBytes += packet.size;
    const RtpArrival place = statistics.Arrived(packet.sequence, packet.timestamp, arrival);
    playout.Add(place, packet.payloadType, packet.timestamp, packet.payload, packet.size, arrival);
    playout.Release(in.ConsumeBool(), &out, arrival, in.ConsumeBool() ? 0.06 : -1.0);
  }
  playout.Release(true, &out);
  Require(statistics.packets() == packets, "a packet not counted");
  Require(statistics.duplicated() + statistics.reordered() <= packets, "more faults than packets");
  Require(statistics.received() + statistics.duplicated() + statistics.stray() == packets,
          "a packet neither taken, nor a duplicate, nor a stray");
  Require(playout.late() <= statistics.reordered(), "a late packet that was not reordered");
  Require(playout.held() == 0, "packets held after everything was played");
  // Each packet may at most bring its payload and one gap's silence.
  Require(out.size() <= payloadBytes + packets * static_cast<std::uint64_t>(kRtpMaxGap), "more audio than asked");
}

void RequireCounted(const CaptureScan& scan) {
  std::uint64_t packets = 0;
  for (const CaptureStream& stream : scan.streams) {
    packets += stream.statistics.packets();
  }
  Require(packets + scan.notUdp + scan.notRtp + scan.malformed == scan.frames, "a frame not counted");
}

void CaptureBytes(const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr) {
    return;
  }
  CaptureScan scan;
  std::string error;
  if (ScanCaptureFile(file, &scan, &error)) {
    RequireCounted(scan);
  }
  const MemoryFile memory(bytes, "capture");
  if (memory.path().empty() || !ScanCapture(memory.path(), &scan, &error, nullptr, CaptureReading::Placed)) {
    return;
  }
  RequireCounted(scan);
  for (const CaptureStream& stream : scan.streams) {
    if (!stream.g711()) {
      continue;
    }
    const std::unique_ptr<AudioStream> audio = CaptureAudioStream(memory.path(), stream, &error);
    Require(audio != nullptr, "a scanned stream that cannot be opened");
    // A pause the arrival times bear out may be of any length: the
    // reading stops at a few megabytes.
    std::vector<std::uint8_t> block;
    std::uint64_t total = 0;
    while (total < (4u << 20) && audio->Read(4096, &block)) {
      total += block.size();
    }
    Require(audio->error().empty(), "a frame of the scan not found again at its place");
  }
}

// The pcap record reader alone: every record lies within the bytes.
void PcapRecords(const std::vector<std::uint8_t>& bytes) {
  PcapFormat format;
  std::string error;
  if (!ParsePcapHeader(bytes.data(), bytes.size(), &format, &error)) {
    return;
  }
  std::size_t at = kPcapFileHeader;
  PcapRecord record;
  while (at < bytes.size() && ParsePcapRecord(format, bytes.data() + at, bytes.size() - at, &record, &error) ==
                                  PcapRecordFault::None) {
    Require(record.bytes + record.size <= bytes.data() + bytes.size(), "a record past the file");
    Require(record.size <= format.snapLength, "a record past the snap length");
    if (record.size > 0) {
      volatile std::uint8_t last = record.bytes[record.size - 1];  // within what was read
      (void)last;
    }
    at += record.stored;
  }
}

// The pcapng reader alone: every packet it gives lies within the file's
// bytes, and after a fault it gives no more.
void PcapngBlocks(const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr) {
    return;
  }
  PcapngReader reader(file);
  PcapngPacket packet;
  std::uint64_t total = 0;
  while (reader.Next(&packet)) {
    Require(packet.size <= bytes.size(), "a packet larger than the file");
    total += packet.size;
    Require(total <= bytes.size(), "more packet bytes than the file holds");
    if (packet.size > 0) {
      volatile std::uint8_t last = packet.bytes[packet.size - 1];  // within what was read
      (void)last;
    }
  }
  Require(!reader.truncated() || !reader.error().empty(), "truncated without a reason");
  Require(!reader.Next(&packet), "a packet after the end");
}

// One IP fragment of a few datagrams' keys, or bytes as they come.
std::vector<std::uint8_t> FragmentBytes(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) {
    return in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 1500));
  }
  const bool ipv6 = in.ConsumeBool();
  const std::uint8_t id = in.ConsumeIntegralInRange<std::uint8_t>(0, 3);
  const auto offset = static_cast<std::uint16_t>(in.ConsumeIntegralInRange<int>(0, 8191) * 8);
  const bool more = in.ConsumeBool();
  const std::vector<std::uint8_t> data = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
  std::vector<std::uint8_t> packet;
  const auto put16 = [&packet](std::size_t value) {
    packet.push_back(static_cast<std::uint8_t>(value >> 8));
    packet.push_back(static_cast<std::uint8_t>(value));
  };
  if (ipv6) {
    packet = {0x60, 0, 0, 0};
    put16(8 + data.size());
    packet.insert(packet.end(), {44, 64});
    packet.insert(packet.end(), 32, 1);
    packet.insert(packet.end(), {17, 0});
    put16(offset | (more ? 1 : 0));
    packet.insert(packet.end(), {0, 0, 0, id});
  } else {
    packet = {0x45, 0};
    put16(20 + data.size());
    put16(id);
    put16((more ? 0x2000 : 0) | offset / 8);
    packet.insert(packet.end(), {64, 17, 0, 0});
    packet.insert(packet.end(), 8, 1);
  }
  packet.insert(packet.end(), data.begin(), data.end());
  return packet;
}

// A run of fragments through the reassembly: what it holds stays within
// its bound, what it puts together is one IP packet of at most 65535
// bytes, and every fragment and datagram is counted.
void Fragments(FuzzedDataProvider& in) {
  const std::size_t most = in.ConsumeIntegralInRange<std::size_t>(1, 8);
  IpReassembly reassembly(most, 30.0);
  double seconds = 0.0;
  std::uint64_t fragments = 0;
  while (in.remaining_bytes() > 0) {
    const std::vector<std::uint8_t> packet = FragmentBytes(in);
    seconds += in.ConsumeIntegralInRange<int>(-1000, 20000) / 1000.0;
    reassembly.Expire(seconds);
    ++fragments;
    if (reassembly.Add(packet.data(), packet.size(), seconds)) {
      const std::vector<std::uint8_t>& whole = reassembly.whole();
      Require(whole.size() <= 65535, "a datagram longer than IP allows");
      UdpDatagram datagram;
      if (ParseFrame(LinkLayer::RawIp, whole.data(), whole.size(), &datagram) == PacketFault::None) {
        Require(datagram.payload + datagram.size <= whole.data() + whole.size(), "a datagram outside its packet");
      }
    }
    Require(reassembly.pending() <= most, "more datagrams held than the bound");
  }
  reassembly.Finish();
  const FragmentCounts& c = reassembly.counts();
  Require(c.frames == fragments, "a fragment not counted");
  Require(reassembly.pending() == 0, "datagrams held after the end");
  Require(c.unreadable + c.duplicates + c.reassembled + c.timedOut + c.overlapping + c.tooMany + c.tooLarge +
                  c.unfinished <= c.frames,
          "more outcomes than fragments");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      Frame(in.ConsumeRemainingBytes<std::uint8_t>());
      break;
    case 1:
      Packets(in);
      break;
    case 2:
      CaptureBytes(in.ConsumeRemainingBytes<std::uint8_t>());
      break;
    case 3:
      PcapngBlocks(in.ConsumeRemainingBytes<std::uint8_t>());
      break;
    case 4:
      PcapRecords(in.ConsumeRemainingBytes<std::uint8_t>());
      break;
    default:
      Fragments(in);
      break;
  }
  return 0;
}
