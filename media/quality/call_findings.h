// The findings a support engineer looks for in a call, each with its time
// on the call's one axis and its severity: one-way audio (a direction that
// carried nothing, or idle codes, or no speech at all, while the other
// spoke), dead air, holds, media from or to an address the signalling did
// not give (NAT), episodes of loss, late packets, jitter and clipping, low
// speech level, tones (call progress, fax and modem), DTMF digits and the
// tones rejected as digits, and each leg's listening quality by the
// E-model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/call/call.h"
#include "media/quality/e_model.h"

struct FindingThresholds {
  // One-way audio: a direction with no packets, or idle codes, while the
  // other sends (or speaks) for at least this long.
  double oneWaySeconds = 10.0;
  double oneWaySpeechShare = 0.25;  // of a stretch of idle codes, the other direction's speech
  // A direction that spoke less than this in the whole call, while the
  // other spoke for at least `mutedOtherShare` of it, said nothing.
  double mutedSpeechSeconds = 0.5;
  double mutedOtherShare = 0.25;
  double deadAirSeconds = 10.0;  // neither direction speaking, while the call is up and not held
  // Events of one kind on a leg less than this apart are one episode; a
  // leg lists its worst few of each kind.
  double episodeGapSeconds = 5.0;
  std::size_t worstEpisodes = 3;
  std::uint64_t lossBurstPackets = 2;  // an episode missing fewer packets is not listed
  double lossFaultSeconds = 1.0;       // a run of missing audio this long breaks the call
  std::uint64_t lateBurstPackets = 2;  // an episode of fewer late packets is not listed
  double highJitterMs = 30.0;
  double lowLevelDb = -35.0;           // active speech level below this, dBov, is low
  double lowLevelSpeechSeconds = 2.0;  // the speech a leg needs for its level to be judged
  // A leg's quality below these ratings is a warning, a fault.
  double warningR = 70.0;
  double faultR = 50.0;
  // The E-model's one-way delay: the packet's duration, the receiver's
  // jitter buffer (below 0: as an adaptive buffer settles, twice the mean
  // jitter estimate, at least a packet and at most largestBufferMs) and
  // half the round trip RTCP measured; without RTCP, networkDelayMs.
  double jitterBufferMs = -1.0;
  double largestBufferMs = 200.0;
  double networkDelayMs = 0.0;
};

// Every finding of the call, ordered by time (then leg, then kind). A
// call's axis is up from its answer to its end (a call without signalling,
// or whose INVITE was not captured, for its whole span); one-way audio and
// dead air are judged only there, outside its holds. A leg's quality is
// estimated when it came over RTP in a codec the model has figures for
// (G.711, with packet-loss concealment as a phone plays it).
std::vector<Finding> CallFindings(const Call& call, const FindingThresholds& thresholds = FindingThresholds());

// A finding as a person reads it, its leg named as the call names it:
// "0:12.3 one-way audio: Bob → Alice sent no packets for 20.0 s while
// Alice → Bob was sending".
std::string FindingLine(const Finding& finding, const Call& call);

