// Something found in a call worth a person's look: what, on which leg,
// when on the call's axis and for how long, how much it matters, said in
// a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "media/call/quality_estimate.h"

enum class FindingKind {
  OneWayAudio,
  DeadAir,
  Hold,
  Nat,
  Clipping,
  Loss,
  Late,
  HighJitter,
  LowLevel,
  Tone,
  Dtmf,
  DtmfRejected,
  Quality,
  Signalling,
};

// "one-way audio", "dead air", "hold", "NAT", "clipping", "loss", "late
// packets", "high jitter", "low level", "tone", "DTMF", "DTMF rejected",
// "quality", "signalling".
const char* FindingKindName(FindingKind kind);

// How much a finding matters: worth knowing, worth a look, or what broke
// the call.
enum class Severity { Info, Warning, Fault };

// "info", "warning", "fault".
const char* SeverityName(Severity severity);

struct Finding {
  FindingKind kind = FindingKind::Quality;
  Severity severity = Severity::Info;
  int leg = -1;          // the leg's index in its call; -1: the call
  double at = 0.0;       // seconds on the call's axis
  double seconds = 0.0;  // how long it lasted; 0 for an instant
  // Of an episode: what it counted (packets lost or late, clipped runs,
  // jitter readings) and its worst (the longest run of packets missing,
  // the highest jitter in ms; of clipping, its clipped samples).
  std::uint64_t count = 0;
  double peak = 0.0;
  // Further episodes of its kind on its leg, less bad, not listed.
  std::uint64_t more = 0;
  std::string text;      // what was found, of the leg named as its subject
  std::optional<QualityEstimate> quality;  // a quality finding's estimate
};
