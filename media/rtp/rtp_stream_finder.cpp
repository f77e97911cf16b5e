#include "media/rtp/rtp_stream_finder.h"

#include <algorithm>

#include "media/rtp/capture_observer.h"
#include "media/rtp/rtcp_packet.h"

namespace {

constexpr std::uint8_t kFirstDynamicPayload = 96;

}  // namespace

void RtpStreamFinder::Datagram(const UdpDatagram& datagram, const FramePlace& frame) {
  RtpPacket packet;
  const PacketFault fault = ParseRtpDatagram(datagram, &packet);
  if (fault == PacketFault::NotRtp) {
    ++notRtp_;
    if (IsRtcp(datagram.payload, datagram.size)) {
      rtcp_.Add(datagram, frame.seconds);
    }
    return;
  }
  if (fault != PacketFault::None) {
    ++malformed_;
    return;
  }
  Take(StreamOf(RtpStreamKey{datagram.source, datagram.destination, packet.ssrc}, frame.seconds), packet, frame);
}

std::size_t RtpStreamFinder::StreamOf(const RtpStreamKey& key, double seconds) {
  const auto at = found_.find(key);
  if (at != found_.end()) {
    return at->second;
  }
  const std::size_t number = streams_.size();
  found_.emplace(key, number);
  CaptureStream stream;
  stream.key = key;
  if (index_ != nullptr) {
    stream.index = index_;
    stream.frameList = index_->places().AddList();
  }
  stream.first = seconds;
  stream.last = seconds;
  streams_.push_back(stream);
  playouts_.emplace_back(RtpOutput::MuLaw, kReorderWindow);
  events_.emplace_back();
  if (observer_ != nullptr) {
    observer_->Stream(key, seconds);
  }
  return number;
}

void RtpStreamFinder::Take(std::size_t number, const RtpPacket& packet, const FramePlace& frame) {
  const double seconds = frame.seconds;
  CaptureStream& stream = streams_[number];
  stream.first = std::min(stream.first, seconds);
  stream.last = std::max(stream.last, seconds);
  if (index_ != nullptr) {
    index_->places().Add(stream.frameList, frame);
  }
  ++stream.payloadTypes[packet.payloadType];
  stream.cut += packet.captured < packet.size ? 1 : 0;
  const RtpArrival place = stream.statistics.Arrived(packet.sequence, packet.timestamp, seconds, Timed(number, packet));
  // An event the capture cut is left out, so that the others are still
  // recognised and decoded.
  if (packet.payloadType >= kFirstDynamicPayload && !place.duplicate && packet.captured == packet.size) {
    events_[number][packet.payloadType].Add(packet.timestamp, packet.payload, packet.captured, seconds);
  }
  // Only counted through: the payload is not kept.
  RtpPlayout& playout = playouts_[number];
  playout.Add(place, packet.payloadType, packet.timestamp, packet.payload, 0, seconds);
  playout.Release(false, nullptr);
  stream.late = playout.late();
}

bool RtpStreamFinder::Timed(std::size_t number, const RtpPacket& packet) const {
  if (packet.payloadType < kFirstDynamicPayload) {
    return RtpTimed(packet.payloadType, -1);
  }
  const auto decoder = events_[number].find(packet.payloadType);
  if (decoder != events_[number].end() && !decoder->second.eventsOnly()) {
    return true;  // audio, or anything but events
  }
  // A packet the capture cut is judged by its length on the wire.
  TelephoneEventPayload event;
  const bool shaped = packet.captured == packet.size ? ParseTelephoneEvent(packet.payload, packet.captured, &event)
                                                     : packet.size == kTelephoneEventSize;
  return !shaped;
}

void RtpStreamFinder::Finish(CaptureScan* scan) {
  scan->notRtp += notRtp_;
  scan->malformed += malformed_;
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    CaptureStream& stream = streams_[i];
    for (const auto& [payloadType, decoder] : events_[i]) {
      if (decoder.recognised() && stream.telephoneEvents < 0) {
        stream.telephoneEvents = payloadType;
        for (const DtmfEvent& event : decoder.events()) {
          (IsKeyEvent(event.event) ? stream.dtmf : stream.tones).push_back(event);
        }
      }
    }
    stream.rtcp = rtcp_.FiguresOf(stream.key);
    if (stream.statistics.packets() >= kMinStreamPackets && stream.statistics.validated()) {
      scan->streams.push_back(std::move(stream));
    } else {
      scan->notRtp += stream.statistics.packets();
    }
  }
}
