#include "apps/spectrum-render/render_session.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "spectrum_analyzer.h"
#include "apps/common/atomic_file.h"
#include "apps/spectrum-render/report/analysis_worker.h"
#include "apps/spectrum-render/report/file_analysis.h"
#include "apps/common/frame_clock.h"
#include "apps/common/owned_window.h"
#include "apps/common/png_image.h"
#include "apps/spectrum-render/progress_bar.h"
#include "apps/spectrum-render/report/report_picture.h"
#include "apps/spectrum-render/stop_signal.h"

namespace {

constexpr std::uint32_t kContactBackground = 0x202020;
constexpr int kContactGap = 8;
// Samples decoded at a time.
constexpr std::size_t kReadSamples = 4096;

// A window's pixels in place, read on the thread that feeds the analyzer.
ViewPixels PixelsOf(const OwnedWindow& window) {
  ViewPixels view;
  view.pixels = GetSurfaceWindowPixels(window.handle, &view.width, &view.height);
  return view;
}

// Pictures that take their names together or not at all: each is encoded
// into a temporary file, and only when every one is written and on the
// disk, and every name is free to be taken, do they all take their names.
// A failure, or an exception on the way, leaves every earlier picture of
// those names as it was; only a rename that fails for a reason no check
// foresaw (the folder changed meanwhile) leaves the set part-replaced.
class PictureSet {
 public:
  // A new file of the set, opened; null with the reason when it cannot be.
  AtomicFile* Add(const std::string& path, std::string* error) {
    files_.push_back(std::make_unique<AtomicFile>(path));
    if (!files_.back()->Open()) {
      *error = files_.back()->error();
      return nullptr;
    }
    return files_.back().get();
  }
  bool AddPng(const std::string& path, const ViewPixels& view, std::string* error) {
    AtomicFile* file = Add(path, error);
    return file != nullptr && EncodePng(*file, view.pixels, view.width, view.height, error);
  }
  bool Commit(std::string* error) {
    for (const auto& file : files_) {
      if (!file->Finish()) {
        *error = file->error();
        return false;
      }
    }
    for (const auto& file : files_) {
      if (!file->CanPublish()) {
        *error = file->error();
        return false;
      }
    }
    // The last moment a stop signal can keep the set from its names.
    if (StopSignal() != 0) {
      *error = "stopped";
      return false;
    }
    for (const auto& file : files_) {
      if (!file->Publish()) {
        *error = file->error();
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<std::unique_ptr<AtomicFile>> files_;
};

// Each leg's two views side by side, top-aligned, the legs one under the
// other, on a dark ground.
std::vector<std::uint32_t> ContactSheet(const std::vector<std::array<ViewPixels, 2>>& legs, int* width, int* height) {
  *width = 0;
  *height = 0;
  for (const auto& views : legs) {
    *width = std::max(*width, views[0].width + kContactGap + views[1].width);
    *height += (*height == 0 ? 0 : kContactGap) + std::max(views[0].height, views[1].height);
  }
  std::vector<std::uint32_t> sheet(static_cast<std::size_t>(*width) * *height, kContactBackground);
  int top = 0;
  for (const auto& views : legs) {
    int left = 0;
    for (const ViewPixels& view : views) {
      for (int y = 0; y < view.height; ++y) {
        std::copy_n(view.pixels + static_cast<std::size_t>(y) * view.width, view.width,
                    sheet.begin() + static_cast<long>(top + y) * *width + left);
      }
      left += view.width + kContactGap;
    }
    top += std::max(views[0].height, views[1].height) + kContactGap;
  }
  return sheet;
}

// Both views into the set.
bool AddViews(PictureSet& set, const OwnedWindow& spectrum, const OwnedWindow& level, const std::string& stem,
              std::string* error) {
  return set.AddPng(stem + "_spectrum.png", PixelsOf(spectrum), error) &&
         set.AddPng(stem + "_level.png", PixelsOf(level), error);
}

bool WriteViews(const OwnedWindow& spectrum, const OwnedWindow& level, const std::string& stem, std::string* error) {
  PictureSet set;
  return AddViews(set, spectrum, level, stem, error) && set.Commit(error);
}

bool MakeDirectory(const std::string& path, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(path, code);
  if (code) {
    *error = path + ": " + code.message();
    return false;
  }
  return true;
}

// The settings that differ from the defaults, as their options.
std::string ChangedSettings(const RenderOptions& options) {
  const RenderOptions defaults;
  const SpectrumAnalyzerSettings& a = options.analyzer;
  const SpectrumAnalyzerSettings& d = defaults.analyzer;
  std::string changed;
  const auto add = [&](bool differs, const std::string& text) {
    if (differs) {
      changed += (changed.empty() ? "" : " ") + text;
    }
  };
  add(a.frameLength != d.frameLength, "--frame-length " + std::to_string(a.frameLength));
  add(a.bandCount != d.bandCount, "--bands " + std::to_string(a.bandCount));
  add(a.levelFloor != d.levelFloor, "--level-floor " + std::to_string(a.levelFloor));
  add(a.spectrogram != d.spectrogram, a.spectrogram != 0 ? "--spectrogram" : "--bar-graph");
  add(a.spectrumLogScale != d.spectrumLogScale, a.spectrumLogScale != 0 ? "--spectrum-scale log" : "--spectrum-scale linear");
  add(a.logFrequencyRows != d.logFrequencyRows, "--log-rows");
  add(a.levelLogScale != d.levelLogScale, a.levelLogScale != 0 ? "--level-scale log" : "--level-scale linear");
  add(a.levelShowsPeak != d.levelShowsPeak, a.levelShowsPeak != 0 ? "--trace peak" : "--trace rms");
  add(options.blockBytes != defaults.blockBytes, "--block " + std::to_string(options.blockBytes));
  add(options.resolution != defaults.resolution, "--resolution " + std::to_string(std::lround(options.resolution)));
  return changed;
}

}  // namespace

std::string LegStem(const std::string& stem, std::size_t legs, std::size_t leg) {
  return legs == 1 ? stem : stem + "_leg" + std::to_string(leg + 1);
}

double Dbfs(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY; }

std::string RenderedSettings(const RenderOptions& options) {
  const RenderOptions defaults;
  std::string settings = ChangedSettings(options);
  const auto add = [&](bool differs, const std::string& text) {
    if (differs) {
      settings += (settings.empty() ? "" : " ") + text;
    }
  };
  add(options.spectrumWidth != defaults.spectrumWidth || options.spectrumHeight != defaults.spectrumHeight,
      "--spectrum-size " + std::to_string(options.spectrumWidth) + "x" + std::to_string(options.spectrumHeight));
  add(options.levelWidth != defaults.levelWidth || options.levelHeight != defaults.levelHeight,
      "--level-size " + std::to_string(options.levelWidth) + "x" + std::to_string(options.levelHeight));
  add(options.format != defaults.format, std::string("--format ") + RawFormatName(options.format));
  add(options.rate != defaults.rate, "--rate " + std::to_string(options.rate));
  add(options.keepRate, "--keep-rate");
  add(options.mix, "--mix");
  add(options.realtime, "--realtime");
  char times[64];
  std::snprintf(times, sizeof times, "--start %.6g", options.start);
  add(options.start != defaults.start, times);
  std::snprintf(times, sizeof times, "--duration %.6g", options.duration);
  add(options.duration != defaults.duration, times);
  return settings;
}

namespace {

std::string RateAccount(const AudioStream& stream) {
  if (stream.analysedRate() == stream.sourceRate()) {
    return "analysed at " + std::to_string(stream.analysedRate()) + " Hz";
  }
  return "analysed at " + std::to_string(stream.analysedRate()) + " Hz, resampled from " +
         std::to_string(stream.sourceRate()) + " Hz";
}

std::string Duration(double seconds) {
  char text[32];
  if (seconds >= 120.0) {
    const long whole = std::lround(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  }
  return text;
}

// The pictures --frames has written for this input, removed again when the
// input fails, part-way or at its last pictures.
class FramePictures {
 public:
  ~FramePictures() {
    if (!kept_) {
      for (const std::string& path : written_) {
        std::remove(path.c_str());
      }
    }
  }
  void Written(const std::string& stem) {
    written_.push_back(stem + "_spectrum.png");
    written_.push_back(stem + "_level.png");
  }
  void Keep() { kept_ = true; }

 private:
  std::vector<std::string> written_;
  bool kept_ = false;
};

// What the leg's audio was coded in; a leg without audio's is linear.
AudioCodec CodecOf(const AudioStream* stream) { return stream != nullptr ? stream->codec() : AudioCodec::Linear16; }

FileAnalysisSettings AnalysisSettings(const AudioStream* stream, const RenderOptions& options, int rate,
                                      bool companded) {
  FileAnalysisSettings settings;
  settings.rate = rate;
  settings.companded = companded;
  settings.codec = CodecOf(stream);
  settings.frameLength = options.analyzer.frameLength;
  settings.resolutionHz = options.resolution;
  settings.rows = ReportLayout::kSpectrogramHeight;
  return settings;
}

// One leg of an item as it is rendered: its own analyzer on its own two
// windows, fed the leg's audio block by block as a live host would feed
// it, and the same frames analysed again for the report.
class LegRun {
 public:
  LegRun(const LegInput& input, const RenderOptions& options, const std::string& frameStem)
      : input_(input),
        options_(options),
        frameStem_(frameStem),
        spectrum_(options.spectrumWidth, options.spectrumHeight),
        level_(options.levelWidth, options.levelHeight),
        companded_(input.stream != nullptr && input.stream->companded()),
        rate_(input.stream != nullptr ? input.stream->analysedRate() : kTelephoneRate),
        clock_{static_cast<double>(options.analyzer.frameLength), static_cast<double>(rate_)},
        analyzer_(nullptr, [](SpectrumAnalyzer* made) { DestroySpectrumAnalyzer(made); }),
        analysis_(AnalysisSettings(input.stream, options, rate_, companded_)),
        monitor_(companded_, rate_, CodecLargestSample(CodecOf(input.stream))),
        worker_(analysis_),
        monitorWorker_(monitor_) {
    blockBytes_ = static_cast<std::size_t>(options.blockBytes > 0 ? options.blockBytes : 160 * (companded_ ? 1 : 2));
    more_ = input.stream != nullptr;
  }

  // Makes the analyzer; false with the reason.
  bool Start(std::string* error) {
    if (spectrum_.handle == nullptr || level_.handle == nullptr) {
      *error = "out of memory for the windows";
      return false;
    }
    if (!companded_ && blockBytes_ % 2 != 0) {
      *error = "is read as 16-bit audio, which an odd --block would split";
      return false;
    }
    // The live analyzer paints on the audio's own time, or with --realtime
    // on the real clock.
    const SpectrumAnalyzerSettings settings = OnClock(options_.analyzer, options_.realtime ? nullptr : &clock_);
    SpectrumAnalyzerError failure = SPECTRUM_ANALYZER_OK;
    analyzer_.reset(CreateSpectrumAnalyzerWithSettings(&settings, spectrum_.handle, level_.handle, &failure));
    if (!analyzer_ || !analysis_.ok()) {
      *error = GetSpectrumAnalyzerErrorString(analyzer_ ? SPECTRUM_ANALYZER_ERROR_NO_MEMORY : failure);
      return false;
    }
    return true;
  }

  bool more() const { return more_ || fed_ < pending_.size(); }

  // Reads the leg's next stretch and feeds every whole block of it (and at
  // the end what is left over); Output when a frame's pictures cannot be
  // written, Input when the audio cannot be read.
  RenderFailure Step(std::chrono::steady_clock::time_point start, std::string* error) {
    if (more_ && pending_.size() - fed_ < blockBytes_) {
      more_ = input_.stream->Read(kReadSamples, &read_);
      if (!more_ && !input_.stream->error().empty()) {
        *error = input_.stream->error();
        return RenderFailure::Input;
      }
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(fed_));
      fed_ = 0;
      pending_.insert(pending_.end(), read_.begin(), read_.end());
      if (more_ && pending_.size() < blockBytes_) {
        return RenderFailure::None;
      }
    }
    while (pending_.size() - fed_ >= blockBytes_ || (!more_ && fed_ < pending_.size())) {
      const RenderFailure failure = Feed(start, error);
      if (failure != RenderFailure::None) {
        return failure;
      }
    }
    return RenderFailure::None;
  }

  const LegInput& input() const { return input_; }
  const OwnedWindow& spectrum() const { return spectrum_; }
  const OwnedWindow& level() const { return level_; }
  // The report's analysis, once every byte has been fed; what its thread
  // threw is thrown here.
  void FinishAnalysis() {
    worker_.Finish();
    monitorWorker_.Finish();
  }
  const FileAnalysis& analysis() const { return analysis_; }
  // What the leg's audio held, once it has all been fed.
  const LegAudio& Monitored() {
    monitor_.Finish();
    return monitor_.audio();
  }
  std::uint64_t bytesFed() const { return bytesFed_; }
  void KeepFrames() { frames_.Keep(); }

  LegSummary Summary() const {
    LegSummary summary;
    summary.name = input_.name;
    summary.framesAnalysed = status_.framesAnalysed;
    summary.framesPainted = status_.framesPainted;
    summary.seconds = analysis_.Seconds();
    summary.peakLevel = analysis_.peakLevel();
    summary.rmsLevel = analysis_.RmsLevel();
    summary.clippedFrames = analysis_.clippedFrames();
    summary.dominantHz = analysis_.DominantFrequency();
    summary.silent = analysis_.silent();
    summary.hasAudio = bytesFed_ > 0;
    return summary;
  }

 private:
  // One block to the live analyzer and the report's analysis.
  RenderFailure Feed(std::chrono::steady_clock::time_point start, std::string* error) {
    const std::size_t size = std::min(blockBytes_, pending_.size() - fed_);
    const std::uint8_t* block = pending_.data() + fed_;
    if (options_.realtime) {
      // Deliver the block when the audio before it has played.
      const double played = static_cast<double>(bytesFed_) / (companded_ ? 1 : 2) / rate_;
      std::this_thread::sleep_until(start + std::chrono::duration<double>(played));
    }
    const std::uint64_t paintedBefore = status_.framesPainted;
    UpdateSpectrumAnalyzer(analyzer_.get(), block, static_cast<std::int32_t>(size), companded_ ? 1 : 0);
    worker_.Add(block, size);
    monitorWorker_.Add(block, size);
    fed_ += size;
    bytesFed_ += size;
    GetSpectrumAnalyzerStatus(analyzer_.get(), &status_);
    if (status_.framesPainted > paintedBefore && !options_.framesDirectory.empty()) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "_frame%06llu", static_cast<unsigned long long>(status_.framesPainted));
      const std::string stem = frameStem_ + suffix;
      if (!WriteViews(spectrum_, level_, stem, error)) {
        return RenderFailure::Output;
      }
      frames_.Written(stem);
    }
    return RenderFailure::None;
  }

  const LegInput& input_;
  const RenderOptions& options_;
  std::string frameStem_;
  OwnedWindow spectrum_;
  OwnedWindow level_;
  bool companded_;
  int rate_;
  FrameClock clock_;
  std::unique_ptr<SpectrumAnalyzer, void (*)(SpectrumAnalyzer*)> analyzer_;
  FileAnalysis analysis_;
  LegMonitor monitor_;
  // Each fed on a thread of its own, beside the live analyzer's.
  AnalysisWorker worker_;
  AnalysisWorker monitorWorker_;
  FramePictures frames_;
  SpectrumAnalyzerStatus status_{};
  std::size_t blockBytes_;
  std::vector<std::uint8_t> read_;
  // Bytes read and not yet fed: pending from `fed` on.
  std::vector<std::uint8_t> pending_;
  std::size_t fed_ = 0;
  std::uint64_t bytesFed_ = 0;
  bool more_;
};

// The first leg that has audio, of an item that has one.
const AudioStream& FirstStream(const std::vector<LegInput>& legs) { return *FirstAudio(legs); }

std::uint64_t BytesTotal(const std::vector<LegInput>& legs) {
  std::uint64_t total = 0;
  for (const LegInput& leg : legs) {
    total += leg.stream != nullptr ? leg.stream->bytesTotal() : 0;
  }
  return total;
}

std::uint64_t BytesRead(const std::vector<LegInput>& legs) {
  std::uint64_t read = 0;
  for (const LegInput& leg : legs) {
    read += leg.stream != nullptr ? leg.stream->bytesRead() : 0;
  }
  return read;
}

// Said up front: two pictures for every painted frame add up.
void SayFramesCost(const std::string& name, const RenderOptions& options, int rate, std::size_t legs) {
  const double perFrame = (static_cast<double>(options.spectrumWidth) * options.spectrumHeight +
                           static_cast<double>(options.levelWidth) * options.levelHeight) * 3.0 / 1024.0 *
                          static_cast<double>(legs);
  const double framesPerSecond = rate / static_cast<double>(options.analyzer.frameLength);
  std::fprintf(stderr,
               "spectrum-render: %s: --frames writes two pictures for every painted frame, up to %.0f kB a frame "
               "and %.0f frames a second of audio (%.1f MB a minute at most)\n",
               name.c_str(), perFrame, framesPerSecond, perFrame * framesPerSecond * 60.0 / 1024.0);
}

// A leg as findings name it: a one-leg item's has no name of its own.
std::string LegName(const std::string& name) { return name.empty() ? "the audio" : name; }

// The item's findings over every leg, times on the item's axis.
void Findings(const std::vector<std::unique_ptr<LegRun>>& runs, double axisStart, RenderSummary* summary) {
  std::vector<RtpLegFigures> figures(runs.size());
  std::vector<CallLeg> legs;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const LegInput& input = runs[i]->input();
    CallLeg leg;
    leg.name = LegName(input.name);
    leg.offset = input.offset;
    leg.audio = input.stream != nullptr ? &runs[i]->Monitored() : nullptr;
    if (input.rtp != nullptr && input.rtp->stream != nullptr && input.rtp->timeline != nullptr) {
      figures[i] = FiguresOf(*input.rtp->stream, *input.rtp->timeline);
      leg.rtp = &figures[i];
      if (!input.rtp->stream->g711()) {
        leg.codec = CodecImpairment{};  // the model's figures here are G.711's
      }
    }
    names.push_back(leg.name);
    legs.push_back(leg);
  }
  summary->findings = CallFindings(legs);
  for (Finding& finding : summary->findings) {
    finding.at += axisStart;  // as the report's axis counts it: from the input's start
  }
  for (const Finding& finding : summary->findings) {
    summary->findingLines.push_back(FindingLine(finding, names));
  }
}

// The report's content for the item: its title and subtitle, a band for
// each leg with its live views as they stand, the item's facts and its
// findings.
ReportContent ReportOf(const std::vector<std::unique_ptr<LegRun>>& runs, const std::string& name,
                       const RenderOptions& options, const RenderSummary& summary, const ItemFacts* facts) {
  const LegRun& first = **std::find_if(runs.begin(), runs.end(),
                                       [](const auto& run) { return run->input().stream != nullptr; });
  const AudioStream* stream = first.input().stream;
  ReportContent content;
  content.title = name;
  const std::string changed = ChangedSettings(options);
  content.subtitle = Duration(summary.seconds) + ", " + stream->description() + ", " + RateAccount(*stream) +
                     (changed.empty() ? "" : "; " + changed);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const LegRun& run = *runs[i];
    const LegSummary& figures = summary.legs[i];
    ReportLeg leg;
    leg.name = run.input().name.empty() ? name : run.input().name;
    leg.analysis = &run.analysis();
    leg.offset = run.input().offset;
    leg.spectrumView = PixelsOf(run.spectrum());
    leg.levelView = PixelsOf(run.level());
    if (runs.size() > 1) {
      leg.subtitle = figures.hasAudio ? Duration(figures.seconds) : "no audio";
    }
    if (figures.hasAudio && figures.framesPainted == 0) {
      leg.note = "too few frames for the live views";
    }
    if (const RtpReportInput* rtp = run.input().rtp) {
      leg.figures = rtp->figures;
      leg.network = rtp->timeline;
      if (!rtp->note.empty()) {
        (runs.size() > 1 ? leg.subtitle : content.subtitle) += "; " + rtp->note;
      }
    }
    content.legs.push_back(leg);
  }
  content.timeZero = options.start;
  if (facts != nullptr) {
    content.header = facts->header;
    content.seconds = std::max(facts->seconds, summary.seconds);
    for (const ItemMark& mark : facts->marks) {
      content.marks.push_back(ReportMark{mark.at, mark.label});
    }
  }
  content.findings = summary.findingLines;
  return content;
}

// The record into the set, after the report and its thumbnail.
bool AddRecord(PictureSet& set, const std::string& stem, const RecordFile& record, const RenderSummary& summary,
               std::string* error) {
  const std::string text = record.text(summary);
  AtomicFile* file = set.Add(stem + ".json", error);
  return file != nullptr && (file->Write(text.data(), text.size()) || (*error = file->error(), false));
}

RenderFailure Render(const std::vector<LegInput>& legs, const std::string& name, const RenderOptions& options,
                     RenderSummary* summary, std::string* error, const ItemFacts* facts, const RecordFile* record) {
  *summary = RenderSummary{};
  if (FirstAudio(legs) == nullptr) {
    *error = "contains no audio";
    return RenderFailure::Input;
  }
  if (!MakeDirectory(options.outputDirectory, error) ||
      (!options.framesDirectory.empty() && !MakeDirectory(options.framesDirectory, error))) {
    return RenderFailure::Output;
  }
  std::vector<std::unique_ptr<LegRun>> runs;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    runs.push_back(std::make_unique<LegRun>(legs[i], options, options.framesDirectory + "/" +
                                                                  LegStem(name, legs.size(), i)));
    if (!runs.back()->Start(error)) {
      return RenderFailure::Input;
    }
  }
  if (!options.framesDirectory.empty() && !options.quiet) {
    SayFramesCost(name, options, FirstStream(legs).analysedRate(), legs.size());
  }
  ProgressBar progress(name, static_cast<std::size_t>(BytesTotal(legs)), options.quiet || !options.progress);
  const auto start = std::chrono::steady_clock::now();
  // The legs in step, a stretch of each in turn, so that legs that share a
  // reader hold little of each other's audio.
  for (bool more = true; more;) {
    more = false;
    for (const auto& run : runs) {
      if (StopSignal() != 0) {
        *error = "stopped";
        return RenderFailure::Signal;
      }
      if (!run->more()) {
        continue;
      }
      const RenderFailure failure = run->Step(start, error);
      if (failure != RenderFailure::None) {
        return failure;
      }
      more = true;
    }
    progress.Update(static_cast<std::size_t>(BytesRead(legs)));
  }
  progress.Finish();
  for (const auto& run : runs) {
    run->FinishAnalysis();
  }
  for (const LegInput& leg : legs) {
    if (leg.stream != nullptr) {
      leg.stream->Finish();
    }
    if (leg.rtp != nullptr && leg.rtp->timeline != nullptr) {
      FitTimeline(leg.rtp->timeline, leg.rtp->skipped, leg.rtp->kept);
    }
  }
  std::uint64_t bytesFed = 0;
  for (const auto& run : runs) {
    bytesFed += run->bytesFed();
    summary->legs.push_back(run->Summary());
  }
  if (bytesFed == 0) {
    *error = options.start > 0.0 ? "contains no audio from " + ClockTime(options.start) + " on (--start)"
                                 : "contains no audio";
    return RenderFailure::Input;
  }

  Findings(runs, options.start, summary);
  if (facts != nullptr && !facts->header.empty()) {
    summary->heading = facts->header.front();
  }
  // The item's figures are its first leg's that has audio.
  const LegSummary& first = *std::find_if(summary->legs.begin(), summary->legs.end(),
                                          [](const LegSummary& leg) { return leg.hasAudio; });
  summary->framesAnalysed = first.framesAnalysed;
  summary->framesPainted = first.framesPainted;
  summary->seconds = first.seconds;
  summary->peakLevel = first.peakLevel;
  summary->rmsLevel = first.rmsLevel;
  summary->clippedFrames = first.clippedFrames;
  summary->dominantHz = first.dominantHz;
  summary->silent = first.silent;
  if (runs.size() > 1) {
    // An item of several legs lasts until its last leg ends.
    for (std::size_t i = 0; i < runs.size(); ++i) {
      summary->seconds = std::max(summary->seconds, legs[i].offset + summary->legs[i].seconds);
    }
    summary->seconds = std::max(summary->seconds, facts != nullptr ? facts->seconds : 0.0);
  }
  summary->warning = FirstStream(legs).warning();
  const std::string stem = options.outputDirectory + "/" + name;
  summary->report = stem + "_report.png";

  const ReportContent content = ReportOf(runs, name, options, *summary, facts);
  PictureSet pictures;
  std::vector<std::array<ViewPixels, 2>> views(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!AddViews(pictures, runs[i]->spectrum(), runs[i]->level(), LegStem(stem, runs.size(), i), error)) {
      return RenderFailure::Output;
    }
    views[i][0] = PixelsOf(runs[i]->spectrum());
    views[i][1] = PixelsOf(runs[i]->level());
  }
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> sheet = ContactSheet(views, &width, &height);
  if (!pictures.AddPng(stem + "_contact.png", ViewPixels{sheet.data(), width, height}, error)) {
    return RenderFailure::Output;
  }
  AtomicFile* report = pictures.Add(summary->report, error);
  AtomicFile* thumbnail = report != nullptr && record != nullptr ? pictures.Add(stem + "_thumb.png", error) : nullptr;
  if (report == nullptr || (record != nullptr && thumbnail == nullptr) ||
      !EncodeReportPicture(*report, content, error, thumbnail) ||
      (record != nullptr && !AddRecord(pictures, stem, *record, *summary, error)) || !pictures.Commit(error)) {
    return RenderFailure::Output;
  }
  for (const auto& run : runs) {
    run->KeepFrames();
  }
  return RenderFailure::None;
}

}  // namespace

const AudioStream* FirstAudio(const std::vector<LegInput>& legs) {
  const auto first = std::find_if(legs.begin(), legs.end(), [](const LegInput& leg) { return leg.stream != nullptr; });
  return first == legs.end() ? nullptr : first->stream;
}

RenderFailure RenderLegs(const std::vector<LegInput>& legs, const std::string& name, const RenderOptions& options,
                         RenderSummary* summary, std::string* error, const ItemFacts* facts,
                         const RecordFile* record) {
  const RenderFailure failure = Render(legs, name, options, summary, error, facts, record);
  // A read or a set of pictures that a stop signal cut short fails for the
  // signal, not for the input or the disk; by now every file of the input
  // is taken back.
  return failure != RenderFailure::None && StopSignal() != 0 ? RenderFailure::Signal : failure;
}

RenderFailure RenderStream(AudioStream& stream, const std::string& name, const RenderOptions& options,
                           RenderSummary* summary, std::string* error, const RtpReportInput* rtp) {
  return RenderLegs({LegInput{&stream, "", 0.0, rtp}}, name, options, summary, error);
}

namespace {

std::vector<std::string> LegNames(const RenderSummary& summary) {
  std::vector<std::string> names;
  for (const LegSummary& leg : summary.legs) {
    names.push_back(LegName(leg.name));
  }
  return names;
}

std::string LevelFigures(const LegSummary& leg) {
  char levels[256];
  std::snprintf(levels, sizeof levels, "peak %.1f dBFS, RMS %.1f dBFS, %llu clipped frames, ", Dbfs(leg.peakLevel),
                Dbfs(leg.rmsLevel), static_cast<unsigned long long>(leg.clippedFrames));
  char dominant[64];
  std::snprintf(dominant, sizeof dominant, "dominant %.0f Hz", leg.dominantHz);
  return levels + std::string(leg.silent ? "silent" : dominant);
}

// The findings in brief: each kind with the time it is first found at, and
// how many more there are of it; the report lists them all.
std::string FindingsAccount(const RenderSummary& summary) {
  std::vector<std::pair<FindingKind, std::pair<double, int>>> kinds;
  for (const Finding& finding : summary.findings) {
    if (finding.kind == FindingKind::Quality) {
      continue;
    }
    const auto known = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == finding.kind; });
    if (known == kinds.end()) {
      kinds.push_back({finding.kind, {finding.at, 1}});
    } else {
      ++known->second.second;
    }
  }
  std::string account;
  for (const auto& [kind, first] : kinds) {
    account += std::string(account.empty() ? "; found: " : ", ") + FindingKindName(kind) + " at " +
               ClockTime(first.first) + (first.second > 1 ? " (+" + std::to_string(first.second - 1) + ")" : "");
  }
  // Each RTP leg's estimate as its rating and score alone.
  const std::vector<std::string> names = LegNames(summary);
  for (const Finding& finding : summary.findings) {
    if (finding.kind == FindingKind::Quality && finding.leg >= 0 &&
        static_cast<std::size_t>(finding.leg) < names.size()) {
      account += "; quality " + (names.size() > 1 ? names[static_cast<std::size_t>(finding.leg)] + " " : "") +
                 finding.text.substr(0, finding.text.find(" ("));
    }
  }
  return account;
}

}  // namespace

std::string SummaryLine(const std::string& name, const AudioStream& stream, const RenderOptions& options,
                        const RenderSummary& summary) {
  char numbers[256];
  std::snprintf(numbers, sizeof numbers, "%llu frames analysed, %llu painted",
                static_cast<unsigned long long>(summary.framesAnalysed),
                static_cast<unsigned long long>(summary.framesPainted));
  std::string line = name + ": " + (summary.heading.empty() ? "" : "call " + summary.heading + ", ") +
                     stream.description() + ", " + RateAccount(stream) + ", " +
                     Duration(summary.seconds) + ": " + numbers;
  if (summary.framesPainted == 0) {
    line += " (too few frames for the live views: they paint from frame " + std::to_string(kWarmUpFrames + 1) + ")";
  }
  (void)options;
  if (summary.legs.size() <= 1) {
    line += ", " + LevelFigures(summary.legs.empty() ? LegSummary{} : summary.legs.front());
  } else {
    for (const LegSummary& leg : summary.legs) {
      line += "; " + leg.name + ": " + (leg.hasAudio ? LevelFigures(leg) : "no audio");
    }
  }
  return line + FindingsAccount(summary) + " -> " + summary.report;
}
