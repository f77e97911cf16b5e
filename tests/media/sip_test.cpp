// SIP as it travels: the message parser, the session descriptions and
// the reassembly of SIP over TCP, each from tables of the forms they meet.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/sip/sdp.h"
#include "media/sip/sip_duplicates.h"
#include "media/sip/sip_message.h"
#include "media/sip/sip_tcp_reassembly.h"

namespace {

const std::string kInvite =
    "INVITE sip:bob@example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP pc33.example.com;branch=z9hG4bK776asdhds\r\n"
    "From: \"Alice \\\"A\\\" Smith\" <sip:alice@example.com>;tag=1928301774\r\n"
    "To: Bob <sip:bob@example.com>\r\n"
    "Call-ID: a84b4c76e66710@pc33.example.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Content-Type: application/SDP; charset=utf-8\r\n"
    "Content-Length: 4\r\n"
    "\r\n"
    "v=0\n";

struct MessageCase {
  const char* name;
  std::string text;
  SipTransport transport;
  const char* error;  // a part of the reason; null when it parses
};

// A message of the headers given after the start line, with the ones
// every message needs unless they are given.
std::string Message(const std::string& start, const std::string& headers, const std::string& body = "") {
  return start + "\r\n" + headers + "\r\n" + body;
}

const std::string kNeeded = "Call-ID: x\r\nFrom: <sip:a@h>;tag=1\r\nTo: <sip:b@h>\r\nCSeq: 1 OPTIONS\r\n";

TEST(SipMessage, ARequestItsHeadersAndItsBody) {
  SipMessage message;
  std::string error;
  ASSERT_TRUE(ParseSipMessage(kInvite.data(), kInvite.size(), SipTransport::Stream, &message, &error)) << error;
  EXPECT_TRUE(message.request);
  EXPECT_EQ("INVITE", message.method);
  EXPECT_EQ("sip:bob@example.com", message.requestUri);
  EXPECT_EQ("a84b4c76e66710@pc33.example.com", message.callId);
  EXPECT_EQ("Alice \"A\" Smith", message.from.display);
  EXPECT_EQ("sip:alice@example.com", message.from.uri);
  EXPECT_EQ("1928301774", message.from.tag);
  EXPECT_EQ("Bob <sip:bob@example.com>", message.to.text());
  EXPECT_EQ("", message.to.tag);
  EXPECT_EQ(314159u, message.cseq);
  EXPECT_EQ("INVITE", message.cseqMethod);
  EXPECT_EQ("application/sdp", message.contentType);
  EXPECT_EQ(4, message.contentLength);
  EXPECT_EQ("v=0\n", message.body);
  ASSERT_NE(nullptr, message.Header("v"));
  EXPECT_EQ("SIP/2.0/UDP pc33.example.com;branch=z9hG4bK776asdhds", *message.Header("VIA"));
}

TEST(SipMessage, CompactFoldedAndOddlySpacedHeaders) {
  const std::string text =
      "SIP/2.0 180 Ringing\n"
      "i:  abc@host \n"
      "f: sip:alice@example.com ; TAG = 77\n"
      "t : \"Bob\"<sip:bob@example.com>\n"
      " ;tag=88\n"
      "cseq:\t 2147483647\t INVITE\n"
      "Subject: one\n"
      "\t two\n"
      "c: Application/Sdp\n"
      "m: <sip:bob@192.0.2.4>\n"
      "X-Odd`'~Z: of every token character\n"
      "l: 3\n"
      "\n"
      "abcdef";
  SipMessage message;
  std::string error;
  ASSERT_TRUE(ParseSipMessage(text.data(), text.size(), SipTransport::Datagram, &message, &error)) << error;
  EXPECT_FALSE(message.request);
  EXPECT_EQ(180, message.status);
  EXPECT_EQ("Ringing", message.reason);
  EXPECT_EQ("180 Ringing", message.StartLine());
  EXPECT_EQ("abc@host", message.callId);
  EXPECT_EQ("sip:alice@example.com", message.from.uri);
  EXPECT_EQ("77", message.from.tag);
  EXPECT_EQ("Bob", message.to.display);
  EXPECT_EQ("88", message.to.tag);
  EXPECT_EQ(2147483647u, message.cseq);  // the largest there is
  EXPECT_EQ("INVITE", message.cseqMethod);
  EXPECT_EQ("one two", *message.Header("subject"));
  ASSERT_NE(nullptr, message.Header("Contact"));
  EXPECT_EQ("<sip:bob@192.0.2.4>", *message.Header("Contact"));
  ASSERT_NE(nullptr, message.Header("x-odd`'~z"));
  EXPECT_EQ("application/sdp", message.contentType);
  EXPECT_EQ("abc", message.body);  // a datagram's body is as long as Content-Length says
}

TEST(SipMessage, BodiesAsEachTransportBoundsThem) {
  const std::string noLength = Message("SIP/2.0 200", kNeeded, "body");
  SipMessage message;
  std::string error;
  ASSERT_TRUE(ParseSipMessage(noLength.data(), noLength.size(), SipTransport::Datagram, &message, &error)) << error;
  EXPECT_EQ("body", message.body);  // to the datagram's end
  EXPECT_EQ("", message.reason);
  ASSERT_TRUE(ParseSipMessage(noLength.data(), noLength.size(), SipTransport::Stream, &message, &error)) << error;
  EXPECT_EQ("", message.body);  // none without a length
  const std::string headersOnly = "OPTIONS sip:b@h SIP/2.0\r\n" + kNeeded;  // no empty line: the datagram ends it
  EXPECT_TRUE(ParseSipMessage(headersOnly.data(), headersOnly.size(), SipTransport::Datagram, &message, &error))
      << error;
}

TEST(SipMessage, WhatDoesNotParseSaysWhy) {
  const std::string start = "OPTIONS sip:b@h SIP/2.0";
  const std::vector<MessageCase> cases{
      {"empty", "", SipTransport::Datagram, "no start line"},
      {"another protocol", Message("HTTP/1.1 200 OK", kNeeded), SipTransport::Datagram, "not a SIP request"},
      {"request of two words", Message("OPTIONS SIP/2.0", kNeeded), SipTransport::Datagram, "not a SIP request"},
      {"method not a token", Message("OPT<IONS sip:b@h SIP/2.0", kNeeded), SipTransport::Datagram, "METHOD URI"},
      {"status of two digits", Message("SIP/2.0 20 OK", kNeeded), SipTransport::Datagram, "three-digit"},
      {"status of letters", Message("SIP/2.0 2x0 OK", kNeeded), SipTransport::Datagram, "three-digit"},
      {"status below 100", Message("SIP/2.0 099 Early", kNeeded), SipTransport::Datagram, "three-digit"},
      {"no Call-ID", Message(start, "From: <sip:a@h>\r\nTo: <sip:b@h>\r\nCSeq: 1 OPTIONS\r\n"),
       SipTransport::Datagram, "no Call-ID"},
      {"empty Call-ID", Message(start, "Call-ID:\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\nCSeq: 1 OPTIONS\r\n"),
       SipTransport::Datagram, "no Call-ID"},
      {"no CSeq", Message(start, "Call-ID: x\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\n"), SipTransport::Datagram,
       "no CSeq"},
      {"CSeq without a method", Message(start, "Call-ID: x\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\nCSeq: 12\r\n"), SipTransport::Datagram, "CSeq"},
      {"CSeq of letters", Message(start, "Call-ID: x\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\nCSeq: one BYE\r\n"),
       SipTransport::Datagram, "CSeq"},
      {"CSeq past 2^31", Message(start, "Call-ID: x\r\nFrom: <sip:a@h>\r\nTo: <sip:b@h>\r\nCSeq: 2147483648 BYE\r\n"),
       SipTransport::Datagram, "CSeq"},
      {"From without its >", Message(start, "Call-ID: x\r\nFrom: <sip:a@h;tag=1\r\nTo: <sip:b@h>\r\nCSeq: 1 BYE\r\n"),
       SipTransport::Datagram, "no closing >"},
      {"From of an open quote", Message(start, "Call-ID: x\r\nFrom: \"A <sip:a@h>\r\nTo: <sip:b@h>\r\nCSeq: 1 X\r\n"),
       SipTransport::Datagram, "closing quote"},
      {"To of no URI", Message(start, "Call-ID: x\r\nFrom: <sip:a@h>\r\nTo: <>\r\nCSeq: 1 X\r\n"),
       SipTransport::Datagram, "without a URI"},
      {"a line without a colon", Message(start, kNeeded + "Nonsense\r\n"), SipTransport::Datagram, "without a colon"},
      {"a header without a name", Message(start, kNeeded + ": x\r\n"), SipTransport::Datagram, "without a name"},
      {"folded before any header", start + "\r\n folded\r\n" + kNeeded + "\r\n", SipTransport::Datagram,
       "folded line"},
      {"Content-Length of letters", Message(start, kNeeded + "Content-Length: abc\r\n"), SipTransport::Datagram,
       "Content-Length"},
      {"Content-Length negative", Message(start, kNeeded + "l: -1\r\n"), SipTransport::Datagram, "Content-Length"},
      {"Content-Length huge", Message(start, kNeeded + "l: 99999999999999999999\r\n"), SipTransport::Datagram,
       "Content-Length"},
      {"two Content-Lengths", Message(start, kNeeded + "l: 1\r\nContent-Length: 2\r\n", "ab"), SipTransport::Datagram,
       "Content-Length"},
      {"body shorter than its length", Message(start, kNeeded + "Content-Length: 10\r\n", "abc"),
       SipTransport::Datagram, "3 of 10 bytes"},
      {"body shorter over TCP", Message(start, kNeeded + "Content-Length: 10\r\n", "abc"), SipTransport::Stream,
       "3 of 10 bytes"},
  };
  for (const MessageCase& c : cases) {
    // A copy of exactly the message's size, so that a read past it is caught.
    const std::vector<char> bytes(c.text.begin(), c.text.end());
    SipMessage message;
    std::string error;
    EXPECT_FALSE(ParseSipMessage(bytes.data(), bytes.size(), c.transport, &message, &error)) << c.name;
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.name << ": " << error;
  }
}

TEST(SipMessage, StartLinesAreRecognised) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"INVITE sip:b@h SIP/2.0\r\n", true}, {"SIP/2.0 100 Trying\r\n", true}, {"BYE sip:b@h SIP/2.0\n", true},
      {"INVITE sip:b@h SIP/2.0", false},  // the line has not ended
      {"GET / HTTP/1.1\r\n", false},      {"SIP/2.0\r\n", false},          {"\r\n", false},
      {"", false},
  };
  for (const auto& [text, sip] : cases) {
    EXPECT_EQ(sip, LooksLikeSipStart(text.data(), text.size())) << text;
  }
}

TEST(SipMessage, KeepAlivesAreRunsOfCrLfAndSpaces) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"\r\n", true}, {"\r\n\r\n", true}, {"    ", true}, {" \r\n \n", true}, {"\n", true},
      {"", false},     {"\r\n\t", false},   {"\0\r\n", false}, {"\r\nINVITE sip:b@h SIP/2.0\r\n", false},
  };
  for (const auto& [text, keepAlive] : cases) {
    EXPECT_EQ(keepAlive, IsSipKeepAlive(text.data(), text.size())) << text.size();
  }
}

// A copy is the same bytes between the same addresses within the window;
// what the window has let go of is forgotten, however many came.
TEST(SipDuplicates, TheSameBytesOnOnePathWithinTheWindow) {
  Endpoint a;
  a.port = 5060;
  a.address[0] = 10;
  Endpoint b = a;
  b.address[3] = 2;
  const std::string invite = "INVITE sip:b@h SIP/2.0\r\n\r\n";
  const std::string other = "INVITE sip:c@h SIP/2.0\r\n\r\n";
  SipDuplicates duplicates;
  EXPECT_FALSE(duplicates.Copy(a, b, invite.data(), invite.size(), 1.0));
  EXPECT_TRUE(duplicates.Copy(a, b, invite.data(), invite.size(), 1.0001));
  EXPECT_FALSE(duplicates.Copy(b, a, invite.data(), invite.size(), 1.0002)) << "the other way";
  EXPECT_FALSE(duplicates.Copy(a, b, other.data(), other.size(), 1.0003)) << "other bytes";
  EXPECT_FALSE(duplicates.Copy(a, b, invite.data(), invite.size() - 1, 1.0004)) << "a part";
  EXPECT_TRUE(duplicates.Copy(a, b, invite.data(), invite.size(), 1.009));
  EXPECT_FALSE(duplicates.Copy(a, b, invite.data(), invite.size(), 1.0201)) << "past the window of the last";
  EXPECT_FALSE(duplicates.Copy(a, b, invite.data(), invite.size(), 1.5201)) << "a retransmission";
  EXPECT_EQ(2u, duplicates.copies());
  // More datagrams within the window than are kept: the first is let go.
  for (std::size_t i = 0; i < SipDuplicates::kMaxRecent; ++i) {
    const std::string numbered = other + std::to_string(i);
    EXPECT_FALSE(duplicates.Copy(a, b, numbered.data(), numbered.size(), 2.0));
  }
  EXPECT_FALSE(duplicates.Copy(a, b, invite.data(), invite.size(), 2.0));
  EXPECT_TRUE(duplicates.Copy(a, b, invite.data(), invite.size(), 2.0));
  EXPECT_EQ(3u, duplicates.copies());
}

TEST(SipMessage, FramingInAByteStream) {
  const std::string one = Message("OPTIONS sip:b@h SIP/2.0", kNeeded + "Content-Length: 3\r\n", "abc");
  std::size_t length = 0;
  const std::string two = one + one;
  EXPECT_EQ(SipFraming::Whole, FrameSipMessage(two.data(), two.size(), &length));
  EXPECT_EQ(one.size(), length);
  EXPECT_EQ(SipFraming::Partial, FrameSipMessage(one.data(), one.size() - 1, &length));  // the body cut
  EXPECT_EQ(SipFraming::Partial, FrameSipMessage(one.data(), 30, &length));               // the headers cut
  const std::string bad = Message("OPTIONS sip:b@h SIP/2.0", kNeeded + "Content-Length: x\r\n");
  EXPECT_EQ(SipFraming::Bad, FrameSipMessage(bad.data(), bad.size(), &length));
  const std::string none = Message("OPTIONS sip:b@h SIP/2.0", kNeeded);
  ASSERT_EQ(SipFraming::Whole, FrameSipMessage(none.data(), none.size(), &length));
  EXPECT_EQ(none.size(), length);
}

// --- session descriptions ---------------------------------------------------

struct SdpCase {
  const char* name;
  std::string text;
  std::string address;  // of the audio, "" for none
  bool ipv6;
  std::uint16_t port;
  SdpDirection direction;
  bool noMedia;
  std::vector<std::string> encodings;
};

TEST(Sdp, AddressesFormatsAndDirections) {
  const std::string head = "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\nt=0 0\r\n";
  const std::vector<SdpCase> cases{
      {"session address", head + "c=IN IP4 192.0.2.1\r\nm=audio 49170 RTP/AVP 0 8\r\n", "192.0.2.1", false, 49170,
       SdpDirection::SendReceive, false, {"PCMU", "PCMA"}},
      {"media address over the session's",
       head + "c=IN IP4 192.0.2.1\r\nm=audio 5004 RTP/AVP 18\r\nc=IN IP4 198.51.100.7/127\r\n", "198.51.100.7",
       false, 5004, SdpDirection::SendReceive, false, {"G729"}},
      {"IPv6", head + "c=IN IP6 2001:db8::5\r\nm=audio 6000 RTP/AVP 96\r\na=rtpmap:96 opus/48000/2\r\n",
       "2001:db8::5", true, 6000, SdpDirection::SendReceive, false, {"opus"}},
      {"session direction", head + "a=sendonly\r\nc=IN IP4 10.1.1.1\r\nm=audio 4000 RTP/AVP 0\r\n", "10.1.1.1",
       false, 4000, SdpDirection::SendOnly, false, {"PCMU"}},
      {"media direction over the session's",
       head + "a=sendonly\r\nc=IN IP4 10.1.1.1\r\nm=audio 4000 RTP/AVP 0\r\na=inactive\r\n", "10.1.1.1", false,
       4000, SdpDirection::Inactive, false, {"PCMU"}},
      {"recvonly, spaced", head + "c=IN IP4 10.1.1.1\r\nm=audio 4000 RTP/AVP 0\r\na=recvonly \r\n", "10.1.1.1", false,
       4000, SdpDirection::ReceiveOnly, false, {"PCMU"}},
      {"hold by address", head + "c=IN IP4 0.0.0.0\r\nm=audio 4000 RTP/AVP 0\r\n", "0.0.0.0", false, 4000,
       SdpDirection::SendReceive, true, {"PCMU"}},
      {"port 0", head + "c=IN IP4 10.1.1.1\r\nm=audio 0 RTP/AVP 0\r\n", "10.1.1.1", false, 0,
       SdpDirection::SendReceive, true, {"PCMU"}},
      {"no address at all", head + "m=audio 4000 RTP/AVP 0\r\n", "", false, 4000, SdpDirection::SendReceive, true,
       {"PCMU"}},
      {"audio after video, bare LFs, a port count",
       "v=0\nc=IN IP4 10.2.2.2\nm=video 5000 RTP/AVP 31\na=sendonly\nm=audio 5002/2 RTP/AVP 8 13 101 99\n"
       "a=rtpmap:101 telephone-event/8000\n",
       "10.2.2.2", false, 5002, SdpDirection::SendReceive, false, {"PCMA", "CN", "telephone-event", "99"}},
      // The ends of the port and payload type ranges; reserved types by
      // number; a time zone line.
      {"the largest port and type",
       head + "z=2882844526 -1h 2898848070 0\r\nc=IN IP4 10.1.1.1\r\nm=audio 65535 RTP/AVP 1 19 127\r\n"
              "a=rtpmap:127 opus/48000/2\r\n",
       "10.1.1.1", false, 65535, SdpDirection::SendReceive, false, {"1", "19", "opus"}},
      // A fax stream's formats are no payload types.
      {"image before audio", head + "c=IN IP4 10.1.1.1\r\nm=image 5000 udptl t38\r\nm=audio 4000 RTP/AVP 8\r\n",
       "10.1.1.1", false, 4000, SdpDirection::SendReceive, false, {"PCMA"}},
      {"no audio", head + "c=IN IP4 10.1.1.1\r\nm=video 4000 RTP/AVP 31\r\n", "", false, 0,
       SdpDirection::SendReceive, false, {}},
  };
  for (const SdpCase& c : cases) {
    SessionDescription description;
    std::string error;
    ASSERT_TRUE(ParseSdp(c.text, &description, &error)) << c.name << ": " << error;
    const SdpMedia* audio = description.Audio();
    if (c.encodings.empty()) {
      EXPECT_EQ(nullptr, audio) << c.name;
      continue;
    }
    ASSERT_NE(nullptr, audio) << c.name;
    if (!c.address.empty()) {
      Endpoint expected;
      expected.ipv6 = c.ipv6;
      expected.port = c.port;
      ASSERT_EQ(1, inet_pton(c.ipv6 ? AF_INET6 : AF_INET, c.address.c_str(), expected.address)) << c.name;
      EXPECT_EQ(EndpointName(expected), EndpointName(audio->address)) << c.name;
    }
    EXPECT_EQ(c.port, audio->address.port) << c.name;
    EXPECT_EQ(c.direction, audio->direction) << c.name << ": " << SdpDirectionName(audio->direction);
    EXPECT_EQ(c.noMedia, audio->noMedia()) << c.name;
    EXPECT_EQ(c.encodings, audio->EncodingNames()) << c.name;
  }
}

TEST(Sdp, WhatDoesNotParseSaysWhy) {
  const std::vector<std::pair<std::string, const char*>> cases{
      {"v=0\r\nc=IN IP4\r\n", "c= line"},
      {"c=IN IPX 10.0.0.1\r\n", "c= line"},
      {"c=IN IP4 10.0.0.300\r\n", "not an IP4 address"},
      {"c=IN IP6 10.0.0.1\r\n", "not an IP6 address"},
      {"m=audio port RTP/AVP 0\r\n", "m= line"},
      {"m=audio 70000 RTP/AVP 0\r\n", "m= line"},
      {"m=audio 4000\r\n", "m= line"},
      {"m=audio 4000 RTP/AVP 0 x\r\n", "not a payload type"},
      {"m=audio 4000 RTP/AVP 0 128\r\n", "not a payload type"},
      {"m=audio 4000 RTP/AVP 0\r\na=rtpmap:x PCMU/8000\r\n", "a=rtpmap"},
      {"m=audio 4000 RTP/AVP 0\r\na=rtpmap:0\r\n", "a=rtpmap"},
      {"v=0\r\nnonsense\r\n", "type=value"},
      {"V=0\r\n", "type=value"},
  };
  for (const auto& [text, reason] : cases) {
    SessionDescription description;
    std::string error;
    EXPECT_FALSE(ParseSdp(text, &description, &error)) << text;
    EXPECT_NE(std::string::npos, error.find(reason)) << text << ": " << error;
  }
}

// --- SIP over TCP -------------------------------------------------------------

class Reassembly : public ::testing::Test {
 protected:
  Reassembly()
      : tcp_([this](const Endpoint&, const Endpoint&, const char* bytes, std::size_t size, double seconds) {
          messages_.emplace_back(bytes, size);
          times_.push_back(seconds);
        }) {}

  // The segment of `text` at `sequence`, `wire` bytes long on the wire
  // when more than were captured.
  void Add(std::uint32_t sequence, const std::string& text, double seconds = 0.0, std::size_t wire = 0,
           bool syn = false) {
    TcpSegment segment;
    segment.source.port = 5060;
    segment.destination.port = 40000;
    segment.sequence = sequence;
    segment.syn = syn;
    segment.payload = reinterpret_cast<const std::uint8_t*>(text.data());
    segment.size = text.size();
    segment.wireSize = wire > text.size() ? wire : text.size();
    tcp_.Add(segment, seconds);
  }

  SipTcpReassembly tcp_;
  std::vector<std::string> messages_;
  std::vector<double> times_;
};

std::string Numbered(int n, const std::string& body = "v=0\r\n") {
  return Message("OPTIONS sip:b@h SIP/2.0", "Call-ID: " + std::to_string(n) +
                                                "\r\nFrom: <sip:a@h>;tag=1\r\nTo: <sip:b@h>\r\nCSeq: 1 OPTIONS\r\n"
                                                "Content-Length: " + std::to_string(body.size()) + "\r\n",
                 body);
}

TEST_F(Reassembly, MessagesSplitAcrossSegmentsAndSharingOne) {
  const std::string a = Numbered(1);
  const std::string b = Numbered(2, "");
  const std::string c = Numbered(3, "v=0\r\n");
  Add(999, "", 0.0, 0, true);  // the SYN: data begins at 1000
  const std::string stream = a + b + c;
  Add(1000, stream.substr(0, 10), 1.0);
  Add(1010, stream.substr(10, a.size() - 12), 2.0);
  EXPECT_TRUE(messages_.empty());
  Add(static_cast<std::uint32_t>(1000 + a.size() - 2), stream.substr(a.size() - 2), 3.0);  // a's end, b and c
  ASSERT_EQ(3u, messages_.size());
  EXPECT_EQ(a, messages_[0]);
  EXPECT_EQ(b, messages_[1]);
  EXPECT_EQ(c, messages_[2]);
  EXPECT_EQ(std::vector<double>({3.0, 3.0, 3.0}), times_);
  EXPECT_EQ(0u, tcp_.resynchronised());
}

TEST_F(Reassembly, ReorderedAndRetransmittedSegmentsGiveEachMessageOnce) {
  const std::string a = Numbered(1);
  const std::string b = Numbered(2);
  const std::string stream = a + "\r\n \r\n" + b;  // a keep-alive between them
  Add(0, "", 0.0, 0, true);
  const std::size_t half = stream.size() / 2;
  Add(static_cast<std::uint32_t>(1 + half), stream.substr(half), 1.0);  // early: held
  EXPECT_TRUE(messages_.empty());
  Add(1, stream.substr(0, half + 5), 2.0);  // overlaps what is held
  Add(1, stream.substr(0, half), 3.0);      // a retransmission
  ASSERT_EQ(2u, messages_.size());
  EXPECT_EQ(a, messages_[0]);
  EXPECT_EQ(b, messages_[1]);
  EXPECT_EQ(1u, tcp_.keepAlives());
  EXPECT_EQ(0u, tcp_.resynchronised());
}

TEST_F(Reassembly, AGapIsTakenUpAgainAtTheNextStartLine) {
  const std::string a = Numbered(1);
  const std::string b = Numbered(2);
  const std::string c = Numbered(3);
  // Joined in the middle of a message: the rest of it is passed over.
  Add(5000, a.substr(20) + b, 1.0);
  ASSERT_EQ(1u, messages_.size());
  EXPECT_EQ(b, messages_[0]);
  // The middle of c never captured: held segments after it are given up
  // when too many wait, and the stream picks up at the next message.
  const std::uint32_t at = static_cast<std::uint32_t>(5000 + a.size() - 20 + b.size());
  Add(at, c.substr(0, 30), 2.0);
  std::uint32_t next = static_cast<std::uint32_t>(at + c.size());
  for (int i = 0; i <= static_cast<int>(SipTcpReassembly::kMaxHeld); ++i) {
    const std::string d = Numbered(10 + i);
    Add(next, d, 3.0 + i);
    next += static_cast<std::uint32_t>(d.size());
  }
  ASSERT_EQ(1u + SipTcpReassembly::kMaxHeld + 1, messages_.size());
  EXPECT_EQ(Numbered(10), messages_[1]);
  EXPECT_EQ(Numbered(10 + static_cast<int>(SipTcpReassembly::kMaxHeld)), messages_.back());
  EXPECT_EQ(1u, tcp_.resynchronised());
}

TEST_F(Reassembly, ASegmentCutByTheSnapLengthLosesOnlyItsMessage) {
  const std::string a = Numbered(1, std::string(200, 'x'));
  const std::string b = Numbered(2);
  Add(0, "", 0.0, 0, true);
  Add(1, a.substr(0, 100), 1.0, a.size());  // captured only in part
  Add(static_cast<std::uint32_t>(1 + a.size()), b, 2.0);
  ASSERT_EQ(1u, messages_.size());
  EXPECT_EQ(b, messages_[0]);
}

TEST_F(Reassembly, BytesThatAreNotSipAreBoundedAndPassedOver) {
  Add(0, "", 0.0, 0, true);
  std::uint32_t at = 1;
  // A message claiming a body larger than any buffer, then a stream of
  // bytes without a line end: neither is held beyond the bounds, and a
  // message after them still comes through.
  const std::string huge = Message("OPTIONS sip:b@h SIP/2.0", kNeeded + "Content-Length: 9999999\r\n");
  Add(at, huge);
  at += static_cast<std::uint32_t>(huge.size());
  const std::string block(1400, 'z');
  for (std::size_t sent = 0; sent < 2 * SipTcpReassembly::kMaxBuffer; sent += block.size()) {
    Add(at, block);
    at += static_cast<std::uint32_t>(block.size());
  }
  const std::string b = "\r\n" + Numbered(2);
  Add(at, b, 5.0);
  ASSERT_EQ(1u, messages_.size());
  EXPECT_EQ(Numbered(2), messages_[0]);
  EXPECT_GE(tcp_.resynchronised(), 1u);
}

TEST_F(Reassembly, AMessageAfterOtherBytesInTheSameSegmentIsFound) {
  Add(0, "", 0.0, 0, true);
  const std::string text = "HTTP/1.1 200 OK\r\n\r\n" + Numbered(1) + std::string(3000, 'z') + "\r\n" + Numbered(2);
  Add(1, text);
  ASSERT_EQ(2u, messages_.size());
  EXPECT_EQ(Numbered(1), messages_[0]);
  EXPECT_EQ(Numbered(2), messages_[1]);
}

}  // namespace
