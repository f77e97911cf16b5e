// A call of a capture made ready to render: each of its RTP streams a leg
// (the caller's first), a direction that sent nothing a leg without audio,
// every leg placed on the call's one time axis (0 at the call's first
// message, or at its first packet when that came earlier), and the call's
// header and signalling moments for its report.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "apps/spectrum-render/render_options.h"
#include "apps/spectrum-render/render_session.h"
#include "media/sip/capture_calls.h"

class CallLegs {
 public:
  // Opens the audio of each of the call's legs from the capture at `path`,
  // the stretch --start and --duration ask for on the call's axis; false
  // with a one-line reason when a stream cannot be opened.
  bool Open(const std::string& path, const CaptureCalls& calls, const CaptureCall& call, const RenderOptions& options,
            std::string* error);

  const std::vector<LegInput>& legs() const { return legs_; }
  const ItemFacts& facts() const { return facts_; }

 private:
  void AddLeg(const std::string& path, const CaptureCalls& calls, std::size_t stream,
              const std::string& name, const RenderOptions& options, std::string* error, bool* opened);

  std::vector<std::unique_ptr<AudioStream>> streams_;
  std::deque<RtpTimeline> timelines_;
  std::deque<RtpReportInput> rtp_;
  std::vector<LegInput> legs_;
  ItemFacts facts_;
  double origin_ = 0.0;  // the capture time at the axis's 0
};

// A party of a call as a leg's name calls it: the display name of a From
// or To header, else its address's user part, else the whole header.
std::string PartyName(const std::string& header);
