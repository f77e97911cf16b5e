// What a call's time axis holds for its findings: when the call was up
// (from its answer to its end), when it was held, and for each side (the
// caller's legs, the callee's) when it sent media and when it spoke.
#pragma once

#include <vector>

#include "media/call/call.h"
#include "media/quality/time_spans.h"

// Where a leg's media lies on its call's axis: from its first packet to
// its last (of a leg without a stream, its audio).
TimeSpan LegSpan(const Call& call, const Leg& leg);

// A leg's speech on its call's axis.
TimeSpans LegSpeech(const Leg& leg);

// A hold of the call's dialog on its axis, to the axis's end where it was
// held to the end.
TimeSpan HoldOnAxis(const Call& call, const HoldSpan& hold);

struct CallAxis {
  TimeSpans up;      // answered and not yet ended
  TimeSpans held;    // some side's description held it
  TimeSpans judged;  // up and not held
  bool hasSide[2] = {false, false};
  TimeSpans sending[2];  // each side's legs' media
  TimeSpans speech[2];   // each side's legs' speech
  TimeSpans heard[2];       // each side's legs' monitored audio
  TimeSpans silentSide[2];  // of that, without the side's speech
};

CallAxis AxisOf(const Call& call);

// The first leg of a side, or -1.
int FirstLegOf(const Call& call, int side);

// A leg's side: 0 the caller's (or a recording's first channel), 1 the
// callee's.
inline int SideOfLeg(const Leg& leg) { return leg.side == 1 ? 1 : 0; }
