// SIP messages (RFC 3261) as they travel: the start line of a request or
// a response, the headers (long or compact names, folded lines joined),
// and the body as far as Content-Length reaches. Every field is checked
// against the bytes there are; what does not parse says why.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A From or To header: "Alice" <sip:alice@example.com>;tag=1928301774.
struct SipNameAddress {
  std::string display;  // unquoted; empty when there is none
  std::string uri;
  std::string tag;
  // "Alice <sip:alice@example.com>", or the URI alone.
  std::string text() const;
};

struct SipMessage {
  bool request = false;
  std::string method;      // of a request
  std::string requestUri;  // of a request
  int status = 0;          // of a response
  std::string reason;      // of a response
  // Every header as it came, each under its long name ("Call-ID" for "i").
  std::vector<std::pair<std::string, std::string>> headers;
  std::string callId;
  SipNameAddress from;
  SipNameAddress to;
  unsigned long cseq = 0;
  std::string cseqMethod;
  std::string contentType;  // lower case, without parameters
  long contentLength = -1;  // -1: none given
  std::string body;

  // The first header of the name (any case, long or compact), or null.
  const std::string* Header(const std::string& name) const;
  // "INVITE", or "180 Ringing".
  std::string StartLine() const;
};

// How a message is carried: over UDP a datagram holds one message, whose
// body runs to its end unless Content-Length says less; over TCP the
// length is Content-Length's, none meaning no body.
enum class SipTransport { Datagram, Stream };

// Parses one whole message; false with a one-line reason in *error.
bool ParseSipMessage(const char* bytes, std::size_t size, SipTransport transport, SipMessage* message,
                     std::string* error);

// Whether the bytes are a keep-alive (RFC 5626's CRLF ping and pong, and
// the runs of spaces, CRs and LFs some agents send): at least one such
// byte and nothing else.
bool IsSipKeepAlive(const char* bytes, std::size_t size);
// Whether the byte may make up a keep-alive.
inline bool IsSipKeepAliveByte(char c) { return c == '\r' || c == '\n' || c == ' '; }

// Whether the bytes begin with a SIP request or status line.
bool LooksLikeSipStart(const char* bytes, std::size_t size);

// Where a message begins in a byte stream: the end of its headers and its
// Content-Length tell its length.
enum class SipFraming {
  Whole,    // *length is the message's length
  Partial,  // more bytes are needed
  Bad,      // the headers end, but their Content-Length is not a length
};
SipFraming FrameSipMessage(const char* bytes, std::size_t size, std::size_t* length);

// The long name of a header, for a compact one ("i" gives "Call-ID");
// others as they are.
std::string SipLongHeaderName(const std::string& name);
