// One direction of a call's media: a call's caller to callee (or back), a
// lone RTP stream, or one channel of a recording. It has its side, its
// name, the stream that carried it or none, its place on the call's time
// axis, and, as the call is worked through, its receive figures and
// timeline, what its audio held and the levels it was measured at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "media/call/monitored_audio.h"
#include "media/rtp/capture_stream.h"
#include "media/rtp/receive_figures.h"

// What the analysis measured of a leg's audio.
struct AudioLevels {
  bool hasAudio = false;  // any of its audio was fed
  std::uint64_t framesAnalysed = 0;
  std::uint64_t framesPainted = 0;
  double seconds = 0.0;
  double peakLevel = 0.0;  // full scale 1.0
  double rmsLevel = 0.0;
  std::uint64_t clippedFrames = 0;
  double dominantHz = 0.0;
  bool silent = false;  // every sample the codec's silence: no dominant frequency
};

struct Leg {
  int side = 0;  // 0: the caller's (or a recording's first channel), 1: the callee's
  // As the report, the records and the findings name it: "Alice → Bob",
  // "Bob → Alice (2)" for a side's second stream, "left"; empty for the
  // one leg of an item of one.
  std::string name;
  std::optional<CaptureStream> stream;  // none: it sent no packets, or it is not RTP
  std::size_t streamNumber = 0;         // its stream's number among the capture's, from 1; 0 without
  std::string codec;                    // its payload types, "0 (PCMU), 101 (telephone-event)"; empty without
  double offset = 0.0;                  // where its audio begins on the call's axis, in seconds
  // The stretch of its audio rendered: the seconds before it, and how many
  // from there (below 0: to its end).
  double skipped = 0.0;
  double kept = -1.0;

  std::optional<ReceiveFigures> receive;  // of its stream, with the playout's timeline once its audio is read
  std::optional<MonitoredAudio> heard;    // what its audio held, once monitored
  AudioLevels levels;                     // once analysed

  // Its name as a finding's subject.
  std::string Subject() const { return name.empty() ? "the audio" : name; }
  // Whether its audio is G.711, which the report can play.
  bool g711() const { return stream.has_value() && stream->g711(); }
};
