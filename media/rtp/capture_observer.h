// What a capture holds besides RTP, handed on as the capture is read:
// every UDP datagram (RTP's too) and every TCP segment, each with its
// capture time, for the signalling that sets calls up; and each RTP
// stream the scan finds, when its first packet is read.
#pragma once

#include "media/capture/capture_file.h"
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

// Hands the frame to the observer: `datagram` as the frame's UDP datagram
// when it has a payload, else the frame's TCP segment, if it is one.
void ObserveFrame(CaptureObserver& observer, const CapturedFrameView& frame, const UdpDatagram& datagram);
