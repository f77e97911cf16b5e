#include "tools/render_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/fft_order.h"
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
      largest = std::max(largest, std::abs(static_cast<int>(MuLawTable[byte])));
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
  std::unique_ptr<SpectrumAnalyzer> analyzer(new (std::nothrow) SpectrumAnalyzer());
  if (spectrum.handle == nullptr || level.handle == nullptr || !analyzer) {
    *error = "out of memory for the windows";
    return false;
  }
  analyzer->Configure(spectrum.handle, level.handle, options.frameLength, options.levelFloor,
                      options.spectrogram ? 1 : 0, options.spectrumLogScale ? 1 : 0,
                      options.logFrequencyRows ? 1 : 0, options.levelLogScale ? 1 : 0, options.bandCount,
                      options.levelShowsPeak ? 1 : 0);
  // A second analyzer without windows sees the same blocks: it never
  // paints, so its band magnitudes are never regrouped for the spectrogram's
  // rows, and they give the summary's loudest band.
  std::unique_ptr<SpectrumAnalyzer> probe(new (std::nothrow) SpectrumAnalyzer());
  if (probe) {
    probe->Configure(nullptr, nullptr, options.frameLength, options.levelFloor, 0, 1, 0, 0, options.bandCount, 1);
  }
  if (analyzer->samples == nullptr || !probe || probe->samples == nullptr) {
    *error = "out of memory for the analyzer";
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
  std::vector<double> bandSums(static_cast<std::size_t>(options.bandCount), 0.0);
  long framesWithBands = 0;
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
    const std::int32_t countBefore = analyzer->sampleCount;
    UpdateSpectrumAnalyzer(analyzer.get(), input.bytes.data() + fed, static_cast<std::int32_t>(size),
                           input.companded ? 1 : 0);
    UpdateSpectrumAnalyzer(probe.get(), input.bytes.data() + fed, static_cast<std::int32_t>(size),
                           input.companded ? 1 : 0);
    const long blockSamples = static_cast<long>(size) / bytesPerSample;
    const long completed = (countBefore + blockSamples) / options.frameLength;
    summary->framesAnalysed += completed;
    if (completed > 0) {
      for (std::size_t band = 0; band < bandSums.size(); ++band) {
        bandSums[band] += probe->bandMagnitudes[band];
      }
      ++framesWithBands;
    }
    const long painted = analyzer->framesSeen > kFramesBeforeFirstPaint
                             ? static_cast<long>(analyzer->framesSeen - kFramesBeforeFirstPaint)
                             : 0;
    if (painted > summary->framesPainted && !options.framesDirectory.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "_frame%06ld", painted);
      if (!WriteWindows(spectrum, level, options.framesDirectory + "/" + input.name + name, false, error)) {
        SetTickCountSource(nullptr, nullptr);
        return false;
      }
    }
    summary->framesPainted = painted;
    fed += size;
    samplesFed += blockSamples;
    progress.Update(fed);
  }
  progress.Finish();
  SetTickCountSource(nullptr, nullptr);

  summary->seconds = static_cast<double>(totalSamples) / input.sampleRate;
  summary->peakLevel = PeakOf(input);
  if (framesWithBands > 0) {
    const auto loudest = std::max_element(bandSums.begin(), bandSums.end());
    summary->loudestBand = static_cast<int>(loudest - bandSums.begin());
    const std::int32_t fftSize = std::int32_t{1} << FftOrderFor(options.frameLength);
    summary->loudestBandHz = (summary->loudestBand + 1) * static_cast<double>(input.sampleRate) / fftSize;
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
