// A capture read once for its calls and its RTP streams together: SIP
// over UDP (port 5060, or wherever a datagram begins with a SIP start
// line) and over TCP (reassembled), the calls it sets up, and each RTP
// stream matched to the call whose session description offered the
// address it was sent to. Media behind NAT is matched as symmetric RTP
// leaves it: a stream sent back along a matched one's path (to where that
// one came from) is the call's other direction, and so is one sent to
// the port a side offered at another address, from the other side's
// offered address or from where such a reversed stream was sent; a
// stream that could be of more than one call, or run outside its call,
// is left of none. Streams without signalling are paired when a single
// stream runs each way between the same two addresses and ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/call/call.h"
#include "media/rtp/capture_streams.h"

struct CaptureCalls {
  CaptureScan scan;
  // The calls with signalling and the pairs without, by start time, each
  // leg with its stream and its place on the call's axis.
  std::vector<Call> calls;
  std::uint64_t sipMessages = 0;  // read whole, over either transport
  std::uint64_t sipErrors = 0;    // messages and session descriptions that did not parse
  std::string firstSipError;
  // Keep-alives on the signalling (CRLFs, runs of spaces): no messages,
  // and no errors.
  std::uint64_t sipKeepAlives = 0;
  // Datagrams the capture holds twice (the same bytes between the same
  // addresses within 10 ms), each read once; a retransmission is read.
  std::uint64_t sipDuplicates = 0;

  // The streams of no call, by their index in scan.streams, in the order
  // they first appear.
  std::vector<std::size_t> Unmatched() const;
};

// Reads the capture once; false with a one-line reason when it cannot be
// read at all.
bool ReadCaptureCalls(const std::string& path, CaptureCalls* calls, std::string* error);
// The same of a capture in an open file, which is closed after.
bool ReadCaptureCallsFile(std::FILE* file, CaptureCalls* calls, std::string* error);

// The call numbered `number` (from 1, as listed) when it is not 0, else
// the one of the Call-ID; null when there is none.
const Call* FindCall(const CaptureCalls& calls, int number, const std::string& callId);
