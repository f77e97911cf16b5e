// The frame cycle: what happens when the frame buffer is full.
#include "analyzer/spectrum_analyzer.hpp"

void SpectrumAnalyzer::RunFrameCycle() {
  // The next sample starts a new frame.
  sampleCount = 0;
}
