// One run of spectrum-render over one input: an analyzer on two software
// windows fed the input block by block as a live host would feed it, the
// same frames analysed again for the report, and the pictures written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/audio/audio_stream.h"
#include "apps/spectrum-render/render_options.h"
#include "media/quality/call_findings.h"
#include "media/rtp/capture_stream.h"
#include "media/rtp/rtp_timeline.h"

// Frames the live views need before they show anything.
constexpr std::uint64_t kWarmUpFrames = 9;

// One leg's figures.
struct LegSummary {
  std::string name;
  std::uint64_t framesAnalysed = 0;
  std::uint64_t framesPainted = 0;
  double seconds = 0.0;
  double peakLevel = 0.0;
  double rmsLevel = 0.0;
  std::uint64_t clippedFrames = 0;
  double dominantHz = 0.0;
  bool silent = false;  // every sample the codec's silence: no dominant frequency
  bool hasAudio = false;
};

// An item's figures: its first leg's, and every leg's.
struct RenderSummary {
  std::uint64_t framesAnalysed = 0;
  std::uint64_t framesPainted = 0;
  double seconds = 0.0;        // of every sample
  double peakLevel = 0.0;      // full scale 1.0
  double rmsLevel = 0.0;
  std::uint64_t clippedFrames = 0;
  double dominantHz = 0.0;
  bool silent = false;         // digital silence throughout: no dominant frequency
  std::string report;          // the report picture's path
  std::string warning;         // e.g. that the input was truncated
  std::vector<LegSummary> legs;
  std::string heading;  // a call's parties, said before its audio's form
  // What was found, in time order, and each as a person reads it.
  std::vector<Finding> findings;
  std::vector<std::string> findingLines;
};

// What stopped a run.
enum class RenderFailure { None, Input, Output, Signal };

// An RTP stream's figures and timeline for its report; the stream fills
// the timeline in as it is read to its end.
struct RtpReportInput {
  std::string figures;
  RtpTimeline* timeline = nullptr;  // filled in as the stream is read to its end
  std::string note;  // said after the subtitle when not empty
  const CaptureStream* stream = nullptr;  // its statistics, for the findings
  double skipped = 0.0;  // seconds of the stream's audio before the stretch rendered
  double kept = -1.0;    // seconds of it rendered from there; below 0: to its end
};

// What an item of several legs says of itself beyond its audio: a call's
// header lines and the moments of its signalling, on the item's axis.
struct ItemMark {
  double at = 0.0;
  std::string label;
};
struct ItemFacts {
  std::vector<std::string> header;
  std::vector<ItemMark> marks;
  double seconds = 0.0;    // the axis's span; 0: to the end of the leg that ends last
};

// One leg of an item: a call's one direction, a stereo file's one
// channel, or the whole of a mono input.
struct LegInput {
  AudioStream* stream = nullptr;  // null: the leg sent no audio
  std::string name;               // as the report and the summary call it
  double offset = 0.0;            // seconds on the item's time axis where its audio begins
  const RtpReportInput* rtp = nullptr;
};

// The item's record, kept in the same set as its pictures: NAME.json of
// the bytes `text` makes from the finished summary, and NAME_thumb.png, a
// small copy of the report.
struct RecordFile {
  std::function<std::string(const RenderSummary&)> text;
};

// The stream of the first leg that has audio, whose form an item's
// summary gives; null when no leg has.
const AudioStream* FirstAudio(const std::vector<LegInput>& legs);

// Renders the legs of one item together, each on its own analyzer and
// windows, in step; its pictures are those of RenderStream, with the
// views of each leg of an item of several under NAME_legN_..., and with
// `record` its record and thumbnail. Fails as RenderStream does.
RenderFailure RenderLegs(const std::vector<LegInput>& legs, const std::string& name, const RenderOptions& options,
                         RenderSummary* summary, std::string* error, const ItemFacts* facts = nullptr,
                         const RecordFile* record = nullptr);

// Renders the stream under `name` and writes its pictures, the report with
// an RTP stream's network figures when `rtp` is given. On failure
// returns Input (the stream could not be read to its end: nothing is left
// written for it) or Output (a picture could not be written; earlier
// pictures of the same names are as they were), with a one-line reason,
// or Signal (a stop signal came: nothing is left written for it, as for
// Input, and earlier pictures are as they were).
RenderFailure RenderStream(AudioStream& stream, const std::string& name, const RenderOptions& options,
                           RenderSummary* summary, std::string* error, const RtpReportInput* rtp = nullptr);

// The options that shape an item's pictures and figures and differ from
// the defaults, as their options in a fixed order: a kept record made
// with others is not the item's.
std::string RenderedSettings(const RenderOptions& options);

// The stem of a leg's pictures: the item's own for a one-leg item, a leg
// number after it (NAME_legN) for the legs of a call or a stereo file.
std::string LegStem(const std::string& stem, std::size_t legs, std::size_t leg);

// A level (full scale 1.0) in dBFS; minus infinity for silence.
double Dbfs(double level);

// The summary as one line.
std::string SummaryLine(const std::string& name, const AudioStream& stream, const RenderOptions& options,
                        const RenderSummary& summary);
