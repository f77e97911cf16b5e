#include "media/sip/capture_calls.h"

#include <algorithm>
#include <map>

#include "media/rtp/capture_observer.h"
#include "media/rtp/rtcp_packet.h"
#include "media/rtp/rtp_stream.h"
#include "media/sip/call_tracker.h"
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
    if (!(sipPort || LooksLikeSipStart(text, datagram.size)) || KeepAlive(text, datagram.size)) {
      return;
    }
    Message(datagram.source, datagram.destination, text, datagram.size, SipTransport::Datagram, seconds);
  }

  void Segment(const TcpSegment& segment, double seconds) override { tcp_.Add(segment, seconds); }

  void Stream(const RtpStreamKey& key, double seconds) override { Seen(key, seconds); }

  const CallTracker& tracker() const { return tracker_; }
  const std::map<RtpStreamKey, StreamSeen>& seen() const { return seen_; }
  std::uint64_t messages() const { return messages_; }
  std::uint64_t errors() const { return errors_; }
  const std::string& firstError() const { return firstError_; }

 private:
  static bool KeepAlive(const char* text, std::size_t size) {
    return std::all_of(text, text + size, [](char c) { return c == '\r' || c == '\n'; });
  }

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
  std::map<RtpStreamKey, StreamSeen> seen_;
  std::uint64_t messages_ = 0;
  std::uint64_t errors_ = 0;
  std::string firstError_;
};

// The streams each call's offers match, in two directions: the caller's
// (sent to the callee's addresses) first.
void MatchLegs(const CallObserver& observer, CaptureCalls* result) {
  std::map<std::string, std::size_t> byId;
  for (std::size_t i = 0; i < result->calls.size(); ++i) {
    byId[result->calls[i].callId] = i;
  }
  std::vector<std::vector<std::size_t>> callers(result->calls.size());
  std::vector<std::vector<std::size_t>> callees(result->calls.size());
  for (std::size_t i = 0; i < result->scan.streams.size(); ++i) {
    const CaptureStream& scanned = result->scan.streams[i];
    const RtpStreamKey& key = scanned.key;
    StreamSeen stream;
    stream.first = scanned.first;
    stream.last = scanned.last;
    const auto seen = observer.seen().find(key);
    if (seen != observer.seen().end()) {
      stream.first = std::min(stream.first, seen->second.first);
      stream.last = std::max(stream.last, seen->second.last);
      stream.callId = seen->second.callId;
      stream.towardsCaller = seen->second.towardsCaller;
    }
    result->streamStart.push_back(stream.first);
    result->streamEnd.push_back(stream.last);
    if (stream.callId.empty()) {
      // Sent before its address was offered: the offer made at the end.
      if (const std::string* callId = observer.tracker().OfferedTo(key.destination, &stream.towardsCaller)) {
        stream.callId = *callId;
      }
    }
    const auto call = byId.find(stream.callId);
    if (!stream.callId.empty() && call != byId.end()) {
      (stream.towardsCaller ? callees : callers)[call->second].push_back(i);
    }
  }
  for (std::size_t c = 0; c < result->calls.size(); ++c) {
    CaptureCall& call = result->calls[c];
    call.legs = callers[c];
    call.callerLegs = callers[c].size();
    call.legs.insert(call.legs.end(), callees[c].begin(), callees[c].end());
    if (call.answer >= 0.0 && call.state != "answered") {
      // Not hung up in the capture: it lasts as long as its media.
      for (const std::size_t leg : call.legs) {
        call.end = std::max(call.end, result->streamEnd[leg]);
      }
    }
  }
}

// Streams of no call, paired where exactly one runs each way between two
// addresses and ports.
void PairStreams(CaptureCalls* result) {
  const std::vector<std::size_t> unmatched = result->Unmatched();
  std::map<std::pair<Endpoint, Endpoint>, std::vector<std::size_t>> paths;
  for (const std::size_t i : unmatched) {
    const RtpStreamKey& key = result->scan.streams[i].key;
    paths[{key.source, key.destination}].push_back(i);
  }
  for (const std::size_t i : unmatched) {
    const RtpStreamKey& key = result->scan.streams[i].key;
    const auto& forward = paths[{key.source, key.destination}];
    const auto back = paths.find({key.destination, key.source});
    if (forward.size() != 1 || back == paths.end() || back->second.size() != 1 || back->second[0] <= i) {
      continue;  // ambiguous, alone, sent to its own source, or paired already from the other
    }
    const std::size_t other = back->second[0];
    CaptureCall pair;
    pair.from = EndpointName(key.source);
    pair.to = EndpointName(key.destination);
    pair.state = "RTP only";
    pair.start = std::min(result->streamStart[i], result->streamStart[other]);
    pair.end = std::max(result->streamEnd[i], result->streamEnd[other]);
    pair.legs = {i, other};
    pair.callerLegs = 1;
    result->calls.push_back(pair);
  }
}

bool Finish(bool read, const CallObserver& observer, CaptureCalls* result) {
  if (!read) {
    return false;
  }
  result->calls = observer.tracker().Calls();
  result->sipMessages = observer.messages();
  result->sipErrors = observer.errors() + observer.tracker().sdpErrors();
  result->firstSipError = !observer.firstError().empty() ? observer.firstError() : observer.tracker().firstSdpError();
  MatchLegs(observer, result);
  PairStreams(result);
  std::stable_sort(result->calls.begin(), result->calls.end(),
                   [](const CaptureCall& a, const CaptureCall& b) { return a.start < b.start; });
  return true;
}

}  // namespace

std::vector<std::size_t> CaptureCalls::Unmatched() const {
  std::vector<bool> taken(scan.streams.size(), false);
  for (const CaptureCall& call : calls) {
    for (const std::size_t leg : call.legs) {
      taken[leg] = true;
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

const CaptureCall* FindCall(const CaptureCalls& calls, int number, const std::string& callId) {
  if (number != 0) {
    return number > 0 && static_cast<std::size_t>(number) <= calls.calls.size() ? &calls.calls[number - 1] : nullptr;
  }
  for (const CaptureCall& call : calls.calls) {
    if (call.signalled() && call.callId == callId) {
      return &call;
    }
  }
  return nullptr;
}
