/*
 * Draws an RTP stream's dropouts and digits over its band, and its losses, late packets and jitter
 * in a strip below. The timeline's times count from the start of the leg, so `offset` is added
 * before each is mapped to the shared axis. The strip first finds its largest values, fixes both
 * scales from them, and then draws grid, bars, jitter line and frame in that order, so the later
 * ones lie on top.
 */
#include "apps/spectrum-render/report/report_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace report_drawing {

// Each dropout as a band over the spectrogram and the level panel, with a
// solid mark along the spectrogram's top and the level panel's bottom, at
// least two pixels wide; each DTMF digit as a dashed line through both,
// its character above the spectrogram.
void DrawNetworkMarks(cairo_t* cr, const RtpTimeline& network, double seconds, double offset,
                      const ReportLegGeometry& g) {
  const double right = L::kPlotLeft + L::kPlotWidth - 1;
  for (const RtpDropout& dropout : network.dropouts) {
    double x0 = std::floor(XOfTime(offset + dropout.start, seconds));
    double x1 = std::ceil(XOfTime(offset + dropout.start + dropout.seconds, seconds));
    // Widened before the clamps, which then hold the mark inside the frame: a dropout within one
    // pixel goes from 200 to 201, and is drawn to 202. One wholly off the axis ends as two pixels
    // at the nearer edge.
    x1 = std::max(x1, x0 + 2);
    x0 = std::clamp(x0, static_cast<double>(L::kPlotLeft + 1), right - 2);
    x1 = std::clamp(x1, x0 + 2, right);
    cairo_set_source_rgba(cr, kDropoutColour.r, kDropoutColour.g, kDropoutColour.b, 0.30);
    // The tint starts below the five solid rows on the spectrogram, and on the level panel it
    // stops above them, so the two do not blend.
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
    const double x = std::round(XOfTime(offset + digit.at, seconds)) + 0.5;
    // A digit off the axis is left out, not moved to the edge as a dropout is.
    if (x < L::kPlotLeft || x > right) {
      continue;
    }
    SetColour(cr, kDigitColour);
    cairo_set_dash(cr, dashes, 2, 0);
    for (const auto& [top, height] : {std::pair<int, int>{g.spectrogramTop, L::kSpectrogramHeight},
                                      std::pair<int, int>{g.levelTop, L::kLevelHeight}}) {
      cairo_move_to(cr, x, top + 1);
      cairo_line_to(cr, x, top + height - 1);
    }
    cairo_stroke(cr);
    // Dashes stay set on the context, so they are turned off before anything else is stroked.
    cairo_set_dash(cr, nullptr, 0, 0);
    Text(cr, x, g.spectrogramTop - 4, std::string(1, digit.digit), 12, Align::Centre, true);
  }
}

// The network strip: the packets lost and late each second as stacked
// bars on the left scale, the jitter estimate as a line on the right one.
void DrawNetworkStrip(cairo_t* cr, const RtpTimeline& network, const Axis& axis, double offset, int stripTop) {
  const double seconds = axis.seconds;
  const int w = L::kPlotWidth;
  const int h = L::kStripHeight;
  const double top = stripTop;
  std::uint32_t most = 0;
  for (std::size_t k = 0; k < network.lostPerSecond.size(); ++k) {
    // Both lists are read at the same index, so latePerSecond must be at least as long as
    // lostPerSecond.
    most = std::max(most, network.lostPerSecond[k] + network.latePerSecond[k]);
  }
  // The minimum of 4 keeps the step at 1 or more, so the count labels are whole even for a stream
  // without loss. With 13 packets at most, 13 / 4 = 3.25 gives a step of 5 and a top of 15.
  const double countStep = NiceStep(std::max<double>(most, 4.0), 4);
  const double countTop = countStep * std::ceil(std::max<double>(most, 4.0) / countStep);
  double jitterMost = 0.0;
  for (const RtpJitterPoint& point : network.jitter) {
    jitterMost = std::max(jitterMost, point.ms);
  }
  // At least 1 ms, so the division in yOf has a scale above zero; a most of 1 gives steps of 0.5,
  // which is why the labels may need a decimal.
  const double jitterStep = NiceStep(std::max(jitterMost, 1.0), 4);
  const double jitterTop = jitterStep * std::ceil(std::max(jitterMost, 1.0) / jitterStep);
  // Zero lands on row top + h - 1 and a full value on top + 1.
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
    const double x0 = std::floor(XOfTime(offset + static_cast<double>(k) + 0.2, seconds));
    const double x1 = std::floor(XOfTime(offset + static_cast<double>(k) + 0.8, seconds));
    // x0 grows with k, so no later second can fit either; a second before the plot is merely
    // skipped, since later ones may be on it.
    if (x0 >= L::kPlotLeft + w - 2) {
      break;
    }
    if (x0 < L::kPlotLeft) {
      continue;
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
      // The same floor as the lost bar's top, so the stacked bars meet: with 3 lost and 2 late,
      // the late bar runs from 3 to 5. It is kept at least one pixel high, so that a few late
      // packets on a tall scale still show.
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
      // Points past the end are held at the right edge, so the line does not run into the right
      // scale's labels.
      const double x = std::min(XOfTime(offset + point.at, seconds), L::kPlotLeft + w - 1.0) + 0.5;
      const double y = yOf(point.ms, jitterTop);
      if (first) {
        cairo_move_to(cr, x, y);
        first = false;
      } else {
        cairo_line_to(cr, x, y);
      }
    }
    cairo_stroke(cr);
    // The wider line would otherwise carry over to later strokes on this context.
    cairo_set_line_width(cr, 1.0);
  }
  PanelFrame(cr, L::kPlotLeft, top, w, h);
  DrawTimeAxis(cr, axis.timeZero, seconds, top, h, true);
  DrawLegend(cr, top - 10,
             {{"jitter (ms, right scale)", kJitterColour}, {"late", kLateColour}, {"lost", kLostColour},
              {"dropout", kDropoutColour}});
}

}  // namespace report_drawing
