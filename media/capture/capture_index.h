// A capture scanned once, with each stream's frames noted by their place,
// so that a stream's frames are read again from those places alone rather
// than by reading the whole capture for each stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/capture/capture_file.h"
#include "media/capture/frame_places.h"

class CaptureIndex {
 public:
  // Of the capture at `path`, which each reading of frames opens again
  // for itself: a run over many captures holds no descriptor for those
  // not being read.
  explicit CaptureIndex(std::string path) : path_(std::move(path)) {}
  CaptureIndex(const CaptureIndex&) = delete;
  CaptureIndex& operator=(const CaptureIndex&) = delete;

  // Filled in while the capture is scanned, read only after.
  FramePlaces& places() { return places_; }
  // The layout of the file as the scan's reading left it (pcapng
  // sections are known once they have been read).
  void SetLayout(CaptureLayout layout) { layout_ = std::move(layout); }

  // The frames of one list, read at their places through a descriptor of
  // their own; null with the reason when the file cannot be opened. Any
  // number may be open and read at once, each from one thread.
  std::unique_ptr<CapturedFrames> Frames(std::size_t list, std::string* error) const;

 private:
  class ListFrames;

  const std::string path_;
  CaptureLayout layout_;
  FramePlaces places_;
};
