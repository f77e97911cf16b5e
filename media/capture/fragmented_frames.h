// The frames of a scan that are IP fragments, put together again and the
// datagrams they make handed to the scan's observers: a UDP datagram as
// reassembled (it has no one frame's place to be read again at), a TCP
// segment as a segment of the frame that completed it.
#pragma once

#include <vector>

#include "media/capture/capture_file.h"
#include "media/capture/frame_observer.h"
#include "media/capture/ip_reassembly.h"

class FragmentedFrames {
 public:
  // A frame that ParseFrame found to be a fragment.
  void Take(const CapturedFrameView& frame, const FramePlace& place, const std::vector<FrameObserver*>& observers);
  // Before each frame: drops what has waited too long.
  void Expire(double seconds) { reassembly_.Expire(seconds); }
  // After the last frame.
  void Finish() { reassembly_.Finish(); }

  const FragmentCounts& counts() const { return reassembly_.counts(); }

 private:
  IpReassembly reassembly_;
};
