// A call as a capture shows it: who called whom, when, how it went, the
// signalling's timeline, where each side asked for its media, and the RTP
// streams that carried it. Plain data, filled in by CallTracker and
// ReadCaptureCalls.
#pragma once

#include <cstddef>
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

// One leg of a call as its report and record have them: a stream of one
// side, or a side that sent none.
struct CallLegPlace {
  static constexpr std::size_t kNoStream = static_cast<std::size_t>(-1);
  std::size_t stream = kNoStream;  // an index into CaptureScan::streams
  int side = 0;                    // 0 the caller's, 1 the callee's
  std::size_t ordinal = 0;         // its place among its side's streams, from 0
};

struct CaptureCall {
  std::string callId;  // empty: two RTP streams paired without signalling
  std::string from;    // "Alice <sip:alice@example.com>"; of a pair, the first stream's source
  std::string to;
  // "answered", "answered, no BYE", "cancelled", "rejected 486 Busy Here",
  // "no answer 480 Temporarily Unavailable", "in progress", "no response",
  // "ended" (only its end was captured), "RTP only".
  std::string state;
  double start = 0.0;    // the first INVITE (or message, or packet)
  double answer = -1.0;  // the INVITE's first 2xx; -1 when none
  double end = 0.0;      // BYE, CANCEL or a final failure; else the last message or packet seen
  std::vector<SipEvent> events;  // in capture order
  CallSide caller;
  CallSide callee;
  // Indices into CaptureScan::streams: the caller's streams (towards the
  // callee's media addresses) first, then the callee's.
  std::vector<std::size_t> legs;
  std::size_t callerLegs = 0;  // how many of legs are the caller's

  double duration() const { return end - start; }
  bool signalled() const { return !callId.empty(); }
  // The call's legs in order: the caller's streams, then the callee's, a
  // side that sent none one leg without a stream.
  std::vector<CallLegPlace> LegPlaces() const {
    std::vector<CallLegPlace> places;
    for (int side = 0; side < 2; ++side) {
      const std::size_t first = side == 0 ? 0 : callerLegs;
      const std::size_t last = side == 0 ? callerLegs : legs.size();
      if (first == last) {
        places.push_back(CallLegPlace{CallLegPlace::kNoStream, side, 0});
      }
      for (std::size_t i = first; i < last; ++i) {
        places.push_back(CallLegPlace{legs[i], side, i - first});
      }
    }
    return places;
  }
};
