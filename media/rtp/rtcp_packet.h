// RTCP (RFC 3550 section 6): a compound packet split into its packets,
// its sender and receiver reports taken apart down to their report
// blocks, and the sources its BYE packets say goodbye for. RTCP shares a
// port with RTP where the two are multiplexed, and is told from it by its
// packet type. Every length and count is checked against the bytes there
// are before it is used, so any input is safe; a packet whose fields do
// not fit is refused on its own, the others of its compound still read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint8_t kRtcpSenderReport = 200;
constexpr std::uint8_t kRtcpReceiverReport = 201;
constexpr std::uint8_t kRtcpBye = 203;
constexpr std::uint8_t kRtcpExtendedReport = 207;

// Whether a datagram on an RTP port is RTCP: version 2 and a second byte
// of 192 to 223, where RTP's marker and payload type never fall for the
// payload types in use.
bool IsRtcp(const std::uint8_t* bytes, std::size_t size);

// One packet of a compound: its header's count (of report blocks, of
// sources, or an XR's nothing) and packet type, and its body, the bytes
// after its 4-byte header with any padding taken off.
struct RtcpPacketView {
  std::uint8_t count = 0;
  std::uint8_t type = 0;
  const std::uint8_t* body = nullptr;
  std::size_t size = 0;
  bool intact = true;  // false when its padding count does not fit it: its body is not to be read
};

// The packets of a compound RTCP packet, in order; false, with none, when
// they do not fill it exactly: a header cut short, a version other than
// 2, a length that runs past its end.
bool SplitRtcp(const std::uint8_t* bytes, std::size_t size, std::vector<RtcpPacketView>* packets);

// A report block: a receiver's word on one source it hears.
struct RtcpReportBlock {
  std::uint32_t ssrc = 0;             // the source reported on
  std::uint8_t fractionLost = 0;      // of 256, since the receiver's last report
  std::int32_t cumulativeLost = 0;    // since the start: 24 bits, signed (duplicates may make it negative)
  std::uint32_t highestSequence = 0;  // the extended highest sequence number received
  std::uint32_t jitter = 0;           // the interarrival jitter, in timestamp units
  std::uint32_t lastSr = 0;           // LSR: the middle 32 bits of the NTP time of the source's last SR; 0 none
  std::uint32_t delaySinceLastSr = 0; // DLSR: from that SR's arrival to this report, in 1/65536 s
};

// A sender report (SR) or receiver report (RR).
struct RtcpReport {
  std::uint32_t ssrc = 0;  // of its sender
  bool sender = false;     // an SR, with the sender's information below
  std::uint64_t ntp = 0;   // the sender's wallclock when it sent it: NTP seconds and fraction, 32 bits each
  std::uint32_t rtpTimestamp = 0;
  std::uint32_t packets = 0;  // the sender's packet and payload octet counts
  std::uint32_t octets = 0;
  std::vector<RtcpReportBlock> blocks;
};

// The middle 32 bits of an NTP time, as an LSR field names an SR by them.
inline std::uint32_t NtpMiddle(std::uint64_t ntp) { return static_cast<std::uint32_t>(ntp >> 16); }

// An SR or RR packet of a compound; false when it is of another type, not
// intact, or too short for its sender's fields and the report blocks its
// count says (what follows them, a profile's extension, is stepped over).
bool ParseRtcpReport(const RtcpPacketView& packet, RtcpReport* report);

// The sources a compound RTCP packet says goodbye for, in its BYE packets;
// false, with `ssrcs` empty, when the compound does not split or a BYE
// names more sources than it holds.
bool RtcpByeSources(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>* ssrcs);
