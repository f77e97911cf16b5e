/*
 * Decides whether an item's earlier rendering can stand. It works out the record the item would
 * get now, reads back the one on disk, and compares the two. Then it checks that each file named
 * is a regular file no older than the input. Any doubt gives no record.
 */
#include "apps/spectrum-render/records/kept_record.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "apps/spectrum-render/records/record_json.h"

namespace {

bool NotOlder(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

}  // namespace

std::optional<RenderRecord> KeptRecord(const RenderItem& item, const RenderOptions& options) {
  struct stat input = {};
  // A demo or standard input has no file whose time could be compared.
  if (item.demo || item.path == "-" || stat(item.path.c_str(), &input) != 0 || !S_ISREG(input.st_mode)) {
    return std::nullopt;
  }
  const RenderRecord expected = ItemRecord(item, options);
  const RecordPictures& p = expected.pictures;
  RenderRecord kept;
  std::string error;
  if (p.record.empty() || !ReadRecordFile(p.record, &kept, &error) || kept.result != RecordResult::Rendered ||
      kept.input != item.path || kept.name != item.name || kept.stream != item.streamNumber ||
      kept.kind != expected.kind || kept.pictures.report != p.report || kept.settings != expected.settings) {
    return std::nullopt;
  }
  // The views are one pair, or a pair for each leg of an item of several,
  // as the record lists them.
  std::vector<std::string> pictures{p.report, p.contact, p.thumbnail, p.record};
  // The kept record only tells which form the views take; a single pair's paths come from the
  // expected record, the legs' from the kept one.
  if (!kept.pictures.spectrum.empty()) {
    pictures.push_back(p.spectrum);
    pictures.push_back(p.level);
  } else if (kept.legs.empty()) {
    return std::nullopt;
  } else {
    for (const RecordLeg& leg : kept.legs) {
      pictures.push_back(leg.spectrum);
      pictures.push_back(leg.level);
    }
  }
  for (const std::string& path : pictures) {
    struct stat picture = {};
    // An empty path names no file and is passed over.
    if (!path.empty() && (stat(path.c_str(), &picture) != 0 || !S_ISREG(picture.st_mode) ||
                          !NotOlder(picture.st_mtim, input.st_mtim))) {
      return std::nullopt;
    }
  }
  return kept;
}
