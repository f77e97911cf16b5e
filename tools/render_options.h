// The command line of spectrum-render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spectrum_analyzer.h"
#include "tools/raw_format.h"

// The library's own defaults.
inline SpectrumAnalyzerSettings DefaultAnalyzerSettings() {
  SpectrumAnalyzerSettings settings;
  SpectrumAnalyzerDefaultSettings(&settings);
  return settings;
}

struct RenderOptions {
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
  bool realtime = false;

  // Output.
  std::string outputDirectory = "out";
  std::string framesDirectory;  // empty: no per-frame pictures
  bool quiet = false;
  bool showHelp = false;
  bool showVersion = false;

  std::vector<std::string> inputs;  // empty: the built-in demonstration
};

// Parses argv into options. On a usage error returns false and sets
// *error to a one-line message that names the option and what it accepts.
bool ParseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* error);

// The --help text.
std::string RenderUsage();
