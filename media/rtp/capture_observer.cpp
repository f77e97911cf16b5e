#include "media/rtp/capture_observer.h"

void ObservedFrames::Datagram(const UdpDatagram& datagram, const FramePlace& frame) {
  observer_.Datagram(datagram, frame.seconds);
}

void ObservedFrames::Reassembled(const UdpDatagram& datagram, double seconds) {
  observer_.Datagram(datagram, seconds);
}

void ObservedFrames::Segment(const TcpSegment& segment, const FramePlace& frame) {
  observer_.Segment(segment, frame.seconds);
}
