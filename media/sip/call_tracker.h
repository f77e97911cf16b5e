// Calls put together from their SIP messages, in capture order: each
// Call-ID with an INVITE (or a BYE) is a call; its state follows the
// INVITE's responses, CANCEL and BYE; every message goes into its
// timeline; each side's session descriptions give the addresses its
// media is to be sent to, and the spans in which they held the call.
// Messages of other dialogs (REGISTER, OPTIONS) are left out.
//
// A side holds the call from its first description (offer or answer)
// whose audio sends one way or none (sendonly, recvonly, inactive), or
// is sent to no address (port 0, 0.0.0.0), to its next description
// whose audio goes both ways again. The other side's answer to a hold,
// and its offers of what the hold leaves it (recvonly to a sendonly
// hold, inactive to an inactive one), open no span of their own; a
// retransmission changes none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/capture/packet_parser.h"
#include "media/sip/sdp.h"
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
    // Of each side (0: the caller), its open span as an index into
    // call.holds, or -1, and the direction of the description that held.
    int holding[2] = {-1, -1};
    SdpDirection holdDirection[2] = {SdpDirection::SendReceive, SdpDirection::SendReceive};
    bool responded = false;
    int finalStatus = 0;   // the INVITE's first final failure
    std::string finalText;
    unsigned long reinviteCseq = 0;  // the latest re-INVITE's, while it has no final response
    double closed = -1.0;  // when the call was ended, cancelled or refused
    std::string callerTag;
    std::string callerUri;
    unsigned long inviteCseq = 0;
    // Each message's identity and when it last came, for retransmissions:
    // those not seen for kRetransmitSpan are let go.
    std::map<std::string, double> seen;
  };

  // What a message's session description said of the call's audio.
  struct Audio {
    bool given = false;  // a description with audio
    bool noMedia = false;
    SdpDirection direction = SdpDirection::SendReceive;
    // How it holds the call: "port 0", else its direction when that is
    // not sendrecv, else "0.0.0.0"; empty when its media go both ways.
    std::string hold;
  };

  // What a description did to the call's hold, as a re-INVITE is named.
  enum class Turn { None, Hold, Resume };

  // How long a sender retransmits a message over UDP (64 times T1 of
  // 500 ms); a message not seen again for that long is let go.
  static constexpr double kRetransmitSpan = 32.0;
  // Whether the identity was seen within kRetransmitSpan; remembered.
  static bool Retransmitted(Progress& progress, const std::string& identity, double seconds);
  static bool FromCaller(const Progress& progress, const SipMessage& message);
  static std::string EventName(const SipMessage& message, Turn turn, bool retransmission);
  static void Follow(Progress& progress, const SipMessage& message, bool fromCaller, double seconds);
  // The message's audio description, into the sending side.
  Audio TakeSdp(Progress& progress, const SipMessage& message, bool fromCaller);
  // The hold spans as the description leaves them, unless `replay` (a
  // retransmission), and what it did to the hold.
  static Turn Hold(Progress& progress, const SipMessage& message, bool fromCaller, const Audio& audio,
                   double seconds, bool replay);
  static std::string State(const Progress& progress);

  std::vector<Progress> calls_;
  std::map<std::string, std::size_t> byId_;
  std::map<Endpoint, std::pair<std::string, bool>> offers_;  // address to Call-ID and side (caller: true)
  std::uint64_t sdpErrors_ = 0;
  std::string firstSdpError_;
};
