#include "apps/render/call_list.h"

#include <cmath>
#include <cstdio>
#include <ctime>

std::string Printable(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      out += '?';
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      out += '?';  // a C1 control in UTF-8: U+009B is a terminal's CSI, as ESC [ is
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string CaptureTime(double seconds, TimeForm form) {
  const long long milliseconds = seconds > 0.0 ? std::llround(seconds * 1000.0) : 0;
  const std::time_t whole = static_cast<std::time_t>(milliseconds / 1000);
  std::tm parts{};
  gmtime_r(&whole, &parts);
  char text[64];
  std::snprintf(text, sizeof text,
                form == TimeForm::Iso ? "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ" : "%04d-%02d-%02d %02d:%02d:%02d.%03lld UTC",
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                milliseconds % 1000);
  return text;
}

namespace {

// The stream's payload types, named by the receiving side's session
// description where it names them.
std::string PayloadNames(const CaptureStream& stream, const CallSide* receiver) {
  return receiver == nullptr ? stream.payloadTypeNames() : Printable(stream.payloadTypeNames(&receiver->payloadNames));
}

std::string StreamLine(const CaptureCalls& calls, std::size_t index, const CallSide* receiver = nullptr) {
  const CaptureStream& stream = calls.scan.streams[index];
  const RtpStatistics& s = stream.statistics;
  const double lost = s.expected() == 0 ? 0.0 : 100.0 * static_cast<double>(s.lost()) / static_cast<double>(s.expected());
  char ssrc[16];
  std::snprintf(ssrc, sizeof ssrc, "%08x", stream.key.ssrc);
  char figures[96];
  std::snprintf(figures, sizeof figures, "%llu packets, %.1f %% lost", static_cast<unsigned long long>(s.packets()),
                lost);
  return "  stream " + std::to_string(index + 1) + "  ssrc " + ssrc + "  " + EndpointName(stream.key.source) +
         " -> " + EndpointName(stream.key.destination) + "  " + PayloadNames(stream, receiver) + "  " + figures + "\n";
}

std::string CallText(const CaptureCalls& calls, std::size_t number) {
  const CaptureCall& call = calls.calls[number];
  char timing[96];
  std::snprintf(timing, sizeof timing, "%s, %.2f s", CaptureTime(call.start).c_str(), call.duration());
  std::string text = "call " + std::to_string(number + 1) + ": " + Printable(call.state) + ", " +
                     std::to_string(call.legs.size()) + (call.legs.size() == 1 ? " leg" : " legs") + "\n";
  text += std::string("  start     ") + timing + "\n";
  if (call.signalled()) {
    text += "  Call-ID   " + Printable(call.callId) + "\n";
  }
  text += "  From      " + Printable(call.from) + "\n";
  text += "  To        " + Printable(call.to) + "\n";
  for (std::size_t i = 0; i < call.legs.size(); ++i) {
    const CallSide* receiver = !call.signalled() ? nullptr : i < call.callerLegs ? &call.callee : &call.caller;
    text += StreamLine(calls, call.legs[i], receiver);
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
  if (!calls.scan.warning.empty()) {
    text += "  warning: " + Printable(calls.scan.warning) + "\n";
  }
  for (std::size_t i = 0; i < calls.calls.size(); ++i) {
    text += CallText(calls, i);
  }
  if (!unmatched.empty()) {
    text += "streams in no call\n";
    for (const std::size_t index : unmatched) {
      text += StreamLine(calls, index);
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
    if (!error.empty() || !ReadCaptureCalls(path, &calls, &error)) {
      std::fprintf(stderr, "spectrum-render: %s: %s\n", Printable(path).c_str(), error.c_str());
      status = 1;
      continue;
    }
    if (std::fputs(CallListText(path, calls).c_str(), stdout) < 0) {
      return 3;
    }
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? status : 3;
}

