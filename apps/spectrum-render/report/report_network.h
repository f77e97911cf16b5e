// An RTP stream's marks on its band of the report: its dropouts and DTMF
// digits over the spectrogram and the level panel, and the network strip
// of packets lost and late each second and of the jitter.
#pragma once

#include "apps/spectrum-render/report/report_drawing.h"
#include "media/rtp/rtp_timeline.h"

namespace report_drawing {

// Each dropout as a band over the spectrogram and the level panel, with a
// solid mark along the spectrogram's top and the level panel's bottom, at
// least two pixels wide; each DTMF digit as a dashed line through both,
// its character above the spectrogram. Times are the leg's, which starts
// `offset` seconds into an axis of `seconds`.
void DrawNetworkMarks(cairo_t* cr, const RtpTimeline& network, double seconds, double offset,
                      const ReportLegGeometry& g);

// The network strip at stripTop: the packets lost and late each second as
// stacked bars on the left scale, the jitter estimate as a line on the
// right one.
void DrawNetworkStrip(cairo_t* cr, const RtpTimeline& network, const Axis& axis, double offset, int stripTop);

}  // namespace report_drawing
