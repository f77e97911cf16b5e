/*
 * Draws the findings block from the top down, with x carrying the heading line from one piece of
 * text to the next and y stepping one line per finding. ListedFindings picks what is shown and
 * counts the rest, which decides whether the closing line appears. Severity and verdict share the
 * fault and warning colours, so the heading and the dots agree.
 */
#include "apps/spectrum-render/report/report_findings.h"

#include "apps/spectrum-render/finding_list.h"

namespace {

using namespace report_drawing;

constexpr Rgb kFaultColour = Unpacked(L::kFaultMark);
constexpr Rgb kWarningColour = Unpacked(L::kWarningMark);
constexpr Rgb kInfoColour = Unpacked(L::kInfoMark);
constexpr Rgb kGoodColour{0.15, 0.50, 0.20};
constexpr Rgb kQuiet{0.42, 0.42, 0.46};
// Where the block's lines end, as far in from the right as they start.
constexpr double kRightEdge = L::kWidth - 16;

Rgb SeverityColour(Severity severity) {
  switch (severity) {
    case Severity::Fault: return kFaultColour;
    case Severity::Warning: return kWarningColour;
    case Severity::Info: return kInfoColour;
  }
  // Reached only by a value outside the enumerators, which then still gets a colour.
  return kInfoColour;
}

Rgb VerdictColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::Broken: return kFaultColour;
    case Verdict::Degraded: return kWarningColour;
    case Verdict::Good: return kGoodColour;
  }
  return kGoodColour;
}

}  // namespace

std::vector<ReportFinding> ListedFindings(const std::vector<ReportFinding>& findings, std::size_t* more) {
  const FindingList<ReportFinding> list = ListFindings(
      findings, [](const ReportFinding& f) { return static_cast<int>(f.severity); },
      static_cast<std::size_t>(L::kFindingLines));
  *more = list.more;
  // The list holds pointers, so the findings are copied for the caller to own.
  std::vector<ReportFinding> listed;
  for (const ReportFinding* finding : list.listed) {
    listed.push_back(*finding);
  }
  return listed;
}

namespace report_drawing {

void DrawFindings(cairo_t* cr, const ReportContent& content, int top) {
  const std::size_t count = content.findings.size();
  SetColour(cr, kInk);
  double x = 16 + Text(cr, 16, top, "findings", 13, Align::Left, true);
  SetColour(cr, kQuiet);
  // The count starts 6 pixels in and 18 are added after its advance, which leaves 12 before the
  // verdict.
  x += Text(cr, x + 6, top, "(" + std::to_string(count) + ")", 12) + 18;
  if (!content.verdict.text.empty()) {
    SetColour(cr, VerdictColour(content.verdict.verdict));
    // Fitted gets the same size and weight as Text, or the measured width would not be the drawn
    // one.
    Text(cr, x, top, Fitted(cr, content.verdict.text, 13, kRightEdge - x, true), 13, Align::Left, true);
  }
  std::size_t more = 0;
  const std::vector<ReportFinding> listed = ListedFindings(content.findings, &more);
  double y = top + 20;
  for (const ReportFinding& finding : listed) {
    const Rgb colour = SeverityColour(finding.severity);
    SetColour(cr, colour);
    // The text before leaves a current point that the arc joins with a line; a fill gives that
    // line no area, but a stroke would show it.
    cairo_arc(cr, 22.5, y - 4.5, 4.0, 0.0, 2.0 * 3.14159265358979);
    cairo_fill(cr);
    Text(cr, 32, y, SeverityName(finding.severity), 12, Align::Left, true);
    SetColour(cr, kInk);
    Text(cr, 96, y, Fitted(cr, finding.line, 12, kRightEdge - 96), 12);
    y += 17;
  }
  if (more != 0) {
    SetColour(cr, kQuiet);
    Text(cr, 32, y,
         "\xE2\x80\xA6 and " + std::to_string(more) + (more == 1 ? " more finding" : " more findings") +
             " (see the JSON record)",
         12);
  }
}

}  // namespace report_drawing
