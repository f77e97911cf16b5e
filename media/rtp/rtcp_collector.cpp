#include "media/rtp/rtcp_collector.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr double kDelayUnit = 1.0 / 65536.0;  // of DLSR, in seconds

Endpoint Host(Endpoint endpoint) {
  endpoint.port = 0;
  return endpoint;
}

bool Said(const RtcpFigures& figures) {
  return figures.senderReports > 0 || figures.reportBlocks > 0 || figures.voip.has_value();
}

}  // namespace

bool RtcpCollector::Path::operator<(const Path& other) const {
  if (ssrc != other.ssrc) {
    return ssrc < other.ssrc;
  }
  if (!(from == other.from)) {
    return from < other.from;
  }
  return to < other.to;
}

RtcpCollector::Path RtcpCollector::PathOf(std::uint32_t ssrc, const Endpoint& from, const Endpoint& to) {
  return Path{ssrc, Host(from), Host(to)};
}

bool RtcpCollector::Add(const UdpDatagram& datagram, double seconds) {
  std::vector<RtcpPacketView> packets;
  if (!SplitRtcp(datagram.payload, datagram.size, &packets)) {
    ++refused_;
    return false;
  }
  for (const RtcpPacketView& packet : packets) {
    if (packet.type == kRtcpSenderReport || packet.type == kRtcpReceiverReport) {
      Report(datagram, packet, seconds);
    } else if (packet.type == kRtcpExtendedReport) {
      ExtendedReport(datagram, packet);
    }
  }
  return true;
}

// A sender report counts to its sender's path; its report blocks, and a
// receiver report's, to the paths of the sources they are about, which
// send the other way.
void RtcpCollector::Report(const UdpDatagram& datagram, const RtcpPacketView& packet, double seconds) {
  RtcpReport report;
  if (!ParseRtcpReport(packet, &report)) {
    ++refused_;
    return;
  }
  if (report.sender) {
    SenderReport(PathOf(report.ssrc, datagram.source, datagram.destination), report, seconds);
  }
  for (const RtcpReportBlock& block : report.blocks) {
    ReportBlock(PathOf(block.ssrc, datagram.destination, datagram.source), block, seconds);
  }
}

RtcpCollector::Source* RtcpCollector::SourceOf(const Path& path) {
  const auto found = sources_.find(path);
  if (found != sources_.end()) {
    return &found->second;
  }
  if (sources_.size() >= kMostRtcpSources) {
    ++refused_;
    return nullptr;
  }
  return &sources_[path];
}

void RtcpCollector::SenderReport(const Path& path, const RtcpReport& report, double seconds) {
  Source* source = SourceOf(path);
  if (source == nullptr) {
    return;
  }
  ++source->figures.senderReports;
  const std::pair<std::uint32_t, double> sent{NtpMiddle(report.ntp), seconds};
  if (source->senderReports.size() < kRememberedSenderReports) {
    source->senderReports.push_back(sent);
  } else {
    source->senderReports[source->nextReport] = sent;
  }
  source->nextReport = (source->nextReport + 1) % kRememberedSenderReports;
}

void RtcpCollector::ReportBlock(const Path& path, const RtcpReportBlock& block, double seconds) {
  Source* found = SourceOf(path);
  if (found == nullptr) {
    return;
  }
  Source& source = *found;
  RtcpFigures& figures = source.figures;
  ++figures.reportBlocks;
  figures.fractionLost = std::max(figures.fractionLost, block.fractionLost / 256.0);
  figures.cumulativeLost = block.cumulativeLost;
  figures.jitterMs = static_cast<double>(block.jitter) * 1000.0 / kRtpClockRate;
  figures.jitterMaxMs = std::max(figures.jitterMaxMs, figures.jitterMs);
  if (block.lastSr == 0 || block.delaySinceLastSr == 0) {
    return;  // no sender report had come to the receiver, or it did not say how long it held it
  }
  // The latest sender report of that time: the round trip from here to
  // the receiver and back, less the time the receiver held it.
  const double* sent = nullptr;
  for (std::size_t k = 0; k < source.senderReports.size(); ++k) {
    const std::size_t at = (source.nextReport + source.senderReports.size() - 1 - k) % source.senderReports.size();
    if (source.senderReports[at].first == block.lastSr) {
      sent = &source.senderReports[at].second;
      break;
    }
  }
  if (sent == nullptr) {
    return;
  }
  const double roundTrip = seconds - *sent - block.delaySinceLastSr * kDelayUnit;
  if (roundTrip < 0.0 || roundTrip > kLongestRoundTrip) {
    return;  // before its sender report was captured, or a receiver's delay or clock gone wrong
  }
  source.roundTripSum += roundTrip;
  ++figures.roundTrips;
  figures.roundTripMs = source.roundTripSum / static_cast<double>(figures.roundTrips) * 1000.0;
}

void RtcpCollector::ExtendedReport(const UdpDatagram& datagram, const RtcpPacketView& packet) {
  RtcpExtendedReport report;
  if (!ParseRtcpExtendedReport(packet, &report)) {
    ++refused_;
    return;
  }
  refused_ += report.refused;
  for (const RtcpVoipMetricsBlock& block : report.voip) {
    if (Source* source = SourceOf(PathOf(block.ssrc, datagram.destination, datagram.source))) {
      source->figures.voip = VoipMetricsOf(block);
    }
  }
}

std::optional<RtcpFigures> RtcpCollector::FiguresOf(const RtpStreamKey& key) const {
  const auto own = sources_.find(PathOf(key.ssrc, key.source, key.destination));
  if (own != sources_.end()) {
    return Said(own->second.figures) ? std::optional<RtcpFigures>(own->second.figures) : std::nullopt;
  }
  // The paths of the SSRC are together in the map, from the least.
  const auto first = sources_.lower_bound(Path{key.ssrc, Endpoint{}, Endpoint{}});
  if (first == sources_.end() || first->first.ssrc != key.ssrc) {
    return std::nullopt;
  }
  const auto next = std::next(first);
  if (next != sources_.end() && next->first.ssrc == key.ssrc) {
    return std::nullopt;  // on several other paths: none of them is the stream's
  }
  return Said(first->second.figures) ? std::optional<RtcpFigures>(first->second.figures) : std::nullopt;
}
