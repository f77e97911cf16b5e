// Something found in a call worth a person's look: what, on which leg,
// when on the call's axis and for how long, said in a line.
#pragma once

#include <optional>
#include <string>

#include "media/call/quality_estimate.h"

enum class FindingKind { OneWayAudio, Silence, Clipping, Loss, Late, HighJitter, LowLevel, Dtmf, Quality };

// "one-way audio", "silence", "clipping", "loss", "late packets", "high
// jitter", "low level", "DTMF", "quality".
const char* FindingKindName(FindingKind kind);

struct Finding {
  FindingKind kind = FindingKind::Quality;
  int leg = -1;          // the leg's index in its call; -1: the call
  double at = 0.0;       // seconds on the call's axis
  double seconds = 0.0;  // how long it lasted; 0 for an instant
  std::string text;      // what was found, of the leg named as its subject
  std::optional<QualityEstimate> quality;  // a quality finding's estimate
};
