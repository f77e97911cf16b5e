#include "apps/render/report_picture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "apps/common/atomic_file.h"
#include "apps/common/png_image.h"

namespace {

using L = ReportLayout;

constexpr double kFullScale = 32767.0;
// A full-scale sine's bin magnitude is half its amplitude: 0 dB.
constexpr double kReferencePower = (kFullScale / 2) * (kFullScale / 2);
constexpr double kLevelFloorDb = -60.0;
constexpr const char* kFont = "DejaVu Sans";

struct Rgb {
  double r;
  double g;
  double b;
};

constexpr Rgb kInk{0.12, 0.12, 0.14};
constexpr Rgb kGrid{0.84, 0.85, 0.88};
constexpr Rgb kPeakColour{0.20, 0.42, 0.78};
constexpr Rgb kRmsColour{0.90, 0.50, 0.10};
constexpr Rgb kClipColour{0.85, 0.10, 0.10};

constexpr Rgb Unpacked(std::uint32_t bgr) {
  return Rgb{(bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0, ((bgr >> 16) & 0xFF) / 255.0};
}
constexpr Rgb kDropoutColour = Unpacked(L::kDropoutMark);
constexpr Rgb kLostColour = Unpacked(L::kLostBar);
constexpr Rgb kLateColour = Unpacked(L::kLateBar);
constexpr Rgb kJitterColour{0.20, 0.30, 0.75};
constexpr Rgb kDigitColour = Unpacked(L::kDigitMark);

// Where the panels are: a file's report, or an RTP stream's.
struct Geometry {
  int spectrogramTop;
  int levelTop;
  int spectrumTop;
  int height;
};

constexpr Geometry kFileGeometry{L::kSpectrogramTop, L::kLevelTop, L::kSpectrumTop, L::kHeight};
constexpr Geometry kRtpGeometry{L::kSpectrogramTop + L::kRtpShift, L::kLevelTop + L::kRtpShift, L::kRtpSpectrumTop,
                                L::kRtpHeight};

// The x of a time on the panels' time axis.
double XOfTime(double t, double seconds) { return L::kPlotLeft + t / seconds * (L::kPlotWidth - 1); }

void SetColour(cairo_t* cr, Rgb colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

double Decibels(double power) { return power > 0.0 ? 10.0 * std::log10(power) : -1000.0; }

// The colour key: black through blue, purple, red and orange to pale
// yellow, for t from 0 to 1.
Rgb KeyColour(double t) {
  static const Rgb stops[] = {{0.00, 0.00, 0.02}, {0.10, 0.04, 0.40}, {0.55, 0.05, 0.50},
                              {0.90, 0.30, 0.12}, {1.00, 0.75, 0.05}, {1.00, 1.00, 0.80}};
  constexpr int last = static_cast<int>(sizeof stops / sizeof stops[0]) - 1;
  t = std::clamp(t, 0.0, 1.0) * last;
  const int i = std::min(static_cast<int>(t), last - 1);
  const double f = t - i;
  return Rgb{stops[i].r + (stops[i + 1].r - stops[i].r) * f, stops[i].g + (stops[i + 1].g - stops[i].g) * f,
             stops[i].b + (stops[i + 1].b - stops[i].b) * f};
}

std::uint32_t Packed(Rgb colour) {
  const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return 0xFF000000u | (channel(colour.r) << 16) | (channel(colour.g) << 8) | channel(colour.b);
}

enum class Align { Left, Centre, Right };

void Text(cairo_t* cr, double x, double y, const std::string& text, double size, Align align = Align::Left,
          bool bold = false) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  const double shift = align == Align::Left ? 0.0 : align == Align::Centre ? extents.x_advance / 2 : extents.x_advance;
  cairo_move_to(cr, x - shift, y);
  cairo_show_text(cr, text.c_str());
}

// A step for about `wanted` ticks over `span`: 1, 2 or 5 times a power of ten.
double NiceStep(double span, int wanted) {
  const double raw = span / wanted;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) {
      return factor * power;
    }
  }
  return 10.0 * power;
}

std::string TimeLabel(double seconds, bool minutes) {
  char text[32];
  if (minutes) {
    const long whole = std::lround(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, seconds < 10 && std::fmod(seconds, 1.0) != 0.0 ? "%.1f" : "%.0f", seconds);
  }
  return text;
}

void PanelFrame(cairo_t* cr, double x, double y, double w, double h) {
  SetColour(cr, kInk);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  cairo_stroke(cr);
}

// The frames behind pixel column x of a panel w pixels wide: their range of
// analysis columns.
struct ColumnSpan {
  std::size_t first;
  std::size_t last;  // inclusive
};

ColumnSpan SpanOf(const FileAnalysis& analysis, int x, int w) {
  const std::uint64_t frames = analysis.frames();
  const std::uint64_t start = frames * static_cast<std::uint64_t>(x) / static_cast<std::uint64_t>(w);
  std::uint64_t end = frames * static_cast<std::uint64_t>(x + 1) / static_cast<std::uint64_t>(w);
  end = std::max(end, start + 1);
  const std::uint64_t per = analysis.framesPerColumn();
  const std::size_t count = analysis.columns().size();
  const auto first = static_cast<std::size_t>(std::min<std::uint64_t>(start / per, count - 1));
  const auto last = static_cast<std::size_t>(std::min<std::uint64_t>((end - 1) / per, count - 1));
  return ColumnSpan{first, std::max(first, last)};
}

void DrawTimeAxis(cairo_t* cr, double seconds, double top, double height, bool labels) {
  const bool minutes = seconds >= 120.0;
  const double step = minutes ? std::max(60.0, NiceStep(seconds / 60.0, 8) * 60.0) : NiceStep(seconds, 8);
  for (double t = 0.0; t <= seconds + 1e-9; t += step) {
    const double x = L::kPlotLeft + std::round(t / seconds * (L::kPlotWidth - 1)) + 0.5;
    SetColour(cr, kInk);
    cairo_move_to(cr, x, top + height);
    cairo_line_to(cr, x, top + height + 5);
    cairo_stroke(cr);
    if (labels) {
      Text(cr, x, top + height + 18, TimeLabel(t, minutes), 11, Align::Centre);
    }
  }
  if (labels) {
    Text(cr, L::kPlotLeft + L::kPlotWidth, top + height + 32, minutes ? "time (min:s)" : "time (s)", 11, Align::Right);
  }
}

void DrawSpectrogram(cairo_t* cr, const FileAnalysis& analysis, double seconds, int top) {
  const int w = L::kPlotWidth;
  const int h = L::kSpectrogramHeight;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const int rows = analysis.rows();
  std::vector<double> power(static_cast<std::size_t>(rows));
  for (int x = 0; x < w; ++x) {
    std::fill(power.begin(), power.end(), 0.0);
    if (analysis.frames() > 0) {
      const ColumnSpan span = SpanOf(analysis, x, w);
      double frames = 0.0;
      for (std::size_t c = span.first; c <= span.last; ++c) {
        const AnalysisColumn& column = analysis.columns()[c];
        for (int row = 0; row < rows; ++row) {
          power[static_cast<std::size_t>(row)] += column.power[static_cast<std::size_t>(row)] * column.frames;
        }
        frames += column.frames;
      }
      for (double& p : power) {
        p /= std::max(frames, 1.0);
      }
    }
    for (int y = 0; y < h; ++y) {
      const int row = (h - 1 - y) * rows / h;
      const double db = Decibels(power[static_cast<std::size_t>(row)] / kReferencePower);
      const std::uint32_t colour = Packed(KeyColour((db - L::kKeyFloorDb) / -L::kKeyFloorDb));
      *reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x)) =
          colour;
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_set_source_surface(cr, image, L::kPlotLeft, top);
  cairo_paint(cr);
  cairo_surface_destroy(image);
  PanelFrame(cr, L::kPlotLeft, top, w, h);

  // Frequency axis: 0 Hz to the Nyquist frequency, ticks at whole kHz.
  const double nyquist = analysis.rate() / 2.0;
  const double step = nyquist <= 5000 ? 500.0 : NiceStep(nyquist, 8);
  for (double f = 0.0; f <= nyquist + 1e-9; f += step) {
    const double y = top + h - std::round(f / nyquist * (h - 1)) - 0.5;
    const bool whole = std::fmod(f, 1000.0) == 0.0;
    SetColour(cr, kInk);
    cairo_move_to(cr, L::kPlotLeft - (whole ? 6 : 3), y);
    cairo_line_to(cr, L::kPlotLeft, y);
    cairo_stroke(cr);
    if (whole || step >= 1000.0) {
      char label[32];
      std::snprintf(label, sizeof label, "%.0f", f);
      Text(cr, L::kPlotLeft - 9, y + 4, label, 11, Align::Right);
    }
  }
  Text(cr, 12, top - 10, "frequency (Hz)", 11);
  DrawTimeAxis(cr, seconds, top, h, false);

  // The colour key.
  const double keyX = L::kPlotLeft + w + 14;
  for (int y = 0; y < h; ++y) {
    const Rgb colour = KeyColour(1.0 - static_cast<double>(y) / (h - 1));
    SetColour(cr, colour);
    cairo_rectangle(cr, keyX, top + y, 14, 1);
    cairo_fill(cr);
  }
  PanelFrame(cr, keyX, top, 14, h);
  for (double db = 0.0; db >= L::kKeyFloorDb - 1e-9; db -= 20.0) {
    const double y = top + (db / L::kKeyFloorDb) * (h - 1) + 0.5;
    SetColour(cr, kInk);
    char label[16];
    std::snprintf(label, sizeof label, "%.0f", db);
    Text(cr, keyX + 19, y + 4, label, 11);
  }
  Text(cr, keyX - 2, top - 10, "dB", 11);
}

// A panel's vertical scale in dB, from 0 at its top to `floorDb` at its
// bottom, with a grid line and a label every 20 dB.
struct DbScale {
  double top;
  int height;
  double floorDb;

  double YOf(double db) const { return top + (std::clamp(db, floorDb, 0.0) / floorDb) * (height - 1) + 0.5; }

  void DrawGrid(cairo_t* cr, const char* title) const {
    for (double db = 0.0; db >= floorDb; db -= 20.0) {
      SetColour(cr, kGrid);
      cairo_move_to(cr, L::kPlotLeft, YOf(db));
      cairo_line_to(cr, L::kPlotLeft + L::kPlotWidth, YOf(db));
      cairo_stroke(cr);
      SetColour(cr, kInk);
      char label[16];
      std::snprintf(label, sizeof label, "%.0f", db);
      Text(cr, L::kPlotLeft - 9, YOf(db) + 4, label, 11, Align::Right);
    }
    Text(cr, 12, top - 10, title, 11);
  }
};

// A legend above a panel's right end: a swatch and a name per entry, the
// first entry rightmost.
void DrawLegend(cairo_t* cr, double y, std::initializer_list<std::pair<const char*, Rgb>> entries) {
  double x = L::kPlotLeft + L::kPlotWidth;
  for (const auto& [label, colour] : entries) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label, &extents);
    x -= extents.x_advance;
    SetColour(cr, kInk);
    Text(cr, x, y, label, 11);
    SetColour(cr, colour);
    cairo_rectangle(cr, x - 16, y - 6, 12, 4);
    cairo_fill(cr);
    x -= 30;
  }
}

void DrawLevels(cairo_t* cr, const FileAnalysis& analysis, double seconds, int levelTop) {
  const int w = L::kPlotWidth;
  const int h = L::kLevelHeight;
  const double top = levelTop;
  const DbScale scale{top, h, kLevelFloorDb};
  const auto yOf = [&](double db) { return scale.YOf(db); };
  scale.DrawGrid(cr, "level (dBFS)");
  if (analysis.frames() > 0) {
    std::vector<double> peak(static_cast<std::size_t>(w));
    std::vector<double> rms(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
      const ColumnSpan span = SpanOf(analysis, x, w);
      double largest = 0.0;
      double squares = 0.0;
      double frames = 0.0;
      bool clipped = false;
      for (std::size_t c = span.first; c <= span.last; ++c) {
        const AnalysisColumn& column = analysis.columns()[c];
        largest = std::max(largest, column.peak);
        squares += column.rmsSquares;
        frames += column.frames;
        clipped = clipped || column.clippedFrames > 0;
      }
      peak[static_cast<std::size_t>(x)] = largest > 0.0 ? 20.0 * std::log10(largest) : kLevelFloorDb;
      rms[static_cast<std::size_t>(x)] = squares > 0.0 ? 10.0 * std::log10(squares / frames) : kLevelFloorDb;
      if (clipped) {
        SetColour(cr, kClipColour);
        cairo_rectangle(cr, L::kPlotLeft + x, top + 1, 1, 7);
        cairo_fill(cr);
      }
    }
    cairo_set_line_width(cr, 1.2);
    for (const auto& [trace, colour] : {std::pair<const std::vector<double>*, Rgb>{&peak, kPeakColour},
                                        std::pair<const std::vector<double>*, Rgb>{&rms, kRmsColour}}) {
      SetColour(cr, colour);
      for (int x = 0; x < w; ++x) {
        const double y = yOf((*trace)[static_cast<std::size_t>(x)]);
        if (x == 0) {
          cairo_move_to(cr, L::kPlotLeft + x + 0.5, y);
        } else {
          cairo_line_to(cr, L::kPlotLeft + x + 0.5, y);
        }
      }
      cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 1.0);
  }
  PanelFrame(cr, L::kPlotLeft, top, w, h);
  DrawTimeAxis(cr, seconds, top, h, true);
  DrawLegend(cr, top - 10, {{"clipped frames", kClipColour}, {"RMS", kRmsColour}, {"peak", kPeakColour}});
}

void DrawSpectrum(cairo_t* cr, const FileAnalysis& analysis, int spectrumTop) {
  const int w = L::kPlotWidth;
  const int h = L::kSpectrumHeight;
  const double top = spectrumTop;
  const double nyquist = analysis.rate() / 2.0;
  const DbScale scale{top, h, L::kKeyFloorDb};
  const auto yOf = [&](double db) { return scale.YOf(db); };
  scale.DrawGrid(cr, "spectrum (dB)");
  const std::vector<double> mean = analysis.MeanPower();
  const std::vector<double>& peak = analysis.PeakMagnitude();
  const auto xOf = [&](int bin) { return L::kPlotLeft + analysis.FrequencyOfBin(bin) / nyquist * (w - 1) + 0.5; };
  if (analysis.frames() > 0) {
    cairo_set_line_width(cr, 1.2);
    for (int pass = 0; pass < 2; ++pass) {
      SetColour(cr, pass == 0 ? kRmsColour : kPeakColour);
      for (int bin = 1; bin <= analysis.bins(); ++bin) {
        const double value = pass == 0 ? peak[static_cast<std::size_t>(bin - 1)] * peak[static_cast<std::size_t>(bin - 1)]
                                       : mean[static_cast<std::size_t>(bin - 1)];
        const double y = yOf(Decibels(value / kReferencePower));
        if (bin == 1) {
          cairo_move_to(cr, xOf(bin), y);
        } else {
          cairo_line_to(cr, xOf(bin), y);
        }
      }
      cairo_stroke(cr);
    }
    cairo_set_line_width(cr, 1.0);
    const double dominant = analysis.DominantFrequency();
    const double x = L::kPlotLeft + dominant / nyquist * (w - 1) + 0.5;
    const double dashes[] = {4.0, 3.0};
    cairo_set_dash(cr, dashes, 2, 0);
    SetColour(cr, kInk);
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, top + h);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    char label[48];
    std::snprintf(label, sizeof label, "dominant %.0f Hz", dominant);
    const bool roomRight = x + 140 < L::kPlotLeft + w;
    Text(cr, roomRight ? x + 5 : x - 5, top + 15, label, 11, roomRight ? Align::Left : Align::Right, true);
  }
  PanelFrame(cr, L::kPlotLeft, top, w, h);
  const double step = nyquist <= 5000 ? 500.0 : NiceStep(nyquist, 8);
  for (double f = 0.0; f <= nyquist + 1e-9; f += step) {
    const double x = L::kPlotLeft + std::round(f / nyquist * (w - 1)) + 0.5;
    SetColour(cr, kInk);
    cairo_move_to(cr, x, top + h);
    cairo_line_to(cr, x, top + h + 5);
    cairo_stroke(cr);
    char label[32];
    std::snprintf(label, sizeof label, "%.0f", f);
    Text(cr, x, top + h + 18, label, 11, Align::Centre);
  }
  Text(cr, L::kPlotLeft + w, top + h + 32, "frequency (Hz)", 11, Align::Right);
  DrawLegend(cr, top - 10, {{"peak hold", kRmsColour}, {"average", kPeakColour}});
}

// A live view at its own pixels (shrunk by whole steps when it is wider
// than the column), under its label; returns the y below it.
double DrawView(cairo_t* cr, const ViewPixels& view, const char* label, double top) {
  SetColour(cr, kInk);
  Text(cr, L::kViewsLeft, top, label, 12, Align::Left, true);
  if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) {
    return top + 20;
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.width, view.height);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < view.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < view.width; ++x) {
      const std::uint32_t p = view.pixels[static_cast<std::size_t>(y) * view.width + x];
      row[x] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);  // 0x00BBGGRR to 0x00RRGGBB
    }
  }
  cairo_surface_mark_dirty(image);
  const int room = L::kWidth - L::kViewsLeft - 16;
  const int shrink = (view.width + room - 1) / room;
  cairo_save(cr);
  cairo_translate(cr, L::kViewsLeft, top + 8);
  cairo_scale(cr, 1.0 / shrink, 1.0 / shrink);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
  return top + 8 + static_cast<double>(view.height) / shrink + 34;
}

// Each dropout as a band over the spectrogram and the level panel, with a
// solid mark along the spectrogram's top and the level panel's bottom, at
// least two pixels wide; each DTMF digit as a dashed line through both,
// its character above the spectrogram.
void DrawNetworkMarks(cairo_t* cr, const RtpTimeline& network, double seconds, const Geometry& g) {
  const double right = L::kPlotLeft + L::kPlotWidth - 1;
  for (const RtpDropout& dropout : network.dropouts) {
    double x0 = std::floor(XOfTime(dropout.start, seconds));
    double x1 = std::ceil(XOfTime(dropout.start + dropout.seconds, seconds));
    x1 = std::max(x1, x0 + 2);
    x0 = std::clamp(x0, static_cast<double>(L::kPlotLeft + 1), right - 2);
    x1 = std::clamp(x1, x0 + 2, right);
    cairo_set_source_rgba(cr, kDropoutColour.r, kDropoutColour.g, kDropoutColour.b, 0.30);
    cairo_rectangle(cr, x0, g.spectrogramTop + 6, x1 - x0, L::kSpectrogramHeight - 7);
    cairo_rectangle(cr, x0, g.levelTop + 1, x1 - x0, L::kLevelHeight - 7);
    cairo_fill(cr);
    SetColour(cr, kDropoutColour);
    cairo_rectangle(cr, x0, g.spectrogramTop + 1, x1 - x0, 5);
    cairo_rectangle(cr, x0, g.levelTop + L::kLevelHeight - 6, x1 - x0, 5);
    cairo_fill(cr);
  }
  const double dashes[] = {3.0, 3.0};
  for (const RtpDigit& digit : network.digits) {
    const double x = std::round(XOfTime(digit.at, seconds)) + 0.5;
    SetColour(cr, kDigitColour);
    cairo_set_dash(cr, dashes, 2, 0);
    for (const auto& [top, height] : {std::pair<int, int>{g.spectrogramTop, L::kSpectrogramHeight},
                                      std::pair<int, int>{g.levelTop, L::kLevelHeight}}) {
      cairo_move_to(cr, x, top + 1);
      cairo_line_to(cr, x, top + height - 1);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    Text(cr, x, g.spectrogramTop - 4, std::string(1, digit.digit), 12, Align::Centre, true);
  }
}

// The network strip: the packets lost and late each second as stacked
// bars on the left scale, the jitter estimate as a line on the right one.
void DrawNetworkStrip(cairo_t* cr, const RtpTimeline& network, double seconds) {
  const int w = L::kPlotWidth;
  const int h = L::kStripHeight;
  const double top = L::kStripTop;
  std::uint32_t most = 0;
  for (std::size_t k = 0; k < network.lostPerSecond.size(); ++k) {
    most = std::max(most, network.lostPerSecond[k] + network.latePerSecond[k]);
  }
  const double countStep = NiceStep(std::max<double>(most, 4.0), 4);
  const double countTop = countStep * std::ceil(std::max<double>(most, 4.0) / countStep);
  double jitterMost = 0.0;
  for (const RtpJitterPoint& point : network.jitter) {
    jitterMost = std::max(jitterMost, point.ms);
  }
  const double jitterStep = NiceStep(std::max(jitterMost, 1.0), 4);
  const double jitterTop = jitterStep * std::ceil(std::max(jitterMost, 1.0) / jitterStep);
  const auto yOf = [&](double value, double full) { return top + h - 1 - value / full * (h - 2); };
  for (double c = 0.0; c <= countTop + 1e-9; c += countStep) {
    const double y = std::round(yOf(c, countTop)) + 0.5;
    SetColour(cr, kGrid);
    cairo_move_to(cr, L::kPlotLeft, y);
    cairo_line_to(cr, L::kPlotLeft + w, y);
    cairo_stroke(cr);
    SetColour(cr, kInk);
    char label[16];
    std::snprintf(label, sizeof label, "%.0f", c);
    Text(cr, L::kPlotLeft - 9, y + 4, label, 11, Align::Right);
  }
  for (double j = 0.0; j <= jitterTop + 1e-9; j += jitterStep) {
    const double y = std::round(yOf(j, jitterTop)) + 0.5;
    SetColour(cr, kJitterColour);
    cairo_move_to(cr, L::kPlotLeft + w, y);
    cairo_line_to(cr, L::kPlotLeft + w + 4, y);
    cairo_stroke(cr);
    char label[16];
    std::snprintf(label, sizeof label, jitterStep < 1.0 ? "%.1f" : "%.0f", j);
    Text(cr, L::kPlotLeft + w + 7, y + 4, label, 11);
  }
  SetColour(cr, kInk);
  Text(cr, 12, top - 10, "network (packets/s)", 11);
  for (std::size_t k = 0; k < network.lostPerSecond.size(); ++k) {
    // A bar over the middle of its second.
    const double x0 = std::floor(XOfTime(static_cast<double>(k) + 0.2, seconds));
    const double x1 = std::floor(XOfTime(static_cast<double>(k) + 0.8, seconds));
    if (x0 >= L::kPlotLeft + w - 2) {
      break;
    }
    const double width = std::max(1.0, std::min(x1, L::kPlotLeft + w - 2.0) - x0);
    const double lost = network.lostPerSecond[k];
    const double late = network.latePerSecond[k];
    if (lost > 0) {
      SetColour(cr, kLostColour);
      const double y = std::floor(yOf(lost, countTop));
      cairo_rectangle(cr, x0 + 1, y, width, top + h - 1 - y);
      cairo_fill(cr);
    }
    if (late > 0) {
      SetColour(cr, kLateColour);
      const double y = std::floor(yOf(lost + late, countTop));
      const double base = std::floor(yOf(lost, countTop));
      cairo_rectangle(cr, x0 + 1, y, width, std::max(1.0, (lost > 0 ? base : top + h - 1) - y));
      cairo_fill(cr);
    }
  }
  if (!network.jitter.empty()) {
    cairo_set_line_width(cr, 1.2);
    SetColour(cr, kJitterColour);
    bool first = true;
    for (const RtpJitterPoint& point : network.jitter) {
      const double x = std::min(XOfTime(point.at, seconds), L::kPlotLeft + w - 1.0) + 0.5;
      const double y = yOf(point.ms, jitterTop);
      if (first) {
        cairo_move_to(cr, x, y);
        first = false;
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.0);
  }
  PanelFrame(cr, L::kPlotLeft, top, w, h);
  DrawTimeAxis(cr, seconds, top, h, true);
  DrawLegend(cr, top - 10,
             {{"jitter (ms, right scale)", kJitterColour}, {"late", kLateColour}, {"lost", kLostColour},
              {"dropout", kDropoutColour}});
}

}  // namespace

bool EncodeReportPicture(AtomicFile& file, const FileAnalysis& analysis, const ReportContent& content,
                        std::string* error) {
  const Geometry& g = content.network != nullptr ? kRtpGeometry : kFileGeometry;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, L::kWidth, g.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1.0);

  // The time axis spans the analysed frames; an input of no whole frame
  // gets an axis of one second.
  const double duration = analysis.frames() == 0 ? 1.0 : analysis.Seconds();
  SetColour(cr, kInk);
  Text(cr, 16, 30, content.title, 18, Align::Left, true);
  Text(cr, 16, 54, content.subtitle, 12);
  if (content.network != nullptr) {
    Text(cr, 16, 54 + L::kRtpShift, "RTP " + content.figures, 12);
  }
  DrawSpectrogram(cr, analysis, duration, g.spectrogramTop);
  DrawLevels(cr, analysis, duration, g.levelTop);
  if (content.network != nullptr) {
    DrawNetworkMarks(cr, *content.network, duration, g);
    DrawNetworkStrip(cr, *content.network, duration);
  }
  DrawSpectrum(cr, analysis, g.spectrumTop);
  double y = g.spectrogramTop + 10;
  y = DrawView(cr, content.spectrumView, "spectrum view, as drawn", y);
  y = DrawView(cr, content.levelView, "level view, as drawn", y);
  if (!content.note.empty()) {
    SetColour(cr, kClipColour);
    Text(cr, L::kViewsLeft, y, content.note, 11);
  }
  cairo_destroy(cr);

  cairo_surface_flush(surface);
  const bool written = EncodePngOfCairoPixels(file, cairo_image_surface_get_data(surface),
                                              cairo_image_surface_get_stride(surface), L::kWidth, g.height, error);
  cairo_surface_destroy(surface);
  return written;
}
