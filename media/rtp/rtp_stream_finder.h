// The RTP streams among the UDP datagrams of a capture as it is scanned:
// each stream's packets counted by payload type, its receive statistics,
// the packets its playout would take too late and those the capture cut,
// its telephone events, what the capture's RTCP said of it, and, where the
// scan keeps an index, the places of its frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "media/capture/capture_index.h"
#include "media/capture/frame_observer.h"
#include "media/rtp/capture_stream.h"
#include "media/rtp/capture_streams.h"
#include "media/rtp/rtcp_collector.h"
#include "media/rtp/rtp_packet.h"
#include "media/rtp/rtp_stream.h"
#include "media/rtp/telephone_event.h"

class CaptureObserver;

// Streams with fewer packets than this are taken for stray UDP.
constexpr std::uint64_t kMinStreamPackets = 4;

class RtpStreamFinder : public FrameObserver {
 public:
  // With an index, each stream's frames are noted in a list of its own
  // there; an observer is told of each stream as its first packet is
  // read.
  RtpStreamFinder(std::shared_ptr<CaptureIndex> index, CaptureObserver* observer)
      : index_(std::move(index)), observer_(observer) {}

  void Datagram(const UdpDatagram& datagram, const FramePlace& frame) override;
  void Segment(const TcpSegment&, const FramePlace&) override {}
  bool takesSegments() const override { return false; }

  // After the last frame: the streams of enough packets that pass source
  // validation, in the order they first appeared, into `scan`, with
  // their telephone events and their RTCP figures; the packets of the
  // others, and the datagrams that are not RTP (RTCP among them), counted
  // as no stream's, and the RTP packets that do not parse as malformed.
  void Finish(CaptureScan* scan);

 private:
  // The number of the packet's stream, which its first packet starts.
  std::size_t StreamOf(const RtpStreamKey& key, double seconds);
  void Take(std::size_t number, const RtpPacket& packet, const FramePlace& frame);
  // Whether the packet is audio for the jitter and lateness (RtpTimed):
  // not comfort noise, nor of a dynamic payload type whose packets have
  // all been telephone-events so far.
  bool Timed(std::size_t number, const RtpPacket& packet) const;

  std::shared_ptr<CaptureIndex> index_;
  CaptureObserver* observer_;
  std::unordered_map<RtpStreamKey, std::size_t, RtpStreamKeyHash> found_;
  std::vector<CaptureStream> streams_;
  // The playout each stream's audio will have, counted through for the
  // packets that come too late for it.
  std::vector<RtpPlayout> playouts_;
  // Each stream's dynamic payload types, decoded as telephone-events in
  // case they are.
  std::vector<std::map<std::uint8_t, TelephoneEventDecoder>> events_;
  RtcpCollector rtcp_;
  std::uint64_t notRtp_ = 0;
  std::uint64_t malformed_ = 0;
};
