// The report of a call without media: its title and header lines, its
// SIP messages as a list of lines, each after its time, then its findings'
// block (its verdict and what became of the INVITE). No leg bands.
#pragma once

#include <cairo.h>

#include "apps/spectrum-render/report/report_picture.h"

namespace report_drawing {

// The messages listed before a last line of how many more.
constexpr std::size_t kSignallingLines = 60;

// The drawn picture, kWidth wide, as high as its lines take; the caller
// destroys it. Draws in the caller's turn (DrawingTurn).
cairo_surface_t* DrawSignallingReport(const ReportContent& content);

}  // namespace report_drawing
