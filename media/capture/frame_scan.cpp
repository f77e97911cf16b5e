/*
 * Drives one pass over a capture: each frame is counted, parsed and handed to the observers, with
 * fragments going by way of the reassembly. Open comes first, then Add for each observer, then
 * Run, which leaves the counts, any warning and the index's layout behind it. Observers are held
 * as bare pointers and must live until Run returns.
 */
#include "media/capture/frame_scan.h"

bool FrameScan::Open(const std::string& path, std::string* error, CaptureReading reading) {
  if (!capture_.Open(path, error, reading)) {
    return false;
  }
  if (capture_.placed()) {
    index_ = std::make_shared<CaptureIndex>(path);
  }
  return true;
}

bool FrameScan::Open(std::FILE* file, std::string* error) { return capture_.Open(file, error); }

void FrameScan::Add(FrameObserver& observer) {
  observers_.push_back(&observer);
  segments_ = segments_ || observer.takesSegments();
}

void FrameScan::Run() {
  CapturedFrameView frame;
  while (capture_.Next(&frame)) {
    ++counts_.frames;
    // Expiry comes before the frame is handed on, so a late fragment starts a new datagram instead
    // of completing a stale one.
    fragmented_.Expire(frame.seconds);
    Hand(frame);
  }
  fragmented_.Finish();
  counts_.fragments = fragmented_.counts();
  if (!capture_.error().empty()) {
    warning_ = std::string(capture_.truncated() ? "the capture breaks off (" : "the capture is damaged (") +
               capture_.error() + "); the packets before were read";
  }
  if (index_ != nullptr) {
    index_->SetLayout(capture_.Layout());
  }
}

void FrameScan::Hand(const CapturedFrameView& frame) {
  if (!frame.known) {
    ++counts_.notUdp;  // of a link layer that is not read
    return;
  }
  const FramePlace place{frame.offset, frame.untimed, frame.seconds};
  UdpDatagram datagram;
  const PacketFault fault = ParseFrame(frame.link, frame.bytes, frame.size, &datagram, frame.wire);
  if (fault == PacketFault::None) {
    for (FrameObserver* observer : observers_) {
      observer->Datagram(datagram, place);
    }
    return;
  }
  if (fault == PacketFault::Fragment) {
    ++counts_.notUdp;
    fragmented_.Take(frame, place, observers_);
    return;
  }
  if (fault == PacketFault::NotUdp || fault == PacketFault::TooDeep) {
    ++counts_.notUdp;
  } else {
    ++counts_.malformed;
  }
  // Malformed frames are tried as TCP too; a segment found here leaves its frame counted as it was
  // above.
  TcpSegment segment;
  if (segments_ && ParseTcpFrame(frame.link, frame.bytes, frame.size, &segment, frame.wire) == PacketFault::None) {
    for (FrameObserver* observer : observers_) {
      if (observer->takesSegments()) {
        observer->Segment(segment, place);
      }
    }
  }
}
