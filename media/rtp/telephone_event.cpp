#include "media/rtp/telephone_event.h"

#include "media/capture/byte_order.h"

namespace {

constexpr std::size_t kEventSize = 4;
constexpr std::uint8_t kLastDtmfEvent = 16;

}  // namespace

bool ParseTelephoneEvent(const std::uint8_t* bytes, std::size_t size, TelephoneEventPayload* payload) {
  if (size != kEventSize || bytes[0] > kLastDtmfEvent) {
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
  return event <= kLastDtmfEvent ? kDigits[event] : '?';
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
