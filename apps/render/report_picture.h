// The report picture: the one a person opens first. A title, a
// spectrogram of the whole input with its frequency and time axes and a
// colour key in dB, the peak and RMS level over the whole input with the
// clipped frames marked, the average and peak-hold spectrum with the
// dominant frequency marked, and beside them the two live views exactly as
// the analyzer drew them. An RTP stream's report carries its network
// figures besides: a line of them under the title, a strip of packets lost
// and late each second and of the jitter under the level panel, on the
// same time axis, each dropout marked on the spectrogram and the level
// panel, and the DTMF digits where they were sent. Drawn with Cairo.
#pragma once

#include <cstdint>
#include <string>

#include "apps/render/file_analysis.h"
#include "media/rtp/rtp_timeline.h"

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
  // An RTP stream's: its figures, and its timeline (null for a file).
  std::string figures;
  const RtpTimeline* network = nullptr;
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
  // An RTP stream's report: the panels above move down by a line of
  // figures, the network strip comes under the level panel, the spectrum
  // under it.
  static constexpr int kRtpShift = 20;
  static constexpr int kStripTop = kLevelTop + kRtpShift + kLevelHeight + 52;
  static constexpr int kStripHeight = 100;
  static constexpr int kRtpSpectrumTop = kStripTop + kStripHeight + 70;
  static constexpr int kRtpHeight = kRtpSpectrumTop + kSpectrumHeight + 48;
  // Colours, 0x00BBGGRR: a dropout's solid mark along the top of the
  // spectrogram and the bottom of the level panel, 5 pixels high; the
  // strip's bars of lost and of late packets; a DTMF digit's dashed line.
  static constexpr std::uint32_t kDropoutMark = 0xD8C800;
  static constexpr std::uint32_t kLostBar = 0x1A1AD8;
  static constexpr std::uint32_t kLateBar = 0xC74094;
  static constexpr std::uint32_t kDigitMark = 0x338C0D;
};

class AtomicFile;

// Encodes the picture as PNG into an open atomic file, which the caller
// commits. False with "PATH: reason" in *error.
bool EncodeReportPicture(AtomicFile& file, const FileAnalysis& analysis, const ReportContent& content,
                        std::string* error);
