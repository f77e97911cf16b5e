/*
 * Feeds fragments to the reassembly and, when one completes a datagram, parses the whole packet as
 * UDP and, failing that, as TCP. It is parsed as raw IP because the reassembly keeps no link
 * header. The bytes belong to the reassembly, and the next fragment may overwrite them.
 */
#include "media/capture/fragmented_frames.h"

void FragmentedFrames::Take(const CapturedFrameView& frame, const FramePlace& place,
                            const std::vector<FrameObserver*>& observers) {
  const std::uint8_t* packet = nullptr;
  std::size_t size = 0;
  if (ParseFragmentFrame(frame.link, frame.bytes, frame.size, &packet, &size, frame.wire) != PacketFault::Fragment ||
      !reassembly_.Add(packet, size, frame.seconds)) {
    return;
  }
  const std::vector<std::uint8_t>& whole = reassembly_.whole();
  UdpDatagram datagram;
  if (ParseFrame(LinkLayer::RawIp, whole.data(), whole.size(), &datagram) == PacketFault::None) {
    for (FrameObserver* observer : observers) {
      observer->Reassembled(datagram, frame.seconds);
    }
    return;
  }
  TcpSegment segment;
  if (ParseTcpFrame(LinkLayer::RawIp, whole.data(), whole.size(), &segment) == PacketFault::None) {
    for (FrameObserver* observer : observers) {
      if (observer->takesSegments()) {
        observer->Segment(segment, place);
      }
    }
  }
}
