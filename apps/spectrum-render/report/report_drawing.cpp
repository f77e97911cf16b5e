/*
 * Maps times, powers and colours to pixels, and draws the text, frames, axes, grids and legends
 * the panels build on. Text takes one path: ValidUtf8 repairs the bytes, SelectFont sets face and
 * size on the context, and only then is the advance measured, so a width from TextAdvance or
 * Fitted matches what Text draws at the same size and weight. Colour and font stay set on the
 * cairo_t after a call, so a caller sets its colour again before text that follows other drawing.
 */
#include "apps/spectrum-render/report/report_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace report_drawing {

// Time 0 falls on the plot's first column and `seconds` on its last, hence the width less one.
// Nothing is clamped, so callers handle times off the axis; `seconds` must not be zero.
double XOfTime(double t, double seconds) { return L::kPlotLeft + t / seconds * (L::kPlotWidth - 1); }

void SetColour(cairo_t* cr, Rgb colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

// A power of 0.01 gives -20; zero, negative and NaN powers fail the test and stay out of log10.
double Decibels(double power) { return power > 0.0 ? 10.0 * std::log10(power) : -1000.0; }

Rgb KeyColour(double t) {
  static const Rgb stops[] = {{0.00, 0.00, 0.02}, {0.10, 0.04, 0.40}, {0.55, 0.05, 0.50},
                              {0.90, 0.30, 0.12}, {1.00, 0.75, 0.05}, {1.00, 1.00, 0.80}};
  constexpr int last = static_cast<int>(sizeof stops / sizeof stops[0]) - 1;
  t = std::clamp(t, 0.0, 1.0) * last;
  // At t = 1 the scaled value is 5, and the cap at 4 keeps stops[i + 1] inside the table. For t =
  // 0.5 it is 2.5: halfway from stops[2] to stops[3].
  const int i = std::min(static_cast<int>(t), last - 1);
  const double f = t - i;
  return Rgb{stops[i].r + (stops[i + 1].r - stops[i].r) * f, stops[i].g + (stops[i + 1].g - stops[i].g) * f,
             stops[i].b + (stops[i + 1].b - stops[i].b) * f};
}

std::uint32_t Packed(Rgb colour) {
  // The clamp holds a channel to eight bits, so it cannot spill into its neighbour.
  const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return 0xFF000000u | (channel(colour.r) << 16) | (channel(colour.g) << 8) | channel(colour.b);
}

std::string ValidUtf8(const std::string& text) {
  std::string valid;
  valid.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The sequence's length by its first byte, and the least value it may
    // code (shorter forms, surrogates and values past U+10FFFF are not
    // UTF-8).
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                              : 0;
    // The mask drops the lead byte's length bits, and each later byte adds six more: E2 82 AC
    // builds 0x2, 0x82, then 0x20AC.
    std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // Tested before the loop, so a sequence cut off by the end of the text is not read past it.
    bool whole = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    static const std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    whole = whole && code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (whole) {
      valid.append(text, i, length);
      i += length;
    } else {
      valid += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
      // Only one byte is passed over, so a good character after a broken lead survives: E2 41
      // becomes U+FFFD and then A.
      ++i;
    }
  }
  return valid;
}

namespace {

void SelectFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double AdvanceOf(cairo_t* cr, const std::string& shown) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, shown.c_str(), &extents);
  return extents.x_advance;
}

}  // namespace

double TextAdvance(cairo_t* cr, const std::string& text, double size, bool bold) {
  SelectFont(cr, size, bold);
  return AdvanceOf(cr, ValidUtf8(text));
}

double Text(cairo_t* cr, double x, double y, const std::string& text, double size, Align align, bool bold) {
  // Cairo refuses text that is not UTF-8 and draws nothing more after it;
  // names from files and captures may be in any encoding.
  const std::string shown = ValidUtf8(text);
  SelectFont(cr, size, bold);
  const double advance = AdvanceOf(cr, shown);
  const double shift = align == Align::Left ? 0.0 : align == Align::Centre ? advance / 2 : advance;
  cairo_move_to(cr, x - shift, y);
  cairo_show_text(cr, shown.c_str());
  return advance;
}

std::string Fitted(cairo_t* cr, const std::string& text, double size, double width, bool bold) {
  const std::string valid = ValidUtf8(text);
  SelectFont(cr, size, bold);
  // Empty text must return here, as the search below needs at least one entry in ends.
  if (valid.empty() || AdvanceOf(cr, valid) <= width) {
    return valid;
  }
  // The longest start, ended between two characters, that fits with the
  // ellipsis after it.
  const std::string kEllipsis = "\xE2\x80\xA6";
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < valid.size(); ++i) {
    if ((static_cast<unsigned char>(valid[i]) & 0xC0) != 0x80) {
      ends.push_back(i);
    }
  }
  const auto shortened = [&](std::size_t end) {
    std::string start = valid.substr(0, end);
    // When the start is empty or all spaces, npos + 1 wraps to 0 and everything is erased.
    start.erase(start.find_last_not_of(' ') + 1);
    return start + kEllipsis;
  };
  std::size_t low = 0;  // ends[low] fits (the ellipsis alone, at worst)
  std::size_t high = ends.size();
  // ends[high] is too long or past the last entry. With eight characters of which five fit, low
  // and high go 0 8, 4 8, 4 6, 5 6, and ends[5] cuts after the fifth.
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    if (AdvanceOf(cr, shortened(ends[middle])) <= width) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return shortened(ends[low]);
}

// A step for about `wanted` ticks over `span`: 1, 2 or 5 times a power of ten.
double NiceStep(double span, int wanted) {
  // The step is rounded up from this: a span of 37 for 8 ticks gives 4.625, so 5. The span must be
  // above zero, or loops adding the step would not advance.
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
    // Rounded before the split, so 59.6 s reads 1:00 and not 0:60.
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
  // The half pixel centres the line on a pixel row or column, which keeps it sharp, and w - 1 and
  // h - 1 keep it inside the panel.
  cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  cairo_stroke(cr);
}

// Ticks under a panel at whole steps of the labelled time, timeZero at
// the axis origin.
void DrawTimeAxis(cairo_t* cr, double timeZero, double seconds, double top, double height, bool labels) {
  const bool minutes = timeZero + seconds >= 120.0;
  // At least a minute, so that labels in minutes fall on whole ones: 600 s gives 10 / 8 = 1.25, so
  // a step of 2 minutes.
  const double step = minutes ? std::max(60.0, NiceStep(seconds / 60.0, 8) * 60.0) : NiceStep(seconds, 8);
  // Starts at the first multiple of the step not before timeZero: from 7 with a step of 5, at 10.
  // The 1e-9 keeps a tick that rounding puts just off either end.
  for (double label = std::ceil(timeZero / step - 1e-9) * step; label <= timeZero + seconds + 1e-9; label += step) {
    const double t = label - timeZero;
    const double x = L::kPlotLeft + std::round(t / seconds * (L::kPlotWidth - 1)) + 0.5;
    SetColour(cr, kInk);
    cairo_move_to(cr, x, top + height);
    cairo_line_to(cr, x, top + height + 5);
    cairo_stroke(cr);
    if (labels) {
      // The ceil above can give -0.0, which std::max passes through; adding 0.0 makes it plain
      // zero, so the label is not "-0".
      Text(cr, x, top + height + 18, TimeLabel(std::max(label, 0.0) + 0.0, minutes), 11, Align::Centre);
    }
  }
  if (labels) {
    Text(cr, L::kPlotLeft + L::kPlotWidth, top + height + 32, minutes ? "time (min:s)" : "time (s)", 11, Align::Right);
  }
}

void DbScale::DrawGrid(cairo_t* cr, const char* title) const {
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

// A legend above a panel's right end: a swatch and a name per entry, the
// first entry rightmost.
void DrawLegend(cairo_t* cr, double y, std::initializer_list<std::pair<const char*, Rgb>> entries) {
  double x = L::kPlotLeft + L::kPlotWidth;
  for (const auto& [label, colour] : entries) {
    // x moves leftwards: past the name, then 30 more, of which 16 hold the swatch and its gap and
    // 14 part the entries.
    x -= TextAdvance(cr, label, 11);
    SetColour(cr, kInk);
    Text(cr, x, y, label, 11);
    SetColour(cr, colour);
    cairo_rectangle(cr, x - 16, y - 6, 12, 4);
    cairo_fill(cr);
    x -= 30;
  }
}

}  // namespace report_drawing
