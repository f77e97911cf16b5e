#include "media/call/finding.h"

const char* FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::OneWayAudio: return "one-way audio";
    case FindingKind::Silence: return "silence";
    case FindingKind::Clipping: return "clipping";
    case FindingKind::Loss: return "loss";
    case FindingKind::Late: return "late packets";
    case FindingKind::HighJitter: return "high jitter";
    case FindingKind::LowLevel: return "low level";
    case FindingKind::Dtmf: return "DTMF";
    case FindingKind::Quality: return "quality";
  }
  return "finding";
}
