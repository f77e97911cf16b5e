/*
 * Turns capture streams into legs and calls, labels the legs by party, and puts a call on one time
 * axis. PlaceLegs derives the origin, span and leg offsets from capture times; StretchOf then cuts
 * into those figures, so it needs a call already placed. NameLegs reads just the parties and the
 * legs' sides, so it can run before or after placing.
 */
#include "media/call/call.h"

#include <algorithm>

#include "media/capture/display_text.h"

namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\"");
  const std::size_t last = text.find_last_not_of(" \t\"");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

std::size_t Call::streams() const {
  return static_cast<std::size_t>(std::count_if(legs.begin(), legs.end(), [](const Leg& leg) { return leg.stream; }));
}

std::string PartyName(const std::string& header) {
  const std::size_t angle = header.find('<');
  // Without an angle bracket the text may be a bare address, so no display name is taken from it.
  const std::string display = Trimmed(angle == std::string::npos ? "" : header.substr(0, angle));
  if (!display.empty()) {
    return Printable(display);
  }
  const std::size_t scheme = header.find(':');
  if (scheme != std::string::npos) {
    const std::size_t end = header.find_first_of("@;>", scheme + 1);
    const std::string user = header.substr(scheme + 1, end == std::string::npos ? std::string::npos : end - scheme - 1);
    if (!user.empty()) {
      return Printable(user);
    }
  }
  return Printable(Trimmed(header));
}

void NameLegs(Call* call) {
  const std::string caller = PartyName(call->from);
  const std::string callee = PartyName(call->to);
  const std::string names[2] = {caller + " → " + callee, callee + " → " + caller};
  std::size_t ordinal[2] = {0, 0};
  for (Leg& leg : call->legs) {
    // Counted per side, as a side may have several legs: its second gets " (2)", its first no
    // number.
    const std::size_t nth = ordinal[leg.side]++;
    leg.name = names[leg.side] + (nth == 0 ? "" : " (" + std::to_string(nth + 1) + ")");
  }
}

Leg LegOfStream(const CaptureStream& stream, std::size_t number, int side, const std::map<int, std::string>* names) {
  Leg leg;
  leg.side = side;
  leg.stream = stream;
  leg.streamNumber = number;
  leg.codec = stream.payloadTypeNames(names);
  leg.receive = FiguresOf(stream);
  return leg;
}

void PlaceLegs(Call* call) {
  call->origin = call->start;
  double last = call->end;
  for (const Leg& leg : call->legs) {
    if (leg.stream) {
      call->origin = std::min(call->origin, leg.stream->first);
      last = std::max(last, leg.stream->last);
    }
  }
  // A second pass, since any leg can still move the origin back during the first.
  for (Leg& leg : call->legs) {
    leg.offset = leg.stream ? leg.stream->first - call->origin : 0.0;
  }
  call->seconds = std::max(0.0, last - call->origin);  // a capture out of time order can end a call before its start
}

Call CallOfStream(const CaptureStream& stream, std::size_t number) {
  Call call;
  call.from = EndpointName(stream.key.source);
  call.to = EndpointName(stream.key.destination);
  call.start = stream.first;
  call.end = stream.last;
  call.legs.push_back(LegOfStream(stream, number, 0));
  PlaceLegs(&call);
  return call;
}

Call StretchOf(Call call, double start, double duration) {
  for (Leg& leg : call.legs) {
    leg.skipped = std::max(0.0, start - leg.offset);
    leg.offset = std::max(0.0, leg.offset - start);
    // Uses the offset just shifted. With start 5 and duration 10, a leg at 8 moves to 3 and keeps
    // 7; one at 3 skips 2, moves to 0 and keeps 10.
    leg.kept = duration < 0.0 ? -1.0 : std::max(0.0, duration - leg.offset);
  }
  call.skipped += start;
  const double span = std::max(0.0, call.seconds - start);
  call.seconds = duration > 0.0 ? std::min(span, duration) : span;
  return call;
}
