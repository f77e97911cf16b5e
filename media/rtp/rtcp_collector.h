// What a capture's RTCP said of its RTP streams, gathered as the capture
// is scanned: for each source (SSRC) on each path between two hosts, its
// sender reports, the report blocks and VoIP metrics that its receiver
// sent back about it, and the round trips they measure. RTCP is taken on
// any port (the RTP port + 1, or multiplexed on the RTP port); a stream's
// RTCP is told by its SSRC and its hosts, not by its ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "media/capture/packet_parser.h"
#include "media/rtp/rtcp_figures.h"
#include "media/rtp/rtcp_packet.h"
#include "media/rtp/rtcp_xr.h"
#include "media/rtp/rtp_stream.h"

// The sender reports remembered of each source, for the round trips of
// the report blocks that name them (LSR): the latest ones.
constexpr std::size_t kRememberedSenderReports = 64;
// The sources (SSRC and path) followed; RTCP naming more (a capture full
// of made-up report blocks) is refused, so memory stays bounded.
constexpr std::size_t kMostRtcpSources = 4096;
// A round trip longer than this is no measurement: a receiver that said
// no delay (DLSR 0) for a report it held, or a clock gone wrong.
constexpr double kLongestRoundTrip = 2.0;

class RtcpCollector {
 public:
  // A datagram that IsRtcp, captured at `seconds`. False, with nothing of
  // it taken, when its packets do not fill it; otherwise the packets and
  // blocks that do not parse are left out one by one (counted refused)
  // and the others taken.
  bool Add(const UdpDatagram& datagram, double seconds);

  // What was said of the stream on its own path: its source's sender
  // reports sent from its source's host to its destination's, and the
  // reports on it sent back; failing that, what was said of its SSRC when
  // that was on one other path alone. None when nothing was.
  std::optional<RtcpFigures> FiguresOf(const RtpStreamKey& key) const;

  std::uint64_t refused() const { return refused_; }

 private:
  // A source's media path: its SSRC, and the hosts (ports left out) it
  // sends from and to.
  struct Path {
    std::uint32_t ssrc = 0;
    Endpoint from;
    Endpoint to;
    bool operator<(const Path& other) const;
  };
  struct Source {
    RtcpFigures figures;
    double roundTripSum = 0.0;  // seconds
    // Its latest sender reports: the middle 32 bits of their NTP times,
    // and when they were captured; a ring of kRememberedSenderReports,
    // the next to be written at `nextReport`.
    std::vector<std::pair<std::uint32_t, double>> senderReports;
    std::size_t nextReport = 0;
  };
  static Path PathOf(std::uint32_t ssrc, const Endpoint& from, const Endpoint& to);
  void SenderReport(const Path& path, const RtcpReport& report, double seconds);
  void ReportBlock(const Path& path, const RtcpReportBlock& block, double seconds);
  void Report(const UdpDatagram& datagram, const RtcpPacketView& packet, double seconds);
  void ExtendedReport(const UdpDatagram& datagram, const RtcpPacketView& packet);
  // The source of a path, made if there is room; null (counted refused)
  // when there is not.
  Source* SourceOf(const Path& path);

  std::map<Path, Source> sources_;
  std::uint64_t refused_ = 0;
};
