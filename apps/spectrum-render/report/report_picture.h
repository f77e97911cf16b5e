// The report picture: the one a person opens first. A title and its
// header lines, then one band for each leg of the report (one input, one
// direction of a call, one channel of a recording), all on one time axis:
// a spectrogram of the leg with its frequency axis and colour key in dB,
// its level as a min/max envelope of the 20 ms RMS with the RMS and the
// peak over it and clipping marked, and for an RTP stream a strip of packets lost and
// late each second and of the jitter, its dropouts and DTMF digits marked;
// beside each band the leg's two live views exactly as the analyzer drew
// them. Events of the whole report (a call's SIP messages, say) are marked
// across every band. At the bottom the average spectrum of each leg (with
// the peak hold and the dominant frequency for a single leg), then the
// findings as lines, the most severe first, each after its severity, in a
// block of a fixed number of lines however many there are. Spans of
// the axis (a call on hold) are shaded across every band. Drawn with
// Cairo.
//
// A single input builds a one-leg content:
//
//   ReportContent content;
//   content.title = name;
//   content.subtitle = "5.6 s, raw 16-bit little-endian, 8000 Hz, ...";
//   ReportLeg leg;
//   leg.analysis = &analysis;          // finished
//   leg.spectrumView = ...; leg.levelView = ...;
//   content.legs.push_back(leg);
//   EncodeReportPicture(file, content, &error);
//
// A call adds a leg for each direction, each with its own analysis,
// timeline and views and its offset from the call's start, sets
// `seconds` to the call's span, puts "From -> To", the Call-ID and the
// like into `header`, its SIP events into `marks`, its holds into `spans`,
// what was found into `findings` and its verdict into `verdict`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/spectrum-render/finding_list.h"
#include "apps/spectrum-render/report/file_analysis.h"
#include "media/call/finding.h"
#include "media/call/verdict.h"
#include "media/rtp/rtp_timeline.h"

// A window's pixels, row-major 0x00BBGGRR.
struct ViewPixels {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// One leg: one input's band of panels.
struct ReportLeg {
  std::string name;      // said over its band when the report has several legs
  std::string subtitle;  // beside the name: its duration, form, codec
  std::string figures;   // an RTP stream's figures, said over its band, or empty
  std::string note;      // a line under its live views, or empty
  const FileAnalysis* analysis = nullptr;  // finished; must outlive the call
  double offset = 0.0;   // seconds from the report's time zero to the leg's first sample
  const RtpTimeline* network = nullptr;    // null for audio files
  ViewPixels spectrumView;
  ViewPixels levelView;
};

// An event on the time axis, drawn across every band and labelled above them.
struct ReportMark {
  double at = 0.0;  // seconds from the report's time zero
  std::string label;
};

// A span of the time axis shaded across every band, its label at its
// start in each band: a call on hold.
struct ReportSpan {
  double at = 0.0;        // seconds from the report's time zero
  double seconds = -1.0;  // below 0: to the axis's end
  std::string label;      // "hold"
};

// A finding as the report lists it.
struct ReportFinding {
  Severity severity = Severity::Info;
  double at = 0.0;   // orders those of one severity
  std::string line;  // "0:12.3 one-way audio: ..."
};

// What the findings add up to, said beside their heading.
struct ReportVerdict {
  Verdict verdict = Verdict::Good;
  std::string text;  // "broken: one-way audio at 0:12.3 (bob → alice)"
};

struct ReportContent {
  std::string title;                // the input's or the call's name
  std::string subtitle;             // a one-leg report's duration, rate, form, settings
  std::vector<std::string> header;  // lines under the subtitle: "From -> To", Call-ID, start, codecs
  std::vector<ReportLeg> legs;      // at least one
  double timeZero = 0.0;            // the time the axis labels at its origin
  double seconds = 0.0;             // the axis span; 0: up to the end of the leg that ends last
  std::vector<ReportMark> marks;
  std::vector<ReportSpan> spans;
  std::vector<ReportFinding> findings;  // listed under the spectrum panel
  ReportVerdict verdict;                // said when there are findings
  // Of a call without media (and without legs): its SIP messages, each a
  // line after its time ("0:00.2 callee → caller 180 Ringing"), listed in
  // place of the bands.
  std::vector<std::string> messages;
};

// Report geometry, for those who read the picture back. The constants are
// a one-leg report's without header lines or marks.
struct ReportLayout {
  static constexpr int kWidth = 1200;
  static constexpr int kHeight = 860;
  static constexpr int kPlotLeft = 80;
  static constexpr int kPlotWidth = 760;
  static constexpr int kSpectrogramTop = 86;
  static constexpr int kSpectrogramHeight = 300;
  static constexpr int kLevelTop = 420;
  static constexpr int kLevelHeight = 140;
  static constexpr int kSpectrumTop = 630;
  static constexpr int kSpectrumHeight = 170;
  static constexpr int kViewsLeft = 930;
  static constexpr double kKeyFloorDb = -100.0;   // the colour key runs from here to 0 dB
  // The level panel's rows inside its frame run from 0 dBFS at kLevelTop +
  // 1 to this floor at kLevelTop + kLevelHeight - 2, where digital silence
  // and a dropout are drawn.
  static constexpr double kLevelFloorDb = -60.0;
  // An RTP stream's report: the panels above move down by a line of
  // figures, the network strip comes under the level panel, the spectrum
  // under it.
  static constexpr int kRtpShift = 20;
  static constexpr int kStripTop = kLevelTop + kRtpShift + kLevelHeight + 52;
  static constexpr int kStripHeight = 100;
  static constexpr int kRtpSpectrumTop = kStripTop + kStripHeight + 70;
  static constexpr int kRtpHeight = kRtpSpectrumTop + kSpectrumHeight + 60;
  // Colours, 0x00BBGGRR: a dropout's solid mark along the top of the
  // spectrogram and the bottom of the level panel, 5 pixels high; the
  // strip's bars of lost and of late packets; a DTMF digit's dashed line;
  // the level panel's band from the quietest to the loudest 20 ms RMS of
  // each column, its trace of each column's RMS and of its peak; an
  // event's dashed line.
  static constexpr std::uint32_t kDropoutMark = 0xD8C800;
  static constexpr std::uint32_t kLostBar = 0x1A1AD8;
  static constexpr std::uint32_t kLateBar = 0xC74094;
  static constexpr std::uint32_t kDigitMark = 0x338C0D;
  static constexpr std::uint32_t kRmsBand = 0x74B8F2;
  static constexpr std::uint32_t kRmsTrace = 0x1A80E6;
  static constexpr std::uint32_t kPeakTrace = 0xC76B33;
  static constexpr std::uint32_t kEventMark = 0x10B010;
  // The findings' block, under the spectrum panel when there are any:
  // its heading and this many lines, each a finding, or when there are
  // more, one fewer and a line of how many more; the report is of the same
  // height however many there are. Each finding's line starts with a dot
  // of its severity's colour.
  static constexpr int kFindingLines = static_cast<int>(kFindingListLines);
  static constexpr int kFindingsHeight = 20 + 17 * kFindingLines + 16;
  static constexpr std::uint32_t kFaultMark = 0x1A1AD0;
  static constexpr std::uint32_t kWarningMark = 0x0A8CE0;
  static constexpr std::uint32_t kInfoMark = 0x99806B;
};

// Where one leg's panels are.
struct ReportLegGeometry {
  int spectrogramTop = 0;
  int levelTop = 0;
  int stripTop = 0;  // 0 without a network strip
  int bottom = 0;    // below its last panel
};

struct ReportGeometry {
  int height = 0;
  std::vector<ReportLegGeometry> legs;
  int marksTop = 0;     // the first line of the marks' labels; 0 without marks
  int spectrumTop = 0;
  int findingsTop = 0;  // 0 without findings
};

// The findings the report lists, in the order it lists them: the most
// severe first, those of one severity by time, no more than its block's
// lines take; *more says how many are left out.
std::vector<ReportFinding> ListedFindings(const std::vector<ReportFinding>& findings, std::size_t* more);

// Where the panels of the content's report are.
ReportGeometry LayOutReport(const ReportContent& content);
// The span of the content's time axis in seconds.
double ReportSeconds(const ReportContent& content);
// The x of a time (seconds from the time zero) on an axis of `seconds`.
double ReportXOfTime(double at, double seconds);
// The colour key's colour for a power in dB (0 dB a full-scale sine),
// 0x00BBGGRR as a picture is read back.
std::uint32_t ReportKeyColour(double db);

class AtomicFile;

// Encodes the picture as PNG into an open atomic file, and with
// `thumbnail` its thumbnail (report_thumbnail.h) into another, which the
// caller commits. False with "PATH: reason" in *error, or when the content
// has no leg or a leg without its analysis.
bool EncodeReportPicture(AtomicFile& file, const ReportContent& content, std::string* error,
                         AtomicFile* thumbnail = nullptr);
