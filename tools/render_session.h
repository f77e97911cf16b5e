// One run of spectrum-render: an analyzer on two software windows fed one
// input, block by block, as a live host would feed it.
#pragma once

#include <string>

#include "tools/audio_input.h"
#include "tools/render_options.h"

struct RenderSummary {
  long framesAnalysed = 0;
  long framesPainted = 0;
  double peakLevel = 0.0;  // largest sample magnitude, full scale 1.0
  int loudestBand = -1;    // the band of the largest mean magnitude
  double loudestBandHz = 0.0;
  double seconds = 0.0;
  std::string pictures;  // where the final pictures went
};

// Renders the input and writes its pictures. Returns false with a one-line
// reason when the analyzer cannot be made or a picture cannot be written.
bool RenderInput(const AudioInput& input, const RenderOptions& options, RenderSummary* summary,
                 std::string* error);

// The summary as one line.
std::string SummaryLine(const AudioInput& input, const RenderSummary& summary);
