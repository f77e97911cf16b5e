// SIP over TCP: each flow's segments put back in order by sequence
// number and cut into messages by their Content-Length. Segments that
// come early are held a while for the ones before them; a gap (a segment
// never captured, or cut by the snap length) drops what was waiting and
// the flow is taken up again at its next SIP start line, as is a flow
// whose start was not captured. Every flow's buffer is bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "media/capture/packet_parser.h"

class SipTcpReassembly {
 public:
  // A whole message of a flow, and the capture time of the segment that
  // completed it.
  using Sink = std::function<void(const Endpoint& source, const Endpoint& destination, const char* bytes,
                                  std::size_t size, double seconds)>;

  explicit SipTcpReassembly(Sink sink) : sink_(std::move(sink)) {}

  void Add(const TcpSegment& segment, double seconds);

  // Times a flow was taken up again after a gap or bytes that were not SIP.
  std::uint64_t resynchronised() const { return resynchronised_; }

  // Keep-alives between messages (runs of CRs, LFs and spaces), each run
  // as it came in one segment.
  std::uint64_t keepAlives() const { return keepAlives_; }

  // A message may be this long at most; a flow holds no more than this.
  static constexpr std::size_t kMaxBuffer = 64 * 1024;
  // Segments held for a missing one before it is given up.
  static constexpr std::size_t kMaxHeld = 16;
  // The part of a line kept while looking for a start line.
  static constexpr std::size_t kMaxLine = 1024;

 private:
  struct Held {
    std::uint32_t sequence;
    std::string bytes;  // those captured
    std::size_t wire;   // its length on the wire
  };
  struct Flow {
    std::uint32_t next = 0;  // the sequence number of the next byte
    std::string buffer;
    bool searching = true;  // for a start line
    std::vector<Held> held;
    std::size_t heldBytes = 0;
  };

  void Deliver(Flow& flow, std::uint32_t sequence, const std::uint8_t* bytes, std::size_t size, std::size_t wire,
               const Endpoint& source, const Endpoint& destination, double seconds);
  void Append(Flow& flow, const std::uint8_t* bytes, std::size_t size, std::size_t wire, const Endpoint& source,
              const Endpoint& destination, double seconds);
  void Hold(Flow& flow, std::uint32_t sequence, const std::uint8_t* bytes, std::size_t size, std::size_t wire);
  // Gives up the missing bytes: the earliest segment held is next.
  void SkipGap(Flow& flow);
  void Extract(Flow& flow, const Endpoint& source, const Endpoint& destination, double seconds);
  // Drops bytes up to the next start line; false when there is none yet.
  bool FindStart(Flow& flow);
  void LoseSync(Flow& flow);

  Sink sink_;
  std::map<std::pair<Endpoint, Endpoint>, Flow> flows_;
  std::uint64_t resynchronised_ = 0;
  std::uint64_t keepAlives_ = 0;
};
