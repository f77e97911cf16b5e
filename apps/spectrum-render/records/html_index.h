// index.html of an output folder: one page, whole in itself (its style and
// its few lines of script inline, nothing fetched), with a table of every
// item whose record is kept in the folder, of this run and of earlier
// ones, and of this run's items that failed. Each row shows the report's
// thumbnail and its verdict and opens the report; the rows come worst
// first, and a click on a column's header sorts them by it, those without
// its figure last either way. Without script the table reads the same,
// worst first.
#pragma once

#include <string>
#include <vector>

#include "apps/spectrum-render/records/render_record.h"

// The page for these records, as text: the rendered worst first (broken,
// degraded, good), those of one verdict by their worst leg's R (those
// without one after) and then by name; then those that failed and those
// passed over, by name.
std::string HtmlIndexPage(std::vector<RenderRecord> records);

// The records kept in the folder: every NAME.json that reads as one of
// this schema and whose report is there.
std::vector<RenderRecord> KeptRecords(const std::string& folder);

// Writes FOLDER/index.html whole or not at all, of the folder's kept
// records and `failed`. False with "PATH: reason".
bool WriteHtmlIndex(const std::string& folder, const std::vector<RenderRecord>& failed, std::string* error);
