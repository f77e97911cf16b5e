#include "media/rtp/telephone_event.h"

#include <array>
#include <string>

#include "media/capture/byte_order.h"

namespace {

constexpr int kEventCodes = 256;

// The names of the fax, modem and text telephony events (RFC 4734), from
// code 23 on.
constexpr int kFirstToneEvent = 23;
const char* const kToneNames[] = {
    "CRdSeg",  "CReSeg",  "MRdSeg",  "MReSeg", "V32AC",  "V8bISeg", "V8bRSeg", "V21L300", "V21H300",
    "ANS",     "/ANS",    "ANSam",   "/ANSam", "CNG",    "V.21 channel 1 '0' bit", "V.21 channel 1 '1' bit",
    "V.21 channel 2 '0' bit", "V.21 channel 2 '1' bit"};
constexpr int kToneNameCount = static_cast<int>(sizeof kToneNames / sizeof kToneNames[0]);

// Every code's name, made once.
const std::array<std::string, kEventCodes>& EventNames() {
  static const std::array<std::string, kEventCodes> names = [] {
    std::array<std::string, kEventCodes> made;
    for (int event = 0; event < kEventCodes; ++event) {
      if (event < kLastKeyEvent) {
        made[static_cast<std::size_t>(event)] = std::string("DTMF ") + DtmfDigit(static_cast<std::uint8_t>(event));
      } else if (event == kLastKeyEvent) {
        made[static_cast<std::size_t>(event)] = "flash";
      } else if (event >= kFirstToneEvent && event < kFirstToneEvent + kToneNameCount) {
        made[static_cast<std::size_t>(event)] = kToneNames[event - kFirstToneEvent];
      } else {
        made[static_cast<std::size_t>(event)] = "event " + std::to_string(event);
      }
    }
    return made;
  }();
  return names;
}

}  // namespace

bool ParseTelephoneEvent(const std::uint8_t* bytes, std::size_t size, TelephoneEventPayload* payload) {
  if (size != kTelephoneEventSize) {
    return false;
  }
  payload->event = bytes[0];
  payload->end = (bytes[1] & 0x80) != 0;
  payload->volume = bytes[1] & 0x3F;
  payload->duration = ReadBig16(bytes + 2);
  return true;
}

char DtmfDigit(std::uint8_t event) {
  static const char kDigits[] = "0123456789*#ABCD!";
  return IsKeyEvent(event) ? kDigits[event] : '?';
}

const char* TelephoneEventName(int event) {
  if (event < 0 || event >= kEventCodes) {
    return "no event";
  }
  return EventNames()[static_cast<std::size_t>(event)].c_str();
}

void TelephoneEventDecoder::Add(std::uint32_t timestamp, const std::uint8_t* payload, std::size_t size,
                                double arrival) {
  ++packets_;
  TelephoneEventPayload parsed;
  if (shaped_ + 1 != packets_ || !ParseTelephoneEvent(payload, size, &parsed)) {
    // A packet that is no event: the payload type is not telephone-events,
    // and its events are let go.
    byTimestamp_.clear();
    events_.clear();
    return;
  }
  ++shaped_;
  const auto [at, added] = byTimestamp_.emplace(timestamp, events_.size());
  if (added) {
    DtmfEvent event;
    event.event = parsed.event;
    event.digit = DtmfDigit(parsed.event);
    event.start = arrival;
    event.timestamp = timestamp;
    events_.push_back(event);
  } else {
    repeated_ = true;
  }
  DtmfEvent& event = events_[at->second];
  if (parsed.duration > event.duration) {
    event.duration = parsed.duration;
  }
  event.volume = parsed.volume;
  if (parsed.end) {
    endRepeats_ += event.ended ? 1 : 0;
    event.ended = true;
    ended_ = true;
  }
}
