// What a scan of a capture hands on as it reads the frames: each frame's
// UDP datagram or TCP segment, with the frame's capture time and, where
// the reading knows it, its place in the file.
#pragma once

#include "media/capture/frame_places.h"
#include "media/capture/packet_parser.h"

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // A frame's UDP datagram, valid for the call only; `frame` holds the
  // frame's time and place, to be noted as the place of a list.
  virtual void Datagram(const UdpDatagram& datagram, const FramePlace& frame) = 0;
  // A UDP datagram put together from IP fragments, valid for the call
  // only: no one frame's, it has no place to be read again at; `seconds`
  // is the capture time of the fragment that completed it. Unless taken,
  // it is let by.
  virtual void Reassembled(const UdpDatagram& datagram, double seconds) {
    (void)datagram;
    (void)seconds;
  }
  // A frame's TCP segment, or one put together from IP fragments (with
  // the place of the fragment that completed it), valid for the call
  // only.
  virtual void Segment(const TcpSegment& segment, const FramePlace& frame) = 0;
  // Whether it is handed TCP segments: frames are taken apart as TCP only
  // when an observer is.
  virtual bool takesSegments() const { return true; }
};
