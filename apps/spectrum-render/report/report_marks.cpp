/*
 * Draws events and spans across the bands, using the same time mapping as the panels. Both need
 * the finished geometry and go over panels already drawn: the spans are translucent so that the
 * picture shows through, and the events are thin dashed lines. Event labels are placed greedily
 * from left to right, so they depend on the marks being sorted by time.
 */
#include "apps/spectrum-render/report/report_marks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace report_drawing {

namespace {

constexpr Rgb kSpanColour{0.30, 0.38, 0.85};

// The panels of a band a span is shaded over: top and height of each.
std::vector<std::pair<int, int>> PanelsOf(const ReportLegGeometry& band) {
  std::vector<std::pair<int, int>> panels{{band.spectrogramTop, L::kSpectrogramHeight}, {band.levelTop, L::kLevelHeight}};
  // A stripTop of 0 stands for a band without a network strip.
  if (band.stripTop != 0) {
    panels.emplace_back(band.stripTop, L::kStripHeight);
  }
  return panels;
}

}  // namespace

void DrawMarks(cairo_t* cr, const ReportContent& content, const ReportGeometry& g, double seconds) {
  const double top = g.marksTop + 20;
  // Needs at least one band, as back() on an empty list is undefined.
  const double bottom = g.legs.back().bottom;
  // The right end of the last label in each line, starting far enough left that the first label
  // fits.
  double lineEnds[2] = {-1e9, -1e9};
  const double dashes[] = {6.0, 3.0};
  std::vector<ReportMark> marks = content.marks;
  // Sorted in a copy, since the test against lineEnds looks only at the last label; marks at equal
  // times keep their given order.
  std::stable_sort(marks.begin(), marks.end(), [](const ReportMark& a, const ReportMark& b) { return a.at < b.at; });
  for (const ReportMark& mark : marks) {
    if (mark.at < 0.0 || mark.at > seconds) {
      continue;
    }
    const double x = std::round(XOfTime(mark.at, seconds)) + 0.5;
    SetColour(cr, kEventColour);
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, bottom);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    const double advance = TextAdvance(cr, mark.label, 11);
    const double left = std::clamp(x - advance / 2, 4.0, L::kWidth - 4 - advance);
    for (int line = 0; line < 2; ++line) {
      // If the first line's last label ends at 300, the next must start past 306 or try the second
      // line.
      if (left > lineEnds[line] + 6) {
        SetColour(cr, kEventColour);
        Text(cr, left, g.marksTop + 16 * line, mark.label, 11);
        lineEnds[line] = left + advance;
        break;
      }
    }
  }
}


void DrawSpans(cairo_t* cr, const ReportContent& content, const ReportGeometry& g, double seconds) {
  const double left = L::kPlotLeft + 1;
  const double right = L::kPlotLeft + L::kPlotWidth - 1;
  for (const ReportSpan& span : content.spans) {
    const double start = std::max(0.0, span.at);
    // A negative length marks a span with no end, which runs to the end of the axis.
    const double end = span.seconds < 0.0 ? seconds : std::min(seconds, span.at + span.seconds);
    if (start >= seconds || end <= start) {
      continue;
    }
    // Leaves room for two pixels, so a very short span, even at the right edge, still shows both
    // of its sides.
    const double x0 = std::clamp(std::floor(XOfTime(start, seconds)), left, right - 2);
    const double x1 = std::clamp(std::ceil(XOfTime(end, seconds)), x0 + 2, right);
    for (const ReportLegGeometry& band : g.legs) {
      for (const auto& [top, height] : PanelsOf(band)) {
        cairo_set_source_rgba(cr, kSpanColour.r, kSpanColour.g, kSpanColour.b, 0.25);
        cairo_rectangle(cr, x0, top + 1, x1 - x0, height - 2);
        cairo_fill(cr);
        SetColour(cr, kSpanColour);
        for (const double x : {x0 + 0.5, x1 - 0.5}) {
          cairo_move_to(cr, x, top + 1);
          cairo_line_to(cr, x, top + height - 1);
        }
        cairo_stroke(cr);
      }
      // The tag under the top edge, clear of a dropout's mark along it.
      const double advance = TextAdvance(cr, span.label, 11, true);
      // Near the right edge the tag moves left of its span's start, so that its text stays inside
      // the plot.
      const double tagLeft = std::min(x0, right - advance - 8);
      SetColour(cr, kSpanColour);
      cairo_rectangle(cr, tagLeft, band.spectrogramTop + 8, advance + 8, 16);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      Text(cr, tagLeft + 4, band.spectrogramTop + 20, span.label, 11, Align::Left, true);
    }
  }
}

}  // namespace report_drawing
