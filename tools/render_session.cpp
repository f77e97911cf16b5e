#include "tools/render_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "spectrum_analyzer.h"
#include "tools/png_image.h"
#include "tools/progress_bar.h"

namespace {

constexpr std::uint32_t kContactBackground = 0x202020;
constexpr int kContactGap = 8;

// A window of the software window system, destroyed with its owner.
struct Window {
  HWND handle;
  explicit Window(int width, int height) : handle(CreateSurfaceWindow(width, height)) {}
  ~Window() { DestroySurfaceWindow(handle); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
};

struct Pixels {
  const std::uint32_t* data = nullptr;
  int width = 0;
  int height = 0;
};

Pixels PixelsOf(const Window& window) {
  Pixels pixels;
  pixels.data = SurfaceWindowPixels(window.handle, &pixels.width, &pixels.height);
  return pixels;
}

// The simulated clock: one tick per block.
std::uint32_t BlockTicks(void* counter) { return *static_cast<std::uint32_t*>(counter); }

bool WriteWindows(const Window& spectrum, const Window& level, const std::string& stem, bool contact,
                  std::string* error) {
  const Pixels s = PixelsOf(spectrum);
  const Pixels l = PixelsOf(level);
  if (!WritePng(stem + "_spectrum.png", s.data, s.width, s.height, error) ||
      !WritePng(stem + "_level.png", l.data, l.width, l.height, error)) {
    return false;
  }
  if (!contact) {
    return true;
  }
  // Both views side by side, top-aligned, on a dark ground.
  const int width = s.width + kContactGap + l.width;
  const int height = std::max(s.height, l.height);
  std::vector<std::uint32_t> sheet(static_cast<std::size_t>(width) * height, kContactBackground);
  for (int y = 0; y < s.height; ++y) {
    std::copy_n(s.data + static_cast<std::size_t>(y) * s.width, s.width, sheet.begin() + static_cast<long>(y) * width);
  }
  for (int y = 0; y < l.height; ++y) {
    std::copy_n(l.data + static_cast<std::size_t>(y) * l.width, l.width,
                sheet.begin() + static_cast<long>(y) * width + s.width + kContactGap);
  }
  return WritePng(stem + "_contact.png", sheet.data(), width, height, error);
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

// The largest sample magnitude of the input, -32768 counted as 32767.
double PeakOf(const AudioInput& input) {
  int largest = 0;
  if (input.companded) {
    for (std::uint8_t byte : input.bytes) {
      largest = std::max(largest, std::abs(static_cast<int>(SpectrumAnalyzerExpandCompanded(byte))));
    }
  } else {
    for (std::size_t i = 0; i + 1 < input.bytes.size(); i += 2) {
      const auto sample = static_cast<std::int16_t>(input.bytes[i] | (input.bytes[i + 1] << 8));
      largest = std::max(largest, std::min(32767, std::abs(static_cast<int>(sample))));
    }
  }
  return largest * 3.051850947599719e-05;
}

}  // namespace

bool RenderInput(const AudioInput& input, const RenderOptions& options, RenderSummary* summary,
                 std::string* error) {
  *summary = RenderSummary{};
  if (!MakeDirectory(options.outputDirectory, error) ||
      (!options.framesDirectory.empty() && !MakeDirectory(options.framesDirectory, error))) {
    return false;
  }
  Window spectrum(options.spectrumWidth, options.spectrumHeight);
  Window level(options.levelWidth, options.levelHeight);
  if (spectrum.handle == nullptr || level.handle == nullptr) {
    *error = "out of memory for the windows";
    return false;
  }
  SpectrumAnalyzerError failure = SPECTRUM_ANALYZER_OK;
  const std::unique_ptr<SpectrumAnalyzer, void (*)(SpectrumAnalyzer*)> analyzer(
      CreateSpectrumAnalyzerWithSettings(&options.analyzer, spectrum.handle, level.handle, &failure),
      [](SpectrumAnalyzer* made) { DestroySpectrumAnalyzer(made); });
  if (!analyzer) {
    *error = SpectrumAnalyzerErrorString(failure);
    return false;
  }

  std::uint32_t ticks = 0;
  if (options.realtime) {
    SetTickCountSource(nullptr, nullptr);
  } else {
    SetTickCountSource(&BlockTicks, &ticks);
  }
  const int bytesPerSample = input.companded ? 1 : 2;
  const std::size_t blockBytes =
      static_cast<std::size_t>(options.blockBytes > 0 ? options.blockBytes : 160 * bytesPerSample);
  const std::size_t totalSamples = input.bytes.size() / static_cast<std::size_t>(bytesPerSample);
  const std::size_t bandCount = static_cast<std::size_t>(options.analyzer.bandCount);
  std::vector<double> bandSums(bandCount, 0.0);
  std::vector<double> bands(bandCount, 0.0);
  long framesWithBands = 0;
  SpectrumAnalyzerStatus status{};
  SpectrumAnalyzerGetStatus(analyzer.get(), &status);
  ProgressBar progress(input.bytes.size());
  const auto start = std::chrono::steady_clock::now();
  std::size_t fed = 0;
  long samplesFed = 0;
  while (fed < input.bytes.size()) {
    const std::size_t size = std::min(blockBytes, input.bytes.size() - fed);
    if (options.realtime) {
      // Deliver the block when the audio before it has played.
      std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(samplesFed) /
                                                                          input.sampleRate));
    }
    ++ticks;
    const SpectrumAnalyzerStatus before = status;
    UpdateSpectrumAnalyzer(analyzer.get(), input.bytes.data() + fed, static_cast<std::int32_t>(size),
                           input.companded ? 1 : 0);
    SpectrumAnalyzerGetStatus(analyzer.get(), &status);
    if (status.framesAnalysed > before.framesAnalysed) {
      // The block's last frame stands for it.
      SpectrumAnalyzerGetBands(analyzer.get(), bands.data(), static_cast<std::int32_t>(bands.size()));
      for (std::size_t band = 0; band < bandSums.size(); ++band) {
        bandSums[band] += bands[band];
      }
      ++framesWithBands;
    }
    if (status.framesPainted > before.framesPainted && !options.framesDirectory.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "_frame%06llu", static_cast<unsigned long long>(status.framesPainted));
      if (!WriteWindows(spectrum, level, options.framesDirectory + "/" + input.name + name, false, error)) {
        SetTickCountSource(nullptr, nullptr);
        return false;
      }
    }
    fed += size;
    samplesFed += static_cast<long>(size) / bytesPerSample;
    progress.Update(fed);
  }
  progress.Finish();
  SetTickCountSource(nullptr, nullptr);
  summary->framesAnalysed = static_cast<long>(status.framesAnalysed);
  summary->framesPainted = static_cast<long>(status.framesPainted);

  summary->seconds = static_cast<double>(totalSamples) / input.sampleRate;
  summary->peakLevel = PeakOf(input);
  if (framesWithBands > 0) {
    const auto loudest = std::max_element(bandSums.begin(), bandSums.end());
    summary->loudestBand = static_cast<int>(loudest - bandSums.begin());
    // Band i is bin i + 1 of the frame's transform.
    summary->loudestBandHz = (summary->loudestBand + 1) * static_cast<double>(input.sampleRate) / status.fftSize;
  }
  const std::string stem = options.outputDirectory + "/" + input.name;
  summary->pictures = stem + "_{spectrum,level,contact}.png";
  return WriteWindows(spectrum, level, stem, true, error);
}

std::string SummaryLine(const AudioInput& input, const RenderSummary& summary) {
  char line[512];
  const double decibels = summary.peakLevel > 0.0 ? 20.0 * std::log10(summary.peakLevel) : -INFINITY;
  char band[64] = "none";
  if (summary.loudestBand >= 0) {
    std::snprintf(band, sizeof band, "%d (%.0f Hz)", summary.loudestBand, summary.loudestBandHz);
  }
  std::snprintf(line, sizeof line,
                "%s: %s, %.1f s: %ld frames analysed, %ld painted, peak level %.3f (%.1f dBFS), loudest band %s -> %s",
                input.name.c_str(), input.description.c_str(), summary.seconds, summary.framesAnalysed,
                summary.framesPainted, summary.peakLevel, decibels, band, summary.pictures.c_str());
  return line;
}
