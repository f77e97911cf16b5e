// What RTCP said of one RTP stream (RFC 3550 6.4): its receiver's
// reports on it, the round trip measured from them, and the receiver's
// VoIP metrics (RFC 3611 4.7) where it sent them.
#pragma once

#include <cstdint>
#include <optional>

// An RTCP XR VoIP metrics block about the stream, the last one sent.
struct RtcpVoipMetrics {
  double lossRate = 0.0;      // fraction of packets lost, 0 to 1
  double discardRate = 0.0;   // fraction discarded by the jitter buffer
  double burstDensity = 0.0;  // fraction lost or discarded within bursts
  double gapDensity = 0.0;
  double roundTripMs = 0.0;
  double endSystemDelayMs = 0.0;
  int signalDb = 127;         // 127: unavailable
  int noiseDb = 127;
  int rFactor = 127;          // 0 to 100; 127: unavailable
  double mosLq = 0.0;         // 0: unavailable
  double mosCq = 0.0;
};

struct RtcpFigures {
  std::uint64_t senderReports = 0;  // sender reports of the stream's source
  std::uint64_t reportBlocks = 0;   // report blocks about it, from its receiver
  double fractionLost = 0.0;        // the largest reported, 0 to 1
  std::int64_t cumulativeLost = 0;  // the last reported
  double jitterMs = 0.0;            // the last reported interarrival jitter
  double jitterMaxMs = 0.0;         // the largest reported
  // The round trip from where the capture was made to the stream's
  // receiver and back, from the capture times of the source's sender
  // report and of the receiver's report block that names it (LSR) less
  // the receiver's delay (DLSR): their mean, and how many were measured.
  double roundTripMs = -1.0;        // -1: none measured
  std::uint64_t roundTrips = 0;
  std::optional<RtcpVoipMetrics> voip;
};
