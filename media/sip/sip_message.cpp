#include "media/sip/sip_message.h"

#include <algorithm>
#include <cstring>

#include "media/sip/sip_text.h"

using sip_text::IsTokenChar;
using sip_text::Lower;
using sip_text::ParseDecimal;
using sip_text::SameIgnoringCase;
using sip_text::Trim;

namespace {

constexpr char kVersion[] = "SIP/2.0";
constexpr std::size_t kVersionLength = sizeof kVersion - 1;
// Longer bodies are refused: no message of a call comes near.
constexpr int kLengthDigits = 8;

// The lines of a message's head: each without its CR LF (or bare LF).
struct Head {
  std::vector<std::string> lines;
  std::size_t bodyAt = 0;  // just past the empty line, or the end
  bool ended = false;      // an empty line ends it
};

Head SplitHead(const char* bytes, std::size_t size) {
  Head head;
  std::size_t at = 0;
  while (at < size) {
    const void* found = std::memchr(bytes + at, '\n', size - at);
    const std::size_t end = found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    std::size_t lineEnd = end;
    if (lineEnd > at && bytes[lineEnd - 1] == '\r') {
      --lineEnd;
    }
    const std::size_t next = found == nullptr ? size : end + 1;
    if (lineEnd == at && found != nullptr) {
      head.bodyAt = next;
      head.ended = true;
      return head;
    }
    head.lines.emplace_back(bytes + at, lineEnd - at);
    at = next;
  }
  head.bodyAt = size;
  return head;
}

bool IsToken(const std::string& text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (!IsTokenChar(c)) {
      return false;
    }
  }
  return true;
}

bool ParseStartLine(const std::string& line, SipMessage* message, std::string* error) {
  if (line.compare(0, kVersionLength + 1, std::string(kVersion) + " ") == 0) {
    const std::string rest = line.substr(kVersionLength + 1);
    unsigned long status = 0;
    const std::size_t space = rest.find(' ');
    if (!ParseDecimal(rest.substr(0, space), 3, &status) || rest.substr(0, space).size() != 3 || status < 100) {
      *error = "a status line without a three-digit status code";
      return false;
    }
    message->request = false;
    message->status = static_cast<int>(status);
    message->reason = space == std::string::npos ? "" : Trim(rest.substr(space + 1));
    return true;
  }
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  if (first == std::string::npos || first == last || line.substr(last + 1) != kVersion) {
    *error = "not a SIP request or status line";
    return false;
  }
  message->request = true;
  message->method = line.substr(0, first);
  message->requestUri = line.substr(first + 1, last - first - 1);
  if (!IsToken(message->method) || message->requestUri.empty() ||
      message->requestUri.find(' ') != std::string::npos) {
    *error = "a request line that is not METHOD URI SIP/2.0";
    return false;
  }
  return true;
}

// The header lines, folded lines joined to the one before with a space.
bool ParseHeaderLines(const std::vector<std::string>& lines, std::size_t from,
                      std::vector<std::pair<std::string, std::string>>* headers, std::string* error) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line[0] == ' ' || line[0] == '\t') {
      if (headers->empty()) {
        *error = "a folded line before any header";
        return false;
      }
      std::string& value = headers->back().second;
      const std::string more = Trim(line);
      value += value.empty() || more.empty() ? more : " " + more;
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::string name = colon == std::string::npos ? "" : Trim(line.substr(0, colon));
    if (!IsToken(name)) {
      *error = colon == std::string::npos ? "a header line without a colon" : "a header without a name";
      return false;
    }
    headers->emplace_back(SipLongHeaderName(name), Trim(line.substr(colon + 1)));
  }
  return true;
}

const std::string* FindHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                              const std::string& name) {
  const std::string wanted = SipLongHeaderName(name);
  for (const auto& header : headers) {
    if (SameIgnoringCase(header.first, wanted)) {
      return &header.second;
    }
  }
  return nullptr;
}

// Content-Length: every one given must be the same number. -1 for none.
bool ContentLength(const std::vector<std::pair<std::string, std::string>>& headers, long* length) {
  *length = -1;
  for (const auto& header : headers) {
    if (!SameIgnoringCase(header.first, "Content-Length")) {
      continue;
    }
    unsigned long value = 0;
    if (!ParseDecimal(header.second, kLengthDigits, &value) || (*length >= 0 && *length != static_cast<long>(value))) {
      return false;
    }
    *length = static_cast<long>(value);
  }
  return true;
}

void AddParameters(const std::string& text, SipNameAddress* address) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(';', at);
    end = end == std::string::npos ? text.size() : end;
    const std::string parameter = Trim(text.substr(at, end - at));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string::npos && SameIgnoringCase(Trim(parameter.substr(0, equals)), "tag")) {
      address->tag = Trim(parameter.substr(equals + 1));
    }
    at = end + 1;
  }
}

// A quoted display name from its opening quote: unquoted into *display,
// *end just past the closing quote.
bool Unquote(const std::string& text, std::string* display, std::size_t* end) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      *display += text[++i];
    } else if (text[i] == '"') {
      *end = i + 1;
      return true;
    } else {
      *display += text[i];
    }
  }
  return false;
}

bool ParseNameAddress(const std::string& value, const char* header, SipNameAddress* address, std::string* error) {
  std::string text = Trim(value);
  if (!text.empty() && text[0] == '"') {
    std::size_t end = 0;
    if (!Unquote(text, &address->display, &end)) {
      *error = std::string("a ") + header + " header whose display name has no closing quote";
      return false;
    }
    text = Trim(text.substr(end));
    if (text.empty() || text[0] != '<') {
      *error = std::string("a ") + header + " header without <URI> after its display name";
      return false;
    }
  }
  const std::size_t open = text.find('<');
  if (open != std::string::npos) {
    const std::size_t close = text.find('>', open);
    if (close == std::string::npos) {
      *error = std::string("a ") + header + " header whose <URI> has no closing >";
      return false;
    }
    if (address->display.empty()) {
      address->display = Trim(text.substr(0, open));
    }
    address->uri = Trim(text.substr(open + 1, close - open - 1));
    AddParameters(text.substr(close + 1), address);
  } else {
    const std::size_t semicolon = text.find(';');
    address->uri = Trim(text.substr(0, semicolon));
    AddParameters(semicolon == std::string::npos ? "" : text.substr(semicolon), address);
  }
  if (address->uri.empty()) {
    *error = std::string("a ") + header + " header without a URI";
    return false;
  }
  return true;
}

bool ParseCseq(const std::string& value, SipMessage* message, std::string* error) {
  const std::size_t gap = value.find_first_of(" \t");
  const std::string method = gap == std::string::npos ? "" : Trim(value.substr(gap));
  if (!ParseDecimal(value.substr(0, gap), 10, &message->cseq) || message->cseq > 0x7FFFFFFFul || !IsToken(method)) {
    *error = "a CSeq that is not a number and a method";
    return false;
  }
  message->cseqMethod = method;
  return true;
}

bool ParseKnownHeaders(SipMessage* message, std::string* error) {
  const std::string* callId = FindHeader(message->headers, "Call-ID");
  const std::string* from = FindHeader(message->headers, "From");
  const std::string* to = FindHeader(message->headers, "To");
  const std::string* cseq = FindHeader(message->headers, "CSeq");
  if (callId == nullptr || callId->empty() || from == nullptr || to == nullptr || cseq == nullptr) {
    *error = std::string("no ") + (callId == nullptr || callId->empty() ? "Call-ID" : from == nullptr ? "From"
                                                                          : to == nullptr         ? "To"
                                                                                                  : "CSeq") +
             " header";
    return false;
  }
  message->callId = *callId;
  if (!ParseNameAddress(*from, "From", &message->from, error) || !ParseNameAddress(*to, "To", &message->to, error) ||
      !ParseCseq(*cseq, message, error)) {
    return false;
  }
  if (const std::string* type = FindHeader(message->headers, "Content-Type")) {
    message->contentType = Lower(Trim(type->substr(0, type->find(';'))));
  }
  if (!ContentLength(message->headers, &message->contentLength)) {
    *error = "a Content-Length that is not a length";
    return false;
  }
  return true;
}

}  // namespace

std::string SipNameAddress::text() const { return display.empty() ? uri : display + " <" + uri + ">"; }

const std::string* SipMessage::Header(const std::string& name) const { return FindHeader(headers, name); }

std::string SipMessage::StartLine() const {
  if (request) {
    return method;
  }
  return std::to_string(status) + (reason.empty() ? "" : " " + reason);
}

std::string SipLongHeaderName(const std::string& name) {
  static const char* const kCompact[][2] = {{"i", "Call-ID"},      {"f", "From"}, {"t", "To"},
                                            {"m", "Contact"},      {"l", "Content-Length"},
                                            {"c", "Content-Type"}, {"v", "Via"},  {"s", "Subject"},
                                            {"k", "Supported"},    {"e", "Content-Encoding"}};
  if (name.size() == 1) {
    for (const auto& names : kCompact) {
      if (SameIgnoringCase(name, names[0])) {
        return names[1];
      }
    }
  }
  return name;
}

bool IsSipKeepAlive(const char* bytes, std::size_t size) {
  return size != 0 && std::all_of(bytes, bytes + size, IsSipKeepAliveByte);
}

bool LooksLikeSipStart(const char* bytes, std::size_t size) {
  const void* newline = std::memchr(bytes, '\n', size);
  if (newline == nullptr) {
    return false;
  }
  std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes);
  if (end > 0 && bytes[end - 1] == '\r') {
    --end;
  }
  SipMessage message;
  std::string error;
  return end > 0 && ParseStartLine(std::string(bytes, end), &message, &error);
}

SipFraming FrameSipMessage(const char* bytes, std::size_t size, std::size_t* length) {
  const Head head = SplitHead(bytes, size);
  if (!head.ended) {
    return SipFraming::Partial;
  }
  std::vector<std::pair<std::string, std::string>> headers;
  std::string error;
  long contentLength = -1;
  if (!ParseHeaderLines(head.lines, 1, &headers, &error) || !ContentLength(headers, &contentLength)) {
    return SipFraming::Bad;
  }
  const std::size_t total = head.bodyAt + static_cast<std::size_t>(contentLength < 0 ? 0 : contentLength);
  if (total > size) {
    return SipFraming::Partial;
  }
  *length = total;
  return SipFraming::Whole;
}

bool ParseSipMessage(const char* bytes, std::size_t size, SipTransport transport, SipMessage* message,
                     std::string* error) {
  *message = SipMessage{};
  const Head head = SplitHead(bytes, size);
  if (head.lines.empty()) {
    *error = "no start line";
    return false;
  }
  if (!ParseStartLine(head.lines[0], message, error) ||
      !ParseHeaderLines(head.lines, 1, &message->headers, error) || !ParseKnownHeaders(message, error)) {
    return false;
  }
  const std::size_t there = size - head.bodyAt;
  std::size_t body = transport == SipTransport::Datagram ? there : 0;
  if (message->contentLength >= 0) {
    body = static_cast<std::size_t>(message->contentLength);
    if (body > there) {
      *error = "a body shorter than its Content-Length (" + std::to_string(there) + " of " + std::to_string(body) +
               " bytes)";
      return false;
    }
  }
  message->body.assign(bytes + head.bodyAt, body);
  return true;
}
