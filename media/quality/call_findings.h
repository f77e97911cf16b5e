// The findings a support engineer looks for in a call, each with its time
// on the call's one axis: one-way audio, long silences, clipping, bursts of
// lost and late packets, high jitter, low speech level, DTMF digits (sent
// as RTP events and as in-band tones) and an estimate of each leg's
// listening quality by the E-model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/call/call.h"
#include "media/quality/e_model.h"

struct FindingThresholds {
  double silenceSeconds = 5.0;      // a silence at least this long is a finding
  double oneWaySeconds = 10.0;      // a leg silent this long while another speaks is one-way audio
  double oneWaySpeechShare = 0.25;  // of that silence the other leg must speak
  double highJitterMs = 30.0;
  double lowLevelDb = -35.0;        // active speech level below this, dBov, is low
  double lowLevelSpeechSeconds = 2.0;  // the speech a leg needs for its level to be judged
  std::uint64_t lossBurstPackets = 2;  // a run of at least this many missing packets is listed
  std::uint64_t lateBurstPackets = 2;  // as many late packets in successive seconds
  double jitterBufferMs = -1.0;     // the receiver's; below 0: twice the largest jitter, at least a packet
  double networkDelayMs = 0.0;      // one-way, known from elsewhere; a capture at one point sees none
};

// Every finding of the call, ordered by time (then leg, then kind).
// A leg that neither carried audio nor any packet is one that sent nothing;
// a leg's quality is estimated when it came over RTP in a codec the model
// has figures for (G.711, with packet-loss concealment as a phone plays it).
std::vector<Finding> CallFindings(const Call& call, const FindingThresholds& thresholds = FindingThresholds());

// A finding as a person reads it, its leg named as the call names it:
// "0:12.3 one-way audio: callee → caller silent for 41.0 s while caller →
// callee speaks".
std::string FindingLine(const Finding& finding, const Call& call);
