// The command line of spectrum-render.
#pragma once

#include <cstdint>
#include <string>

#include "apps/common/common_options.h"

// The largest --stream: more streams than any capture holds.
constexpr long kMostStreams = 1000000000000L;

struct RenderOptions : CommonOptions {
  bool realtime = false;
  std::uint64_t stream = 0;  // of a capture, only its Nth RTP stream; 0: every G.711 stream
  bool byStream = false;  // a capture's streams each alone, not the calls they make
  bool mix = false;       // a stereo file mixed to mono rather than two legs
  double start = 0.0;     // seconds into each input where its rendering begins
  double duration = -1.0; // seconds rendered from there; below 0: to the end
  int call = 0;           // of a capture, only the streams of its Nth call (as listed); 0: every call
  std::string callId;     // of a capture, only the streams of the call of this Call-ID
  bool list = false;      // list each capture's calls and streams, rendering nothing
  double resolution = 0.0;  // the report spectrogram's resolution in Hz; 0: fitted to the picture

  // Output.
  std::string outputDirectory = "out";
  std::string framesDirectory;  // empty: no per-frame pictures
  bool quiet = false;
  bool progress = true;  // the progress bar, left off when several inputs render at once

  // The run's records.
  std::string jsonPath;       // --json: one line of JSON for each item; "-" standard output
  bool html = false;          // --html: index.html in the output folder
  bool skipExisting = false;  // --skip-existing: leave items whose pictures are complete
  int jobs = 0;               // -j: inputs rendered at once; 0 the cores available

  // Whether each item's record and thumbnail are kept beside its pictures.
  bool keepsRecords() const { return html || skipExisting; }
};

// Parses argv into options. On a usage error returns false and sets
// *error to a one-line message that names the option and what it accepts.
bool ParseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* error);

// The --help text.
std::string RenderUsage();
