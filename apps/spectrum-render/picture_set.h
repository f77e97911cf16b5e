// An item's pictures and record, which take their names together or not
// at all: each is written into a temporary file, and only when every one
// is written and on the disk, and every name is free to be taken, do they
// all take their names. A failure, or an exception on the way, leaves
// every earlier file of those names as it was; only a rename that fails
// for a reason no check foresaw (the folder changed meanwhile) leaves the
// set part-replaced. Pictures written along the way (--frames) are taken
// back when the set is never committed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/common/atomic_file.h"
#include "apps/spectrum-render/report/report_picture.h"

class PictureSet {
 public:
  PictureSet() = default;
  PictureSet(const PictureSet&) = delete;
  PictureSet& operator=(const PictureSet&) = delete;
  // Takes back what was written along the way, unless committed.
  ~PictureSet();

  // A new file of the set, opened; null with the reason when it cannot be.
  AtomicFile* Add(const std::string& path, std::string* error);
  bool AddPng(const std::string& path, const ViewPixels& view, std::string* error);
  bool AddText(const std::string& path, const std::string& text, std::string* error);
  // A file already written under its name, removed unless the set is
  // committed.
  void Written(const std::string& path) { written_.push_back(path); }

  // Every file takes its name; false with the reason, or "stopped" when a
  // stop signal came before the first did.
  bool Commit(std::string* error);

 private:
  std::vector<std::unique_ptr<AtomicFile>> files_;
  std::vector<std::string> written_;
  bool committed_ = false;
};
