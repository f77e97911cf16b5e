/*
 * Derives a call's timings from the moments in its dialog and words them as one line, leaving out
 * what was not measured. A negative moment in the dialog means it was not seen.
 */
#include "apps/spectrum-render/call_timings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Milliseconds to the tenth, seconds to the millisecond: no more than the
// capture's times hold.
double Tenths(double value) { return std::round(value * 10.0) / 10.0; }
double Thousandths(double value) { return std::round(value * 1000.0) / 1000.0; }

}  // namespace

std::optional<CallTimings> TimingsOf(const Call& call) {
  if (!call.signalled()) {
    return std::nullopt;
  }
  const SipDialog& dialog = *call.dialog;
  CallTimings timings;
  if (dialog.ringing >= 0.0) {
    // Seconds become milliseconds: 0.12034 s after the start gives 120.3. A moment before the
    // start counts as 0.
    timings.srdMs = Tenths(std::max(0.0, dialog.ringing - dialog.start) * 1000.0);
  }
  if (dialog.answer >= 0.0) {
    timings.answerMs = Tenths(std::max(0.0, dialog.answer - dialog.start) * 1000.0);
    timings.durationS = Thousandths(std::max(0.0, call.end - dialog.answer));
  }
  timings.endedBy = dialog.endedBy;
  return timings;
}

std::string TimingsLine(const CallTimings& timings) {
  std::string line;
  char part[64];
  if (timings.srdMs) {
    std::snprintf(part, sizeof part, "SRD %.0f ms", *timings.srdMs);
    line += part;
  }
  if (timings.answerMs) {
    // Held in milliseconds but shown in seconds: 2400 gives 2.40.
    std::snprintf(part, sizeof part, "answer %.2f s", *timings.answerMs / 1000.0);
    line += (line.empty() ? "" : ", ") + std::string(part);
  }
  if (timings.durationS) {
    std::snprintf(part, sizeof part, "duration %.1f s", *timings.durationS);
    line += (line.empty() ? "" : ", ") + std::string(part);
  }
  // The comma is added only when there is text on both sides of it.
  return line + (line.empty() || timings.endedBy.empty() ? "" : ", ") + timings.endedBy;
}
