// The frame cycle: what happens when the frame buffer is full. Every frame
// is analysed; the paint gate then lets through at most one frame per
// value of the tick counter, none while a view of this analyzer is being
// drawn, and none before the tenth frame it has counted.
#include <cstring>

#include "analyzer/spectrum_analyzer.hpp"

namespace {

constexpr COLORREF kMarkedLevelColour = 0xFF0000;  // blue
constexpr COLORREF kUnmarkedLevelColour = 0x00FF00;  // green
// The share of the gap to a lower frame maximum that the reference closes
// per frame.
constexpr double kReferenceRelease = 0.001;

}  // namespace

void SpectrumAnalyzer::RunFrameCycle() {
  const DWORD tick = ReadTick();  // read once, before any analysis

  MeasureLevel(samples, sampleCount, &rmsLevel, &peakLevel);
  levelColor = sampleFlags[sampleCount - 1] != 0 ? kMarkedLevelColour : kUnmarkedLevelColour;

  // The reference jumps to a larger maximum and eases towards a smaller one.
  const double maximum = ComputeSpectrum(samples, sampleCount, bandMagnitudes, bandCount, 0.0);
  if (maximum > referenceLevel) {
    referenceLevel = maximum;
  } else {
    referenceLevel = referenceLevel + (maximum - referenceLevel) * kReferenceRelease;
  }
  if (analysedBands != nullptr) {
    std::memcpy(analysedBands, bandMagnitudes, sizeof(double) * static_cast<std::size_t>(bandCount));
  }
  ++framesAnalysed;
  sampleCount = 0;

  if (painting != 0) {
    return;
  }
  if (lastPaintTick != 0 && tick == lastPaintTick) {
    return;
  }
  lastPaintTick = tick;
  ++framesSeen;
  if (framesSeen <= kFramesBeforeFirstPaint) {
    return;
  }
  ++framesPainted;
  DrawLevelView(levelWindow);
  DrawSpectrumView(spectrumWindow);
  BlitToWindow(spectrumWindow, spectrumBitmap);
  BlitToWindow(levelWindow, levelBitmap);
}
