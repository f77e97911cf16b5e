/*
 * Lays a call's signalling and media on one time axis, in seconds from the call's start, for the
 * findings to compare. AxisOf first settles when the call was up and held, then gathers each
 * side's legs, and last takes the silences, which need all legs in. Times of the dialog and
 * streams go through Call::AxisTime; those within a leg's audio are shifted by its offset.
 */
#include "media/quality/call_axis.h"

#include <algorithm>
#include <cstddef>

namespace {

// Whether a dialog's call was never taken up: its INVITE was captured and
// no answer to it (refused, cancelled, given up on, or still ringing).
// A dialog captured from the middle on was up all along.
bool NeverUp(const SipDialog& dialog) {
  // A negative answer time means none was seen.
  if (dialog.answer >= 0.0) {
    return false;
  }
  return std::any_of(dialog.events.begin(), dialog.events.end(),
                     [](const SipEvent& event) { return event.what.rfind("INVITE", 0) == 0; });
}

TimeSpans UpOf(const Call& call) {
  // Without signalling the whole length counts as up.
  if (!call.dialog) {
    return TimeSpans(0.0, call.seconds);
  }
  const SipDialog& dialog = *call.dialog;
  if (NeverUp(dialog)) {
    return TimeSpans();
  }
  const double from = dialog.answer >= 0.0 ? std::max(0.0, call.AxisTime(dialog.answer)) : 0.0;
  return TimeSpans(from, std::min(call.seconds, std::max(from, call.AxisTime(call.end))));
}

}  // namespace

TimeSpan LegSpan(const Call& call, const Leg& leg) {
  if (leg.stream) {
    return TimeSpan{std::max(0.0, call.AxisTime(leg.stream->first)), std::max(0.0, call.AxisTime(leg.stream->last))};
  }
  // Monitored audio is preferred to the receive timeline; with neither, the span is empty.
  const double seconds = leg.heard ? leg.heard->seconds : leg.receive ? leg.receive->timeline.seconds : 0.0;
  return TimeSpan{leg.offset, leg.offset + seconds};
}

TimeSpans LegSpeech(const Leg& leg) {
  TimeSpans speech;
  if (leg.heard) {
    for (const TalkSpurt& spurt : leg.heard->speech) {
      speech.Add(leg.offset + spurt.start, leg.offset + spurt.start + spurt.seconds);
    }
  }
  return speech;
}

TimeSpan HoldOnAxis(const Call& call, const HoldSpan& hold) {
  const double start = std::max(0.0, call.AxisTime(hold.start));
  const double end = hold.end < 0.0 ? call.seconds : std::max(start, call.AxisTime(hold.end));
  // A hold that starts after the axis ends comes out empty, not reversed.
  return TimeSpan{start, std::min(end, std::max(start, call.seconds))};
}

CallAxis AxisOf(const Call& call) {
  CallAxis axis;
  axis.up = UpOf(call);
  if (call.dialog) {
    for (const HoldSpan& hold : call.dialog->holds) {
      const TimeSpan span = HoldOnAxis(call, hold);
      axis.held.Add(span.start, span.end);
    }
  }
  axis.judged = axis.up.Without(axis.held);
  for (const Leg& leg : call.legs) {
    const int side = SideOfLeg(leg);
    axis.hasSide[side] = true;
    const TimeSpan span = LegSpan(call, leg);
    axis.sending[side].Add(span.start, span.end);
    const TimeSpans speech = LegSpeech(leg);
    axis.speech[side].Add(speech);
    if (leg.heard) {
      axis.heard[side].Add(leg.offset, leg.offset + leg.heard->seconds);
    }
  }
  for (int side = 0; side < 2; ++side) {
    // Based on monitored audio alone, so a side that was never decoded has no silence here.
    axis.silentSide[side] = axis.heard[side].Without(axis.speech[side]);
  }
  return axis;
}

int FirstLegOf(const Call& call, int side) {
  for (std::size_t i = 0; i < call.legs.size(); ++i) {
    if (SideOfLeg(call.legs[i]) == side) {
      return static_cast<int>(i);
    }
  }
  return -1;
}
