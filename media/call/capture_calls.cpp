#include "media/call/capture_calls.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "media/rtp/capture_observer.h"
#include "media/rtp/rtcp_packet.h"
#include "media/rtp/rtp_packet.h"
#include "media/rtp/rtp_stream.h"
#include "media/sip/call_tracker.h"
#include "media/sip/sip_duplicates.h"
#include "media/sip/sip_message.h"
#include "media/sip/sip_tcp_reassembly.h"

namespace {

constexpr std::uint16_t kSipPort = 5060;

// A stream's key as the calls see it: the call offered the address it
// was sent to when the key first appeared, in RTP or in RTCP read as RTP,
// and when the first RTP packet and any such RTCP were seen.
struct StreamSeen {
  double first = 0.0;
  double last = 0.0;
  std::string callId;
  bool towardsCaller = false;
};

class CallObserver : public CaptureObserver {
 public:
  CallObserver()
      : tcp_([this](const Endpoint& source, const Endpoint& destination, const char* bytes, std::size_t size,
                    double seconds) { Message(source, destination, bytes, size, SipTransport::Stream, seconds); }) {}

  void Datagram(const UdpDatagram& datagram, double seconds) override {
    const std::uint8_t* bytes = datagram.payload;
    if (datagram.size > 0 && (bytes[0] >> 6) == 2) {
      // RTP is the scan's, and its streams are told of by Stream.
      if (IsRtcp(bytes, datagram.size)) {
        Rtcp(datagram, seconds);
      }
      return;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    const bool sipPort = datagram.source.port == kSipPort || datagram.destination.port == kSipPort;
    if (!(sipPort || LooksLikeSipStart(text, datagram.size)) || datagram.size == 0) {
      return;
    }
    if (IsSipKeepAlive(text, datagram.size)) {
      ++keepAlives_;
      return;
    }
    if (duplicates_.Copy(datagram.source, datagram.destination, text, datagram.size, seconds)) {
      return;  // the capture's second copy of a frame
    }
    Message(datagram.source, datagram.destination, text, datagram.size, SipTransport::Datagram, seconds);
  }

  void Segment(const TcpSegment& segment, double seconds) override { tcp_.Add(segment, seconds); }

  void Stream(const RtpStreamKey& key, double seconds) override { Seen(key, seconds); }

  const CallTracker& tracker() const { return tracker_; }
  const std::map<RtpStreamKey, StreamSeen>& seen() const { return seen_; }
  std::uint64_t messages() const { return messages_; }
  std::uint64_t errors() const { return errors_; }
  std::uint64_t keepAlives() const { return keepAlives_ + tcp_.keepAlives(); }
  std::uint64_t duplicates() const { return duplicates_.copies(); }
  const std::string& firstError() const { return firstError_; }

 private:
  // RTCP that parses as RTP counts to the stream of the key it would have
  // as RTP.
  void Rtcp(const UdpDatagram& datagram, double seconds) {
    RtpPacket packet;
    if (ParseRtp(datagram.payload, datagram.size, &packet, datagram.wireSize) == PacketFault::None) {
      Seen(RtpStreamKey{datagram.source, datagram.destination, packet.ssrc}, seconds);
    }
  }

  void Seen(const RtpStreamKey& key, double seconds) {
    const auto [at, added] = seen_.try_emplace(key);
    StreamSeen& stream = at->second;
    if (added) {
      stream.first = seconds;
      if (const std::string* callId = tracker_.OfferedTo(key.destination, &stream.towardsCaller)) {
        stream.callId = *callId;
      }
    }
    stream.first = std::min(stream.first, seconds);
    stream.last = std::max(stream.last, seconds);
  }

  void Message(const Endpoint& source, const Endpoint& destination, const char* bytes, std::size_t size,
               SipTransport transport, double seconds) {
    SipMessage message;
    std::string error;
    if (!ParseSipMessage(bytes, size, transport, &message, &error)) {
      if (errors_++ == 0) {
        firstError_ = "SIP from " + EndpointName(source) + ": " + error;
      }
      return;
    }
    ++messages_;
    tracker_.Add(message, source, destination, seconds);
  }

  CallTracker tracker_;
  SipTcpReassembly tcp_;
  SipDuplicates duplicates_;
  std::map<RtpStreamKey, StreamSeen> seen_;
  std::uint64_t messages_ = 0;
  std::uint64_t errors_ = 0;
  std::uint64_t keepAlives_ = 0;
  std::string firstError_;
};

// Where a stream was placed: the call (by its dialog's index) and the
// side that sent it, or none.
struct Placement {
  int call = -1;
  int side = 0;          // 0: the caller's, sent to the callee
  bool latched = false;  // placed as the reverse of a stream placed by its offer
};

// The legs of the dialogs' calls among the scan's streams. A stream is
// first a leg of the call whose side offered the address it was sent to.
// Then, as NAT and symmetric RTP leave media: a stream sent back along
// such a leg's path (from its destination to its source) is the other
// side's leg; and one sent to the port a side offered at another address,
// from the other side's offered address or from where a reversed leg to
// that side was sent, is the other side's leg. These take only streams
// of no call, each during its call, and none that could be a leg of two
// calls or sides.
class LegMatcher {
 public:
  LegMatcher(const std::vector<SipDialog>& dialogs, const std::vector<CaptureStream>& streams)
      : dialogs_(dialogs), streams_(streams), placed_(streams.size()) {
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
      byId_[dialogs[i].callId] = static_cast<int>(i);
    }
  }

  // The stream was sent to an address the call's side offered.
  void Offered(std::size_t stream, const std::string& callId, bool towardsCaller) {
    const auto call = byId_.find(callId);
    if (call != byId_.end()) {
      placed_[stream] = Placement{call->second, towardsCaller ? 1 : 0, false};
    }
  }

  // Places the streams left over as NAT leaves them.
  void Latched() {
    ends_ = Ends();
    std::map<std::pair<Endpoint, Endpoint>, std::set<std::pair<int, int>>> paths;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (placed_[i].call >= 0) {
        paths[{streams_[i].key.source, streams_[i].key.destination}].insert({placed_[i].call, placed_[i].side});
      }
    }
    std::vector<Placement> reversed = placed_;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      const auto back = paths.find({streams_[i].key.destination, streams_[i].key.source});
      if (placed_[i].call < 0 && back != paths.end()) {
        std::set<std::pair<int, int>> places;
        for (const auto& [call, side] : back->second) {
          if (During(i, call)) {
            places.insert({call, 1 - side});
          }
        }
        reversed[i] = Only(places, true);
      }
    }
    placed_ = reversed;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (placed_[i].latched) {
        latchedTo_.insert({placed_[i].call, 1 - placed_[i].side, streams_[i].key.destination});
      }
    }
    offeredPorts_ = OfferedPorts();
    std::vector<Placement> moved = placed_;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (placed_[i].call < 0) {
        moved[i] = Only(PortPlaces(i), false);
      }
    }
    placed_ = moved;
  }

  // The streams each side of each call sent, the caller's first, in the
  // capture's order.
  std::vector<std::array<std::vector<std::size_t>, 2>> Legs() const {
    std::vector<std::array<std::vector<std::size_t>, 2>> legs(dialogs_.size());
    for (std::size_t i = 0; i < placed_.size(); ++i) {
      if (placed_[i].call >= 0) {
        legs[static_cast<std::size_t>(placed_[i].call)][static_cast<std::size_t>(placed_[i].side)].push_back(i);
      }
    }
    return legs;
  }

 private:
  static Placement Only(const std::set<std::pair<int, int>>& places, bool latched) {
    return places.size() == 1 ? Placement{places.begin()->first, places.begin()->second, latched} : Placement{};
  }

  // Each call's end: its dialog's, or its streams' last packet after it.
  std::vector<double> Ends() const {
    std::vector<double> ends;
    for (const SipDialog& dialog : dialogs_) {
      ends.push_back(dialog.end);
    }
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      if (placed_[i].call >= 0) {
        double& end = ends[static_cast<std::size_t>(placed_[i].call)];
        end = std::max(end, streams_[i].last);
      }
    }
    return ends;
  }

  // Whether the stream ran while the call did.
  bool During(std::size_t stream, int call) const {
    return streams_[stream].last >= dialogs_[static_cast<std::size_t>(call)].start &&
           streams_[stream].first <= ends_[static_cast<std::size_t>(call)];
  }

  // The calls and sides whose leg the stream would be as sent to the port
  // the other side offered (at another address: a stream sent to an
  // offered address was placed by its offer).
  std::set<std::pair<int, int>> PortPlaces(std::size_t stream) const {
    const RtpStreamKey& key = streams_[stream].key;
    std::set<std::pair<int, int>> places;
    const auto [from, to] = offeredPorts_.equal_range(key.destination.port);
    for (auto at = from; at != to; ++at) {
      const auto [call, side] = at->second;
      const SipDialog& dialog = dialogs_[static_cast<std::size_t>(call)];
      const CallSide& sender = side == 0 ? dialog.caller : dialog.callee;
      const bool source = Has(sender.media, key.source) || latchedTo_.count({call, side, key.source}) != 0;
      if (source && During(stream, call)) {
        places.insert({call, side});
      }
    }
    return places;
  }

  // Each port a side offered, and the call and side that would send to it.
  std::multimap<std::uint16_t, std::pair<int, int>> OfferedPorts() const {
    std::multimap<std::uint16_t, std::pair<int, int>> ports;
    for (int call = 0; call < static_cast<int>(dialogs_.size()); ++call) {
      for (int side = 0; side < 2; ++side) {
        const SipDialog& dialog = dialogs_[static_cast<std::size_t>(call)];
        std::set<std::uint16_t> offered;
        for (const Endpoint& address : side == 0 ? dialog.callee.media : dialog.caller.media) {
          offered.insert(address.port);
        }
        for (const std::uint16_t port : offered) {
          ports.insert({port, {call, side}});
        }
      }
    }
    return ports;
  }

  static bool Has(const std::vector<Endpoint>& addresses, const Endpoint& address) {
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
  }

  const std::vector<SipDialog>& dialogs_;
  const std::vector<CaptureStream>& streams_;
  std::map<std::string, int> byId_;
  std::vector<Placement> placed_;
  std::vector<double> ends_;
  // Of each call, a side and the address a reversed leg to it was sent to.
  std::set<std::tuple<int, int, Endpoint>> latchedTo_;
  std::multimap<std::uint16_t, std::pair<int, int>> offeredPorts_;
};

// A call of a dialog and the streams each side sent, the caller's first,
// a side that sent none one leg without a stream.
Call CallOfDialog(const SipDialog& dialog, const CaptureScan& scan,
                  const std::array<std::vector<std::size_t>, 2>& sides) {
  Call call;
  call.from = dialog.from;
  call.to = dialog.to;
  call.state = dialog.state;
  call.start = dialog.start;
  call.end = dialog.end;
  for (int side = 0; side < 2; ++side) {
    const CallSide* receiver = side == 0 ? &dialog.callee : &dialog.caller;
    const std::vector<std::size_t>& sent = sides[static_cast<std::size_t>(side)];
    if (sent.empty()) {
      Leg silent;
      silent.side = side;
      call.legs.push_back(silent);
    }
    for (const std::size_t index : sent) {
      call.legs.push_back(LegOfStream(scan.streams[index], index + 1, side, &receiver->payloadNames));
    }
  }
  if (dialog.answer >= 0.0 && dialog.state != "answered") {
    // Not hung up in the capture: it lasts as long as its media.
    for (const Leg& leg : call.legs) {
      call.end = leg.stream ? std::max(call.end, leg.stream->last) : call.end;
    }
  }
  call.dialog = dialog;
  return call;
}

// Each stream's times widened by the RTCP of its key, and the calls of
// the dialogs with their legs.
void MatchLegs(const CallObserver& observer, const std::vector<SipDialog>& dialogs, CaptureCalls* result) {
  LegMatcher matcher(dialogs, result->scan.streams);
  for (std::size_t i = 0; i < result->scan.streams.size(); ++i) {
    CaptureStream& scanned = result->scan.streams[i];
    StreamSeen stream;
    const auto seen = observer.seen().find(scanned.key);
    if (seen != observer.seen().end()) {
      scanned.first = std::min(scanned.first, seen->second.first);
      scanned.last = std::max(scanned.last, seen->second.last);
      stream = seen->second;
    }
    if (stream.callId.empty()) {
      // Sent before its address was offered: the offer made at the end.
      if (const std::string* callId = observer.tracker().OfferedTo(scanned.key.destination, &stream.towardsCaller)) {
        stream.callId = *callId;
      }
    }
    if (!stream.callId.empty()) {
      matcher.Offered(i, stream.callId, stream.towardsCaller);
    }
  }
  matcher.Latched();
  const std::vector<std::array<std::vector<std::size_t>, 2>> legs = matcher.Legs();
  for (std::size_t c = 0; c < dialogs.size(); ++c) {
    result->calls.push_back(CallOfDialog(dialogs[c], result->scan, legs[c]));
  }
}

// Streams of no call, paired where exactly one runs each way between two
// addresses and ports.
void PairStreams(CaptureCalls* result) {
  const std::vector<std::size_t> unmatched = result->Unmatched();
  const std::vector<CaptureStream>& streams = result->scan.streams;
  std::map<std::pair<Endpoint, Endpoint>, std::vector<std::size_t>> paths;
  for (const std::size_t i : unmatched) {
    paths[{streams[i].key.source, streams[i].key.destination}].push_back(i);
  }
  for (const std::size_t i : unmatched) {
    const RtpStreamKey& key = streams[i].key;
    const auto& forward = paths[{key.source, key.destination}];
    const auto back = paths.find({key.destination, key.source});
    if (forward.size() != 1 || back == paths.end() || back->second.size() != 1 || back->second[0] <= i) {
      continue;  // ambiguous, alone, sent to its own source, or paired already from the other
    }
    const std::size_t other = back->second[0];
    Call pair;
    pair.from = EndpointName(key.source);
    pair.to = EndpointName(key.destination);
    pair.state = "RTP only";
    pair.start = std::min(streams[i].first, streams[other].first);
    pair.end = std::max(streams[i].last, streams[other].last);
    pair.legs = {LegOfStream(streams[i], i + 1, 0), LegOfStream(streams[other], other + 1, 1)};
    result->calls.push_back(std::move(pair));
  }
}

bool Finish(bool read, const CallObserver& observer, CaptureCalls* result) {
  if (!read) {
    return false;
  }
  result->sipMessages = observer.messages();
  result->sipKeepAlives = observer.keepAlives();
  result->sipDuplicates = observer.duplicates();
  result->sipErrors = observer.errors() + observer.tracker().sdpErrors();
  result->firstSipError = !observer.firstError().empty() ? observer.firstError() : observer.tracker().firstSdpError();
  MatchLegs(observer, observer.tracker().Dialogs(), result);
  PairStreams(result);
  for (Call& call : result->calls) {
    PlaceLegs(&call);
    NameLegs(&call);
  }
  std::stable_sort(result->calls.begin(), result->calls.end(),
                   [](const Call& a, const Call& b) { return a.start < b.start; });
  return true;
}

}  // namespace

std::vector<std::size_t> CaptureCalls::Unmatched() const {
  std::vector<bool> taken(scan.streams.size(), false);
  for (const Call& call : calls) {
    for (const Leg& leg : call.legs) {
      if (leg.streamNumber != 0) {
        taken[leg.streamNumber - 1] = true;
      }
    }
  }
  std::vector<std::size_t> unmatched;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (!taken[i]) {
      unmatched.push_back(i);
    }
  }
  return unmatched;
}

bool ReadCaptureCalls(const std::string& path, CaptureCalls* calls, std::string* error) {
  *calls = CaptureCalls{};
  CallObserver observer;
  return Finish(ScanCapture(path, &calls->scan, error, &observer), observer, calls);
}

bool ReadCaptureCallsFile(std::FILE* file, CaptureCalls* calls, std::string* error) {
  *calls = CaptureCalls{};
  CallObserver observer;
  return Finish(ScanCaptureFile(file, &calls->scan, error, &observer), observer, calls);
}

const Call* FindCall(const CaptureCalls& calls, int number, const std::string& callId) {
  if (number != 0) {
    return number > 0 && static_cast<std::size_t>(number) <= calls.calls.size() ? &calls.calls[number - 1] : nullptr;
  }
  for (const Call& call : calls.calls) {
    if (call.signalled() && call.dialog->callId == callId) {
      return &call;
    }
  }
  return nullptr;
}
