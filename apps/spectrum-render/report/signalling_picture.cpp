/*
 * Draws a report that has SIP messages instead of bands, as one column of text: title, header
 * lines, messages, findings. The image needs its height at creation, so the row counts are settled
 * first and the drawing then follows the same positions.
 */
#include "apps/spectrum-render/report/signalling_picture.h"

#include <algorithm>
#include <string>

#include "apps/spectrum-render/report/report_drawing.h"
#include "apps/spectrum-render/report/report_findings.h"

namespace report_drawing {

namespace {

using L = ReportLayout;

constexpr int kLine = 17;

// Baseline of the last header line, or the subtitle's 54 without any; three lines give 108.
int HeaderBottom(const ReportContent& content) { return 54 + 18 * static_cast<int>(content.header.size()); }

// When the messages exceed the limit, the last row goes to the count of the rest, so one message
// too many leaves two out.
std::size_t ListedMessages(const ReportContent& content) {
  return content.messages.size() > kSignallingLines ? kSignallingLines - 1 : content.messages.size();
}

}  // namespace

cairo_surface_t* DrawSignallingReport(const ReportContent& content) {
  const std::size_t listed = ListedMessages(content);
  const int lines = static_cast<int>(listed + (listed < content.messages.size() ? 1 : 0));
  const int messagesTop = HeaderBottom(content) + 48;
  const int findingsTop = messagesTop + kLine * lines + 36;
  // The findings block has a fixed height, so only whether there are findings matters here.
  const int height = findingsTop + (content.findings.empty() ? 0 : L::kFindingsHeight) + 16;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, L::kWidth, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  SetColour(cr, kInk);
  Text(cr, 16, 30, content.title, 18, Align::Left, true);
  Text(cr, 16, 54, content.subtitle, 12);
  for (std::size_t i = 0; i < content.header.size(); ++i) {
    Text(cr, 16, 54 + 18 * static_cast<double>(i + 1), content.header[i], 12);
  }
  Text(cr, 16, messagesTop - 22, "SIP messages", 13, Align::Left, true);
  // Leaves 24 pixels free on either side.
  const double width = L::kWidth - 48;
  for (std::size_t i = 0; i < listed; ++i) {
    Text(cr, 24, messagesTop + kLine * static_cast<double>(i), Fitted(cr, content.messages[i], 12, width), 12);
  }
  if (listed < content.messages.size()) {
    Text(cr, 24, messagesTop + kLine * static_cast<double>(listed),
         "… " + std::to_string(content.messages.size() - listed) + " more", 12);
  }
  if (!content.findings.empty()) {
    DrawFindings(cr, content, findingsTop);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The caller owns the surface and must destroy it.
  return surface;
}

}  // namespace report_drawing
