#include "apps/spectrum-render/records/html_index.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "apps/common/atomic_file.h"
#include "apps/spectrum-render/finding_list.h"
#include "apps/spectrum-render/records/record_json.h"

namespace {

namespace fs = std::filesystem;

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A picture's link from the page, which sits in the same folder.
// A picture's name as a link beside the page: every byte but letters,
// digits and "-._~" percent-encoded, so that "#", "?", "%" and spaces in a
// name still lead to the file.
std::string Link(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : fs::path(path).filename().string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      link += c;
    } else {
      link += '%';
      link += kHex[byte >> 4];
      link += kHex[byte & 0x0F];
    }
  }
  return link;
}

std::string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A cell: what it shows and, where that is not what it sorts by, its key.
std::string Cell(const std::string& shown, const std::string& key = "", const std::string& type = "") {
  std::string cell = "<td";
  if (!key.empty()) {
    cell += " data-key=\"" + Escaped(key) + "\"";
  }
  if (!type.empty()) {
    cell += " class=\"" + type + "\"";
  }
  return cell + ">" + shown + "</td>";
}

// The RTP figures a row shows: the item's own, or a call's worst leg's.
const RecordRtp* RowRtp(const RenderRecord& r) {
  const RecordRtp* worst = r.rtp ? &*r.rtp : nullptr;
  for (const RecordLeg& leg : r.legs) {
    if (leg.rtp && (worst == nullptr || leg.rtp->lost > worst->lost)) {
      worst = &*leg.rtp;
    }
  }
  return worst;
}

// The stream of the item, or of its legs, whose jitter peaked highest.
const RecordRtp* RowJitter(const RenderRecord& r) {
  const RecordRtp* worst = r.rtp ? &*r.rtp : nullptr;
  for (const RecordLeg& leg : r.legs) {
    if (leg.rtp && (worst == nullptr || leg.rtp->jitterPeakMs > worst->jitterPeakMs)) {
      worst = &*leg.rtp;
    }
  }
  return worst;
}

const RecordQuality* RowQuality(const RenderRecord& r) {
  const RecordQuality* worst = r.quality ? &*r.quality : nullptr;
  for (const RecordLeg& leg : r.legs) {
    if (leg.quality && (worst == nullptr || leg.quality->mos < worst->mos)) {
      worst = &*leg.quality;
    }
  }
  return worst;
}

// A cell of a figure the item does not have: it sorts last either way.
std::string NoFigure() { return Cell("", "", "number"); }

std::string LossCell(const RecordRtp* rtp) {
  if (rtp == nullptr) {
    return NoFigure();
  }
  // Of the packets expected: those received once each, and those lost.
  const double received = static_cast<double>(rtp->packets - std::min(rtp->packets, rtp->duplicated));
  const double expected = received + static_cast<double>(rtp->lost);
  const double share = expected > 0 ? 100.0 * static_cast<double>(rtp->lost) / expected : 0.0;
  return Cell(std::to_string(rtp->lost) + " (" + Number("%.1f", share) + " %)", Number("%.4f", share), "number");
}

std::string JitterCell(const RecordRtp* rtp) {
  if (rtp == nullptr) {
    return NoFigure();
  }
  return "<td data-key=\"" + Number("%.4f", rtp->jitterPeakMs) + "\" class=\"number\" title=\"peak; mean " +
         Number("%.2f ms", rtp->jitterMeanMs) + "\">" + Number("%.2f ms", rtp->jitterPeakMs) + "</td>";
}

int SeverityRank(const std::string& severity) { return severity == "fault" ? 2 : severity == "warning" ? 1 : 0; }
int VerdictRank(const std::string& verdict) { return verdict == "broken" ? 0 : verdict == "degraded" ? 1 : 2; }

std::string FindingText(const RecordFinding& f) {
  return Number("%.1f s", f.at) + (f.leg.empty() ? "" : " " + Escaped(f.leg)) + ": " + Escaped(f.text);
}

// The findings the row lists, in the order and as many as the report
// lists them.
std::string FindingsCell(const std::vector<RecordFinding>& findings) {
  const FindingList<RecordFinding> list =
      ListFindings(findings, [](const RecordFinding& f) { return SeverityRank(f.severity); });
  std::string shown;
  for (const RecordFinding* f : list.listed) {
    shown += "<li class=\"" + Escaped(f->severity) + "\"><b>" + Escaped(f->severity) + "</b> " + FindingText(*f) +
             "</li>";
  }
  if (list.more != 0) {
    shown += "<li class=\"more\">\xE2\x80\xA6 and " + std::to_string(list.more) + " more (see the record)</li>";
  }
  return Cell(shown.empty() ? "" : "<ul>" + shown + "</ul>", std::to_string(findings.size()), "findings");
}

// The verdict, the deciding finding as its title. Sorting by it restores
// the page's first order (each row's data-place), failed and skipped rows
// too.
std::string VerdictCell(const RenderRecord& r) {
  std::string title;
  if (r.verdictBy && *r.verdictBy < r.findings.size()) {
    const RecordFinding& f = r.findings[*r.verdictBy];
    title = " title=\"" + Escaped(f.kind) + ", " + FindingText(f) + "\"";
  }
  return "<td class=\"verdict " + Escaped(r.verdict) + "\"" + title + ">" +
         Escaped(r.verdict) + "</td>";
}

// What names an item in its row: its pictures' name, or of an item not
// rendered, which has none, its file's and its stream's number.
std::string ShownName(const RenderRecord& r) {
  if (r.result == RecordResult::Rendered) {
    return r.name;
  }
  return fs::path(r.input).filename().string() + (r.stream != 0 ? " stream " + std::to_string(r.stream) : "");
}

std::string Row(const RenderRecord& r, std::size_t place) {
  const bool rendered = r.result == RecordResult::Rendered;
  std::string row =
      "<tr class=\"" + std::string(ResultName(r.result)) + "\" data-place=\"" + std::to_string(place) + "\">";
  const std::string report = Link(r.pictures.report);
  row += rendered ? Cell("<a href=\"" + report + "\"><img src=\"" + Link(r.pictures.thumbnail) + "\" alt=\"report of " +
                         Escaped(r.name) + "\" loading=\"lazy\"></a>")
                  : Cell("");
  const std::string file = fs::path(r.input).filename().string();
  const std::string shown = ShownName(r);
  row += Cell(rendered ? "<a href=\"" + report + "\">" + Escaped(shown) + "</a>" : Escaped(shown), shown, "name");
  // A call's kind says what became of it: "call<br>rejected 486 Busy Here".
  const bool stated = r.kind == "call" && r.sip && !r.sip->ending.empty();
  row += Cell(Escaped(r.kind) + (stated ? "<br><small>" + Escaped(r.sip->ending) + "</small>" : ""), r.kind);
  row += "<td class=\"input\" title=\"" + Escaped(r.input) + "\">" + Escaped(file) + "</td>";
  if (!rendered) {
    row += "<td colspan=\"8\" class=\"reason\">" + Escaped(r.reason) + "</td></tr>\n";
    return row;
  }
  row += VerdictCell(r);
  row += Cell(Number("%.1f s", r.seconds), Number("%.3f", r.seconds), "number");
  row += Cell(Escaped(r.sip ? r.sip->from : ""));
  row += Cell(Escaped(r.sip ? r.sip->to : ""));
  row += LossCell(RowRtp(r));
  row += JitterCell(RowJitter(r));
  const RecordQuality* quality = RowQuality(r);
  row += quality != nullptr ? Cell(Number("MOS %.2f", quality->mos) + Number("<br>(R %.0f)", quality->r),
                                   Number("%.3f", quality->mos), "number")
                            : NoFigure();
  row += FindingsCell(r.findings);
  return row + "</tr>\n";
}

// The page's first order: the items rendered worst first (broken, then
// degraded, then good), those of one verdict by their worst quality's R
// (those without one after), then by name; then those that failed and
// those passed over, by name.
bool WorseFirst(const RenderRecord& a, const RenderRecord& b) {
  const auto rank = [](const RenderRecord& r) {
    return r.result == RecordResult::Rendered ? VerdictRank(r.verdict) : r.result == RecordResult::Failed ? 3 : 4;
  };
  if (rank(a) != rank(b)) {
    return rank(a) < rank(b);
  }
  const RecordQuality* x = RowQuality(a);
  const RecordQuality* y = RowQuality(b);
  if ((x == nullptr) != (y == nullptr)) {
    return x != nullptr;
  }
  if (x != nullptr && x->r != y->r) {
    return x->r < y->r;
  }
  return ShownName(a) < ShownName(b);
}

constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>spectrum-render: index</title>
<style>
body { font: 14px/1.4 sans-serif; margin: 1em; color: #222; }
table { border-collapse: collapse; }
th, td { border-bottom: 1px solid #ccc; padding: 4px 8px; text-align: left; vertical-align: top; }
td.name, td.input { min-width: 8em; max-width: 20em; overflow-wrap: anywhere; }
td.findings { min-width: 16em; max-width: 32em; }
th { background: #eee; cursor: pointer; user-select: none; white-space: nowrap; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
td.number { text-align: right; white-space: nowrap; }
td ul { margin: 0; padding-left: 1.2em; }
td.verdict { font-weight: bold; }
td.verdict.broken, li.fault b { color: #b00; }
td.verdict.degraded, li.warning b { color: #a60; }
td.verdict.good { color: #262; }
li.info b, li.more { color: #667; }
tr.failed td { color: #a00; }
tr.skipped td { color: #666; }
img { display: block; width: 240px; border: 1px solid #999; }
</style>
</head>
<body>
<h1>spectrum-render</h1>
)";

// Sorts by the clicked column: numbers as numbers, the rest as text; a
// second click on the same column turns the order round. A row without
// the figure (an empty cell, or a reason spanning it) goes last either
// way, and rows of one key keep their order.
constexpr const char* kScript = R"(<script>
document.querySelectorAll("th").forEach(function (header, column) {
  header.addEventListener("click", function () {
    var body = document.querySelector("tbody");
    var rows = Array.prototype.slice.call(body.rows);
    var up = header.getAttribute("aria-sort") !== "ascending";
    var number = header.classList.contains("number");
    var cellOf = function (row) {
      for (var i = 0, at = 0; i < row.cells.length; at += row.cells[i].colSpan, ++i) {
        if (column < at + row.cells[i].colSpan) {
          return row.cells[i].classList.contains("reason") ? null : row.cells[i];
        }
      }
      return null;
    };
    var firstOrder = header.classList.contains("first-order");
    var key = function (row) {
      if (firstOrder) return Number(row.getAttribute("data-place"));
      var cell = cellOf(row);
      if (!cell) return null;
      var text = cell.hasAttribute("data-key") ? cell.getAttribute("data-key") : cell.textContent;
      if (text === "") return null;
      if (!number) return text.toLowerCase();
      var value = parseFloat(text);
      return isNaN(value) ? null : value;
    };
    var keyed = rows.map(function (row) {
      return { row: row, key: key(row), place: Number(row.getAttribute("data-place")) };
    });
    keyed.sort(function (a, b) {
      if (a.key === null || b.key === null) {
        return a.key === b.key ? a.place - b.place : a.key === null ? 1 : -1;
      }
      var order = a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
      return order !== 0 ? (up ? order : -order) : a.place - b.place;
    });
    document.querySelectorAll("th").forEach(function (other) { other.removeAttribute("aria-sort"); });
    header.setAttribute("aria-sort", up ? "ascending" : "descending");
    keyed.forEach(function (entry) { body.appendChild(entry.row); });
  });
});
</script>
)";

}  // namespace

std::string HtmlIndexPage(std::vector<RenderRecord> records) {
  std::stable_sort(records.begin(), records.end(), WorseFirst);
  std::string page = kHead;
  page += "<p>" + std::to_string(records.size()) + " item" + (records.size() == 1 ? "" : "s") +
          ", the worst first. Each row opens its report; a click on a heading sorts by it.</p>\n";
  page += "<table>\n<thead><tr><th>Report</th><th>Name</th><th>Kind</th><th>Input</th>"
          "<th class=\"number first-order\" aria-sort=\"ascending\">Verdict</th><th class=\"number\">Duration</th>"
          "<th>From</th><th>To</th><th class=\"number\">Lost</th><th class=\"number\">Jitter</th>"
          "<th class=\"number\">Quality</th><th class=\"number\">Findings</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    page += Row(records[i], i);
  }
  return page + "</tbody>\n</table>\n" + kScript + "</body>\n</html>\n";
}

std::vector<RenderRecord> KeptRecords(const std::string& folder) {
  std::vector<RenderRecord> records;
  std::error_code code;
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    const std::string name = it->path().filename().string();
    RenderRecord record;
    std::string error;
    // A record whose report has since been removed would give a row of
    // broken links: it is left out.
    if (name[0] != '.' && it->path().extension() == ".json" && ReadRecordFile(it->path().string(), &record, &error) &&
        record.result == RecordResult::Rendered &&
        fs::exists(fs::path(folder) / fs::path(record.pictures.report).filename(), code)) {
      records.push_back(record);
    }
  }
  return records;
}

bool WriteHtmlIndex(const std::string& folder, const std::vector<RenderRecord>& failed, std::string* error) {
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) {
    *error = folder + ": " + code.message();
    return false;
  }
  std::vector<RenderRecord> records = KeptRecords(folder);
  records.insert(records.end(), failed.begin(), failed.end());
  const std::string page = HtmlIndexPage(records);
  AtomicFile file(folder + "/index.html");
  if (!file.Open() || !file.Write(page.data(), page.size()) || !file.Commit()) {
    *error = file.error();
    return false;
  }
  return true;
}
