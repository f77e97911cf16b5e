// What a report marks across every band on its time axis: its events (a
// call's SIP messages) as dashed lines labelled above the bands, and its
// spans (a call on hold) shaded, labelled at their start in each band.
#pragma once

#include "apps/spectrum-render/report/report_drawing.h"

namespace report_drawing {

// Each event a dashed line through every band, its label in one of two
// lines above the bands (left out where both are taken there).
void DrawMarks(cairo_t* cr, const ReportContent& content, const ReportGeometry& g, double seconds);

// Each span shaded over every band's panels, from its start to its end
// or the axis's, and tagged with its label at its start in each band.
void DrawSpans(cairo_t* cr, const ReportContent& content, const ReportGeometry& g, double seconds);

}  // namespace report_drawing
