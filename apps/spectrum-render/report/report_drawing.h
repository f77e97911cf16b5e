// The drawing primitives the report's panels share, over Cairo: its
// colours, text, panel frames, legends, the time axis every band shares
// and the dB scale of the level and spectrum panels.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "apps/spectrum-render/report/report_picture.h"

namespace report_drawing {

using L = ReportLayout;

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
constexpr Rgb kBandColour = Unpacked(L::kRmsBand);
constexpr Rgb kTraceColour = Unpacked(L::kPeakTrace);
constexpr Rgb kRmsTraceColour = Unpacked(L::kRmsTrace);
constexpr Rgb kEventColour = Unpacked(L::kEventMark);

// The x of a time (seconds from the axis origin) on an axis of `seconds`.
double XOfTime(double t, double seconds);
void SetColour(cairo_t* cr, Rgb colour);
// 10 log10 of a power, -1000 for none.
double Decibels(double power);
// The colour key: black through blue, purple, red and orange to pale
// yellow, for t from 0 to 1.
Rgb KeyColour(double t);
// A colour as Cairo's 0xAARRGGBB, opaque.
std::uint32_t Packed(Rgb colour);

enum class Align { Left, Centre, Right };

// The text with every byte that is not part of a UTF-8 sequence (and every
// overlong form, surrogate or value past U+10FFFF) replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);

// A line of text with its baseline at y, made valid UTF-8 first; returns
// its advance.
double Text(cairo_t* cr, double x, double y, const std::string& text, double size, Align align = Align::Left,
            bool bold = false);
// The advance of the text as Text draws it.
double TextAdvance(cairo_t* cr, const std::string& text, double size, bool bold = false);
// The text made valid UTF-8 and, where its advance is more than `width`,
// shortened to the most of its start that fits with "…" after it.
std::string Fitted(cairo_t* cr, const std::string& text, double size, double width, bool bold = false);
// A step for about `wanted` ticks over `span`: 1, 2 or 5 times a power of ten.
double NiceStep(double span, int wanted);
// "12.5", or "1:05" in minutes.
std::string TimeLabel(double seconds, bool minutes);
// A one-pixel frame around a panel.
void PanelFrame(cairo_t* cr, double x, double y, double w, double h);

// The time axis every band shares.
struct Axis {
  double timeZero;
  double seconds;
};


// Ticks under a panel at whole steps of the labelled time, timeZero at
// the axis origin, with their labels and the axis name when asked.
void DrawTimeAxis(cairo_t* cr, double timeZero, double seconds, double top, double height, bool labels);

// A panel's vertical scale in dB, from 0 at its top row inside the frame
// to `floorDb` at its bottom row inside it, with a grid line and a label
// every 20 dB.
struct DbScale {
  int top;
  int height;
  double floorDb;

  int RowOf(double db) const {
    const double clamped = std::isnan(db) ? floorDb : std::clamp(db, floorDb, 0.0);
    return top + 1 + static_cast<int>(std::lround(clamped / floorDb * (height - 3)));
  }
  double YOf(double db) const { return RowOf(db) + 0.5; }

  void DrawGrid(cairo_t* cr, const char* title) const;
};

// A legend above a panel's right end: a swatch and a name per entry, the
// first entry rightmost.
void DrawLegend(cairo_t* cr, double y, std::initializer_list<std::pair<const char*, Rgb>> entries);

}  // namespace report_drawing
