// A call's SIP dialog as a capture shows it: who called whom, when, how it
// went, the signalling's timeline and where each side asked for its media.
// Plain data, filled in by CallTracker.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "media/capture/packet_parser.h"

// One SIP message of a call.
struct SipEvent {
  double seconds = 0.0;  // capture time
  // "INVITE", "180 Ringing", "200 OK (BYE)", "re-INVITE (hold)", "ACK
  // (retransmission)".
  std::string what;
  bool fromCaller = true;  // sent by the side that made the call
  Endpoint source;         // the signalling's addresses
  Endpoint destination;
};

// What one side's session descriptions asked for.
struct CallSide {
  std::vector<Endpoint> media;         // every address and port offered for its audio, in order
  std::vector<std::string> encodings;  // the latest offer's audio encodings ("PCMU", "telephone-event")
  std::map<int, std::string> payloadNames;  // the latest offer's payload types and their encodings
};

// A span in which one side's session description held the call: it
// offered to send only, or not at all (sendonly, inactive, a connection
// address of 0.0.0.0 or a port of 0), or to receive only.
struct HoldSpan {
  double start = 0.0;  // capture time of the offer that held it
  double end = -1.0;   // of the same side's next sendrecv description (offer or answer); -1: held to the end
  bool byCaller = true;  // the side whose offer held it
  std::string how;       // "sendonly", "recvonly", "inactive", "0.0.0.0", "port 0"
};

// A failure response to a re-INVITE: the call stayed as it was.
struct SipRefusal {
  double seconds = 0.0;  // capture time of the response
  std::string response;  // "488 Not Acceptable Here"
};

struct SipDialog {
  std::string callId;
  std::string from;  // "Alice <sip:alice@example.com>"
  std::string to;
  // "answered", "answered, no BYE", "cancelled", "rejected 486 Busy Here",
  // "no answer 480 Temporarily Unavailable", "in progress", "no response",
  // "ended" (only its end was captured).
  std::string state;
  double start = 0.0;    // the first INVITE (or message)
  double answer = -1.0;  // the INVITE's first 2xx; -1 when none
  double end = 0.0;      // BYE, CANCEL or a final failure; else the last message seen
  double ringing = -1.0;  // the INVITE's first 180 or 183; -1 when none
  std::string final;      // the INVITE's final response ("200 OK", "486 Busy Here"); empty when none
  std::string challenge;  // an earlier attempt's 401 or 407 ("407 Proxy Authentication Required"), else empty
  // How it ended: "caller BYE", "callee BYE", "CANCEL", else "no BYE seen".
  std::string endedBy;
  std::vector<SipRefusal> refusals;  // re-INVITEs' failure responses, in time order
  std::vector<SipEvent> events;  // in capture order
  CallSide caller;
  CallSide callee;
  std::vector<HoldSpan> holds;  // in time order

  double duration() const { return end - start; }
};
