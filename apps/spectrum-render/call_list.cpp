/*
 * Builds the whole text of a capture's listing before any of it is printed. ListCalls reads each
 * input and passes it to CallListText, which writes the totals, then only those notes that apply,
 * then each call through CallText and the unmatched streams. StreamLine formats the streams of
 * both groups, so they look alike.
 */
#include "apps/spectrum-render/call_list.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "apps/spectrum-render/call_timings.h"

namespace {

// The number is printed as given, so callers must pass it counted from 1.
std::string StreamLine(const CaptureStream& stream, std::size_t number, const std::string& codec) {
  const RtpStatistics& s = stream.statistics;
  // With no packets expected the share is 0, which avoids dividing by zero; 2 lost of 200 expected
  // gives 1.0.
  const double lost = s.expected() == 0 ? 0.0 : 100.0 * static_cast<double>(s.lost()) / static_cast<double>(s.expected());
  char ssrc[16];
  std::snprintf(ssrc, sizeof ssrc, "%08x", stream.key.ssrc);
  char figures[96];
  std::snprintf(figures, sizeof figures, "%llu packets, %.1f %% lost", static_cast<unsigned long long>(s.packets()),
                lost);
  return "  stream " + std::to_string(number) + "  ssrc " + ssrc + "  " + EndpointName(stream.key.source) +
         " -> " + EndpointName(stream.key.destination) + "  " + Printable(codec) + "  " + figures + "\n";
}

// Here number is the call's index from 0, printed one higher, whereas a leg's streamNumber already
// counts from 1.
std::string CallText(const Call& call, std::size_t number) {
  char timing[96];
  std::snprintf(timing, sizeof timing, "%s, %.2f s", CaptureTime(call.start).c_str(), call.duration());
  const std::size_t streams = call.streams();
  std::string text = "call " + std::to_string(number + 1) + ": " + Printable(call.state) + ", " +
                     std::to_string(streams) + (streams == 1 ? " leg" : " legs");
  if (const std::optional<CallTimings> timings = TimingsOf(call)) {
    text += "; " + TimingsLine(*timings);
  }
  text += "\n";
  text += std::string("  start     ") + timing + "\n";
  if (call.signalled()) {
    text += "  Call-ID   " + Printable(call.dialog->callId) + "\n";
  }
  text += "  From      " + Printable(call.from) + "\n";
  text += "  To        " + Printable(call.to) + "\n";
  for (const Leg& leg : call.legs) {
    // A leg without a stream gets no line.
    if (leg.stream) {
      text += StreamLine(*leg.stream, leg.streamNumber, leg.codec);
    }
  }
  return text;
}

}  // namespace

std::string CallListText(const std::string& label, const CaptureCalls& calls) {
  const std::vector<std::size_t> unmatched = calls.Unmatched();
  std::string text = Printable(label) + ": " + std::to_string(calls.calls.size()) +
                     (calls.calls.size() == 1 ? " call, " : " calls, ") + std::to_string(calls.scan.streams.size()) +
                     (calls.scan.streams.size() == 1 ? " RTP stream, " : " RTP streams, ") +
                     std::to_string(calls.sipMessages) + (calls.sipMessages == 1 ? " SIP message\n" : " SIP messages\n");
  if (calls.sipErrors != 0) {
    text += "  " + std::to_string(calls.sipErrors) + " SIP message" + (calls.sipErrors == 1 ? "" : "s") +
            " not read (the first: " + Printable(calls.firstSipError) + ")\n";
  }
  const std::string fragments = FragmentCountsText(calls.scan.fragments);
  if (!fragments.empty()) {
    text += "  " + fragments + "\n";
  }
  if (calls.sipKeepAlives != 0) {
    text += "  " + std::to_string(calls.sipKeepAlives) + " SIP keep-alive" + (calls.sipKeepAlives == 1 ? "" : "s") + "\n";
  }
  if (calls.sipDuplicates != 0) {
    text += "  " + std::to_string(calls.sipDuplicates) + " SIP datagram" + (calls.sipDuplicates == 1 ? "" : "s") +
            " captured twice, read once\n";
  }
  if (!calls.scan.warning.empty()) {
    text += "  warning: " + Printable(calls.scan.warning) + "\n";
  }
  for (std::size_t i = 0; i < calls.calls.size(); ++i) {
    text += CallText(calls.calls[i], i);
  }
  if (!unmatched.empty()) {
    text += "streams in no call\n";
    for (const std::size_t index : unmatched) {
      const CaptureStream& stream = calls.scan.streams[index];
      // The index counts from 0 and --stream from 1, so index 2 is listed as stream 3.
      text += StreamLine(stream, index + 1, stream.payloadTypeNames());
    }
  }
  return text;
}

int ListCalls(const RenderOptions& options) {
  int status = 0;
  for (const std::string& path : options.inputs) {
    CaptureCalls calls;
    std::string error;
    if (!IsCaptureFile(path)) {
      error = "not a pcap or pcapng capture";
    }
    // An error set above stops the read from being tried, so a file that is no capture keeps its
    // own message.
    if (!error.empty() || !ReadCaptureCalls(path, &calls, &error)) {
      std::fprintf(stderr, "spectrum-render: %s: %s\n", Printable(path).c_str(), error.c_str());
      status = 1;
      // One bad input does not end the run: the others are still listed, and status stays 1 to the
      // end.
      continue;
    }
    if (std::fputs(CallListText(path, calls).c_str(), stdout) < 0) {
      return 3;
    }
  }
  // Output is buffered, so a failed write may only show at the flush. That failure returns 3 even
  // where an input had already set status to 1.
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? status : 3;
}

