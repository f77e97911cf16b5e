// The findings' block under a report's panels: a heading with how many
// there are and the verdict they add up to, then as many as its lines
// take, each after a dot and the name of its severity in its colour, and
// when some are left out a last line of how many. A line longer than the
// picture is wide ends in "…" 16 pixels in from its right edge.
#pragma once

#include "apps/spectrum-render/report/report_drawing.h"

namespace report_drawing {

// The block with its heading's baseline at `top`.
void DrawFindings(cairo_t* cr, const ReportContent& content, int top);

}  // namespace report_drawing
