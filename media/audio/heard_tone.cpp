#include "media/audio/heard_tone.h"

const char* ToneKindName(ToneKind kind) {
  switch (kind) {
    case ToneKind::DialTone: return "dial tone";
    case ToneKind::Ringback: return "ringback";
    case ToneKind::Busy: return "busy";
    case ToneKind::Congestion: return "congestion";
    case ToneKind::SpecialInformation: return "special information tone";
    case ToneKind::FaxCalling: return "fax calling tone (CNG)";
    case ToneKind::Answer: return "answer tone (ANS)";
    case ToneKind::AnswerReversed: return "answer tone with phase reversals (/ANS)";
    case ToneKind::AnswerAm: return "ANSam";
    case ToneKind::AnswerAmReversed: return "ANSam with phase reversals (/ANSam)";
    case ToneKind::V21Flags: return "V.21 flags";
  }
  return "tone";
}
