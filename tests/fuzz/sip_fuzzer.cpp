// A fuzz target for the signalling of calls. The last byte picks what the
// rest is: one SIP message, under either transport; a session
// description; a run of TCP segments of one flow, put back together into
// SIP messages; one captured frame taken apart down to its TCP segment;
// or the bytes of a capture file, read into calls and streams. Nothing
// may read out of bounds, and what comes out must stay within what went
// in.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/call/capture_calls.h"
#include "media/sip/sdp.h"
#include "media/sip/sip_message.h"
#include "media/sip/sip_tcp_reassembly.h"

namespace {

// Turns one fuzzer input into a run of one parser and aborts when the result breaks a property.
// LLVMFuzzerTestOneInput draws a number from 0 to 4 and hands the remaining bytes to the matching
// helper, which builds its own objects. Input that a parser refuses is an ordinary outcome: the
// helper moves on or, where it looks at the refusal, demands a reason. Require names the broken
// property and aborts, which the fuzzer records as a crash.
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "sip_fuzzer: %s\n", what);
    std::abort();
  }
}

void Message(const std::string& text) {
  for (const SipTransport transport : {SipTransport::Datagram, SipTransport::Stream}) {
    SipMessage message;
    std::string error;
    if (ParseSipMessage(text.data(), text.size(), transport, &message, &error)) {
      Require(message.body.size() <= text.size(), "a body longer than the message");
      Require(!message.callId.empty(), "a message without its Call-ID");
      // The results of these two calls are dropped: they run so that a bad read inside them shows
      // under a sanitizer.
      message.StartLine();
      message.from.text();
    } else {
      Require(!error.empty(), "a fault without a reason");
    }
  }
  std::size_t length = 0;
  if (FrameSipMessage(text.data(), text.size(), &length) == SipFraming::Whole) {
    Require(length <= text.size(), "a message framed past its bytes");
  }
  LooksLikeSipStart(text.data(), text.size());
}

void Description(const std::string& text) {
  SessionDescription description;
  std::string error;
  if (!ParseSdp(text, &description, &error)) {
    Require(!error.empty(), "a fault without a reason");
    return;
  }
  for (const SdpMedia& media : description.media) {
    Require(media.EncodingNames().size() == media.formats.size(), "an encoding for each format");
    media.noMedia();
  }
}

void Segments(FuzzedDataProvider& in) {
  std::size_t given = 0;
  std::size_t delivered = 0;
  SipTcpReassembly tcp([&](const Endpoint&, const Endpoint&, const char* bytes, std::size_t size, double) {
    Require(size <= given, "a message longer than the bytes given");
    Require(LooksLikeSipStart(bytes, size), "a message that does not begin with a start line");
    // Reads the far end of the delivered range, so a size that is too large touches foreign memory
    // here; volatile keeps the compiler from dropping the unused read.
    volatile char last = bytes[size - 1];
    (void)last;
    delivered += size;
  });
  std::uint32_t sequence = in.ConsumeIntegral<std::uint32_t>();
  while (in.remaining_bytes() > 0) {
    TcpSegment segment;
    segment.source.port = 5060;
    // Up to 64 off the expected number either way gives overlaps, repeats and gaps. The sum wraps
    // as TCP numbers do: 10 with an offset of -64 becomes 4294967242.
    segment.sequence = sequence + static_cast<std::uint32_t>(in.ConsumeIntegralInRange<int>(-64, 64));
    const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
    // Three bits must be set together for SYN, and three for FIN below, so each turns up in one of
    // eight flag values.
    segment.syn = (flags & 1) != 0 && (flags & 0x30) == 0x30;
    segment.fin = (flags & 2) != 0 && (flags & 0xC0) == 0xC0;
    const std::string bytes = in.ConsumeRandomLengthString(600);
    // The payload points into a string that dies with this pass of the loop, so bytes needed after
    // Add must have been copied.
    segment.payload = reinterpret_cast<const std::uint8_t*>(bytes.data());
    segment.size = bytes.size();
    // With bit 2 set the segment claims up to 31 bytes more than it carries, like a capture cut
    // short: flags 0x2C add 5.
    segment.wireSize = bytes.size() + ((flags & 4) != 0 ? flags >> 3 : 0);
    // Counted before Add, since the callback compares a message's size with this total and may
    // deliver this very segment.
    given += bytes.size();
    tcp.Add(segment, 0.0);
    // A SYN takes up one sequence number itself: from 100, 20 wire bytes with SYN lead to 121.
    sequence = segment.sequence + static_cast<std::uint32_t>(segment.wireSize) + (segment.syn ? 1 : 0);
  }
  Require(delivered <= given, "more message bytes than segment bytes");
}

void Frame(const std::vector<std::uint8_t>& bytes) {
  for (const LinkLayer link : {LinkLayer::Ethernet, LinkLayer::RawIp, LinkLayer::LinuxCooked, LinkLayer::LinuxCooked2,
                               LinkLayer::Null, LinkLayer::Loop, LinkLayer::Ppp}) {
    TcpSegment segment;
    if (ParseTcpFrame(link, bytes.data(), bytes.size(), &segment) == PacketFault::None) {
      Require(segment.payload >= bytes.data() && segment.payload + segment.size <= bytes.data() + bytes.size(),
              "a segment outside its frame");
      Require(segment.size <= segment.wireSize, "more captured than on the wire");
    }
  }
}

void Capture(const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr) {
    return;
  }
  CaptureCalls calls;
  std::string error;
  if (!ReadCaptureCallsFile(file, &calls, &error)) {
    return;
  }
  std::vector<int> owners(calls.scan.streams.size(), 0);
  for (const Call& call : calls.calls) {
    int sides[2] = {0, 0};
    for (const Leg& leg : call.legs) {
      Require(leg.side == 0 || leg.side == 1, "a leg of no side");
      ++sides[leg.side];
      Require(leg.offset >= 0.0 && leg.offset <= call.seconds, "a leg off the call's axis");
      // Stream numbers start at 1 and 0 marks a leg without a stream, hence the index one lower
      // below.
      if (leg.streamNumber != 0) {
        Require(leg.streamNumber <= owners.size() && leg.stream, "a leg that is no stream");
        ++owners[leg.streamNumber - 1];
      }
    }
    Require(sides[0] >= 1 && sides[1] >= 1, "a side without a leg");
    Require(call.signalled() || call.streams() == 2, "a pair of other than two streams");
  }
  for (const int owner : owners) {
    // The count is of legs, so two legs of one call sharing a stream fail here as well.
    Require(owner <= 1, "a stream in two calls");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The byte is taken modulo 5, so 7 selects Segments; empty input gives 0 and parses an empty
  // message.
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      Message(in.ConsumeRemainingBytesAsString());
      break;
    case 1:
      Description(in.ConsumeRemainingBytesAsString());
      break;
    case 2:
      Segments(in);
      break;
    case 3:
      Frame(in.ConsumeRemainingBytes<std::uint8_t>());
      break;
    default:
      Capture(in.ConsumeRemainingBytes<std::uint8_t>());
      break;
  }
  return 0;
}
