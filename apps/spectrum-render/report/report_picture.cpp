#include "apps/spectrum-render/report/report_picture.h"


#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "apps/common/atomic_file.h"
#include "apps/common/png_image.h"
#include "apps/spectrum-render/report/drawing_turn.h"
#include "apps/spectrum-render/report/report_drawing.h"
#include "apps/spectrum-render/report/report_findings.h"
#include "apps/spectrum-render/report/report_marks.h"
#include "apps/spectrum-render/report/report_network.h"
#include "apps/spectrum-render/report/report_thumbnail.h"
#include "apps/spectrum-render/report/signalling_picture.h"

namespace {

using L = ReportLayout;
using namespace report_drawing;

constexpr double kFullScale = 32767.0;
// A full-scale sine's bin magnitude is half its amplitude: 0 dB.
constexpr double kReferencePower = (kFullScale / 2) * (kFullScale / 2);
constexpr double kLevelFloorDb = L::kLevelFloorDb;
constexpr Rgb kNoAudio{0.93, 0.93, 0.94};
// Each leg's average in the spectrum panel of a report of several legs.
constexpr Rgb kLegColours[] = {{0.20, 0.42, 0.78}, {0.90, 0.50, 0.10}, {0.20, 0.62, 0.25}, {0.60, 0.25, 0.65}};

// The analysis columns behind pixel column x of a panel w pixels wide on
// an axis of `seconds`, for a leg that starts `offset` seconds into it;
// false where the leg has no samples.
struct ColumnSpan {
  std::size_t first;
  std::size_t last;  // inclusive
};

bool SpanOf(const ReportLeg& leg, double seconds, int x, int w, ColumnSpan* span) {
  const FileAnalysis& analysis = *leg.analysis;
  const double from = x * seconds / w - leg.offset;
  const double to = (x + 1) * seconds / w - leg.offset;
  if (analysis.samples() == 0 || to <= 0.0 || from >= analysis.Seconds()) {
    return false;
  }
  const std::uint64_t samples = analysis.samples();
  const auto start = std::min(samples - 1, static_cast<std::uint64_t>(std::max(from, 0.0) * analysis.rate()));
  auto end = static_cast<std::uint64_t>(std::ceil(std::min(to, analysis.Seconds()) * analysis.rate()));
  end = std::clamp(end, start + 1, samples);
  const std::uint64_t per = analysis.samplesPerColumn();
  const std::size_t count = analysis.columns().size();
  span->first = static_cast<std::size_t>(std::min<std::uint64_t>(start / per, count - 1));
  span->last = std::max(span->first, static_cast<std::size_t>(std::min<std::uint64_t>((end - 1) / per, count - 1)));
  return true;
}

// Where the span's columns hold no transform (windows longer than a
// column), the span becomes the nearest column that does; false when no
// column does.
bool TransformsOf(const FileAnalysis& analysis, ColumnSpan* span) {
  const std::vector<AnalysisColumn>& columns = analysis.columns();
  for (std::size_t c = span->first; c <= span->last; ++c) {
    if (columns[c].transforms > 0) {
      return true;
    }
  }
  for (std::size_t step = 1; step < columns.size(); ++step) {
    for (const std::size_t c : {span->first >= step ? span->first - step : columns.size(), span->last + step}) {
      if (c < columns.size() && columns[c].transforms > 0) {
        *span = ColumnSpan{c, c};
        return true;
      }
    }
  }
  return false;
}

// A spectrogram panel's pixels, as Cairo's ARGB32 rows: worked out before
// the drawing takes its turn, since the per-pixel work is most of a
// report's drawing and needs nothing of Cairo.
struct PanelPixels {
  int stride = 0;  // bytes per row
  std::vector<unsigned char> data;
};

PanelPixels SpectrogramPixels(const ReportLeg& leg, const Axis& axis) {
  const FileAnalysis& analysis = *leg.analysis;
  const int w = L::kPlotWidth;
  const int h = L::kSpectrogramHeight;
  PanelPixels pixels;
  pixels.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  pixels.data.assign(static_cast<std::size_t>(pixels.stride) * h, 0);
  const int rows = analysis.rows();
  std::vector<float> power(static_cast<std::size_t>(rows));
  for (int x = 0; x < w; ++x) {
    ColumnSpan span{};
    const bool heard = SpanOf(leg, axis.seconds, x, w, &span) && TransformsOf(analysis, &span);
    std::fill(power.begin(), power.end(), 0.0f);
    for (std::size_t c = span.first; heard && c <= span.last; ++c) {
      const std::vector<float>& column = analysis.columns()[c].power;
      for (std::size_t row = 0; row < power.size(); ++row) {
        power[row] = std::max(power[row], column[row]);
      }
    }
    for (int y = 0; y < h; ++y) {
      const int row = (h - 1 - y) * rows / h;
      const double db = Decibels(power[static_cast<std::size_t>(row)] / kReferencePower);
      const std::uint32_t colour = heard ? Packed(KeyColour((db - L::kKeyFloorDb) / -L::kKeyFloorDb)) : Packed(kNoAudio);
      std::memcpy(pixels.data.data() + static_cast<std::size_t>(y) * pixels.stride + 4 * static_cast<std::size_t>(x),
                  &colour, sizeof colour);
    }
  }
  return pixels;
}

void DrawSpectrogram(cairo_t* cr, const ReportLeg& leg, PanelPixels& pixels, const Axis& axis, int top) {
  const FileAnalysis& analysis = *leg.analysis;
  const int w = L::kPlotWidth;
  const int h = L::kSpectrogramHeight;
  cairo_surface_t* image =
      cairo_image_surface_create_for_data(pixels.data.data(), CAIRO_FORMAT_ARGB32, w, h, pixels.stride);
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
  char resolution[48];
  std::snprintf(resolution, sizeof resolution, "frequency (Hz), %.3g Hz resolution", analysis.resolutionHz());
  Text(cr, 12, top - 10, resolution, 11);
  DrawTimeAxis(cr, axis.timeZero, axis.seconds, top, h, false);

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


double Dbfs(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -1000.0; }

// One pixel column's levels: the quietest and loudest 20 ms RMS, the RMS
// of all its samples, the peak, and whether a sample clipped.
struct ColumnLevels {
  double quietest = std::numeric_limits<double>::infinity();
  double loudest = 0.0;
  double rms = 0.0;
  double peak = 0.0;
  bool clipped = false;
};

ColumnLevels LevelsOf(const FileAnalysis& analysis, const ColumnSpan& span) {
  ColumnLevels levels;
  double squares = 0.0;
  std::uint64_t samples = 0;
  for (std::size_t c = span.first; c <= span.last; ++c) {
    const AnalysisColumn& column = analysis.columns()[c];
    levels.quietest = std::min(levels.quietest, column.quietest);
    levels.loudest = std::max(levels.loudest, column.loudest);
    levels.peak = std::max(levels.peak, column.peak);
    levels.clipped = levels.clipped || column.clippedSamples > 0;
    squares += column.squares;
    samples += column.samples;
  }
  levels.rms = samples > 0 ? std::sqrt(squares / static_cast<double>(samples)) : 0.0;
  if (std::isinf(levels.quietest)) {
    // No 20 ms window ended here: the RMS of what there is.
    levels.quietest = levels.rms;
    levels.loudest = levels.rms;
  }
  return levels;
}

// A trace of one row per pixel column, each joined to the one before by a
// vertical run.
class StepTrace {
 public:
  explicit StepTrace(Rgb colour) : colour_(colour) {}
  void At(cairo_t* cr, int x, int row) {
    const int from = previous_ < 0 ? row : std::min(row, previous_);
    const int to = previous_ < 0 ? row : std::max(row, previous_);
    SetColour(cr, colour_);
    cairo_rectangle(cr, L::kPlotLeft + x, from, 1, to - from + 1);
    cairo_fill(cr);
    previous_ = row;
  }
  void Break() { previous_ = -1; }

 private:
  Rgb colour_;
  int previous_ = -1;
};

// The level panel: in each pixel column a band from the quietest to the
// loudest 20 ms RMS (a dropout reaches the bottom row), the RMS and the
// peak as traces over it, a red mark along the top where a sample clipped.
void DrawLevels(cairo_t* cr, const ReportLeg& leg, const Axis& axis, int top) {
  const int w = L::kPlotWidth;
  const int h = L::kLevelHeight;
  const DbScale scale{top, h, kLevelFloorDb};
  scale.DrawGrid(cr, "level (dBFS)");
  StepTrace rms(kRmsTraceColour);
  StepTrace peak(kTraceColour);
  for (int x = 0; x < w; ++x) {
    ColumnSpan span{};
    if (!SpanOf(leg, axis.seconds, x, w, &span)) {
      rms.Break();
      peak.Break();
      continue;
    }
    const ColumnLevels levels = LevelsOf(*leg.analysis, span);
    const int loud = scale.RowOf(Dbfs(levels.loudest));
    const int quiet = scale.RowOf(Dbfs(levels.quietest));
    SetColour(cr, kBandColour);
    cairo_rectangle(cr, L::kPlotLeft + x, loud, 1, quiet - loud + 1);
    cairo_fill(cr);
    rms.At(cr, x, scale.RowOf(Dbfs(levels.rms)));
    peak.At(cr, x, scale.RowOf(Dbfs(levels.peak)));
    if (levels.clipped) {
      SetColour(cr, kClipColour);
      cairo_rectangle(cr, L::kPlotLeft + x, top + 1, 1, 7);
      cairo_fill(cr);
    }
  }
  PanelFrame(cr, L::kPlotLeft, top, w, h);
  DrawTimeAxis(cr, axis.timeZero, axis.seconds, top, h, true);
  DrawLegend(cr, top - 10, {{"clipped", kClipColour}, {"20 ms RMS, min to max", kBandColour}, {"RMS", kRmsTraceColour},
                            {"peak", kTraceColour}});
}

// A curve of one value per bin on the spectrum panel, whose axis runs to
// `nyquist` (a leg of a higher rate is cut off there).
void DrawBinCurve(cairo_t* cr, const FileAnalysis& analysis, const DbScale& scale, double nyquist,
                  const std::vector<double>& power) {
  for (int bin = 1; bin <= analysis.bins() && analysis.FrequencyOfBin(bin) <= nyquist; ++bin) {
    const double x = L::kPlotLeft + analysis.FrequencyOfBin(bin) / nyquist * (L::kPlotWidth - 1) + 0.5;
    const double y = scale.YOf(Decibels(power[static_cast<std::size_t>(bin - 1)] / kReferencePower));
    if (bin == 1) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_stroke(cr);
}

// The dominant frequency's dashed line and label, or "silent".
void DrawDominant(cairo_t* cr, const FileAnalysis& analysis, int top) {
  const int w = L::kPlotWidth;
  const int h = L::kSpectrumHeight;
  if (analysis.silent()) {
    SetColour(cr, kInk);
    Text(cr, L::kPlotLeft + 8, top + 15, "silent", 11, Align::Left, true);
    return;
  }
  const double dominant = analysis.DominantFrequency();
  const double x = L::kPlotLeft + dominant / (analysis.rate() / 2.0) * (w - 1) + 0.5;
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

// The average spectrum of each leg; with one leg its peak hold too and the
// dominant frequency marked. The frequency axis is the first leg's.
void DrawSpectrum(cairo_t* cr, const std::vector<ReportLeg>& legs, int top) {
  const int w = L::kPlotWidth;
  const int h = L::kSpectrumHeight;
  const FileAnalysis& first = *legs.front().analysis;
  const double nyquist = first.rate() / 2.0;
  const DbScale scale{top, h, L::kKeyFloorDb};
  scale.DrawGrid(cr, "spectrum (dB)");
  cairo_set_line_width(cr, 1.2);
  if (legs.size() == 1) {
    if (first.samples() > 0) {
      SetColour(cr, kRmsColour);
      DrawBinCurve(cr, first, scale, nyquist, first.PeakPower());
      SetColour(cr, kPeakColour);
      DrawBinCurve(cr, first, scale, nyquist, first.MeanPower());
      cairo_set_line_width(cr, 1.0);
      DrawDominant(cr, first, top);
    }
  } else {
    for (std::size_t i = 0; i < legs.size(); ++i) {
      SetColour(cr, kLegColours[i % (sizeof kLegColours / sizeof kLegColours[0])]);
      DrawBinCurve(cr, *legs[i].analysis, scale, nyquist, legs[i].analysis->MeanPower());
    }
  }
  cairo_set_line_width(cr, 1.0);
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
  if (legs.size() == 1) {
    DrawLegend(cr, top - 10, {{"peak hold", kRmsColour}, {"average", kPeakColour}});
    return;
  }
  // A legend of the legs' names, left to right after the title.
  double x = L::kPlotLeft + 110;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    SetColour(cr, kLegColours[i % (sizeof kLegColours / sizeof kLegColours[0])]);
    cairo_rectangle(cr, x, top - 16, 12, 4);
    cairo_fill(cr);
    SetColour(cr, kInk);
    x += 16 + Text(cr, x + 16, top - 10, "average, " + legs[i].name, 11) + 20;
  }
}

bool HasPixels(const ViewPixels& view) { return view.pixels != nullptr && view.width > 0 && view.height > 0; }

// The whole steps by which a view is shrunk to fit the column beside the
// panels.
int ShrinkOf(const ViewPixels& view) {
  const int room = L::kWidth - L::kViewsLeft - 16;
  return (view.width + room - 1) / room;
}

// A live view at its own pixels (shrunk by whole steps when it is wider
// than the column), under its label; returns the y below it.
double DrawView(cairo_t* cr, const ViewPixels& view, const char* label, double top) {
  SetColour(cr, kInk);
  Text(cr, L::kViewsLeft, top, label, 12, Align::Left, true);
  if (!HasPixels(view)) {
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
  const int shrink = ShrinkOf(view);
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


// The height the two live views and the note take beside a band.
int ViewsHeight(const ReportLeg& leg) {
  int height = 10;
  for (const ViewPixels& view : {leg.spectrumView, leg.levelView}) {
    if (!HasPixels(view)) {
      height += 20;
    } else {
      const int shrink = ShrinkOf(view);
      height += 8 + (view.height + shrink - 1) / shrink + 34;
    }
  }
  return height + (leg.note.empty() ? 0 : 16);
}

// One leg's band: its name line (with several legs), its figures, its
// panels and its live views.
void DrawLeg(cairo_t* cr, const ReportLeg& leg, PanelPixels& spectrogram, const ReportLegGeometry& g, const Axis& axis,
             bool named) {
  int line = g.spectrogramTop - 32 - (leg.network != nullptr ? L::kRtpShift : 0);
  if (named) {
    SetColour(cr, kInk);
    const double advance = Text(cr, 16, line, leg.name, 14, Align::Left, true);
    Text(cr, 16 + advance + 12, line, leg.subtitle, 12);
  }
  if (leg.network != nullptr) {
    line += L::kRtpShift;
    SetColour(cr, kInk);
    Text(cr, 16, line, "RTP " + leg.figures, 12);
  }
  DrawSpectrogram(cr, leg, spectrogram, axis, g.spectrogramTop);
  DrawLevels(cr, leg, axis, g.levelTop);
  if (leg.network != nullptr) {
    DrawNetworkMarks(cr, *leg.network, axis.seconds, leg.offset, g);
    DrawNetworkStrip(cr, *leg.network, axis, leg.offset, g.stripTop);
  }
  double y = g.spectrogramTop + 10;
  y = DrawView(cr, leg.spectrumView, "spectrum view, as drawn", y);
  y = DrawView(cr, leg.levelView, "level view, as drawn", y);
  if (!leg.note.empty()) {
    SetColour(cr, kClipColour);
    Text(cr, L::kViewsLeft, y, leg.note, 11);
  }
}

}  // namespace

ReportGeometry LayOutReport(const ReportContent& content) {
  ReportGeometry g;
  const bool named = content.legs.size() > 1;
  int y = 54 + 18 * static_cast<int>(content.header.size());  // the last line above the bands
  if (!content.marks.empty()) {
    g.marksTop = y + 22;
    y += 38;
  }
  for (const ReportLeg& leg : content.legs) {
    ReportLegGeometry band;
    y += named ? 24 : 0;
    y += leg.network != nullptr ? L::kRtpShift : 0;
    band.spectrogramTop = y + 32;
    band.levelTop = band.spectrogramTop + (L::kLevelTop - L::kSpectrogramTop);
    band.bottom = band.levelTop + L::kLevelHeight;
    if (leg.network != nullptr) {
      band.stripTop = band.bottom + 52;
      band.bottom = band.stripTop + L::kStripHeight;
    }
    band.bottom = std::max(band.bottom, band.spectrogramTop + ViewsHeight(leg));
    g.legs.push_back(band);
    y = band.bottom + 40;
  }
  g.spectrumTop = (g.legs.empty() ? y : g.legs.back().bottom) + 70;
  g.height = g.spectrumTop + L::kSpectrumHeight + 60;
  if (!content.findings.empty()) {
    g.findingsTop = g.height - 6;
    g.height = g.findingsTop + L::kFindingsHeight;
  }
  return g;
}

double ReportSeconds(const ReportContent& content) {
  if (content.seconds > 0.0) {
    return content.seconds;
  }
  double end = 0.0;
  for (const ReportLeg& leg : content.legs) {
    if (leg.analysis != nullptr) {
      end = std::max(end, leg.offset + leg.analysis->Seconds());
    }
  }
  // An input of no sample gets an axis of one second.
  return end > 0.0 ? end : 1.0;
}

double ReportXOfTime(double at, double seconds) { return XOfTime(at, seconds); }

std::uint32_t ReportKeyColour(double db) {
  const std::uint32_t argb = Packed(KeyColour((db - L::kKeyFloorDb) / -L::kKeyFloorDb));
  return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}

namespace {

// The report drawn into a new image surface, which the caller destroys.
cairo_surface_t* DrawReport(const ReportContent& content, const ReportGeometry& g, const Axis& axis,
                            std::vector<PanelPixels>& spectrograms) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, L::kWidth, g.height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1.0);

  SetColour(cr, kInk);
  Text(cr, 16, 30, content.title, 18, Align::Left, true);
  Text(cr, 16, 54, content.subtitle, 12);
  for (std::size_t i = 0; i < content.header.size(); ++i) {
    Text(cr, 16, 54 + 18 * static_cast<double>(i + 1), content.header[i], 12);
  }
  for (std::size_t i = 0; i < content.legs.size(); ++i) {
    DrawLeg(cr, content.legs[i], spectrograms[i], g.legs[i], axis, content.legs.size() > 1);
  }
  DrawSpans(cr, content, g, axis.seconds);
  DrawMarks(cr, content, g, axis.seconds);
  DrawSpectrum(cr, content.legs, g.spectrumTop);
  if (!content.findings.empty()) {
    DrawFindings(cr, content, g.findingsTop);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace

bool EncodeReportPicture(AtomicFile& file, const ReportContent& content, std::string* error,
                         AtomicFile* thumbnail) {
  if (content.legs.empty() && !content.messages.empty()) {
    cairo_surface_t* surface = nullptr;
    {
      const std::lock_guard<std::mutex> turn(DrawingTurn());
      surface = DrawSignallingReport(content);
    }
    const bool written = EncodePngOfCairoPixels(file, cairo_image_surface_get_data(surface),
                                                cairo_image_surface_get_stride(surface), L::kWidth,
                                                cairo_image_surface_get_height(surface), error) &&
                         (thumbnail == nullptr || EncodeThumbnail(*thumbnail, surface, error));
    cairo_surface_destroy(surface);
    return written;
  }
  if (content.legs.empty() ||
      std::any_of(content.legs.begin(), content.legs.end(), [](const ReportLeg& leg) { return leg.analysis == nullptr; })) {
    *error = file.path() + ": a report needs a leg with its analysis";
    return false;
  }
  const ReportGeometry g = LayOutReport(content);
  const Axis axis{content.timeZero, ReportSeconds(content)};
  std::vector<PanelPixels> spectrograms;
  for (const ReportLeg& leg : content.legs) {
    spectrograms.push_back(SpectrogramPixels(leg, axis));
  }
  cairo_surface_t* surface = nullptr;
  {
    // Cairo's text and fonts are shared by every thread that renders: the
    // drawing takes its turn, the pixels before it and the encoding after
    // it do not.
    const std::lock_guard<std::mutex> turn(DrawingTurn());
    surface = DrawReport(content, g, axis, spectrograms);
  }
  const bool written = EncodePngOfCairoPixels(file, cairo_image_surface_get_data(surface),
                                              cairo_image_surface_get_stride(surface), L::kWidth, g.height, error) &&
                       (thumbnail == nullptr || EncodeThumbnail(*thumbnail, surface, error));
  cairo_surface_destroy(surface);
  return written;
}
