// RFC 4733 telephone-events in RTP: DTMF digits, and the fax and modem
// tones of RFC 4734, sent as events rather than as audio. An event's
// packets share its start timestamp; each says how long the event has
// lasted so far, the last ones (sent three times as a rule) carry the end
// bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// One event payload of four bytes.
constexpr std::size_t kTelephoneEventSize = 4;
struct TelephoneEventPayload {
  std::uint8_t event = 0;       // 0-9, 10 '*', 11 '#', 12-15 'A'-'D', 16 flash; beyond, tones (RFC 4734)
  bool end = false;
  std::uint8_t volume = 0;      // -dBm0
  std::uint16_t duration = 0;   // in timestamp units
};

// False unless the payload is one event: four bytes, of any event code.
bool ParseTelephoneEvent(const std::uint8_t* bytes, std::size_t size, TelephoneEventPayload* payload);

// Events 0 to 16: the keys of a telephone (the digits, '*', '#', 'A' to
// 'D', and flash).
constexpr int kLastKeyEvent = 16;
inline bool IsKeyEvent(int event) { return event >= 0 && event <= kLastKeyEvent; }

// The character of a key's event: "0123456789*#ABCD", '!' for flash; '?'
// for any other event.
char DtmfDigit(std::uint8_t event);

// The name of an event code: "DTMF 5", "flash", "ANS", "/ANS", "ANSam",
// "/ANSam", "CNG", "V.21 channel 1 '0' bit", "V8bISeg", ...; "event N"
// for codes that have none, "no event" outside 0 to 255.
const char* TelephoneEventName(int event);

struct DtmfEvent {
  std::uint8_t event = 0;      // its code: a key, or a tone
  char digit = '?';            // a key's character; '?' for a tone
  double start = 0.0;          // the arrival of its first packet, in seconds
  std::uint32_t timestamp = 0; // its RTP start timestamp
  std::uint32_t duration = 0;  // in timestamp units, the longest said
  std::uint8_t volume = 0;     // -dBm0
  bool ended = false;          // an end packet came
};

// The events of the packets of one payload type of a stream, in the order
// they arrive, with whether the payload type is telephone-events at all.
class TelephoneEventDecoder {
 public:
  void Add(std::uint32_t timestamp, const std::uint8_t* payload, std::size_t size, double arrival);

  // Every packet an event, and an event's timestamp repeated or its end
  // said: the shape of telephone-events.
  bool recognised() const { return packets_ > 0 && shaped_ == packets_ && (repeated_ || ended_); }
  // Every packet so far an event (there was one at least): while this
  // holds, the payload type is taken for telephone-events.
  bool eventsOnly() const { return packets_ > 0 && shaped_ == packets_; }
  // The events, keys and tones, while every packet has been one (after
  // one that is not, none are kept).
  const std::vector<DtmfEvent>& events() const { return events_; }
  std::uint64_t endRepeats() const { return endRepeats_; }  // end packets after the first of an event

 private:
  std::uint64_t packets_ = 0;
  std::uint64_t shaped_ = 0;
  std::uint64_t endRepeats_ = 0;
  bool repeated_ = false;
  bool ended_ = false;
  std::map<std::uint32_t, std::size_t> byTimestamp_;  // an event's place in events_
  std::vector<DtmfEvent> events_;
};
