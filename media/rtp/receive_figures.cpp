#include "media/rtp/receive_figures.h"

#include "media/rtp/capture_stream.h"

ReceiveFigures FiguresOf(const CaptureStream& stream, const RtpTimeline& timeline) {
  ReceiveFigures figures;
  figures.packets = stream.statistics.packets();
  figures.expected = stream.statistics.expected();
  figures.lost = stream.statistics.lost();
  figures.late = stream.late;
  figures.duplicated = stream.statistics.duplicated();
  figures.jitterMeanMs = stream.statistics.jitterMeanMs();
  figures.jitterMaxMs = stream.statistics.jitterMaxMs();
  figures.maxDeltaMs = stream.statistics.maxDeltaSeconds() * 1000.0;
  figures.rtcp = stream.rtcp;
  figures.timeline = timeline;
  return figures;
}
