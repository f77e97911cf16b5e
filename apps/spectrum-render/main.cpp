// spectrum-render: feeds audio through a spectrum analyzer on two software
// windows, exactly as a host would, and writes pictures of what it shows.
// Every input is first made into the run's items (a folder into the
// recordings under it, a capture into its calls and its streams of no
// call), each under a name of its own; the items are rendered, several at
// once with -j, each into a record, and the records are handed to the
// summary lines, the JSON Lines and the index in the items' order.
#include <sched.h>
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>  // mallopt
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/audio/audio_stream.h"
#include "media/audio/demo_signal.h"
#include "media/audio/empty_input.h"
#include "media/rtp/capture_streams.h"
#include "apps/spectrum-render/call_list.h"
#include "apps/spectrum-render/call_audio.h"
#include "apps/spectrum-render/call_facts.h"
#include "apps/spectrum-render/picture_set.h"
#include "apps/spectrum-render/input_walk.h"
#include "apps/spectrum-render/records/kept_record.h"
#include "apps/spectrum-render/ordered_workers.h"
#include "apps/spectrum-render/output_names.h"
#include "apps/spectrum-render/records/record_emitters.h"
#include "apps/spectrum-render/records/record_json.h"
#include "apps/spectrum-render/render_item.h"
#include "apps/spectrum-render/render_options.h"
#include "apps/spectrum-render/render_session.h"
#include "apps/spectrum-render/stop_signal.h"

namespace {

constexpr int kBadInput = 1;
constexpr int kBadUsage = 2;
constexpr int kBadOutput = 3;

void Complain(const std::string& message) { std::fprintf(stderr, "spectrum-render: %s\n", message.c_str()); }

// Between inputs: a stop signal that has come ends the run by it, every
// input before kept as written.
void StopIfAsked() {
  if (StopSignal() != 0) {
    EndByStopSignal();
  }
}

// An output failure outranks an input failure: it is the run's own.
int Worse(int status, int other) { return status == kBadOutput || other == 0 ? status : other; }

std::string RtpSummary(const CaptureStream& stream) {
  const RtpStatistics& s = stream.statistics;
  char text[200];
  std::snprintf(text, sizeof text,
                "; RTP %llu packets, %llu lost, %llu late, %llu duplicated, %llu reordered, jitter peak %.2f ms, "
                "mean %.2f ms, %.1f s",
                static_cast<unsigned long long>(s.packets()), static_cast<unsigned long long>(s.lost()),
                static_cast<unsigned long long>(stream.late), static_cast<unsigned long long>(s.duplicated()),
                static_cast<unsigned long long>(s.reordered()), s.jitterMaxMs(), s.jitterMeanMs(), s.seconds());
  std::string summary = text;
  if (s.restarts() != 0) {
    summary += ", " + std::to_string(s.restarts()) + " sequence restart" + (s.restarts() == 1 ? "" : "s");
  }
  if (!stream.dtmf.empty()) {
    summary += "; DTMF ";
    for (const DtmfEvent& event : stream.dtmf) {
      summary += event.digit;
    }
  }
  return summary;
}

// An item decided without rendering: it failed (with `status`) or was
// passed over, for `reason`.
void Decide(RenderItem* item, RecordResult result, const std::string& reason, int status) {
  RenderRecord record = ItemIdentity(*item);
  record.result = result;
  record.failure = result == RecordResult::Failed ? "input" : "";
  record.reason = reason;
  item->decided = record;
  item->status = status;
}

RenderItem FailedInput(const std::string& path, const std::string& reason) {
  RenderItem item;
  item.path = path;
  item.label = path;
  Decide(&item, RecordResult::Failed, reason, kBadInput);
  return item;
}

// A capture's streams and calls as items: each call one item of its legs
// and each stream of no call one of its own; with --stream or --ssrc (or
// --by-stream) streams alone; --call and --call-id narrow either to one
// call's. What is passed over is said here, before any item is rendered.
class CaptureItems {
 public:
  CaptureItems(const RenderItem& input, const CaptureCalls& calls, const RenderOptions& options)
      : input_(input), calls_(calls), options_(options), inCall_(calls_.scan.streams.size(), false) {}

  // False with the reason when the call asked for is not there.
  bool Add(std::vector<RenderItem>* items, std::string* error) {
    const bool byStream = options_.stream != 0 || options_.ssrcGiven || options_.byStream;
    const Call* chosen = nullptr;
    if (options_.call != 0 || !options_.callId.empty()) {
      chosen = FindCall(calls_, options_.call, options_.callId);
      if (chosen == nullptr) {
        *error = (options_.call != 0 ? "no call " + std::to_string(options_.call)
                                     : "no call of Call-ID " + options_.callId) +
                 " among its " + std::to_string(calls_.calls.size()) + " calls (see --list)";
        return false;
      }
    }
    for (std::size_t number = 0; number < calls_.calls.size(); ++number) {
      const Call& call = calls_.calls[number];
      if (chosen != nullptr && chosen != &call) {
        continue;
      }
      for (const Leg& leg : call.legs) {
        if (leg.streamNumber != 0) {
          inCall_[leg.streamNumber - 1] = true;
        }
      }
      if (!byStream) {
        AddCall(number, items);
      }
    }
    for (std::size_t i = 0; i < calls_.scan.streams.size(); ++i) {
      if ((chosen == nullptr && (byStream || !inCall_[i])) || (chosen != nullptr && byStream && inCall_[i])) {
        AddStream(i, items);
      }
    }
    return true;
  }

  // How many of the items added are to be rendered.
  int chosen() const { return chosen_; }

 private:
  void AddCall(std::size_t number, std::vector<RenderItem>* items) {
    const Call& call = calls_.calls[number];
    RenderItem item = input_;
    item.capture = true;
    item.call = call;
    item.callNumber = number + 1;
    item.stem = input_.stem + "_call" + std::to_string(number + 1);
    item.label = input_.path + " call " + std::to_string(number + 1);
    const bool audio = std::any_of(call.legs.begin(), call.legs.end(), [](const Leg& leg) { return leg.g711(); });
    if (!audio && !call.signalled()) {
      Complain(input_.path + ": call " + std::to_string(number + 1) + ": no G.711 stream; skipped");
      Decide(&item, RecordResult::Skipped, "no G.711 stream; skipped", 0);
    } else {
      ++chosen_;
    }
    items->push_back(item);
  }

  void AddStream(std::size_t i, std::vector<RenderItem>* items) {
    const CaptureStream& stream = calls_.scan.streams[i];
    const std::string name = RtpStreamName(stream.key);
    if ((options_.stream != 0 && static_cast<std::size_t>(options_.stream) != i + 1) ||
        (options_.ssrcGiven && options_.ssrc != stream.key.ssrc)) {
      return;
    }
    RenderItem item = input_;
    item.capture = true;
    item.streamNumber = static_cast<int>(i + 1);
    item.call = CallOfStream(stream, i + 1);
    item.stem = input_.stem + "_" + name;
    item.label = input_.path + " stream " + std::to_string(i + 1);
    if (!stream.g711()) {
      const std::string reason = "payload type " + stream.payloadTypeNames() +
                                 (stream.payloadTypes.size() == 1 ? " is" : " are") + " not G.711; skipped";
      Complain(input_.path + ": stream " + std::to_string(i + 1) + " " + name + ": " + reason + RtpSummary(stream));
      Decide(&item, RecordResult::Skipped, reason, 0);
    } else {
      ++chosen_;
    }
    items->push_back(item);
  }

  const RenderItem& input_;
  const CaptureCalls& calls_;
  const RenderOptions& options_;
  std::vector<bool> inCall_;
  int chosen_ = 0;
};

// Adds the input, or the calls and streams of a capture that are chosen,
// to *items; a capture that gives none is one failed item.
void AddInput(const std::string& path, const RenderOptions& options, std::vector<RenderItem>* items) {
  RenderItem input;
  input.path = path;
  input.label = path == "-" ? "standard input" : path;
  input.stem = StemOf(path);
  input.request.path = path;
  input.request.format = options.format;
  input.request.rate = options.rate;
  input.request.keepRate = options.keepRate;
  if (path == "-" || options.format != RawFormat::None || !IsCaptureFile(path)) {
    items->push_back(input);
    return;
  }
  CaptureCalls calls;
  std::string error;
  if (!ReadCaptureCalls(path, &calls, &error)) {
    Complain(path + ": " + error);
    items->push_back(FailedInput(path, error));
    return;
  }
  const CaptureScan& scan = calls.scan;
  if (!scan.warning.empty()) {
    Complain(path + ": warning: " + scan.warning);
  }
  CaptureItems captureItems(input, calls, options);
  if (!captureItems.Add(items, &error)) {
    Complain(path + ": " + error);
    items->push_back(FailedInput(path, error));
    return;
  }
  if (captureItems.chosen() == 0) {
    const bool narrowed = options.stream != 0 || options.ssrcGiven || options.call != 0 || !options.callId.empty();
    std::string reason = "no " + std::string(narrowed ? "such " : "") + "G.711 RTP stream among " +
                               std::to_string(scan.streams.size()) + " RTP streams in " +
                               std::to_string(scan.frames) + " packets (" + std::to_string(scan.notRtp) +
                               " other UDP, " + std::to_string(scan.notUdp) + " not UDP, " +
                               std::to_string(scan.malformed) + " malformed)";
    const std::string fragments = FragmentCountsText(scan.fragments);
    if (!fragments.empty()) {
      reason += "; " + fragments;
    }
    Complain(path + ": " + reason);
    items->push_back(FailedInput(path, reason));
  }
}

std::vector<RenderItem> DemoItems() {
  std::vector<RenderItem> items;
  for (DemoInput& demo : DemoInputs()) {
    RenderItem item;
    item.label = item.stem = demo.name;
    item.demo = true;
    item.demoCompanded = demo.companded;
    item.demoDescription = demo.description;
    item.demoBytes = std::move(demo.bytes);
    items.push_back(std::move(item));
  }
  return items;
}

// Every input's items, folders walked, each rendered item named.
std::vector<RenderItem> InputItems(const RenderOptions& options) {
  std::vector<WalkComplaint> complaints;
  const std::vector<std::string> paths = WalkInputs(options.inputs, &complaints);
  std::vector<RenderItem> items;
  for (const WalkComplaint& complaint : complaints) {
    Complain(complaint.path + ": " + complaint.reason);
    items.push_back(FailedInput(complaint.path, complaint.reason));
  }
  for (const std::string& path : paths) {
    StopIfAsked();
    AddInput(path, options, &items);
  }
  return items;
}

// Names over the whole run, so that a run resumed later gives each item
// the name it would have had; standard input read once.
void NameItems(std::vector<RenderItem>* items) {
  std::vector<std::string> stems;
  for (const RenderItem& item : *items) {
    if (item.rendered()) {
      stems.push_back(item.stem);
    }
  }
  const std::vector<std::string> names = DistinctNames(stems);
  std::size_t next = 0;
  bool standardInputRead = false;
  for (RenderItem& item : *items) {
    if (!item.rendered()) {
      continue;
    }
    item.name = names[next++];
    if (item.path == "-" && std::exchange(standardInputRead, true)) {
      Decide(&item, RecordResult::Failed, "already read by an earlier -", kBadInput);
      item.messages.push_back(item.label + ": already read by an earlier -");
    }
  }
}

// What is said of an input rendered in spite of a fault, e.g. truncation.
std::string WarningLine(const std::string& label, const std::string& warning) {
  return label + ": warning: " + warning + "; the audio that is there was rendered";
}

// What rendering an item came to.
struct ItemResult {
  RenderRecord record;
  std::vector<std::string> messages;  // for standard error, in order
  int status = 0;
  bool stopped = false;  // a stop signal came first
};

ItemResult Stopped() {
  ItemResult result;
  result.stopped = true;
  return result;
}

ItemResult Failure(RenderRecord record, const std::string& failure, const std::string& reason, int status) {
  ItemResult result;
  record.result = RecordResult::Failed;
  record.failure = failure;
  record.reason = reason;
  result.messages.push_back(record.label + ": " + reason);
  result.record = std::move(record);
  result.status = status;
  return result;
}

void RecordFindings(const Call& call, RenderRecord* record);

// The record of an item rendered: `base` with the summary's figures, its
// legs as the call has them, and what was found in it.
RenderRecord Finished(RenderRecord record, const AudioStream& stream, const RenderOptions& options,
                      const RenderSummary& summary, const Call& call, const std::string& more) {
  const AudioLevels& levels = summary.levels;
  record.seconds = summary.seconds;
  record.form = stream.description();
  record.sourceRate = stream.sourceRate();
  record.analysedRate = stream.analysedRate();
  record.framesAnalysed = levels.framesAnalysed;
  record.framesPainted = levels.framesPainted;
  record.peakDbfs = Dbfs(levels.peakLevel);
  record.rmsDbfs = Dbfs(levels.rmsLevel);
  record.clippedFrames = levels.clippedFrames;
  if (levels.peakLevel > 0.0 && !levels.silent) {
    record.dominantHz = levels.dominantHz;
  }
  record.warning = summary.warning;
  const std::size_t legs = call.legs.size();
  if (legs > 1) {
    // Each leg's views are pictures of its own, NAME_legN_spectrum.png.
    record.pictures.spectrum.clear();
    record.pictures.level.clear();
    record.legs.resize(std::max(record.legs.size(), legs));
    for (std::size_t i = 0; i < legs; ++i) {
      const std::string stem = LegStem(options.outputDirectory + "/" + record.name, legs, i);
      record.legs[i].name = call.legs[i].name;
      record.legs[i].spectrum = stem + "_spectrum.png";
      record.legs[i].level = stem + "_level.png";
    }
  }
  RecordFindings(call, &record);
  record.summary = SummaryLine(record.name, stream, summary, call) + more;
  return record;
}

// The call's findings and verdict into its record, each leg's quality
// estimate into its leg and the worst into the item.
void RecordFindings(const Call& call, RenderRecord* out) {
  RenderRecord& record = *out;
  const std::size_t legs = call.legs.size();
  for (const Finding& finding : call.findings) {
    const bool ofLeg = finding.leg >= 0 && static_cast<std::size_t>(finding.leg) < legs;
    const auto leg = static_cast<std::size_t>(finding.leg);
    RecordFinding recorded;
    recorded.kind = FindingKindName(finding.kind);
    recorded.leg = ofLeg ? call.legs[leg].name : "";
    recorded.at = finding.at;
    recorded.seconds = finding.seconds;
    recorded.text = finding.text;
    recorded.severity = SeverityName(finding.severity);
    recorded.count = finding.count;
    recorded.peak = finding.peak;
    recorded.more = finding.more;
    record.findings.push_back(recorded);
    if (finding.quality && ofLeg) {
      // Each RTP leg's estimate; the item's is its worst leg's.
      const RecordQuality quality{finding.quality->r, finding.quality->mos};
      if (record.legs.size() > leg) {
        record.legs[leg].quality = quality;
      }
      if (!record.quality || quality.r < record.quality->r) {
        record.quality = quality;
      }
    }
  }
  record.verdict = VerdictName(call.verdict.verdict);
  if (call.verdict.finding >= 0 && static_cast<std::size_t>(call.verdict.finding) < record.findings.size()) {
    record.verdictBy = static_cast<std::size_t>(call.verdict.finding);
  }
}

// The item's record beside its pictures (NAME.json), where records are
// kept; false when it cannot be added.
bool KeepRecord(const RenderRecord& record, const RenderItem& item, const RenderOptions& options, PictureSet* pictures,
                std::string* error) {
  return !options.keepsRecords() ||
         pictures->AddText(options.outputDirectory + "/" + item.name + ".json",
                           RecordToJson(record).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                           error);
}

// A call of its signalling alone: its report and its record, without
// views, levels or audio figures.
ItemResult RenderSignalled(const RenderItem& item, const RenderOptions& options, RenderRecord base) {
  Call call = *item.call;
  const ItemFacts facts = CallFacts(call, options);
  RenderSummary summary;
  PictureSet pictures;
  std::string error;
  RenderRecord record = base;
  RenderFailure failure = RenderFailure::None;
  try {
    failure = RenderSignalling(call, item.name, options, facts, &summary, &pictures, &error);
    if (failure == RenderFailure::None) {
      record.seconds = summary.seconds;
      record.form = SignallingForm(call);
      record.pictures.spectrum.clear();
      record.pictures.level.clear();
      record.pictures.contact.clear();
      RecordFindings(call, &record);
      record.summary = SignallingSummaryLine(record.name, summary, call);
      if (!KeepRecord(record, item, options, &pictures, &error)) {
        failure = RenderFailure::Output;
      }
    }
    if (failure == RenderFailure::None) {
      failure = CommitPictures(pictures, &error);
    }
  } catch (const std::exception& caught) {
    failure = RenderFailure::Output;
    error = caught.what();
  }
  if (failure == RenderFailure::Signal) {
    return Stopped();
  }
  if (failure != RenderFailure::None) {
    return Failure(base, "output", error, kBadOutput);
  }
  ItemResult result;
  result.record = std::move(record);
  return result;
}

// What the summary line says of a lone stream after the item's figures.
std::string StreamMore(const RenderItem& item) {
  if (!item.capture || item.callNumber != 0 || !item.call) {
    return "";
  }
  const CaptureStream& stream = *item.call->legs.front().stream;
  // A capture of the headers alone gives the figures and the network
  // strip over silence; the report and the summary say so.
  return RtpSummary(stream) + (stream.audioCaptured() ? "" : "; " + UncapturedNote(stream));
}

// Renders one item into its record. Safe on several threads at once:
// each item has its own streams, analyzers and files.
ItemResult RenderOne(const RenderItem& item, const RenderOptions& options) {
  if (StopSignal() != 0) {
    return Stopped();
  }
  RenderRecord base = ItemRecord(item, options);
  if (!item.demo && !item.capture && InputIsEmpty(item.path)) {
    return Failure(base, "input", "is empty", kBadInput);
  }
  if (StopSignal() != 0) {
    return Stopped();  // a wait for standard input's first byte may have ended for one
  }
  std::string error;
  if (item.callNumber != 0 && item.call && item.call->signalled() &&
      std::none_of(item.call->legs.begin(), item.call->legs.end(), [](const Leg& leg) { return leg.g711(); })) {
    return RenderSignalled(item, options, base);
  }
  Call call;
  CallAudio audio;
  if (!audio.Open(item, options, &call, &error)) {
    return Failure(base, "input", error, kBadInput);
  }
  const AudioStream* first = audio.First();
  if (first == nullptr) {
    return Failure(base, "input", "contains no audio", kBadInput);
  }
  const std::optional<ItemFacts> facts =
      item.callNumber != 0 ? std::optional<ItemFacts>(CallFacts(call, options)) : std::nullopt;
  RenderSummary summary;
  RenderRecord record;
  PictureSet pictures;
  RenderFailure failure = RenderFailure::None;
  try {
    failure = RenderCall(call, audio, item.name, options, facts ? &*facts : nullptr, &summary, &pictures, &error);
    if (failure == RenderFailure::None) {
      // The record kept beside the pictures is the item's record.
      record = Finished(base, *first, options, summary, call, StreamMore(item));
      if (!KeepRecord(record, item, options, &pictures, &error)) {
        failure = RenderFailure::Output;
      }
    }
    if (failure == RenderFailure::None) {
      failure = CommitPictures(pictures, &error);
    }
  } catch (const std::bad_alloc&) {
    // Nothing of this input was written: its pictures take their names
    // together at the end, and its frame pictures are taken back.
    failure = RenderFailure::Input;
    error = "out of memory (try smaller --spectrum-size and --level-size)";
  } catch (const std::exception& caught) {
    failure = RenderFailure::Input;
    error = caught.what();
  }
  if (failure == RenderFailure::Signal) {
    return Stopped();
  }
  if (failure != RenderFailure::None) {
    const bool output = failure == RenderFailure::Output;
    return Failure(base, output ? "output" : "input", error, output ? kBadOutput : kBadInput);
  }
  ItemResult result;
  result.record = std::move(record);
  if (!summary.warning.empty()) {
    result.messages.push_back(WarningLine(item.label, summary.warning));
  }
  return result;
}

// An item decided before the run, or kept from an earlier one.
ItemResult DecidedResult(const RenderItem& item) {
  ItemResult result;
  result.record = *item.decided;
  result.messages = item.messages;
  result.status = item.status;
  if (!result.record.warning.empty()) {
    result.messages.push_back(WarningLine(item.label, result.record.warning));
  }
  return result;
}

// The cores this process may run on.
int AvailableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return CPU_COUNT(&set);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

// Inputs read where a stop signal cuts a waiting read short: standard
// input and anything else that is not a regular file (a named pipe).
bool ReadOnCaller(const RenderItem& item) {
  struct stat status = {};
  return item.path == "-" || (!item.demo && (stat(item.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)));
}

// Lines written into the output folder (-o out --json out/items.jsonl)
// need it before any item makes it; a folder elsewhere is the user's.
void MakeFolderOfLines(const RenderOptions& options) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(options.jsonPath).parent_path().lexically_normal();
  const fs::path output = fs::path(options.outputDirectory).lexically_normal();
  // Compared by the way from one to the other, so that "out/" holds "out".
  const fs::path within = folder.lexically_relative(output);
  if (options.jsonPath != "-" && !folder.empty() && !within.empty() && *within.begin() != "..") {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
  }
}

class Emitters {
 public:
  Emitters(const RenderOptions& options, int* status) : status_(status) {
    if (!options.quiet) {
      // With the JSON on standard output, the summary lines go beside the
      // messages, so that standard output stays JSON alone.
      const bool jsonOut = options.jsonPath == "-";
      Add(jsonOut ? std::make_unique<SummaryEmitter>(stderr, "standard error")
                  : std::make_unique<SummaryEmitter>(stdout, "standard output"),
          false, false);
    }
    if (!options.jsonPath.empty()) {
      MakeFolderOfLines(options);
      auto json = std::make_unique<JsonLinesEmitter>(options.jsonPath);
      opened_ = json->Open();
      if (!opened_) {
        Complain(json->error());
      }
      Add(std::move(json), true, false);
    }
    if (options.html) {
      Add(std::make_unique<IndexEmitter>(options.outputDirectory), true, true);
    }
  }

  bool opened() const { return opened_; }

  void Emit(const ItemResult& result) {
    for (const std::string& message : result.messages) {
      Complain(message);
    }
    *status_ = Worse(*status_, result.status);
    for (Entry& entry : entries_) {
      if (!entry.emitter->Emit(result.record)) {
        Failed(entry, entry.complains);
      }
    }
  }

  // After the last record; a run stopped leaves the index as it was.
  void Finish(bool stopped) {
    for (Entry& entry : entries_) {
      if (!(stopped && entry.wholeRunOnly) && !entry.emitter->Finish()) {
        Failed(entry, true);
      }
    }
  }

 private:
  struct Entry {
    std::unique_ptr<RecordEmitter> emitter;
    bool complains;     // says its failure to emit a record (the summary's is said at its end)
    bool wholeRunOnly;  // written only by a run that ran to its end
    bool said = false;
  };

  void Add(std::unique_ptr<RecordEmitter> emitter, bool complains, bool wholeRunOnly) {
    entries_.push_back(Entry{std::move(emitter), complains, wholeRunOnly});
  }

  // Each emitter's failure is said once.
  void Failed(Entry& entry, bool complain) {
    if (complain && !entry.said) {
      entry.said = true;
      Complain(entry.emitter->error());
    }
    *status_ = Worse(*status_, kBadOutput);
  }

  int* status_;
  bool opened_ = true;
  std::vector<Entry> entries_;
};

// The C library gives threads heaps of their own as they come, up to eight
// for each core, and what an item's threads (its analysis and monitor)
// free stays scattered over the heaps they used: over a thousand items the
// resident memory of one worker would creep up by ten megabytes. A heap
// for each worker keeps it within a megabyte of one item's.
void OneHeapPerWorker(int workers) {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, std::max(workers, 1));
#else
  (void)workers;
#endif
}

// Renders the items, those not kept for this thread on `threads` workers,
// and emits their records in order. A stop signal ends the emitting at
// the first item it cut short; the workers' items are all done or taken
// back when this returns.
void RenderInOrder(const std::vector<RenderItem>& items, const std::vector<bool>& onCaller, int threads,
                   const RenderOptions& options, Emitters* emitters) {
  OrderedWorkers<ItemResult> workers(onCaller, threads, [&](std::size_t i) {
    return items[i].rendered() ? RenderOne(items[i], options) : DecidedResult(items[i]);
  });
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemResult result = workers.Take(i);
    if (result.stopped) {
      emitters->Finish(true);
      return;
    }
    emitters->Emit(result);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, &options, &error)) {
    Complain(error);
    return kBadUsage;
  }
  if (options.showHelp || options.showVersion) {
    std::fputs(options.showHelp ? RenderUsage().c_str() : "spectrum-render " SPECTRUM_ANALYZER_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : kBadOutput;
  }
  if (options.list) {
    return ListCalls(options);
  }
  CatchStopSignals();
  int status = 0;
  Emitters emitters(options, &status);
  if (!emitters.opened()) {
    return kBadOutput;
  }
  const int jobs = options.jobs > 0 ? options.jobs : AvailableCores();
  OneHeapPerWorker(jobs);
  std::vector<RenderItem> items = options.inputs.empty() ? DemoItems() : InputItems(options);
  NameItems(&items);
  std::vector<bool> onCaller;
  std::size_t forWorkers = 0;
  std::size_t toRender = 0;
  for (RenderItem& item : items) {
    if (options.skipExisting && item.rendered()) {
      item.decided = KeptRecord(item, options);
    }
    onCaller.push_back(jobs == 1 || !item.rendered() || ReadOnCaller(item));
    forWorkers += onCaller.back() ? 0 : 1;
    toRender += item.rendered() ? 1 : 0;
  }
  // Several bars at once would write over each other.
  options.progress = jobs == 1 || toRender <= 1;
  const int threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), forWorkers));
  RenderInOrder(items, onCaller, threads, options, &emitters);
  StopIfAsked();
  emitters.Finish(false);
  return status;
}
