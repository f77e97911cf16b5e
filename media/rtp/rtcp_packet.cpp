#include "media/rtp/rtcp_packet.h"

#include "media/capture/byte_order.h"

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kSenderInfoSize = 24;  // the sender's SSRC, NTP and RTP times, packet and octet counts
constexpr std::size_t kBlockSize = 24;

RtcpReportBlock ReportBlockAt(const std::uint8_t* at) {
  RtcpReportBlock block;
  block.ssrc = ReadBig32(at);
  block.fractionLost = at[4];
  // 24 bits in two's complement, widened with their sign.
  const std::uint32_t lost = static_cast<std::uint32_t>(at[5]) << 16 | static_cast<std::uint32_t>(at[6]) << 8 | at[7];
  block.cumulativeLost = static_cast<std::int32_t>(lost & 0x800000 ? lost | 0xFF000000u : lost);
  block.highestSequence = ReadBig32(at + 8);
  block.jitter = ReadBig32(at + 12);
  block.lastSr = ReadBig32(at + 16);
  block.delaySinceLastSr = ReadBig32(at + 20);
  return block;
}

}  // namespace

bool IsRtcp(const std::uint8_t* bytes, std::size_t size) {
  return size >= 2 && (bytes[0] >> 6) == 2 && bytes[1] >= 192 && bytes[1] <= 223;
}

bool SplitRtcp(const std::uint8_t* bytes, std::size_t size, std::vector<RtcpPacketView>* packets) {
  packets->clear();
  std::size_t at = 0;
  // Each packet: a 4-byte header whose length counts the 32-bit words
  // after it.
  while (at < size) {
    if (size - at < kHeaderSize || (bytes[at] >> 6) != 2) {
      packets->clear();
      return false;
    }
    const std::size_t length = kHeaderSize + 4 * (static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3]);
    if (length > size - at) {
      packets->clear();
      return false;
    }
    RtcpPacketView packet;
    packet.count = bytes[at] & 0x1F;
    packet.type = bytes[at + 1];
    packet.body = bytes + at + kHeaderSize;
    packet.size = length - kHeaderSize;
    if ((bytes[at] & 0x20) != 0) {
      // Padding: its last byte counts the bytes of it, itself among them.
      const std::size_t padding = packet.size == 0 ? 0 : packet.body[packet.size - 1];
      packet.intact = padding != 0 && padding <= packet.size;
      packet.size = packet.intact ? packet.size - padding : 0;
    }
    packets->push_back(packet);
    at += length;
  }
  return true;
}

bool ParseRtcpReport(const RtcpPacketView& packet, RtcpReport* report) {
  const bool sender = packet.type == kRtcpSenderReport;
  if ((!sender && packet.type != kRtcpReceiverReport) || !packet.intact) {
    return false;
  }
  const std::size_t blocksAt = sender ? kSenderInfoSize : 4;
  if (packet.size < blocksAt || (packet.size - blocksAt) / kBlockSize < packet.count) {
    return false;
  }
  const std::uint8_t* body = packet.body;
  *report = RtcpReport{};
  report->ssrc = ReadBig32(body);
  report->sender = sender;
  if (sender) {
    report->ntp = static_cast<std::uint64_t>(ReadBig32(body + 4)) << 32 | ReadBig32(body + 8);
    report->rtpTimestamp = ReadBig32(body + 12);
    report->packets = ReadBig32(body + 16);
    report->octets = ReadBig32(body + 20);
  }
  for (std::size_t i = 0; i < packet.count; ++i) {
    report->blocks.push_back(ReportBlockAt(body + blocksAt + kBlockSize * i));
  }
  return true;
}

bool RtcpByeSources(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>* ssrcs) {
  ssrcs->clear();
  std::vector<RtcpPacketView> packets;
  if (!SplitRtcp(bytes, size, &packets)) {
    return false;
  }
  for (const RtcpPacketView& packet : packets) {
    if (packet.type != kRtcpBye) {
      continue;
    }
    if (!packet.intact || 4 * static_cast<std::size_t>(packet.count) > packet.size) {
      ssrcs->clear();
      return false;
    }
    for (std::size_t i = 0; i < packet.count; ++i) {
      ssrcs->push_back(ReadBig32(packet.body + 4 * i));
    }
  }
  return true;
}
