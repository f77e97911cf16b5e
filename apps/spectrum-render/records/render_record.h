// What spectrum-render learned of one item of a run (a file, standard
// input, one RTP stream of a capture, a call, or the built-in signal): the
// facts a person sorting a folder of recordings wants, kept in one record
// that the summary line, the JSON Lines and the HTML index are all written
// from, and that is kept beside the item's pictures as NAME.json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The version of the record's JSON form; a reader refuses records of
// another version.
constexpr int kRenderRecordSchema = 2;

// An RTCP XR VoIP metrics block about a stream (RFC 3611 4.7), the last
// one its receiver sent. What the block marks unavailable is none.
struct RecordVoip {
  double lossRate = 0.0;      // fraction of packets lost, 0 to 1
  double discardRate = 0.0;   // fraction discarded by the jitter buffer, 0 to 1
  double burstDensity = 0.0;  // fraction lost or discarded within bursts, 0 to 1
  double gapDensity = 0.0;    // the same between bursts
  double roundTripMs = 0.0;
  double endSystemDelayMs = 0.0;
  std::optional<int> signalDb;  // dBm0
  std::optional<int> noiseDb;   // dBm0
  std::optional<int> rFactor;   // 0 to 100
  std::optional<double> mosLq;  // 1 to 5
  std::optional<double> mosCq;
};

// What RTCP said of a stream: its source's sender reports, its
// receiver's report blocks on it, and the round trip measured from them.
struct RecordRtcp {
  std::uint64_t senderReports = 0;
  std::uint64_t reportBlocks = 0;
  double fractionLost = 0.0;        // the largest reported, 0 to 1
  std::int64_t cumulativeLost = 0;  // the last reported
  double jitterMs = 0.0;            // the last reported interarrival jitter
  double jitterMaxMs = 0.0;         // the largest reported
  std::optional<double> roundTripMs;  // the mean of those measured; none when none was
  std::uint64_t roundTrips = 0;       // how many were measured
  std::optional<RecordVoip> voip;
};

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
  double jitterPeakMs = 0.0;     // the largest interarrival jitter estimate over the stream
  double jitterMeanMs = 0.0;     // the estimate's mean over the stream's packets
  double maxDeltaMs = 0.0;       // the largest gap between successive arrivals
  double seconds = 0.0;          // first to last arrival
  std::string dtmf;              // the digits sent, in order
  bool audioCaptured = true;     // false: the capture kept the headers alone
  std::optional<RecordRtcp> rtcp;  // none: no RTCP about it was captured
};

// A span in which one side's session description held the call, on the
// item's axis.
struct RecordHold {
  double at = 0.0;                // seconds from the item's start
  std::optional<double> seconds;  // how long; none when it was held to the end
  std::string by;                 // "caller" or "callee": the side whose offer held it
  std::string how;                // "sendonly", "recvonly", "inactive", "0.0.0.0", "port 0"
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
  std::vector<RecordHold> holds;  // those its sending side asked for
};

// Something found in the item worth a person's look, and where.
struct RecordFinding {
  std::string kind;      // a short key, such as "loss" or "clipping"
  std::string leg;       // the leg it is on; empty for the whole item
  double at = 0.0;       // seconds from the item's start
  double seconds = 0.0;  // how long it lasts; 0 for an instant
  std::string text;      // one line for a person
  std::string severity = "info";  // "info", "warning" or "fault"
  std::uint64_t count = 0;  // what its episode counted (packets lost or late, clipped runs, ...)
  double peak = 0.0;        // its episode's worst (the longest run missing, the highest jitter in ms, ...)
  std::uint64_t more = 0;   // further episodes of its kind on its leg, less bad, not listed
};

// A call's signalling timings (RFC 6076); none where not measured.
struct RecordTimings {
  std::optional<double> srdMs;      // the first INVITE to its first 180 or 183
  std::optional<double> answerMs;   // the first INVITE to its 2xx
  std::optional<double> durationS;  // the 2xx to the call's end
  std::string endedBy;              // "caller BYE", "callee BYE", "CANCEL", "no BYE seen"
};

// A call's signalling facts.
struct RecordSip {
  std::string callId;
  std::string from;
  std::string to;
  std::string start;   // when the call began, as the capture dates it
  std::string ending;  // how it ended, e.g. "BYE" or "486 Busy Here"
  std::string final;   // the INVITE's final response ("200 OK", "486 Busy Here"), or empty
  std::optional<RecordTimings> timings;  // of a call with a dialog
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
  // Of a rendered item: "good", "degraded" or "broken", and the index
  // among `findings` of the finding that decides it (none for a good one).
  std::string verdict = "good";
  std::optional<std::size_t> verdictBy;
  std::vector<RecordHold> holds;  // every hold of a call, in time order
  std::optional<RecordQuality> quality;  // the worst of its legs', or its own

  std::string summary;  // the summary line, as printed
  std::string settings;  // the options it was rendered with that differ from the defaults
};
