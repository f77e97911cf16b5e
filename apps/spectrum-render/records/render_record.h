// What spectrum-render learned of one item of a run (a file, standard
// input, one RTP stream of a capture, a call, or the built-in signal): the
// facts a person sorting a folder of recordings wants, kept in one record
// that the summary line, the JSON Lines and the HTML index are all written
// from, and that is kept beside the item's pictures as NAME.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The version of the record's JSON form; a reader refuses records of
// another version.
constexpr int kRenderRecordSchema = 1;

// An RTP stream's figures as docs/rtp.md defines them.
struct RecordRtp {
  std::string source;       // "10.0.0.1:5004"
  std::string destination;  // "10.0.0.2:5006"
  std::uint32_t ssrc = 0;
  std::string payloadTypes;  // "0 (PCMU), 101 (telephone-event)"
  std::uint64_t packets = 0;     // every packet, duplicates and strays too
  std::uint64_t lost = 0;        // expected less received, each sequence number once
  std::uint64_t late = 0;        // received after their place was played out
  std::uint64_t duplicated = 0;
  std::uint64_t reordered = 0;   // taken after a later one
  std::uint64_t restarts = 0;    // sequence runs after the first
  double jitterMs = 0.0;         // the interarrival estimate at the last packet
  double seconds = 0.0;          // first to last arrival
  std::string dtmf;              // the digits sent, in order
  bool audioCaptured = true;     // false: the capture kept the headers alone
};

// A speech quality estimate: the transmission rating R (0 to 100) and the
// mean opinion score it maps to (1 to 4.5).
struct RecordQuality {
  double r = 0.0;
  double mos = 0.0;
};

// One direction of a call's media.
struct RecordLeg {
  std::string name;  // the leg's own name, as findings refer to it
  std::string from;
  std::string to;
  std::string spectrum;  // its views' pictures, in an item of several legs
  std::string level;
  std::optional<RecordRtp> rtp;
  std::optional<RecordQuality> quality;
};

// Something found in the item worth a person's look, and where.
struct RecordFinding {
  std::string kind;      // a short key, such as "dropout" or "clipping"
  std::string leg;       // the leg it is on; empty for the whole item
  double at = 0.0;       // seconds from the item's start
  double seconds = 0.0;  // how long it lasts; 0 for an instant
  std::string text;      // one line for a person
};

// A call's signalling facts.
struct RecordSip {
  std::string callId;
  std::string from;
  std::string to;
  std::string start;   // when the call began, as the capture dates it
  std::string ending;  // how it ended, e.g. "BYE" or "486 Busy Here"
};

// The paths of the item's pictures and of its record.
struct RecordPictures {
  std::string report;
  std::string spectrum;  // empty for an item of several legs: each leg has its own
  std::string level;
  std::string contact;
  std::string thumbnail;  // written with --html or --skip-existing
  std::string record;     // NAME.json, the same
};

enum class RecordResult {
  Rendered,  // its pictures are written
  Failed,    // it could not be rendered; `reason` says why
  Skipped,   // passed over on purpose (a stream that is not G.711)
};

struct RenderRecord {
  std::string kind;   // "file", "stream", "call" or "demo"
  std::string name;   // the pictures' stem
  std::string input;  // the path as given or found; "-" for standard input
  std::string label;  // how messages name it
  int stream = 0;     // of a capture, its stream's number as listed; 0 otherwise

  RecordResult result = RecordResult::Rendered;
  std::string failure;  // "input" or "output" when Failed
  std::string reason;   // one line, when Failed or Skipped

  RecordPictures pictures;
  double seconds = 0.0;  // of whole frames
  std::string form;      // "raw 16-bit little-endian, 8000 Hz"
  int sourceRate = 0;
  int analysedRate = 0;
  std::uint64_t framesAnalysed = 0;
  std::uint64_t framesPainted = 0;
  double peakDbfs = 0.0;  // -infinity for silence
  double rmsDbfs = 0.0;
  std::uint64_t clippedFrames = 0;
  std::optional<double> dominantHz;  // none when the item is silent
  std::string warning;               // e.g. that the input was truncated

  std::optional<RecordRtp> rtp;  // a capture's stream
  std::optional<RecordSip> sip;  // a call
  std::vector<RecordLeg> legs;
  std::vector<RecordFinding> findings;
  std::optional<RecordQuality> quality;  // the worst of its legs', or its own

  std::string summary;  // the summary line, as printed
  std::string settings;  // the options it was rendered with that differ from the defaults
};
