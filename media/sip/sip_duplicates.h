// Capture duplicates of SIP datagrams: a capture that saw one frame twice
// (on two interfaces, or through a mirrored port) holds the same bytes
// between the same addresses a moment apart. Such a copy is no message of
// its own, unlike a retransmission, which its sender's timers space out
// (500 ms, 1 s, 2 s and on over UDP). Only the datagrams of the last
// kWindow seconds are kept, and no more than kMaxRecent of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "media/capture/packet_parser.h"

class SipDuplicates {
 public:
  // Copies are this close in capture time at most, in seconds.
  static constexpr double kWindow = 0.010;
  static constexpr std::size_t kMaxRecent = 64;

  // Whether the datagram is a copy of one seen within kWindow between the
  // same source and destination; remembered when it is not, and counted
  // when it is.
  bool Copy(const Endpoint& source, const Endpoint& destination, const char* bytes, std::size_t size,
            double seconds);

  std::uint64_t copies() const { return copies_; }

 private:
  struct Seen {
    double seconds;
    Endpoint source;
    Endpoint destination;
    std::string bytes;
  };

  std::deque<Seen> recent_;  // in the order they came
  std::uint64_t copies_ = 0;
};
