// Calls put together from their SIP messages, in capture order: each
// Call-ID with an INVITE (or a BYE) is a call; its state follows the
// INVITE's responses, CANCEL and BYE; every message goes into its
// timeline; each side's session descriptions give the addresses its
// media is to be sent to. Messages of other dialogs (REGISTER, OPTIONS)
// are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/capture/packet_parser.h"
#include "media/sip/sip_dialog.h"
#include "media/sip/sip_message.h"

class CallTracker {
 public:
  void Add(const SipMessage& message, const Endpoint& source, const Endpoint& destination, double seconds);

  // The Call-ID of the call whose side most recently offered the address
  // for its media, and whether that side is the caller; null when none has.
  const std::string* OfferedTo(const Endpoint& address, bool* caller) const;

  // The dialogs in the order their first message came, their states and
  // ends settled.
  std::vector<SipDialog> Dialogs() const;

  // Session descriptions that did not parse, and the first one's reason.
  std::uint64_t sdpErrors() const { return sdpErrors_; }
  const std::string& firstSdpError() const { return firstSdpError_; }

 private:
  struct Progress {
    SipDialog call;
    bool isCall = false;   // an INVITE or a BYE was seen
    bool invited = false;  // an INVITE out of a dialog was seen
    bool ended = false;    // a BYE was seen
    bool cancelled = false;
    bool held = false;     // the last re-INVITE put the call on hold
    bool responded = false;
    int finalStatus = 0;   // the INVITE's first final failure
    std::string finalText;
    double closed = -1.0;  // when the call was ended, cancelled or refused
    std::string callerTag;
    std::string callerUri;
    unsigned long inviteCseq = 0;
    std::set<std::string> seen;  // each message's identity, for retransmissions
  };

  // What a session description made of the call's media.
  enum class Offer { None, Hold, Active };

  static bool FromCaller(const Progress& progress, const SipMessage& message);
  static std::string EventName(Progress& progress, const SipMessage& message, bool fromCaller, Offer offer);
  static void Follow(Progress& progress, const SipMessage& message, double seconds);
  // The message's audio offer, into the sending side.
  Offer TakeSdp(Progress& progress, const SipMessage& message, bool fromCaller);
  static std::string State(const Progress& progress);

  std::vector<Progress> calls_;
  std::map<std::string, std::size_t> byId_;
  std::map<Endpoint, std::pair<std::string, bool>> offers_;  // address to Call-ID and side (caller: true)
  std::uint64_t sdpErrors_ = 0;
  std::string firstSdpError_;
};
