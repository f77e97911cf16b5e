#include "media/sip/call_tracker.h"

#include <iterator>

#include "media/sip/sdp.h"

namespace {

bool IsInvite(const SipMessage& message) { return message.request && message.method == "INVITE"; }

// The direction the other end of a stream has: sendonly and recvonly
// swapped.
SdpDirection Reversed(SdpDirection direction) {
  if (direction == SdpDirection::SendOnly) {
    return SdpDirection::ReceiveOnly;
  }
  return direction == SdpDirection::ReceiveOnly ? SdpDirection::SendOnly : direction;
}

}  // namespace

bool CallTracker::FromCaller(const Progress& progress, const SipMessage& message) {
  // From names the side that sent the request, in the request and in its
  // responses alike.
  const bool callerAsked = progress.callerTag.empty() ? message.from.uri == progress.callerUri
                                                      : message.from.tag == progress.callerTag;
  return message.request ? callerAsked : !callerAsked;
}

void CallTracker::Add(const SipMessage& message, const Endpoint& source, const Endpoint& destination,
                      double seconds) {
  const auto [at, added] = byId_.try_emplace(message.callId, calls_.size());
  if (added) {
    calls_.emplace_back();
    Progress& fresh = calls_.back();
    fresh.call.callId = message.callId;
    fresh.call.start = seconds;
  }
  Progress& progress = calls_[at->second];
  const bool outOfDialog = IsInvite(message) && message.to.tag.empty();
  if (outOfDialog && !progress.invited) {
    progress.invited = true;
    progress.call.start = seconds;
  }
  if (added || (outOfDialog && progress.call.events.empty())) {
    progress.callerTag = message.from.tag;
    progress.callerUri = message.from.uri;
    progress.call.from = message.from.text();
    progress.call.to = message.to.text();
  }
  progress.isCall = progress.isCall || IsInvite(message) || (message.request && message.method == "BYE");
  const bool fromCaller = FromCaller(progress, message);
  const std::string identity = std::string(fromCaller ? ">" : "<") + message.StartLine() + " " +
                               std::to_string(message.cseq) + " " + message.cseqMethod;
  const bool retransmission = Retransmitted(progress, identity, seconds);
  const Audio audio = progress.isCall ? TakeSdp(progress, message, fromCaller) : Audio{};
  const Turn turn = Hold(progress, message, fromCaller, audio, seconds, retransmission);
  SipEvent event;
  event.seconds = seconds;
  event.what = EventName(message, turn, retransmission);
  event.fromCaller = fromCaller;
  event.source = source;
  event.destination = destination;
  progress.call.events.push_back(event);
  Follow(progress, message, fromCaller, seconds);
}

bool CallTracker::Retransmitted(Progress& progress, const std::string& identity, double seconds) {
  constexpr std::size_t kPruneAt = 64;
  if (progress.seen.size() >= kPruneAt) {
    for (auto at = progress.seen.begin(); at != progress.seen.end();) {
      at = seconds - at->second > kRetransmitSpan ? progress.seen.erase(at) : std::next(at);
    }
  }
  const auto [at, added] = progress.seen.try_emplace(identity, seconds);
  const bool again = !added && seconds - at->second <= kRetransmitSpan;
  at->second = seconds;
  return again;
}

CallTracker::Audio CallTracker::TakeSdp(Progress& progress, const SipMessage& message, bool fromCaller) {
  if (message.contentType != "application/sdp" || message.body.empty()) {
    return Audio{};
  }
  SessionDescription description;
  std::string error;
  if (!ParseSdp(message.body, &description, &error)) {
    if (sdpErrors_++ == 0) {
      firstSdpError_ = "SDP of " + message.StartLine() + " of " + message.callId + ": " + error;
    }
    return Audio{};
  }
  const SdpMedia* audio = description.Audio();
  if (audio == nullptr) {
    return Audio{};
  }
  // A description tells where its sender wants to receive.
  CallSide& side = fromCaller ? progress.call.caller : progress.call.callee;
  side.encodings = audio->EncodingNames();
  side.payloadNames.clear();
  for (const int format : audio->formats) {
    side.payloadNames[format] = audio->EncodingName(format);
  }
  if (!audio->noMedia()) {
    bool known = false;
    for (const Endpoint& address : side.media) {
      known = known || address == audio->address;
    }
    if (!known) {
      side.media.push_back(audio->address);
    }
    offers_[audio->address] = {progress.call.callId, fromCaller};
  }
  Audio said;
  said.given = true;
  said.noMedia = audio->noMedia();
  said.direction = audio->direction;
  if (audio->address.port == 0) {
    said.hold = "port 0";
  } else if (audio->direction != SdpDirection::SendReceive) {
    said.hold = SdpDirectionName(audio->direction);
  } else if (said.noMedia) {
    said.hold = "0.0.0.0";
  }
  return said;
}

CallTracker::Turn CallTracker::Hold(Progress& progress, const SipMessage& message, bool fromCaller,
                                    const Audio& audio, double seconds, bool replay) {
  if (!audio.given) {
    return Turn::None;
  }
  const int self = fromCaller ? 0 : 1;
  const int other = 1 - self;
  int& mine = progress.holding[self];
  if (audio.hold.empty()) {
    const bool held = mine >= 0 || progress.holding[other] >= 0;
    if (mine >= 0 && !replay) {
      progress.call.holds[static_cast<std::size_t>(mine)].end = seconds;
      mine = -1;
    }
    return held ? Turn::Resume : Turn::None;
  }
  if (mine >= 0) {
    return Turn::Hold;  // held still, as it was
  }
  if (progress.holding[other] >= 0) {
    // Under the other side's hold: its answer, or an offer of what the
    // hold leaves it, is no hold of its own.
    const bool offer = message.request && message.method != "ACK";
    const bool left = audio.direction == Reversed(progress.holdDirection[other]);
    if (!offer || (!audio.noMedia && audio.direction != SdpDirection::SendReceive && left)) {
      return Turn::None;
    }
  }
  if (!replay) {
    HoldSpan span;
    span.start = seconds;
    span.byCaller = fromCaller;
    span.how = audio.hold;
    mine = static_cast<int>(progress.call.holds.size());
    progress.holdDirection[self] = audio.direction;
    progress.call.holds.push_back(span);
  }
  return Turn::Hold;
}

std::string CallTracker::EventName(const SipMessage& message, Turn turn, bool retransmission) {
  std::string name = message.StartLine();
  if (IsInvite(message) && !message.to.tag.empty()) {
    name = "re-INVITE";
    if (turn == Turn::Hold) {
      name += " (hold)";
    } else if (turn == Turn::Resume) {
      name += " (resume)";
    }
  } else if (!message.request && message.cseqMethod != "INVITE") {
    name += " (" + message.cseqMethod + ")";
  }
  return retransmission ? name + " (retransmission)" : name;
}

void CallTracker::Follow(Progress& progress, const SipMessage& message, bool fromCaller, double seconds) {
  if (message.request) {
    if (IsInvite(message) && message.to.tag.empty() && message.cseq != progress.inviteCseq) {
      // A new attempt (after an authentication challenge, say).
      if (progress.finalStatus == 401 || progress.finalStatus == 407) {
        progress.call.challenge = progress.finalText;
      }
      progress.inviteCseq = message.cseq;
      progress.call.final.clear();
      progress.finalStatus = 0;
      progress.closed = -1.0;
    } else if (message.method == "CANCEL") {
      progress.cancelled = true;
      progress.closed = progress.closed < 0.0 ? seconds : progress.closed;
    } else if (message.method == "BYE" && !progress.ended) {
      progress.ended = true;
      progress.closed = seconds;
      progress.call.endedBy = fromCaller ? "caller BYE" : "callee BYE";
    } else if (IsInvite(message) && !message.to.tag.empty()) {
      progress.reinviteCseq = message.cseq;
    }
    return;
  }
  if (progress.reinviteCseq != 0 && message.cseqMethod == "INVITE" && message.cseq == progress.reinviteCseq &&
      message.status >= 200) {
    if (message.status >= 300) {
      progress.call.refusals.push_back(SipRefusal{seconds, message.StartLine()});
    }
    progress.reinviteCseq = 0;  // its retransmissions are not counted again
    return;
  }
  if (message.cseqMethod != "INVITE" || message.cseq != progress.inviteCseq || !progress.invited) {
    return;
  }
  progress.responded = true;
  if ((message.status == 180 || message.status == 183) && progress.call.ringing < 0.0) {
    progress.call.ringing = seconds;
  }
  if (message.status >= 200 && progress.call.final.empty()) {
    progress.call.final = message.StartLine();
  }
  if (message.status >= 200 && message.status < 300 && progress.call.answer < 0.0) {
    progress.call.answer = seconds;
  } else if (message.status >= 300 && progress.call.answer < 0.0 && progress.finalStatus == 0) {
    progress.finalStatus = message.status;
    progress.finalText = message.StartLine();
    progress.closed = progress.closed < 0.0 ? seconds : progress.closed;
  }
}

std::string CallTracker::State(const Progress& progress) {
  if (progress.call.answer >= 0.0) {
    return progress.ended ? "answered" : "answered, no BYE";
  }
  if (progress.cancelled || progress.finalStatus == 487) {
    return "cancelled";
  }
  if (progress.finalStatus == 408 || progress.finalStatus == 480) {
    return "no answer " + progress.finalText;
  }
  if (progress.finalStatus != 0) {
    return "rejected " + progress.finalText;
  }
  if (progress.invited) {
    return progress.responded ? "in progress" : "no response";
  }
  return progress.ended ? "ended" : "in progress";
}

const std::string* CallTracker::OfferedTo(const Endpoint& address, bool* caller) const {
  const auto found = offers_.find(address);
  if (found == offers_.end()) {
    return nullptr;
  }
  *caller = found->second.second;
  return &found->second.first;
}

std::vector<SipDialog> CallTracker::Dialogs() const {
  std::vector<SipDialog> calls;
  for (const Progress& progress : calls_) {
    if (!progress.isCall) {
      continue;
    }
    SipDialog call = progress.call;
    call.state = State(progress);
    call.end = progress.closed >= 0.0 ? progress.closed : call.events.back().seconds;
    if (call.endedBy.empty()) {
      // Refused: by its final response; never answered nor refused: none came.
      call.endedBy = progress.cancelled                               ? "CANCEL"
                     : call.answer < 0.0 && progress.finalStatus != 0 ? progress.finalText
                     : call.answer < 0.0 && progress.invited          ? "no final response"
                                                                      : "no BYE seen";
    }
    calls.push_back(call);
  }
  return calls;
}
