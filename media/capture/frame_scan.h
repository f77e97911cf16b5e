// A capture's frames read once, placed or plain: each frame taken apart
// down to its UDP datagram or, failing that, its TCP segment and handed
// to the observers in the order they were added; IP fragments put
// together again (fragmented_frames.h); frames of other protocols and
// malformed ones are counted, and a capture that breaks off
// or is damaged is warned of once. Read placed, the scan keeps an index of
// the capture for its observers to note frames in, to be read again there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/capture/capture_file.h"
#include "media/capture/capture_index.h"
#include "media/capture/fragmented_frames.h"
#include "media/capture/frame_observer.h"

struct FrameCounts {
  std::uint64_t frames = 0;
  // Frames of other protocols (TCP's too), IP fragments, frames nested in
  // more encapsulations than are read, and frames of a link layer that is
  // not read.
  std::uint64_t notUdp = 0;
  std::uint64_t malformed = 0;  // frames shorter than their headers say
  FragmentCounts fragments;     // the IP fragments among notUdp, and the datagrams they made
};

class FrameScan {
 public:
  // The capture at `path`; false with a one-line reason when it cannot be
  // opened.
  bool Open(const std::string& path, std::string* error, CaptureReading reading);
  // A capture in an open file at its start, which the scan then owns;
  // read plain.
  bool Open(std::FILE* file, std::string* error);

  // Where the frames can be noted for reading again: set once the capture
  // is open, when it is read placed; null when it is read plain. Its
  // layout is filled in after the last frame.
  const std::shared_ptr<CaptureIndex>& index() const { return index_; }

  // Hands the frames to `observer` too, after those added before; it is
  // used until Run returns.
  void Add(FrameObserver& observer);

  // Reads every frame of the open capture, handing each on.
  void Run();

  const FrameCounts& counts() const { return counts_; }
  // Empty, or that the capture breaks off or is damaged and why; the
  // frames before were read.
  const std::string& warning() const { return warning_; }

 private:
  void Hand(const CapturedFrameView& frame);

  CaptureFile capture_;
  std::shared_ptr<CaptureIndex> index_;
  std::vector<FrameObserver*> observers_;
  bool segments_ = false;  // whether any observer takes TCP segments
  FragmentedFrames fragmented_;
  FrameCounts counts_;
  std::string warning_;
};
