// The analyzer's drawing operations: its images and fields handed to the
// pictures of render/.
#include "analyzer/spectrum_analyzer.hpp"
#include "drawing/bar_graph.h"
#include "drawing/level_view.h"
#include "drawing/offscreen_image.h"
#include "drawing/spectrogram.h"
#include "drawing/spectrum_view.h"
#include "drawing/view_drawing.h"

void SpectrumAnalyzer::FillBitmap(HWND window, HBITMAP bitmap, COLORREF colour) {
  render::FillBitmap(window, bitmap, colour);
}

void SpectrumAnalyzer::BlitToWindow(HWND window, HBITMAP bitmap) { render::BlitToWindow(window, bitmap); }

void SpectrumAnalyzer::DrawLevelView(HWND window) {
  if (window == nullptr) {
    return;
  }
  const render::ViewDrawing drawing(window, levelBitmap, painting);
  const double level = levelShowsPeak != 0 ? peakLevel : rmsLevel;
  render::DrawLevelColumn(drawing.memory(), drawing.inner(), render::LevelValues{level, peakLevel, levelColor},
                          levelCursor);
}

void SpectrumAnalyzer::DrawSpectrumView(HWND window) {
  if (window == nullptr) {
    return;
  }
  const double reference = render::SpectrumReference(referenceLevel, spectrumLogScale);
  const render::ViewDrawing drawing(window, spectrumBitmap, painting);
  if (repaintBackground != 0) {
    render::ClearSpectrumView(drawing.memory(), drawing.inner());
    repaintBackground = 0;
  }
  if (spectrumBitmap == nullptr || bandMagnitudes == nullptr) {
    return;
  }
  if (barGraphMode != 0) {
    render::DrawBarGraph(drawing.memory(), drawing.inner(),
                         render::SpectrumValues{bandMagnitudes, bandCount, spectrumLogScale, reference});
  } else if (spectrogramMode != 0) {
    if (logFrequencyRows != 0) {
      RedistributeLogFrequency();
    }
    render::DrawSpectrogramColumn(drawing.memory(), drawing.inner(),
                                  render::SpectrumValues{bandMagnitudes, bandCount, spectrumLogScale, reference},
                                  spectrogramCursor);
  }
}

void SpectrumAnalyzer::RedistributeLogFrequency() { render::RedistributeLogFrequency(bandMagnitudes, bandCount); }
