// A call's signalling timings as RFC 6076 measures them: the session
// request delay (the first INVITE to its first 180 or 183), the session
// establishment (the first INVITE to its 2xx), the session's duration
// (the 2xx to the call's end) and who ended it, and how.
#pragma once

#include <optional>
#include <string>

#include "media/call/call.h"

struct CallTimings {
  std::optional<double> srdMs;      // none without a 180 or 183
  std::optional<double> answerMs;   // none when not answered
  std::optional<double> durationS;  // of an answered call
  std::string endedBy;              // "caller BYE", "callee BYE", "CANCEL", "no BYE seen"
};

// The timings of a call with a dialog; none of one without.
std::optional<CallTimings> TimingsOf(const Call& call);

// "SRD 120 ms, answer 2.40 s, duration 45.0 s, callee BYE"; parts not
// measured are left out.
std::string TimingsLine(const CallTimings& timings);
