// RTCP extended reports (XR, RFC 3611): an XR packet's report blocks
// walked by their lengths, its VoIP metrics blocks (section 4.7) taken
// apart and the others stepped over. Every block's length is checked
// against the packet before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/rtp/rtcp_figures.h"
#include "media/rtp/rtcp_packet.h"

constexpr std::uint8_t kXrVoipMetrics = 7;

// A VoIP metrics block as sent: a receiver's measures of one source.
struct RtcpVoipMetricsBlock {
  std::uint32_t ssrc = 0;  // the source reported on
  std::uint8_t lossRate = 0;      // each of these four of 256
  std::uint8_t discardRate = 0;
  std::uint8_t burstDensity = 0;
  std::uint8_t gapDensity = 0;
  std::uint16_t burstDuration = 0;  // ms
  std::uint16_t gapDuration = 0;
  std::uint16_t roundTripDelay = 0;  // ms
  std::uint16_t endSystemDelay = 0;
  std::int8_t signalLevel = 127;  // dB; 127: unavailable
  std::int8_t noiseLevel = 127;
  std::uint8_t residualEcho = 127;  // RERL, dB
  std::uint8_t gmin = 0;
  std::uint8_t rFactor = 127;       // 127: unavailable
  std::uint8_t externalRFactor = 127;
  std::uint8_t mosLq = 127;         // MOS times 10; 127: unavailable
  std::uint8_t mosCq = 127;
  std::uint8_t rxConfig = 0;
  std::uint16_t jitterBufferNominal = 0;  // ms
  std::uint16_t jitterBufferMaximum = 0;
  std::uint16_t jitterBufferAbsoluteMaximum = 0;
};

struct RtcpExtendedReport {
  std::uint32_t ssrc = 0;  // of its sender
  std::vector<RtcpVoipMetricsBlock> voip;
  std::size_t refused = 0;  // blocks not read: a VoIP metrics block of another length, a block past the packet's end
};

// An XR packet's VoIP metrics blocks, the other blocks stepped over; a
// block that runs past the packet ends the walk. False when the packet
// is no XR, not intact, or too short for its sender's SSRC.
bool ParseRtcpExtendedReport(const RtcpPacketView& packet, RtcpExtendedReport* report);

// The block's measures in their units: rates as fractions, MOS as its
// score (0 where unavailable).
RtcpVoipMetrics VoipMetricsOf(const RtcpVoipMetricsBlock& block);
