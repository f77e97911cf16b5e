/*
 * Places a call's legs on one time axis and gathers what its report says. Open first settles the
 * axis's origin over all the streams, then adds the legs in the order of LegPlaces, and last
 * writes the header and marks. The legs point into streams_, rtp_ and timelines_, and the report
 * inputs also point into the CaptureCalls passed in, which must therefore outlive this object.
 * Open adds to these lists without clearing them, so each object serves one call.
 */
#include "apps/spectrum-render/call_render.h"

#include <algorithm>
#include <cstdio>

#include "apps/spectrum-render/call_list.h"
#include "media/audio/audio_excerpt.h"
#include "media/rtp/capture_audio.h"

namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\"");
  const std::size_t last = text.find_last_not_of(" \t\"");
  // Text of nothing but blanks and quotes has no first character to keep and gives an empty
  // string.
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

std::string PartyName(const std::string& header) {
  const std::size_t angle = header.find('<');
  const std::string display = Trimmed(angle == std::string::npos ? "" : header.substr(0, angle));
  if (!display.empty()) {
    return Printable(display);
  }
  const std::size_t scheme = header.find(':');
  if (scheme != std::string::npos) {
    const std::size_t end = header.find_first_of("@;>", scheme + 1);
    // In sip:100;x the colon is at 3 and the semicolon at 7, so 7 - 3 - 1 = 3 characters give 100.
    const std::string user = header.substr(scheme + 1, end == std::string::npos ? std::string::npos : end - scheme - 1);
    if (!user.empty()) {
      return Printable(user);
    }
  }
  return Printable(Trimmed(header));
}

void CallLegs::AddLeg(const std::string& path, const CaptureCalls& calls, std::size_t stream,
                      const std::string& name, const RenderOptions& options, std::string* error, bool* opened) {
  LegInput leg;
  leg.name = name;
  if (stream == CallLegPlace::kNoStream) {
    legs_.push_back(leg);  // it sent nothing
    return;
  }
  const CaptureStream& found = calls.scan.streams[stream];
  // Where the leg's audio begins on the call's axis, and how much of it the
  // stretch asked for leaves out.
  const double begins = calls.streamStart[stream] - origin_;
  // At most one of skipped and offset is above 0. For a leg that begins at 2 s, a start of 5 skips
  // 3 s of it at offset 0, while a start of 0.5 skips nothing and puts it at 1.5.
  const double skipped = std::max(0.0, options.start - begins);
  leg.offset = std::max(0.0, begins - options.start);
  // A deque keeps its elements in place as it grows at the end, so the pointers taken here stay
  // good when later legs are added.
  RtpTimeline& timeline = timelines_.emplace_back();
  RtpReportInput& rtp = rtp_.emplace_back();
  rtp.figures = CaptureStreamFigures(found);
  rtp.timeline = &timeline;
  rtp.stream = &found;
  rtp.skipped = skipped;
  if (!found.audioCaptured()) {
    rtp.note = "audio not captured (the capture kept only the headers of " + std::to_string(found.cut) +
               " of its packets)";
  }
  leg.rtp = &rtp;
  // Other codecs keep their RTP figures but get no audio stream.
  if (found.g711()) {
    std::unique_ptr<AudioStream> audio = CaptureAudioStream(path, found, error, &timeline);
    if (!audio) {
      *opened = false;
      return;
    }
    // A negative duration means no limit and is passed on as -1. With duration 10 and offset 1.5,
    // 8.5 s are kept; a leg that begins after the stretch keeps 0.
    const double keep = options.duration < 0.0 ? -1.0 : std::max(0.0, options.duration - leg.offset);
    rtp.kept = keep;
    streams_.push_back(AudioExcerpt(std::move(audio), skipped, keep));
    leg.stream = streams_.back().get();
  }
  legs_.push_back(leg);
}

bool CallLegs::Open(const std::string& path, const CaptureCalls& calls, const CaptureCall& call,
                    const RenderOptions& options, std::string* error) {
  // The axis begins with the call's first message, or with its first
  // packet where media came before the signalling the capture holds.
  origin_ = call.start;
  double last = call.end;
  // All streams are looked at before any leg is added, because AddLeg measures from origin_.
  for (const std::size_t stream : call.legs) {
    origin_ = std::min(origin_, calls.streamStart[stream]);
    last = std::max(last, calls.streamEnd[stream]);
  }
  const std::string caller = PartyName(call.from);
  const std::string callee = PartyName(call.to);
  const std::string names[2] = {caller + " → " + callee, callee + " → " + caller};
  bool opened = true;
  for (const CallLegPlace& place : call.LegPlaces()) {
    // A side's first stream has the plain name; its second, ordinal 1, ends in (2).
    const std::string name = names[place.side] + (place.ordinal == 0 ? "" : " (" + std::to_string(place.ordinal + 1) + ")");
    AddLeg(path, calls, place.stream, name, options, error, &opened);
    if (!opened) {
      break;
    }
  }
  if (!opened) {
    return false;
  }
  facts_.header.push_back(Printable(call.from) + " → " + Printable(call.to));
  if (call.signalled()) {
    facts_.header.push_back("Call-ID " + Printable(call.callId));
  }
  char timing[128];
  std::snprintf(timing, sizeof timing, "%s, %.1f s, %s", CaptureTime(call.start).c_str(), call.duration(),
                Printable(call.state).c_str());
  facts_.header.push_back(timing);
  for (const LegInput& leg : legs_) {
    facts_.header.push_back(leg.name + ": " + (leg.rtp != nullptr ? leg.rtp->stream->payloadTypeNames() : "no packets"));
  }
  for (const SipEvent& event : call.events) {
    facts_.marks.push_back({event.seconds - origin_ - options.start, Printable(event.what)});
  }
  // With last 130, origin 100 and start 5 the span is 25, which a duration of 10 cuts to 10. A
  // start past the end gives 0.
  const double span = std::max(0.0, last - origin_ - options.start);
  facts_.seconds = options.duration > 0.0 ? std::min(span, options.duration) : span;
  return true;
}
