/*
 * Gives finding kinds and severities their fixed words as string literals, which the caller never
 * frees. Neither switch has a default, so a compiler that warns about unhandled enumerators can
 * point at a newly added one.
 */
#include "media/call/finding.h"

const char* FindingKindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::OneWayAudio: return "one-way audio";
    case FindingKind::DeadAir: return "dead air";
    case FindingKind::Hold: return "hold";
    case FindingKind::Nat: return "NAT";
    case FindingKind::Clipping: return "clipping";
    case FindingKind::Loss: return "loss";
    case FindingKind::Late: return "late packets";
    case FindingKind::HighJitter: return "high jitter";
    case FindingKind::LowLevel: return "low level";
    case FindingKind::Tone: return "tone";
    case FindingKind::Dtmf: return "DTMF";
    case FindingKind::DtmfRejected: return "DTMF rejected";
    case FindingKind::Quality: return "quality";
    case FindingKind::Signalling: return "signalling";
  }
  // Reached only by a value that is none of the enumerators, such as a cast integer.
  return "finding";
}

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Info: return "info";
    case Severity::Warning: return "warning";
    case Severity::Fault: return "fault";
  }
  return "info";
}
