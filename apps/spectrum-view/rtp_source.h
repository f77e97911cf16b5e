// A call as it arrives: RTP over UDP received on a socket, one stream
// (the first SSRC whose packets pass the source validation, or the one
// asked for) put back in order through a short jitter buffer, with
// silence where packets never came, as spectrum-view's live source.
#pragma once

#include <memory>
#include <string>

#include "apps/spectrum-view/view_source.h"

struct RtpListen {
  std::string where;   // "PORT", "ADDR:PORT" or "[ADDR]:PORT"; the address defaults to 127.0.0.1
  int jitterMs = 60;   // how long a packet is held for late ones to catch up
  bool ssrcGiven = false;
  std::uint32_t ssrc = 0;
};

// Whether `where` is PORT, ADDR:PORT or [ADDR]:PORT with a numeric
// address and a port from 1 to 65535; false with the reason.
bool CheckRtpListen(const std::string& where, std::string* error);

// Binds the socket; null with the reason when the address is bad or taken.
std::unique_ptr<ViewSource> RtpSource(const RtpListen& listen, std::string* error);
