/*
 * Runs one input through the analyzer and writes its pictures. RenderStream collects decoded bytes
 * in a buffer, cuts them into blocks, and gives each block first to the live analyzer, which draws
 * on two windows, and then to a FileAnalysis that gathers figures for the whole input. Pictures of
 * single frames are written inside that loop; the report, the two views and the contact sheet
 * follow once the input has ended. The helpers above it format text for the report's subtitle, and
 * SummaryLine reuses some of them for standard output.
 */
#include "tools/render_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "spectrum_analyzer.h"
#include "tools/file_analysis.h"
#include "tools/frame_clock.h"
#include "tools/owned_window.h"
#include "tools/png_image.h"
#include "tools/progress_bar.h"
#include "tools/report_picture.h"

namespace {

constexpr std::uint32_t kContactBackground = 0x202020;
constexpr int kContactGap = 8;
// Samples decoded at a time.
constexpr std::size_t kReadSamples = 4096;

// A window's pixels in place, read on the thread that feeds the analyzer.
ViewPixels PixelsOf(const OwnedWindow& window) {
  // The view borrows the window's memory, so it must not be used after the OwnedWindow is gone,
  // and later drawing shows through it.
  ViewPixels view;
  view.pixels = SurfaceWindowPixels(window.handle, &view.width, &view.height);
  return view;
}

bool WriteViews(const OwnedWindow& spectrum, const OwnedWindow& level, const std::string& stem, bool contact,
                std::string* error) {
  // Writes stop at the first failure, leaving its reason in error. The frames written during the
  // run ask for no contact sheet; the final call does.
  const ViewPixels s = PixelsOf(spectrum);
  const ViewPixels l = PixelsOf(level);
  if (!WritePng(stem + "_spectrum.png", s.pixels, s.width, s.height, error) ||
      !WritePng(stem + "_level.png", l.pixels, l.width, l.height, error)) {
    return false;
  }
  if (!contact) {
    return true;
  }
  // Both views side by side, top-aligned, on a dark ground.
  const int width = s.width + kContactGap + l.width;
  // With the default sizes the sheet is 200 + 8 + 200 = 408 wide and 100 high. The level view
  // starts at column 208 and fills 60 rows; the gap and the 40 rows below it keep the background.
  const int height = std::max(s.height, l.height);
  std::vector<std::uint32_t> sheet(static_cast<std::size_t>(width) * height, kContactBackground);
  for (int y = 0; y < s.height; ++y) {
    std::copy_n(s.pixels + static_cast<std::size_t>(y) * s.width, s.width, sheet.begin() + static_cast<long>(y) * width);
  }
  for (int y = 0; y < l.height; ++y) {
    std::copy_n(l.pixels + static_cast<std::size_t>(y) * l.width, l.width,
                sheet.begin() + static_cast<long>(y) * width + s.width + kContactGap);
  }
  return WritePng(stem + "_contact.png", sheet.data(), width, height, error);
}

bool MakeDirectory(const std::string& path, std::string* error) {
  std::error_code code;
  // The return value is no use as a test: it is false when the directory already exists, which is
  // fine here. Only the error code tells a failure.
  std::filesystem::create_directories(path, code);
  if (code) {
    *error = path + ": " + code.message();
    return false;
  }
  return true;
}

// Full scale, 1.0, gives 0 dB and 0.5 about -6.0. Silence has no logarithm and is given as minus
// infinity.
double Dbfs(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY; }

// The settings that differ from the defaults, as their options.
std::string ChangedSettings(const RenderOptions& options) {
  // Comparing with a fresh RenderOptions keeps this in step with the defaults. A new analyzer
  // setting needs its own line below, or the report will not mention it.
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
  return changed;
}

std::string RateAccount(const AudioStream& stream) {
  if (stream.analysedRate() == stream.sourceRate()) {
    return "analysed at " + std::to_string(stream.analysedRate()) + " Hz";
  }
  return "analysed at " + std::to_string(stream.analysedRate()) + " Hz, resampled from " +
         std::to_string(stream.sourceRate()) + " Hz";
}

std::string Duration(double seconds) {
  char text[32];
  // From two minutes on the time is rounded to whole seconds before it is split, so the seconds
  // part never reads 60: 179.6 becomes 180 and prints as 3:00. Hours are not split off: 3725
  // seconds print as 62:05.
  if (seconds >= 120.0) {
    const long whole = std::lround(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  }
  return text;
}

// The pictures --frames has written for this input, removed again when the
// input fails part-way.
class FramePictures {
 public:
  // Runs on every way out of RenderStream after the object is made. Unless Keep was called, the
  // recorded files are deleted; failures to delete are ignored.
  ~FramePictures() {
    if (!kept_) {
      for (const std::string& path : written_) {
        std::remove(path.c_str());
      }
    }
  }
  // The two suffixes must match those WriteViews uses, or the clean-up would miss the files.
  void Written(const std::string& stem) {
    written_.push_back(stem + "_spectrum.png");
    written_.push_back(stem + "_level.png");
  }
  void Keep() { kept_ = true; }

 private:
  std::vector<std::string> written_;
  bool kept_ = false;
};

}  // namespace

RenderFailure RenderStream(AudioStream& stream, const std::string& name, const RenderOptions& options,
                           RenderSummary* summary, std::string* error) {
  *summary = RenderSummary{};
  const bool companded = stream.companded();
  // The default of 160 samples is 160 bytes of companded input or 320 bytes of 16-bit input.
  const std::size_t blockBytes =
      static_cast<std::size_t>(options.blockBytes > 0 ? options.blockBytes : 160 * (companded ? 1 : 2));
  // The command line was checked by options and extensions; this checks the form the opened stream
  // really has. The message has no subject because the caller puts the input's label before it.
  if (!companded && blockBytes % 2 != 0) {
    *error = "is read as 16-bit audio, which an odd --block would split";
    return RenderFailure::Input;
  }
  if (!MakeDirectory(options.outputDirectory, error) ||
      (!options.framesDirectory.empty() && !MakeDirectory(options.framesDirectory, error))) {
    return RenderFailure::Output;
  }
  // The windows are declared before the analyzer, so they are destroyed after it and its handles
  // stay valid for its whole life.
  OwnedWindow spectrum(options.spectrumWidth, options.spectrumHeight);
  OwnedWindow level(options.levelWidth, options.levelHeight);
  if (spectrum.handle == nullptr || level.handle == nullptr) {
    *error = "out of memory for the windows";
    return RenderFailure::Input;
  }
  SpectrumAnalyzerError failure = SPECTRUM_ANALYZER_OK;
  const std::unique_ptr<SpectrumAnalyzer, void (*)(SpectrumAnalyzer*)> analyzer(
      CreateSpectrumAnalyzerWithSettings(&options.analyzer, spectrum.handle, level.handle, &failure),
      [](SpectrumAnalyzer* made) { DestroySpectrumAnalyzer(made); });
  FileAnalysis analysis(options.analyzer.frameLength, stream.analysedRate(), companded);
  // If the analyzer exists, it was the analysis that failed, and that is reported as lack of
  // memory.
  if (!analyzer || !analysis.ok()) {
    *error = SpectrumAnalyzerErrorString(analyzer ? SPECTRUM_ANALYZER_ERROR_NO_MEMORY : failure);
    return RenderFailure::Input;
  }

  FrameClock clock{static_cast<double>(options.analyzer.frameLength), static_cast<double>(stream.analysedRate())};
  const ClockInstalled installed(options.realtime ? nullptr : &clock);
  ProgressBar progress(name, static_cast<std::size_t>(stream.bytesTotal()), options.quiet);
  FramePictures frames;
  SpectrumAnalyzerStatus status{};
  std::vector<std::uint8_t> read;
  std::vector<std::uint8_t> pending;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t bytesFed = 0;
  bool more = true;
  // Reads until a whole block is pending, then feeds one block per turn. Once the input has ended
  // the rest drains: 1000 bytes in blocks of 320 go out as 320, 320, 320 and 40.
  while (more || !pending.empty()) {
    if (more && pending.size() < blockBytes) {
      more = stream.Read(kReadSamples, &read);
      if (!more && !stream.error().empty()) {
        *error = stream.error();
        return RenderFailure::Input;
      }
      pending.insert(pending.end(), read.begin(), read.end());
      progress.Update(static_cast<std::size_t>(stream.bytesRead()));
      continue;
    }
    // Whole blocks while the input lasts; what is left over at its end.
    const std::size_t size = std::min(blockBytes, pending.size());
    if (options.realtime) {
      // Deliver the block when the audio before it has played.
      const double played = static_cast<double>(bytesFed) / (companded ? 1 : 2) / stream.analysedRate();
      std::this_thread::sleep_until(start + std::chrono::duration<double>(played));
    }
    const SpectrumAnalyzerStatus before = status;
    UpdateSpectrumAnalyzer(analyzer.get(), pending.data(), static_cast<std::int32_t>(size), companded ? 1 : 0);
    // The clock stands still only while the second analysis takes the same bytes, and must run
    // again before the next block reaches the analyzer.
    clock.frozen = true;
    analysis.Add(pending.data(), size);
    clock.frozen = false;
    // Both consumers were handed a pointer into this buffer, so the block is removed only after
    // they return.
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(size));
    bytesFed += size;
    SpectrumAnalyzerGetStatus(analyzer.get(), &status);
    if (status.framesPainted > before.framesPainted && !options.framesDirectory.empty()) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "_frame%06llu", static_cast<unsigned long long>(status.framesPainted));
      const std::string stem = options.framesDirectory + "/" + name + suffix;
      if (!WriteViews(spectrum, level, stem, false, error)) {
        return RenderFailure::Output;
      }
      frames.Written(stem);
    }
  }
  progress.Finish();
  // An empty input is known only now, after the directories were made but before any picture is
  // written.
  if (bytesFed == 0) {
    *error = "contains no audio";
    return RenderFailure::Input;
  }
  // The whole input has been fed, so the frame pictures stay even if a final picture cannot be
  // written.
  frames.Keep();

  // Frame counts come from the live analyzer, levels and frequency from the analysis of the whole
  // input. After an earlier return the summary still holds its defaults.
  summary->framesAnalysed = status.framesAnalysed;
  summary->framesPainted = status.framesPainted;
  summary->seconds = analysis.Seconds();
  summary->peakLevel = analysis.peakLevel();
  summary->rmsLevel = analysis.RmsLevel();
  summary->clippedFrames = analysis.clippedFrames();
  summary->dominantHz = analysis.DominantFrequency();
  summary->warning = stream.warning();
  const std::string stem = options.outputDirectory + "/" + name;
  summary->report = stem + "_report.png";

  ReportContent content;
  content.title = name;
  const std::string changed = ChangedSettings(options);
  content.subtitle = Duration(summary->seconds) + ", " + stream.description() + ", " + RateAccount(stream) +
                     (changed.empty() ? "" : "; " + changed);
  content.spectrumView = PixelsOf(spectrum);
  content.levelView = PixelsOf(level);
  if (summary->framesPainted == 0) {
    content.note = "too few frames for the live views";
  }
  if (!WriteViews(spectrum, level, stem, true, error) ||
      !WriteReportPicture(summary->report, analysis, content, error)) {
    return RenderFailure::Output;
  }
  return RenderFailure::None;
}

// Expects a summary filled by a successful RenderStream, as it ends with the report's path. For
// silence the levels print as -inf.
std::string SummaryLine(const std::string& name, const AudioStream& stream, const RenderOptions& options,
                        const RenderSummary& summary) {
  char numbers[256];
  std::snprintf(numbers, sizeof numbers, "%llu frames analysed, %llu painted",
                static_cast<unsigned long long>(summary.framesAnalysed),
                static_cast<unsigned long long>(summary.framesPainted));
  std::string line = name + ": " + stream.description() + ", " + RateAccount(stream) + ", " +
                     Duration(summary.seconds) + ": " + numbers;
  if (summary.framesPainted == 0) {
    line += " (too few frames for the live views: they paint from frame " + std::to_string(kWarmUpFrames + 1) + ")";
  }
  char levels[256];
  std::snprintf(levels, sizeof levels, ", peak %.1f dBFS, RMS %.1f dBFS, %llu clipped frames, dominant %.0f Hz",
                Dbfs(summary.peakLevel), Dbfs(summary.rmsLevel), static_cast<unsigned long long>(summary.clippedFrames),
                summary.dominantHz);
  (void)options;
  return line + levels + " -> " + summary.report;
}
