/*
 * Renders the audio of one item, a lone stream or a call of several legs, into pictures, a report
 * and a one-line summary. The legs are fed block by block in turn, each to a live analyzer
 * painting two windows and to two further analyses on threads of their own. Those threads have to
 * finish before levels are read, levels come before findings, and findings before the report that
 * prints them. Pictures gather in a PictureSet and stay uncommitted until rendering has succeeded;
 * RenderStream commits its own, the callers of RenderCall and RenderSignalling commit theirs. A
 * call with signalling alone takes a separate, shorter path that draws just the report.
 */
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
#include "apps/spectrum-render/render_item.h"
#include "apps/spectrum-render/report/report_picture.h"
#include "apps/spectrum-render/stop_signal.h"
#include "media/capture/display_text.h"
#include "media/quality/call_findings.h"
#include "media/rtp/capture_stream.h"

namespace {

// Shows in the gaps and beside or below a view smaller than its neighbours.
constexpr std::uint32_t kContactBackground = 0x202020;
// Pixels between a leg's two views and between one leg and the next; the sheet's outer edge has
// none.
constexpr int kContactGap = 8;
// Samples decoded at a time.
constexpr std::size_t kReadSamples = 4096;

// A window's pixels in place, read on the thread that feeds the analyzer.
ViewPixels PixelsOf(const OwnedWindow& window) {
  // The view borrows the window's pixels and owns nothing, so the window has to outlive it, and a
  // later paint changes what it shows.
  ViewPixels view;
  view.pixels = GetSurfaceWindowPixels(window.handle, &view.width, &view.height);
  return view;
}

// Each leg's two views side by side, top-aligned, the legs one under the
// other, on a dark ground.
std::vector<std::uint32_t> ContactSheet(const std::vector<std::array<ViewPixels, 2>>& legs, int* width, int* height) {
  *width = 0;
  *height = 0;
  // The first pass finds the size: the widest leg's width, and the taller view of each leg added
  // up with a gap between legs. Two legs with views of 600x200 and 300x200 give 600 + 8 + 300 =
  // 908 by 200 + 8 + 200 = 408.
  for (const auto& views : legs) {
    *width = std::max(*width, views[0].width + kContactGap + views[1].width);
    *height += (*height == 0 ? 0 : kContactGap) + std::max(views[0].height, views[1].height);
  }
  std::vector<std::uint32_t> sheet(static_cast<std::size_t>(*width) * *height, kContactBackground);
  int top = 0;
  // The second pass copies. In the example above, a leg's second view starts at column 608 and the
  // second leg at row 208.
  for (const auto& views : legs) {
    int left = 0;
    for (const ViewPixels& view : views) {
      for (int y = 0; y < view.height; ++y) {
        // Copied row by row, since the sheet's rows are wider than the view's; the view's rows lie
        // one after another without padding.
        std::copy_n(view.pixels + static_cast<std::size_t>(y) * view.width, view.width,
                    sheet.begin() + static_cast<long>(top + y) * *width + left);
      }
      left += view.width + kContactGap;
    }
    // After the last leg this stands one gap beyond the sheet, but it is used only for a following
    // leg.
    top += std::max(views[0].height, views[1].height) + kContactGap;
  }
  return sheet;
}

// Both views into the set.
bool AddViews(PictureSet& set, const OwnedWindow& spectrum, const OwnedWindow& level, const std::string& stem,
              std::string* error) {
  // The && leaves the second picture untried once the first fails, so *error keeps the first
  // reason.
  return set.AddPng(stem + "_spectrum.png", PixelsOf(spectrum), error) &&
         set.AddPng(stem + "_level.png", PixelsOf(level), error);
}

// Uses a set of its own, committed at once, so a frame's two pictures are on disk before the next
// block paints over the windows.
bool WriteViews(const OwnedWindow& spectrum, const OwnedWindow& level, const std::string& stem, std::string* error) {
  PictureSet set;
  return AddViews(set, spectrum, level, stem, error) && set.Commit(error);
}

bool MakeDirectory(const std::string& path, std::string* error) {
  std::error_code code;
  // The overload with an error code reports a failure instead of throwing, and a folder that
  // already exists is no failure.
  std::filesystem::create_directories(path, code);
  if (code) {
    *error = path + ": " + code.message();
    return false;
  }
  return true;
}

// The settings that differ from the defaults, as their options.
std::string ChangedSettings(const RenderOptions& options) {
  // A freshly made RenderOptions is the yardstick, so a default changed in its declaration is
  // followed here without an edit.
  const RenderOptions defaults;
  const SpectrumAnalyzerSettings& a = options.analyzer;
  const SpectrumAnalyzerSettings& d = defaults.analyzer;
  std::string changed;
  // Joins the texts with single spaces and no leading one. The text argument is built whether or
  // not the setting differs; the flag alone decides whether it is kept.
  const auto add = [&](bool differs, const std::string& text) {
    if (differs) {
      changed += (changed.empty() ? "" : " ") + text;
    }
  };
  add(a.frameLength != d.frameLength, "--frame-length " + std::to_string(a.frameLength));
  add(a.bandCount != d.bandCount, "--bands " + std::to_string(a.bandCount));
  add(a.levelFloor != d.levelFloor, "--level-floor " + std::to_string(a.levelFloor));
  // A setting with two opposite options is named by the one that selects its present value, so the
  // text holds whichever way the default lies.
  add(a.spectrogram != d.spectrogram, a.spectrogram != 0 ? "--spectrogram" : "--bar-graph");
  add(a.spectrumLogScale != d.spectrumLogScale, a.spectrumLogScale != 0 ? "--spectrum-scale log" : "--spectrum-scale linear");
  add(a.logFrequencyRows != d.logFrequencyRows, "--log-rows");
  add(a.levelLogScale != d.levelLogScale, a.levelLogScale != 0 ? "--level-scale log" : "--level-scale linear");
  add(a.levelShowsPeak != d.levelShowsPeak, a.levelShowsPeak != 0 ? "--trace peak" : "--trace rms");
  add(options.blockBytes != defaults.blockBytes, "--block " + std::to_string(options.blockBytes));
  // Given in whole hertz: 31.25 reads as 31.
  add(options.resolution != defaults.resolution, "--resolution " + std::to_string(std::lround(options.resolution)));
  return changed;
}

}  // namespace

// A single leg keeps the bare stem. Several are numbered from 1 though the index counts from 0:
// stem "a" with 2 legs and leg 1 gives "a_leg2".
std::string LegStem(const std::string& stem, std::size_t legs, std::size_t leg) {
  return legs == 1 ? stem : stem + "_leg" + std::to_string(leg + 1);
}

// The level is a fraction of full scale: 1.0 gives 0 dBFS and 0.5 about -6.0. Zero and below give
// minus infinity without reaching the logarithm, where a negative level would yield NaN.
double Dbfs(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY; }

// Extends ChangedSettings with the picture sizes, how the input is read and the stretch rendered.
// The output folders and the options for the run's records are not part of the text.
std::string RenderedSettings(const RenderOptions& options) {
  const RenderOptions defaults;
  std::string settings = ChangedSettings(options);
  const auto add = [&](bool differs, const std::string& text) {
    if (differs) {
      settings += (settings.empty() ? "" : " ") + text;
    }
  };
  // Both sides are given when either differs, as the option takes the size whole.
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
  // %.6g drops trailing zeros, so 1.5 reads "--start 1.5" and 90 reads "--start 90". The buffer
  // can serve again for the duration because add takes a std::string, which copies it.
  std::snprintf(times, sizeof times, "--start %.6g", options.start);
  add(options.start != defaults.start, times);
  std::snprintf(times, sizeof times, "--duration %.6g", options.duration);
  add(options.duration != defaults.duration, times);
  return settings;
}

namespace {

// Mentions resampling only where the two rates differ, as in "analysed at 8000 Hz, resampled from
// 16000 Hz".
std::string RateAccount(const AudioStream& stream) {
  if (stream.analysedRate() == stream.sourceRate()) {
    return "analysed at " + std::to_string(stream.analysedRate()) + " Hz";
  }
  return "analysed at " + std::to_string(stream.analysedRate()) + " Hz, resampled from " +
         std::to_string(stream.sourceRate()) + " Hz";
}

// Below 120 seconds the text has tenths, as in "59.5 s"; from there on it is minutes and seconds
// without hours, so 3725 reads "62:05".
std::string Duration(double seconds) {
  char text[32];
  if (seconds >= 120.0) {
    // Rounded before it is split, so the seconds never read 60: 179.6 becomes 180 and then "3:00".
    const long whole = std::lround(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  }
  return text;
}

// What the leg's audio was coded in; a leg without audio's is linear.
AudioCodec CodecOf(const AudioStream* stream) { return stream != nullptr ? stream->codec() : AudioCodec::Linear16; }

// The rate and companding are passed in because a leg without audio has no stream to ask. The
// frame length is the live analyzer's own, so both cut the audio into frames of the same size.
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
  // Members are initialised in the order they are declared, not in the order of this list. The
  // companding and rate have to stay declared ahead of the clock and the analyses that use them,
  // and the analyses ahead of their workers. A null audio is allowed and takes the telephone rate.
  LegRun(AudioStream* audio, const RenderOptions& options, const std::string& frameStem, PictureSet& pictures)
      : audio_(audio),
        options_(options),
        frameStem_(frameStem),
        pictures_(pictures),
        spectrum_(options.spectrumWidth, options.spectrumHeight),
        level_(options.levelWidth, options.levelHeight),
        companded_(audio != nullptr && audio->companded()),
        rate_(audio != nullptr ? audio->analysedRate() : kTelephoneRate),
        clock_{static_cast<double>(options.analyzer.frameLength), static_cast<double>(rate_)},
        analyzer_(nullptr, [](SpectrumAnalyzer* made) { DestroySpectrumAnalyzer(made); }),
        analysis_(AnalysisSettings(audio, options, rate_, companded_)),
        monitor_(companded_, rate_, CodecLargestSample(CodecOf(audio))),
        worker_(analysis_),
        monitorWorker_(monitor_) {
    // Without --block a block is 160 samples: 160 bytes of companded audio or 320 bytes of 16-bit
    // audio, which is 20 ms at 8000 samples a second.
    blockBytes_ = static_cast<std::size_t>(options.blockBytes > 0 ? options.blockBytes : 160 * (companded_ ? 1 : 2));
    // A leg without audio is finished from the outset. Render then never calls Step on it, which
    // would use the null stream.
    more_ = audio != nullptr;
  }

  // Makes the analyzer; false with the reason.
  bool Start(std::string* error) {
    // Windows that could not be made in the constructor are reported here, before the analyzer is
    // given their handles.
    if (spectrum_.handle == nullptr || level_.handle == nullptr) {
      *error = "out of memory for the windows";
      return false;
    }
    // Companded audio has one byte a sample, so there an odd block splits nothing.
    if (!companded_ && blockBytes_ % 2 != 0) {
      *error = "is read as 16-bit audio, which an odd --block would split";
      return false;
    }
    // The live analyzer paints on the audio's own time, or with --realtime
    // on the real clock.
    const SpectrumAnalyzerSettings settings = OnClock(options_.analyzer, options_.realtime ? nullptr : &clock_);
    SpectrumAnalyzerError failure = SPECTRUM_ANALYZER_OK;
    analyzer_.reset(CreateSpectrumAnalyzerWithSettings(&settings, spectrum_.handle, level_.handle, &failure));
    // The analyzer's own failure code counts only when no analyzer was made. If there is one, the
    // report's analysis is what failed, and that is reported as lack of memory.
    if (!analyzer_ || !analysis_.ok()) {
      *error = GetSpectrumAnalyzerErrorString(analyzer_ ? SPECTRUM_ANALYZER_ERROR_NO_MEMORY : failure);
      return false;
    }
    return true;
  }

  // True while the stream may have more to read or bytes already read wait to be fed.
  bool more() const { return more_ || fed_ < pending_.size(); }

  // Reads the leg's next stretch and feeds every whole block of it (and at
  // the end what is left over); Output when a frame's pictures cannot be
  // written, Input when the audio cannot be read.
  RenderFailure Step(std::chrono::steady_clock::time_point start, std::string* error) {
    // Reads only when less than a block is waiting, so the buffer never holds more than a partial
    // block and one read, however long the audio is.
    if (more_ && pending_.size() - fed_ < blockBytes_) {
      more_ = audio_->Read(kReadSamples, &read_);
      // Read returns false both at the end and on a failure; the stream's error text tells them
      // apart.
      if (!more_ && !audio_->error().empty()) {
        *error = audio_->error();
        return RenderFailure::Input;
      }
      // The fed bytes are dropped before the new ones are appended, and the index goes back to the
      // new front. Without this the buffer would grow with the length of the audio.
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(fed_));
      fed_ = 0;
      pending_.insert(pending_.end(), read_.begin(), read_.end());
      // Still short of a block with more to come, so the next leg gets its turn. At the end of the
      // audio this is passed by, and the short remainder is fed below.
      if (more_ && pending_.size() < blockBytes_) {
        return RenderFailure::None;
      }
    }
    // A read of 4096 16-bit samples is 8192 bytes: with blocks of 320, 25 blocks go out and 192
    // bytes wait for the next read. Had the stream ended there, those 192 would be fed as one
    // short block.
    while (pending_.size() - fed_ >= blockBytes_ || (!more_ && fed_ < pending_.size())) {
      const RenderFailure failure = Feed(start, error);
      if (failure != RenderFailure::None) {
        return failure;
      }
    }
    return RenderFailure::None;
  }

  // Null for a leg without audio.
  const AudioStream* audio() const { return audio_; }
  const OwnedWindow& spectrum() const { return spectrum_; }
  const OwnedWindow& level() const { return level_; }
  // The report's analysis, once every byte has been fed; what its thread
  // threw is thrown here.
  void FinishAnalysis() {
    // The workers run on their own threads, so analysis(), Levels() and Monitored() are to be read
    // only after this.
    worker_.Finish();
    monitorWorker_.Finish();
  }
  const FileAnalysis& analysis() const { return analysis_; }
  // What the leg's audio held, once it has all been fed.
  const MonitoredAudio& Monitored() {
    // Closes the monitor itself, which has to wait until FinishAnalysis has ended the thread that
    // feeds it.
    monitor_.Finish();
    return monitor_.audio();
  }
  std::uint64_t bytesFed() const { return bytesFed_; }

  // The frame counts come from the live analyzer, the other figures from the report's analysis. A
  // stream that opened but gave no bytes counts as having no audio.
  AudioLevels Levels() const {
    AudioLevels levels;
    levels.framesAnalysed = status_.framesAnalysed;
    levels.framesPainted = status_.framesPainted;
    levels.seconds = analysis_.Seconds();
    levels.peakLevel = analysis_.peakLevel();
    levels.rmsLevel = analysis_.RmsLevel();
    levels.clippedFrames = analysis_.clippedFrames();
    levels.dominantHz = analysis_.DominantFrequency();
    levels.silent = analysis_.silent();
    levels.hasAudio = bytesFed_ > 0;
    return levels;
  }

 private:
  // One block to the live analyzer and the report's analysis.
  RenderFailure Feed(std::chrono::steady_clock::time_point start, std::string* error) {
    // A whole block, or at the end of the audio whatever is left.
    const std::size_t size = std::min(blockBytes_, pending_.size() - fed_);
    const std::uint8_t* block = pending_.data() + fed_;
    if (options_.realtime) {
      // Deliver the block when the audio before it has played.
      const double played = static_cast<double>(bytesFed_) / (companded_ ? 1 : 2) / rate_;
      // Sleeps until a moment counted from the common start rather than for a span, so small
      // delays do not add up. With 16000 bytes of 16-bit audio fed at 8000 Hz, the next block is
      // due 1.0 second after the start.
      std::this_thread::sleep_until(start + std::chrono::duration<double>(played));
    }
    const std::uint64_t paintedBefore = status_.framesPainted;
    UpdateSpectrumAnalyzer(analyzer_.get(), block, static_cast<std::int32_t>(size), companded_ ? 1 : 0);
    worker_.Add(block, size);
    monitorWorker_.Add(block, size);
    fed_ += size;
    bytesFed_ += size;
    GetSpectrumAnalyzerStatus(analyzer_.get(), &status_);
    // A block may paint no frame or several. The pictures show the windows as they stand after the
    // block, under the latest count: going from 4 painted to 6 writes one pair, numbered 000006.
    if (status_.framesPainted > paintedBefore && !options_.framesDirectory.empty()) {
      char suffix[32];
      // Padded to six digits so that the names sort in the order of painting, up to 999999 frames.
      std::snprintf(suffix, sizeof suffix, "_frame%06llu", static_cast<unsigned long long>(status_.framesPainted));
      const std::string stem = frameStem_ + suffix;
      if (!WriteViews(spectrum_, level_, stem, error)) {
        return RenderFailure::Output;
      }
      // WriteViews has committed these files through a set of its own, so the item's set has to be
      // told of them separately.
      pictures_.Written(stem + "_spectrum.png");
      pictures_.Written(stem + "_level.png");
    }
    return RenderFailure::None;
  }

  // Not owned; null for a leg without audio.
  AudioStream* audio_;
  // Held by reference, so the options have to outlive the run.
  const RenderOptions& options_;
  std::string frameStem_;
  PictureSet& pictures_;  // the item's, which takes back its frame pictures unless committed
  OwnedWindow spectrum_;
  OwnedWindow level_;
  // Decides the size of a sample throughout: one byte when companded, otherwise two.
  bool companded_;
  int rate_;
  // The analyzer is handed this clock's address in Start. Declared ahead of the analyzer, it is
  // destroyed after it, as are the two windows.
  FrameClock clock_;
  std::unique_ptr<SpectrumAnalyzer, void (*)(SpectrumAnalyzer*)> analyzer_;
  FileAnalysis analysis_;
  LegMonitor monitor_;
  // Each fed on a thread of its own, beside the live analyzer's.
  AnalysisWorker worker_;
  // Declared after the analyses, so the workers are destroyed before what they feed.
  AnalysisWorker monitorWorker_;
  // Zeroed, so a leg that is never fed reports no frames rather than stray values.
  SpectrumAnalyzerStatus status_{};
  std::size_t blockBytes_;
  std::vector<std::uint8_t> read_;
  // Bytes read and not yet fed: pending from `fed` on.
  std::vector<std::uint8_t> pending_;
  // Index into pending_ of the first byte not yet fed; it never passes the end.
  std::size_t fed_ = 0;
  std::uint64_t bytesFed_ = 0;
  // Whether the stream may still have audio to read; once false it stays false.
  bool more_;
};

// The measure of the progress bar, against which BytesRead is counted; a leg without audio adds
// nothing to either.
std::uint64_t BytesTotal(const CallAudio& audio) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < audio.legs(); ++i) {
    total += audio.Of(i) != nullptr ? audio.Of(i)->bytesTotal() : 0;
  }
  return total;
}

std::uint64_t BytesRead(const CallAudio& audio) {
  std::uint64_t read = 0;
  for (std::size_t i = 0; i < audio.legs(); ++i) {
    read += audio.Of(i) != nullptr ? audio.Of(i)->bytesRead() : 0;
  }
  return read;
}

// Said up front: two pictures for every painted frame add up.
void SayFramesCost(const std::string& name, const RenderOptions& options, int rate, std::size_t legs) {
  // Counts three bytes a pixel without compression, hence "up to". Two views of 640x200 make 750
  // kB a frame for one leg; at 8000 Hz and 256 samples a frame that is 31.25 frames a second, or
  // about 1373 MB a minute.
  const double perFrame = (static_cast<double>(options.spectrumWidth) * options.spectrumHeight +
                           static_cast<double>(options.levelWidth) * options.levelHeight) * 3.0 / 1024.0 *
                          static_cast<double>(legs);
  const double framesPerSecond = rate / static_cast<double>(options.analyzer.frameLength);
  std::fprintf(stderr,
               "spectrum-render: %s: --frames writes two pictures for every painted frame, up to %.0f kB a frame "
               "and %.0f frames a second of audio (%.1f MB a minute at most)\n",
               name.c_str(), perFrame, framesPerSecond, perFrame * framesPerSecond * 60.0 / 1024.0);
}

// The call's findings over every leg, times on the item's axis.
void Findings(Call& call, double axisStart, RenderSummary* summary) {
  // Takes the place of any findings the call held, so that they and the summary's lines start out
  // even.
  call.findings = CallFindings(call);
  for (Finding& finding : call.findings) {
    finding.at += axisStart;  // as the report's axis counts it: from the input's start
  }
  // The verdict refers to its finding by index, so the findings are not to be reordered or removed
  // after this.
  call.verdict = VerdictOf(call.findings);
  // One line for each finding in the same order: ReportOf pairs the two by index. The lines are
  // made after the shift above, so they carry the shifted times.
  for (const Finding& finding : call.findings) {
    summary->findingLines.push_back(FindingLine(finding, call));
  }
}

// The holds of a call's dialog on the report's axis, which starts
// `timeZero` into the call's.
std::vector<ReportSpan> HoldSpans(const Call& call, double timeZero) {
  // A hold 25 seconds into the call with a timeZero of 10 lands at 15. One whose length is not
  // known gets -1.0 seconds.
  std::vector<ReportSpan> spans;
  for (const RecordHold& hold : RecordHolds(call)) {
    // Whoever is not recorded as the caller is taken for the called party.
    const std::string party = PartyName(hold.by == "caller" ? call.from : call.to);
    spans.push_back(ReportSpan{hold.at - timeZero, hold.seconds.value_or(-1.0),
                               Printable("hold by " + party + (hold.how.empty() ? "" : " (" + hold.how + ")"))});
  }
  return spans;
}

// The report's content for the item: its title and subtitle, a band for
// each leg with its live views as they stand, the item's facts and its
// findings.
ReportContent ReportOf(const std::vector<std::unique_ptr<LegRun>>& runs, const Call& call, const std::string& name,
                       const RenderOptions& options, const RenderSummary& summary, const ItemFacts* facts) {
  // Dereferenced without a check: Render has already turned away an item in which no leg has
  // audio.
  const LegRun& first = **std::find_if(runs.begin(), runs.end(), [](const auto& run) { return run->audio() != nullptr; });
  const AudioStream* stream = first.audio();
  ReportContent content;
  content.title = name;
  const std::string changed = ChangedSettings(options);
  content.subtitle = Duration(summary.seconds) + ", " + stream->description() + ", " + RateAccount(*stream) +
                     (changed.empty() ? "" : "; " + changed);
  // The runs and the call's legs go by the same index.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const LegRun& run = *runs[i];
    const Leg& leg = call.legs[i];
    ReportLeg band;
    band.name = leg.name.empty() ? name : leg.name;
    // Points into the run, as the two views do, and the network timeline points into the call's
    // leg. The content is therefore to be used while the runs and the call are alive and
    // unchanged.
    band.analysis = &run.analysis();
    band.offset = leg.offset;
    band.spectrumView = PixelsOf(run.spectrum());
    band.levelView = PixelsOf(run.level());
    // With a single leg the report's own subtitle already gives the duration.
    if (runs.size() > 1) {
      band.subtitle = leg.levels.hasAudio ? Duration(leg.levels.seconds) : "no audio";
    }
    if (leg.levels.hasAudio && leg.levels.framesPainted == 0) {
      band.note = "too few frames for the live views";
    }
    // Only a leg that comes from a capture has a stream and network figures; leg.receive is used
    // under this condition alone.
    if (leg.stream) {
      band.figures = CaptureStreamFigures(*leg.stream);
      band.network = &leg.receive->timeline;
      if (!leg.stream->audioCaptured()) {
        (runs.size() > 1 ? band.subtitle : content.subtitle) += "; " + UncapturedNote(*leg.stream);
      }
    }
    content.legs.push_back(band);
  }
  content.timeZero = options.start;
  if (facts != nullptr) {
    content.header = facts->header;
    // With facts the report spans the longer of the call and its audio, so a call that outlasts
    // its audio is shown to its end.
    content.seconds = std::max(call.seconds, summary.seconds);
    for (const ItemMark& mark : facts->marks) {
      content.marks.push_back(ReportMark{mark.at, mark.label});
    }
  }
  for (std::size_t i = 0; i < call.findings.size(); ++i) {
    content.findings.push_back(ReportFinding{call.findings[i].severity, call.findings[i].at, summary.findingLines[i]});
  }
  content.verdict = ReportVerdict{call.verdict.verdict, VerdictAccount(call)};
  content.spans = HoldSpans(call, options.start);
  return content;
}

// Works in three stages: feeds every leg to its end, turns the results into figures and findings,
// then adds the pictures to the set. It never commits the set, so an early return leaves that
// decision to the caller.
RenderFailure Render(Call& call, CallAudio& audio, const std::string& name, const RenderOptions& options,
                     const ItemFacts* facts, RenderSummary* summary, PictureSet& pictures, std::string* error) {
  *summary = RenderSummary{};
  // Checked before the folders are made, so an item without audio leaves no empty folder behind.
  if (audio.First() == nullptr) {
    *error = "contains no audio";
    return RenderFailure::Input;
  }
  if (!MakeDirectory(options.outputDirectory, error) ||
      (!options.framesDirectory.empty() && !MakeDirectory(options.framesDirectory, error))) {
    return RenderFailure::Output;
  }
  const std::size_t legs = call.legs.size();
  // Held by pointer so that a run keeps its address as the vector grows; its workers and analyzer
  // are given the addresses of its members.
  std::vector<std::unique_ptr<LegRun>> runs;
  for (std::size_t i = 0; i < legs; ++i) {
    // Without a frames folder this stem is of no use, but neither is it used: Feed writes frame
    // pictures only when the folder is set.
    runs.push_back(std::make_unique<LegRun>(audio.Of(i), options,
                                            options.framesDirectory + "/" + LegStem(name, legs, i), pictures));
    if (!runs.back()->Start(error)) {
      return RenderFailure::Input;
    }
  }
  if (!options.framesDirectory.empty() && !options.quiet) {
    SayFramesCost(name, options, audio.First()->analysedRate(), legs);
  }
  ProgressBar progress(name, static_cast<std::size_t>(BytesTotal(audio)), options.quiet || !options.progress);
  // One start for all legs, so that with --realtime they are paced against the same moment.
  const auto start = std::chrono::steady_clock::now();
  // The legs in step, a stretch of each in turn, so that legs that share a
  // reader hold little of each other's audio.
  for (bool more = true; more;) {
    // The loop ends with the first round in which no leg had anything left; legs that end early
    // are passed over while the others go on.
    more = false;
    for (const auto& run : runs) {
      // Looked at before each leg's step, so a stop waits for one step at most.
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
    progress.Update(static_cast<std::size_t>(BytesRead(audio)));
  }
  progress.Finish();
  // Has to come before the levels are taken below, which read what the workers' threads have
  // written.
  for (const auto& run : runs) {
    run->FinishAnalysis();
  }
  // Called after the last read and before Findings, which judges the call as it then stands.
  audio.Finish(&call);
  std::uint64_t bytesFed = 0;
  for (std::size_t i = 0; i < legs; ++i) {
    bytesFed += runs[i]->bytesFed();
    call.legs[i].levels = runs[i]->Levels();
    if (runs[i]->audio() != nullptr) {
      call.legs[i].heard = runs[i]->Monitored();
    }
  }
  // A stream can be present and still give nothing, as when --start lies past its end. Past this
  // check at least one leg has audio, which the search for the first such leg relies on.
  if (bytesFed == 0) {
    *error = options.start > 0.0 ? "contains no audio from " + ClockTime(options.start) + " on (--start)"
                                 : "contains no audio";
    return RenderFailure::Input;
  }

  // Follows the loop above, which puts each leg's levels, and what was heard on it, into the call.
  Findings(call, options.start, summary);
  if (facts != nullptr && !facts->header.empty()) {
    summary->heading = facts->header.front();
  }
  // The item's figures are its first leg's that has audio.
  summary->levels = std::find_if(call.legs.begin(), call.legs.end(), [](const Leg& leg) { return leg.levels.hasAudio; })
                        ->levels;
  summary->seconds = summary->levels.seconds;
  if (legs > 1) {
    // An item of several legs lasts until its last leg ends.
    for (const Leg& leg : call.legs) {
      // A leg that starts 2.5 seconds in and lasts 60 ends at 62.5, so it outlasts one that starts
      // at 0 and lasts 61.
      summary->seconds = std::max(summary->seconds, leg.offset + leg.levels.seconds);
    }
    summary->seconds = std::max(summary->seconds, facts != nullptr ? call.seconds : 0.0);
  }
  summary->warning = audio.First()->warning();
  const std::string stem = options.outputDirectory + "/" + name;
  summary->report = stem + "_report.png";

  // Built only now because it copies the summary's seconds and finding lines as they stand.
  const ReportContent content = ReportOf(runs, call, name, options, *summary, facts);
  std::vector<std::array<ViewPixels, 2>> views(legs);
  for (std::size_t i = 0; i < legs; ++i) {
    if (!AddViews(pictures, runs[i]->spectrum(), runs[i]->level(), LegStem(stem, legs, i), error)) {
      return RenderFailure::Output;
    }
    views[i][0] = PixelsOf(runs[i]->spectrum());
    views[i][1] = PixelsOf(runs[i]->level());
  }
  int width = 0;
  int height = 0;
  // The sheet has to live until AddPng below has read it, since the view passed there only points
  // to its pixels.
  const std::vector<std::uint32_t> sheet = ContactSheet(views, &width, &height);
  if (!pictures.AddPng(stem + "_contact.png", ViewPixels{sheet.data(), width, height}, error)) {
    return RenderFailure::Output;
  }
  AtomicFile* report = pictures.Add(summary->report, error);
  const bool thumbnailed = options.keepsRecords();
  // Null either because no thumbnail is wanted or because a file could not be added; the test
  // below tells these apart by thumbnailed.
  AtomicFile* thumbnail = report != nullptr && thumbnailed ? pictures.Add(stem + "_thumb.png", error) : nullptr;
  if (report == nullptr || (thumbnailed && thumbnail == nullptr) ||
      !EncodeReportPicture(*report, content, error, thumbnail)) {
    return RenderFailure::Output;
  }
  // The pictures are in the set but not committed.
  return RenderFailure::None;
}

// A failure that a stop signal cut short fails for the signal, not for
// the input or the disk.
RenderFailure ForSignal(RenderFailure failure) {
  // Success stays success even if a signal has arrived meanwhile; only a failure is renamed.
  return failure != RenderFailure::None && StopSignal() != 0 ? RenderFailure::Signal : failure;
}

}  // namespace

std::string UncapturedNote(const CaptureStream& stream) {
  return "audio not captured (the capture kept only the headers of " + std::to_string(stream.cut) +
         " of its packets)";
}

// Leaves the set uncommitted even on success, so the caller can add to it before calling
// CommitPictures.
RenderFailure RenderCall(Call& call, CallAudio& audio, const std::string& name, const RenderOptions& options,
                         const ItemFacts* facts, RenderSummary* summary, PictureSet* pictures, std::string* error) {
  return ForSignal(Render(call, audio, name, options, facts, summary, *pictures, error));
}

// A commit that fails after a stop signal is reported as the signal, like a failure in rendering.
RenderFailure CommitPictures(PictureSet& pictures, std::string* error) {
  return ForSignal(pictures.Commit(error) ? RenderFailure::None : RenderFailure::Output);
}

RenderFailure RenderStream(AudioStream& stream, const std::string& name, const RenderOptions& options,
                           RenderSummary* summary, std::string* error) {
  Call call;
  CallAudio audio;
  // Enters the stream in both the call and its audio, whose legs Render matches by index.
  audio.Add(&stream, &call);
  PictureSet pictures;
  const RenderFailure failure = RenderCall(call, audio, name, options, nullptr, summary, &pictures, error);
  // Commits only what was rendered whole; after a failure the set goes out of scope uncommitted.
  return failure != RenderFailure::None ? failure : CommitPictures(pictures, error);
}

// Makes the report and, where records are kept, its thumbnail, but no views or contact sheet, as
// there is no audio to paint. It appends to call.findings, which has to be empty on entry for the
// findings and their lines to share an index.
RenderFailure RenderSignalling(Call& call, const std::string& name, const RenderOptions& options,
                               const ItemFacts& facts, RenderSummary* summary, PictureSet* pictures,
                               std::string* error) {
  *summary = RenderSummary{};
  if (!MakeDirectory(options.outputDirectory, error)) {
    return RenderFailure::Output;
  }
  // Without media only what the dialog says is found: no direction can
  // be judged silent when the capture holds neither.
  for (const Finding& finding : CallFindings(call)) {
    if (finding.kind == FindingKind::Signalling || finding.kind == FindingKind::Hold) {
      call.findings.push_back(finding);
      summary->findingLines.push_back(FindingLine(finding, call));
    }
  }
  // Judged on the kept findings alone, so its index fits call.findings and not the longer list
  // they were picked from.
  call.verdict = VerdictOf(call.findings);
  summary->seconds = call.seconds;
  summary->heading = facts.header.empty() ? "" : facts.header.front();
  const std::string stem = options.outputDirectory + "/" + name;
  summary->report = stem + "_report.png";
  ReportContent content;
  content.title = name;
  content.subtitle = Duration(call.seconds) + ", " + SignallingForm(call);
  content.header = facts.header;
  // The dialog is used only when the call was signalled; otherwise the report has no messages.
  if (call.signalled()) {
    for (const SipEvent& event : call.dialog->events) {
      content.messages.push_back(ClockTime(call.AxisTime(event.seconds)) + "  " +
                                 (event.fromCaller ? "caller → callee  " : "callee → caller  ") +
                                 Printable(event.what));
    }
  }
  for (std::size_t i = 0; i < call.findings.size(); ++i) {
    content.findings.push_back(ReportFinding{call.findings[i].severity, call.findings[i].at, summary->findingLines[i]});
  }
  content.verdict = ReportVerdict{call.verdict.verdict, VerdictAccount(call)};
  AtomicFile* report = pictures->Add(summary->report, error);
  const bool thumbnailed = options.keepsRecords();
  AtomicFile* thumbnail = report != nullptr && thumbnailed ? pictures->Add(stem + "_thumb.png", error) : nullptr;
  if (report == nullptr || (thumbnailed && thumbnail == nullptr) ||
      !EncodeReportPicture(*report, content, error, thumbnail)) {
    // ForSignal is applied here because this path does not go through RenderCall.
    return ForSignal(RenderFailure::Output);
  }
  return ForSignal(RenderFailure::None);
}

namespace {

// A silent leg reads "silent" in place of its dominant frequency. A level of zero comes out of
// Dbfs as minus infinity and prints as "-inf".
std::string LevelFigures(const AudioLevels& leg) {
  char levels[256];
  std::snprintf(levels, sizeof levels, "peak %.1f dBFS, RMS %.1f dBFS, %llu clipped frames, ", Dbfs(leg.peakLevel),
                Dbfs(leg.rmsLevel), static_cast<unsigned long long>(leg.clippedFrames));
  char dominant[64];
  std::snprintf(dominant, sizeof dominant, "dominant %.0f Hz", leg.dominantHz);
  return levels + std::string(leg.silent ? "silent" : dominant);
}

// The findings in brief: each kind with the time it is first found at, and
// how many more there are of it; the report lists them all.
std::string FindingsAccount(const Call& call) {
  // Each entry holds a kind, the time of its first finding in the list and its count. A vector
  // searched in turn keeps the kinds in the order they first appear.
  std::vector<std::pair<FindingKind, std::pair<double, int>>> kinds;
  for (const Finding& finding : call.findings) {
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
    // Three findings of a kind read as its name, the first one's time and "(+2)"; a single one has
    // no count. With no such findings the account gets no "found" part.
    account += std::string(account.empty() ? "; found: " : ", ") + FindingKindName(kind) + " at " +
               ClockTime(first.first) + (first.second > 1 ? " (+" + std::to_string(first.second - 1) + ")" : "");
  }
  // Each RTP leg's estimate as its rating and score alone.
  const std::vector<Leg>& legs = call.legs;
  // A quality finding that belongs to no leg, or to an index outside the call's legs, is passed
  // over.
  for (const Finding& finding : call.findings) {
    if (finding.kind == FindingKind::Quality && finding.leg >= 0 &&
        static_cast<std::size_t>(finding.leg) < legs.size()) {
      // Cuts the text before its first " (", so "good 4.1 (details)" would leave "good 4.1"; a
      // text without one is kept whole.
      account += "; quality " + (legs.size() > 1 ? legs[static_cast<std::size_t>(finding.leg)].Subject() + " " : "") +
                 finding.text.substr(0, finding.text.find(" ("));
    }
  }
  return account;
}

}  // namespace

// A verdict that rests on no finding, marked by a negative index, is given by name alone, as is
// one whose index lies outside the list.
std::string VerdictAccount(const Call& call) {
  const std::string verdict = VerdictName(call.verdict.verdict);
  if (call.verdict.finding < 0 || static_cast<std::size_t>(call.verdict.finding) >= call.findings.size()) {
    return verdict;
  }
  const Finding& finding = call.findings[static_cast<std::size_t>(call.verdict.finding)];
  // The leg is named only if the finding belongs to one and that leg has a name.
  const bool ofLeg = finding.leg >= 0 && static_cast<std::size_t>(finding.leg) < call.legs.size();
  const std::string leg = ofLeg ? call.legs[static_cast<std::size_t>(finding.leg)].name : "";
  return verdict + ": " + FindingKindName(finding.kind) + " at " + ClockTime(finding.at) +
         (leg.empty() ? "" : " (" + leg + ")");
}

// Tells a call whose capture held no media streams from one that had streams, but none that could
// be rendered.
std::string SignallingForm(const Call& call) {
  return call.streams() == 0 ? "SIP only: no media captured" : "SIP only: no G.711 stream";
}

// Has no stream or frame figures; in their place stand the form of the signalling and the call's
// state, which goes through Printable first.
std::string SignallingSummaryLine(const std::string& name, const RenderSummary& summary, const Call& call) {
  return name + ": " + (summary.heading.empty() ? "" : "call " + summary.heading + ", ") + SignallingForm(call) + ", " +
         Printable(call.state) + ", " + Duration(summary.seconds) + "; " + VerdictAccount(call) +
         FindingsAccount(call) + " -> " + summary.report;
}

// Puts the call's heading first if there is one, then the stream, the frame counts, the levels,
// the verdict and findings, and last the path of the report.
std::string SummaryLine(const std::string& name, const AudioStream& stream, const RenderSummary& summary,
                        const Call& call) {
  char numbers[256];
  std::snprintf(numbers, sizeof numbers, "%llu frames analysed, %llu painted",
                static_cast<unsigned long long>(summary.levels.framesAnalysed),
                static_cast<unsigned long long>(summary.levels.framesPainted));
  std::string line = name + ": " + (summary.heading.empty() ? "" : "call " + summary.heading + ", ") +
                     stream.description() + ", " + RateAccount(stream) + ", " +
                     Duration(summary.seconds) + ": " + numbers;
  // Says why the live views are empty although audio was analysed: painting begins only after the
  // warm-up frames.
  if (summary.levels.framesPainted == 0) {
    line += " (too few frames for the live views: they paint from frame " + std::to_string(kWarmUpFrames + 1) + ")";
  }
  // A single leg's figures stand without a name, and a call with no legs gets default figures.
  // Several legs are each named, and one without audio says so.
  if (call.legs.size() <= 1) {
    line += ", " + LevelFigures(call.legs.empty() ? AudioLevels{} : call.legs.front().levels);
  } else {
    for (const Leg& leg : call.legs) {
      line += "; " + leg.name + ": " + (leg.levels.hasAudio ? LevelFigures(leg.levels) : "no audio");
    }
  }
  return line + "; " + VerdictAccount(call) + FindingsAccount(call) + " -> " + summary.report;
}
