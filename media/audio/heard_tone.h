// A tone a call carried that is neither speech nor a key: the network's
// call-progress tones and the tones of fax machines and modems, as heard
// in a leg's audio.
#pragma once

#include <string>

enum class ToneKind {
  DialTone,
  Ringback,
  Busy,
  Congestion,
  SpecialInformation,  // the three rising tones before an intercept message
  FaxCalling,          // CNG, 1100 Hz
  Answer,              // CED or ANS, 2100 Hz
  AnswerReversed,      // ANS with its phase reversals (/ANS)
  AnswerAm,            // ANSam: 2100 Hz at 15 Hz amplitude modulation
  AnswerAmReversed,    // ANSam with its phase reversals (/ANSam)
  V21Flags,            // HDLC flags in V.21 channel 2 FSK: a fax's preamble
};

// "dial tone", "ringback", "busy", "congestion", "special information
// tone", "fax calling tone (CNG)", "answer tone (ANS)", "answer tone with
// phase reversals (/ANS)", "ANSam", "ANSam with phase reversals (/ANSam)",
// "V.21 flags".
const char* ToneKindName(ToneKind kind);

struct HeardTone {
  ToneKind kind = ToneKind::Ringback;
  double start = 0.0;  // seconds from the leg's first sample
  double seconds = 0.0;
  std::string detail;  // how it was heard: "425 Hz, 1.0 s on, 4.0 s off"
};
