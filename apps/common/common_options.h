// The options spectrum-render and spectrum-view share, with the same
// names, ranges and messages: the analyzer's settings, the two windows'
// sizes, and how inputs are read and fed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spectrum_analyzer.h"
#include "apps/common/option_parser.h"
#include "media/audio/raw_format.h"

// The library's own defaults.
inline SpectrumAnalyzerSettings DefaultAnalyzerSettings() {
  SpectrumAnalyzerSettings settings;
  GetDefaultSpectrumAnalyzerSettings(&settings);
  return settings;
}

struct CommonOptions {
  SpectrumAnalyzerSettings analyzer = DefaultAnalyzerSettings();

  // The two windows' client sizes.
  int spectrumWidth = 200;
  int spectrumHeight = 100;
  int levelWidth = 200;
  int levelHeight = 60;

  // Reading and feeding.
  RawFormat format = RawFormat::None;  // --format (or --ulaw); None: by extension or header
  int rate = 8000;                     // of raw inputs
  bool keepRate = false;               // analyse at the input's own rate
  int blockBytes = 0;                  // 0: 160 samples' worth of the input's form
  bool ssrcGiven = false;              // --ssrc: the RTP stream of this source only
  std::uint32_t ssrc = 0;

  bool showHelp = false;
  bool showVersion = false;
  std::vector<std::string> inputs;
};

// Adds the shared options to the table, writing into *options; a bad value
// leaves its message in *error.
void AddCommonOptions(OptionTable& table, CommonOptions* options, std::string* error);

// The checks that need every option seen: the band count against the frame
// length and rows, and an even block for 16-bit input.
bool CheckCommonOptions(const CommonOptions& options, std::string* error);

// The --help lines of the shared options, under their headings.
std::string CommonInputUsage(const CommonOptions& defaults);
std::string CommonAnalyzerUsage(const CommonOptions& defaults);
