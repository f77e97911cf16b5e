// One item of a run, decided before any is rendered: a file or standard
// input, a call of a capture (its legs together) or one G.711 stream of
// no call, or one form of the built-in
// signal, with the name of its pictures; or what became of an input that
// gives nothing to render (a capture without a G.711 stream, an input that
// cannot be opened), as its record.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/audio/audio_stream.h"
#include "media/call/call.h"
#include "apps/spectrum-render/records/render_record.h"

struct RenderItem {
  std::string path;   // "-": standard input; empty for the built-in signal
  std::string label;  // for messages
  std::string stem;   // the pictures' name before it is made distinct
  std::string name;   // the pictures' name
  InputRequest request;
  bool capture = false;
  int streamNumber = 0;  // a lone stream's number among the capture's streams, counted from 1
  std::size_t callNumber = 0;  // a call's among the capture's calls, counted from 1
  // A capture's call, or its lone stream as a call of one leg.
  std::optional<Call> call;
  // The built-in signal's audio.
  bool demo = false;
  bool demoCompanded = false;
  std::string demoDescription;
  std::vector<std::uint8_t> demoBytes;

  // Set when the item is decided without rendering, with what to say.
  std::optional<RenderRecord> decided;
  std::vector<std::string> messages;  // said on standard error when it is emitted
  int status = 0;                     // its part in the exit status

  bool rendered() const { return !decided.has_value(); }
};

// The figures of a leg's stream as its record holds them, its payload
// types named as the leg names them; the leg has a stream.
RecordRtp RecordOfLeg(const Leg& leg);

// The holds of a call's dialog as its record holds them, on the call's
// axis: every one, or with `side` (0 the caller's, 1 the callee's) those
// that side's offers asked for. None without a dialog.
std::vector<RecordHold> RecordHolds(const Call& call, int side = -1);

struct RenderOptions;

// The item's record as far as it is known before rendering: what it is
// and where its pictures go.
RenderRecord ItemRecord(const RenderItem& item, const RenderOptions& options);
// What names the item in its record, rendered or not: its kind, name,
// input, label and stream, and a stream's RTP figures.
RenderRecord ItemIdentity(const RenderItem& item);
