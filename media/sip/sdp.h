// Session descriptions (RFC 4566) as a call's offer and answer carry
// them: where each side wants its media sent (c= at session or media
// level, the m= port), which payload formats it takes (a=rtpmap and the
// static types), and which way the media flows (a=sendrecv, sendonly,
// recvonly, inactive). A port of 0 or an address of 0.0.0.0 means no
// media, as a call on hold is offered.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "media/capture/packet_parser.h"

enum class SdpDirection { SendReceive, SendOnly, ReceiveOnly, Inactive };

// "sendrecv", "sendonly", "recvonly", "inactive".
const char* SdpDirectionName(SdpDirection direction);

struct SdpMedia {
  std::string type;          // "audio", "video", ...
  std::string protocol;      // "RTP/AVP", ...
  Endpoint address;          // the media level's c=, else the session's; the m= port
  bool addressGiven = false; // a c= applies
  std::vector<int> formats;  // payload types, for RTP
  std::map<int, std::string> encodings;  // a=rtpmap: payload type to "PCMU/8000"
  SdpDirection direction = SdpDirection::SendReceive;

  // Nothing is to be sent to it: port 0, or a connection address of all
  // zeros (the older way of holding a call).
  bool noMedia() const;
  // The encoding name of a payload type: a=rtpmap's, else the static
  // type's ("PCMU"), else its number.
  std::string EncodingName(int payloadType) const;
  // Every format's encoding name, in the m= line's order.
  std::vector<std::string> EncodingNames() const;
};

struct SessionDescription {
  std::vector<SdpMedia> media;
  // The first audio media, or null.
  const SdpMedia* Audio() const;
};

// Parses a description; false with a one-line reason in *error.
bool ParseSdp(const std::string& text, SessionDescription* description, std::string* error);
