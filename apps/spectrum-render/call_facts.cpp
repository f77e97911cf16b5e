/*
 * Turns a call into header lines and marks for its report; Call-ID and marks are given only for a
 * signalled call.
 */
#include "apps/spectrum-render/call_facts.h"

#include <cstdio>

#include "media/capture/display_text.h"

ItemFacts CallFacts(const Call& call, const RenderOptions& options) {
  ItemFacts facts;
  facts.header.push_back(Printable(call.from) + " → " + Printable(call.to));
  if (call.signalled()) {
    facts.header.push_back("Call-ID " + Printable(call.dialog->callId));
  }
  char timing[128];
  std::snprintf(timing, sizeof timing, "%s, %.1f s, %s", CaptureTime(call.start).c_str(), call.duration(),
                Printable(call.state).c_str());
  facts.header.push_back(timing);
  for (const Leg& leg : call.legs) {
    facts.header.push_back(leg.name + ": " + (leg.stream ? Printable(leg.codec) : "no packets"));
  }
  if (call.signalled()) {
    for (const SipEvent& event : call.dialog->events) {
      // An event at 105 s with origin 100 and start 2 is marked at 3; one before the stretch gets
      // a negative position.
      facts.marks.push_back({event.seconds - call.origin - options.start, Printable(event.what)});
    }
  }
  return facts;
}
