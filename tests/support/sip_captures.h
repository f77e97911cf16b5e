// Calls the tests write into captures: SIP messages with their session
// descriptions, carried in UDP or in TCP segments, beside RTP streams.
// A capture is written with a CaptureBuilder; a call's signalling with a
// SipCallWriter over it (set-up, re-INVITEs, BYE), its media with the
// builder's Rtp from and to any addresses, as behind NAT, where RTP
// comes from another address than the session description's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/captures.h"

namespace testing_support {

constexpr std::uint8_t kTcpSyn = 0x02;
constexpr std::uint8_t kTcpAck = 0x10;
constexpr std::uint8_t kTcpFin = 0x01;

// A TCP segment in IPv4 (or IPv6) in an Ethernet frame.
inline std::vector<std::uint8_t> TcpFrame(const Address& from, const Address& to, std::uint32_t sequence,
                                          std::uint8_t flags, const std::string& payload) {
  std::vector<std::uint8_t> frame(12, 0x22);
  Put16(frame, from.ipv6 ? 0x86DD : 0x0800);
  PutIpHeader(frame, from, to, 6, 20 + payload.size());
  Put16(frame, from.port);
  Put16(frame, to.port);
  Put32(frame, sequence);
  Put32(frame, 0);  // acknowledgement
  frame.push_back(0x50);  // five words of header
  frame.push_back(flags | kTcpAck);
  Put16(frame, 65535);
  Put32(frame, 0);  // checksum, urgent pointer
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// "10.0.0.1" of an IPv4 address.
inline std::string HostOf(const Address& address) {
  return std::to_string(address.bytes[0]) + "." + std::to_string(address.bytes[1]) + "." +
         std::to_string(address.bytes[2]) + "." + std::to_string(address.bytes[3]);
}

// A session description offering audio at the address, PCMU and
// telephone-events, with a direction attribute ("sendonly", "recvonly",
// "inactive", "sendrecv") when one is given, and the connection address
// `host` ("0.0.0.0") in place of the media's when one is given. A port of
// 0 in `media` offers no media.
inline std::string Sdp(const Address& media, const std::string& direction = "", const std::string& host = "") {
  std::string sdp = "v=0\r\no=- 1 1 IN IP4 " + HostOf(media) + "\r\ns=call\r\nc=IN IP4 " +
                    (host.empty() ? HostOf(media) : host) + "\r\nt=0 0\r\nm=audio " + std::to_string(media.port) +
                    " RTP/AVP 0 101\r\na=rtpmap:101 telephone-event/8000\r\n";
  if (!direction.empty()) {
    sdp += "a=" + direction + "\r\n";
  }
  return sdp;
}

// The ends of a call's dialog, for the messages' headers.
struct Dialog {
  std::string callId;
  std::string caller = "\"Alice\" <sip:alice@example.com>;tag=a1";
  std::string callee = "<sip:bob@example.com>";
  std::string calleeTag = ";tag=b2";
};

// A message of the dialog under its start line: From and To as sent by
// the caller (`callersSide`) or by the callee, the callee's tag when
// `tagged`, and the session description `body` when it is not empty.
inline std::string DialogMessage(const std::string& startLine, const Dialog& dialog, unsigned cseq,
                                 const std::string& method, bool callersSide, bool tagged, const std::string& body) {
  const std::string callee = dialog.callee + (tagged ? dialog.calleeTag : "");
  std::string message = startLine + "\r\nVia: SIP/2.0/UDP host;branch=z9hG4bK" + std::to_string(cseq) +
                        "\r\nFrom: " + (callersSide ? dialog.caller : callee) +
                        "\r\nTo: " + (callersSide ? callee : dialog.caller) + "\r\nCall-ID: " + dialog.callId +
                        "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\n";
  if (!body.empty()) {
    message += "Content-Type: application/sdp\r\n";
  }
  return message + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A request of the dialog; `fromCaller` picks which way its From and To go.
inline std::string Request(const Dialog& dialog, const std::string& method, unsigned cseq, bool fromCaller = true,
                           const std::string& body = "", bool inDialog = true) {
  return DialogMessage(method + " sip:bob@example.com SIP/2.0", dialog, cseq, method, fromCaller, inDialog, body);
}

// A response to a request the caller sent (or the callee, when not
// `toCaller`'s request).
inline std::string Response(const Dialog& dialog, const std::string& status, unsigned cseq, const std::string& method,
                            bool callersRequest = true, const std::string& body = "", bool tagged = true) {
  return DialogMessage("SIP/2.0 " + status, dialog, cseq, method, callersRequest, tagged, body);
}

// `count` RTP packets of 20 ms from `start` (of PCMU unless another
// payload type is given), their payload silence or, when given, the next
// 160 bytes of `audio` each; packets whose number `lost` holds are left
// out.
inline void AddRtp(const Address& from, const Address& to, std::uint32_t ssrc, double start, int count,
                   std::vector<CapturedFrame>* frames, std::uint8_t payloadType = 0,
                   const std::vector<std::uint8_t>* audio = nullptr, const std::vector<int>& lost = {}) {
  for (int i = 0; i < count; ++i) {
    if (std::find(lost.begin(), lost.end(), i) != lost.end()) {
      continue;
    }
    std::vector<std::uint8_t> payload(160, 0xFF);
    if (audio != nullptr && audio->size() >= 160 * static_cast<std::size_t>(i + 1)) {
      payload.assign(audio->begin() + 160 * i, audio->begin() + 160 * (i + 1));
    }
    const auto packet = RtpPacketBytes(payloadType, static_cast<std::uint16_t>(100 + i), static_cast<std::uint32_t>(160 * i),
                                       ssrc, payload);
    frames->push_back({start + 0.02 * i, UdpFrame(Framing::Ethernet, from, to, packet)});
  }
}

// A capture being written: frames in any order, sorted by time when it
// is written.
class CaptureBuilder {
 public:
  void Udp(double time, const Address& from, const Address& to, const std::string& text) {
    frames_.push_back({time, UdpFrame(Framing::Ethernet, from, to, Bytes(text))});
  }
  void Tcp(double time, const Address& from, const Address& to, std::uint32_t sequence, const std::string& text,
           std::uint8_t flags = 0) {
    frames_.push_back({time, TcpFrame(from, to, sequence, flags, text)});
  }
  // As AddRtp.
  void Rtp(const Address& from, const Address& to, std::uint32_t ssrc, double start, int count,
           std::uint8_t payloadType = 0, const std::vector<std::uint8_t>* audio = nullptr,
           const std::vector<int>& lost = {}) {
    AddRtp(from, to, ssrc, start, count, &frames_, payloadType, audio, lost);
  }
  // Writes the frames in Ethernet to `path`, and gives the path.
  std::string Write(const std::string& path) {
    std::stable_sort(frames_.begin(), frames_.end(),
                     [](const CapturedFrame& a, const CapturedFrame& b) { return a.time < b.time; });
    EXPECT_TRUE(WriteCapture(path, DLT_EN10MB, frames_)) << path;
    return path;
  }

 private:
  std::vector<CapturedFrame> frames_;
};

// A call's signalling written into a capture over UDP: the caller's
// messages from `callerSip` to `calleeSip`, the callee's back; each
// side's requests numbered from 1, an ACK with its INVITE's number.
// Session descriptions are written with Sdp.
class SipCallWriter {
 public:
  SipCallWriter(CaptureBuilder& capture, Dialog dialog, const Address& callerSip, const Address& calleeSip)
      : capture_(capture), dialog_(std::move(dialog)), callerSip_(callerSip), calleeSip_(calleeSip) {}

  // The INVITE with the caller's `offer` at `time`; 100 Trying 10 ms
  // after it and 180 Ringing at 200 ms; 200 OK with the callee's `answer`
  // `ringing` seconds after it (more than 0.2), and the ACK 10 ms later.
  void Setup(double time, const std::string& offer, const std::string& answer, double ringing = 1.0) {
    const unsigned cseq = Next(true);
    Send(time, true, Request(dialog_, "INVITE", cseq, true, offer, false));
    Send(time + 0.01, false, Response(dialog_, "100 Trying", cseq, "INVITE", true, "", false));
    Send(time + 0.2, false, Response(dialog_, "180 Ringing", cseq, "INVITE"));
    Send(time + ringing, false, Response(dialog_, "200 OK", cseq, "INVITE", true, answer));
    Send(time + ringing + 0.01, true, Request(dialog_, "ACK", cseq));
  }

  // A re-INVITE from the caller (or the callee) with its `offer` at
  // `time`, the other side's 200 OK with `answer` (none when empty) 10 ms
  // after, and the ACK 10 ms after that.
  void ReInvite(double time, bool fromCaller, const std::string& offer, const std::string& answer) {
    const unsigned cseq = Next(fromCaller);
    Send(time, fromCaller, Request(dialog_, "INVITE", cseq, fromCaller, offer));
    Send(time + 0.01, !fromCaller, Response(dialog_, "200 OK", cseq, "INVITE", fromCaller, answer));
    Send(time + 0.02, fromCaller, Request(dialog_, "ACK", cseq, fromCaller));
  }

  // A BYE from the caller (or the callee) at `time`, and the other's
  // 200 OK 10 ms after.
  void Bye(double time, bool fromCaller) {
    const unsigned cseq = Next(fromCaller);
    Send(time, fromCaller, Request(dialog_, "BYE", cseq, fromCaller));
    Send(time + 0.01, !fromCaller, Response(dialog_, "200 OK", cseq, "BYE", fromCaller));
  }

  const Dialog& dialog() const { return dialog_; }

 private:
  unsigned Next(bool fromCaller) { return ++(fromCaller ? callerCseq_ : calleeCseq_); }
  void Send(double time, bool fromCaller, const std::string& message) {
    capture_.Udp(time, fromCaller ? callerSip_ : calleeSip_, fromCaller ? calleeSip_ : callerSip_, message);
  }

  CaptureBuilder& capture_;
  Dialog dialog_;
  Address callerSip_;
  Address calleeSip_;
  unsigned callerCseq_ = 0;
  unsigned calleeCseq_ = 0;
};

}  // namespace testing_support
