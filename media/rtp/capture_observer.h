// What a capture holds besides RTP, handed on as the capture is read:
// every UDP datagram (RTP's too, and those put together from IP
// fragments) and every TCP segment, each with its
// capture time, for the signalling that sets calls up; and each RTP
// stream the scan finds, when its first packet is read.
#pragma once

#include "media/capture/frame_observer.h"
#include "media/capture/packet_parser.h"
#include "media/rtp/rtp_stream.h"

class CaptureObserver {
 public:
  virtual ~CaptureObserver() = default;
  // A UDP datagram, valid for the call only.
  virtual void Datagram(const UdpDatagram& datagram, double seconds) = 0;
  // A TCP segment, valid for the call only.
  virtual void Segment(const TcpSegment& segment, double seconds) = 0;
  // An RTP stream's first packet, read after its frame's datagram was
  // handed on.
  virtual void Stream(const RtpStreamKey& key, double seconds) = 0;
};

// The frames of a scan handed on to a capture observer: each datagram and
// segment with its frame's capture time.
class ObservedFrames : public FrameObserver {
 public:
  explicit ObservedFrames(CaptureObserver& observer) : observer_(observer) {}
  void Datagram(const UdpDatagram& datagram, const FramePlace& frame) override;
  void Segment(const TcpSegment& segment, const FramePlace& frame) override;
  // Handed on as a datagram of its own.
  void Reassembled(const UdpDatagram& datagram, double seconds) override;

 private:
  CaptureObserver& observer_;
};
