#include "media/sip/sdp.h"

#include <arpa/inet.h>

#include <cstring>

#include "media/rtp/rtp_packet.h"
#include "media/sip/sip_text.h"

using sip_text::ParseDecimal;
using sip_text::Trim;

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    const std::size_t end = text.find_first_of(" \t", at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return words;
}

// c=IN IP4 192.0.2.1 (a multicast TTL or count after a slash dropped).
bool ParseConnection(const std::string& value, Endpoint* address, std::string* error) {
  const std::vector<std::string> words = Words(value);
  const bool ipv6 = words.size() == 3 && words[1] == "IP6";
  if (words.size() != 3 || words[0] != "IN" || (words[1] != "IP4" && !ipv6)) {
    *error = "a c= line that is not IN IP4 or IN IP6 and an address";
    return false;
  }
  *address = Endpoint{};
  address->ipv6 = ipv6;
  const std::string host = words[2].substr(0, words[2].find('/'));
  if (inet_pton(ipv6 ? AF_INET6 : AF_INET, host.c_str(), address->address) != 1) {
    *error = "a c= address that is not an IP" + std::string(ipv6 ? "6" : "4") + " address";
    return false;
  }
  return true;
}

// m=audio 49170 RTP/AVP 0 8 101 (a port count after a slash dropped).
bool ParseMediaLine(const std::string& value, SdpMedia* media, std::string* error) {
  const std::vector<std::string> words = Words(value);
  unsigned long port = 0;
  if (words.size() < 3 || !ParseDecimal(words[1].substr(0, words[1].find('/')), 5, &port) || port > 65535) {
    *error = "an m= line that is not media, port, protocol and formats";
    return false;
  }
  media->type = words[0];
  media->protocol = words[2];
  media->address.port = static_cast<std::uint16_t>(port);
  const bool rtp = media->protocol.compare(0, 3, "RTP") == 0;
  for (std::size_t i = 3; i < words.size() && rtp; ++i) {
    unsigned long format = 0;
    if (!ParseDecimal(words[i], 3, &format) || format > 127) {
      *error = "an m= line of RTP whose format is not a payload type";
      return false;
    }
    media->formats.push_back(static_cast<int>(format));
  }
  return true;
}

// a=rtpmap:96 telephone-event/8000
bool ParseRtpmap(const std::string& value, SdpMedia* media, std::string* error) {
  const std::size_t gap = value.find_first_of(" \t");
  unsigned long type = 0;
  const std::string encoding = gap == std::string::npos ? "" : Trim(value.substr(gap));
  if (!ParseDecimal(value.substr(0, gap), 3, &type) || type > 127 || encoding.empty()) {
    *error = "an a=rtpmap that is not a payload type and an encoding";
    return false;
  }
  media->encodings[static_cast<int>(type)] = encoding;
  return true;
}

bool Direction(const std::string& attribute, SdpDirection* direction) {
  static const std::pair<const char*, SdpDirection> kDirections[] = {{"sendrecv", SdpDirection::SendReceive},
                                                                     {"sendonly", SdpDirection::SendOnly},
                                                                     {"recvonly", SdpDirection::ReceiveOnly},
                                                                     {"inactive", SdpDirection::Inactive}};
  for (const auto& [name, value] : kDirections) {
    if (attribute == name) {
      *direction = value;
      return true;
    }
  }
  return false;
}

// What the session level says, for the media that do not say otherwise.
struct SessionLevel {
  Endpoint address;
  bool addressGiven = false;
  SdpDirection direction = SdpDirection::SendReceive;
};

struct MediaLevel {
  bool addressGiven = false;
  bool directionGiven = false;
};

bool ParseLine(char type, const std::string& value, SessionLevel* session, SessionDescription* description,
               std::vector<MediaLevel>* levels, std::string* error) {
  SdpMedia* media = description->media.empty() ? nullptr : &description->media.back();
  if (type == 'm') {
    description->media.emplace_back();
    levels->emplace_back();
    return ParseMediaLine(value, &description->media.back(), error);
  }
  if (type == 'c') {
    Endpoint address;
    if (!ParseConnection(value, &address, error)) {
      return false;
    }
    if (media == nullptr) {
      session->address = address;
      session->addressGiven = true;
    } else {
      address.port = media->address.port;
      media->address = address;
      levels->back().addressGiven = true;
    }
    return true;
  }
  if (type != 'a') {
    return true;
  }
  if (value.compare(0, 7, "rtpmap:") == 0) {
    return media == nullptr || ParseRtpmap(value.substr(7), media, error);
  }
  SdpDirection direction;
  if (Direction(Trim(value), &direction)) {
    if (media == nullptr) {
      session->direction = direction;
    } else {
      media->direction = direction;
      levels->back().directionGiven = true;
    }
  }
  return true;
}

}  // namespace

const char* SdpDirectionName(SdpDirection direction) {
  switch (direction) {
    case SdpDirection::SendReceive: return "sendrecv";
    case SdpDirection::SendOnly: return "sendonly";
    case SdpDirection::ReceiveOnly: return "recvonly";
    case SdpDirection::Inactive: return "inactive";
  }
  return "sendrecv";
}

bool SdpMedia::noMedia() const {
  static const std::uint8_t kZeros[16] = {};
  return address.port == 0 || !addressGiven || std::memcmp(address.address, kZeros, sizeof kZeros) == 0;
}

std::string SdpMedia::EncodingName(int payloadType) const {
  const auto found = encodings.find(payloadType);
  if (found != encodings.end()) {
    return found->second.substr(0, found->second.find('/'));
  }
  const std::string name = PayloadTypeName(static_cast<std::uint8_t>(payloadType));
  return name == "dynamic" || name == "unassigned" || name == "reserved" ? std::to_string(payloadType) : name;
}

std::vector<std::string> SdpMedia::EncodingNames() const {
  std::vector<std::string> names;
  for (const int format : formats) {
    names.push_back(EncodingName(format));
  }
  return names;
}

const SdpMedia* SessionDescription::Audio() const {
  for (const SdpMedia& each : media) {
    if (each.type == "audio") {
      return &each;
    }
  }
  return nullptr;
}

bool ParseSdp(const std::string& text, SessionDescription* description, std::string* error) {
  *description = SessionDescription{};
  SessionLevel session;
  std::vector<MediaLevel> levels;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (Trim(line).empty()) {
      continue;
    }
    if (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z') {
      *error = "a line that is not type=value";
      return false;
    }
    if (!ParseLine(line[0], line.substr(2), &session, description, &levels, error)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < description->media.size(); ++i) {
    SdpMedia& media = description->media[i];
    if (!levels[i].addressGiven && session.addressGiven) {
      const std::uint16_t port = media.address.port;
      media.address = session.address;
      media.address.port = port;
    }
    media.addressGiven = levels[i].addressGiven || session.addressGiven;
    if (!levels[i].directionGiven) {
      media.direction = session.direction;
    }
  }
  return true;
}
