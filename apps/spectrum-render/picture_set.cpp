/*
 * Gathers a run's output files and publishes them as a set. Add opens a file and keeps it in
 * files_, and AddPng and AddText fill it. Commit then finishes, checks and publishes in separate
 * passes, stopping at the first failure.
 */
#include "apps/spectrum-render/picture_set.h"

#include <cstdio>

#include "apps/common/png_image.h"
#include "apps/spectrum-render/stop_signal.h"

PictureSet::~PictureSet() {
  if (!committed_) {
    for (const std::string& path : written_) {
      std::remove(path.c_str());
    }
  }
}

AtomicFile* PictureSet::Add(const std::string& path, std::string* error) {
  files_.push_back(std::make_unique<AtomicFile>(path));
  if (!files_.back()->Open()) {
    *error = files_.back()->error();
    return nullptr;
  }
  // files_ owns the heap object, so the pointer stays good as more files are added.
  return files_.back().get();
}

bool PictureSet::AddPng(const std::string& path, const ViewPixels& view, std::string* error) {
  AtomicFile* file = Add(path, error);
  return file != nullptr && EncodePng(*file, view.pixels, view.width, view.height, error);
}

bool PictureSet::AddText(const std::string& path, const std::string& text, std::string* error) {
  AtomicFile* file = Add(path, error);
  // The comma stores the file's error, then yields false.
  return file != nullptr && (file->Write(text.data(), text.size()) || (*error = file->error(), false));
}

bool PictureSet::Commit(std::string* error) {
  for (const auto& file : files_) {
    if (!file->Finish()) {
      *error = file->error();
      return false;
    }
  }
  // Checked in a pass of its own, so a failure here comes before any file is published.
  for (const auto& file : files_) {
    if (!file->CanPublish()) {
      *error = file->error();
      return false;
    }
  }
  // The last moment a stop signal can keep the set from its names.
  if (StopSignal() != 0) {
    *error = "stopped";
    return false;
  }
  for (const auto& file : files_) {
    if (!file->Publish()) {
      *error = file->error();
      return false;
    }
  }
  committed_ = true;
  return true;
}
