// The report picture: the one a person opens first. A title, a
// spectrogram of the whole input with its frequency and time axes and a
// colour key in dB, the peak and RMS level over the whole input with the
// clipped frames marked, the average and peak-hold spectrum with the
// dominant frequency marked, and beside them the two live views exactly as
// the analyzer drew them. Drawn with Cairo.
#pragma once

#include <cstdint>
#include <string>

#include "apps/render/file_analysis.h"

// A window's pixels, row-major 0x00BBGGRR.
struct ViewPixels {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

struct ReportContent {
  std::string title;     // the input's name
  std::string subtitle;  // duration, rate, format, settings
  std::string note;      // a line under the live views, or empty
  ViewPixels spectrumView;
  ViewPixels levelView;
};

// Report geometry, for those who read the picture back.
struct ReportLayout {
  static constexpr int kWidth = 1200;
  static constexpr int kHeight = 860;
  static constexpr int kPlotLeft = 80;
  static constexpr int kPlotWidth = 760;
  static constexpr int kSpectrogramTop = 86;
  static constexpr int kSpectrogramHeight = 300;
  static constexpr int kLevelTop = 420;
  static constexpr int kLevelHeight = 140;
  static constexpr int kSpectrumTop = 630;
  static constexpr int kSpectrumHeight = 170;
  static constexpr int kViewsLeft = 930;
  static constexpr double kKeyFloorDb = -100.0;  // the colour key runs from here to 0 dB
};

class AtomicFile;

// Encodes the picture as PNG into an open atomic file, which the caller
// commits. False with "PATH: reason" in *error.
bool EncodeReportPicture(AtomicFile& file, const FileAnalysis& analysis, const ReportContent& content,
                        std::string* error);
