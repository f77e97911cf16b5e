// A fuzz target for the whole analyzer. The input is a script: window
// sizes, perhaps one heap request of creation to fail, the settings
// (through the exports or through Configure), then a sequence of steps
// (blocks of arbitrary bytes with arbitrary lengths and forms, refreshes,
// tick values, window resizes, one window-system creation to fail). After
// every step the analyzer's invariants are checked, and at the end nothing
// may be left.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/heap_request.h"
#include "analyzer/spectrum_analyzer.hpp"
#include "platform/surface_faults.h"
#include "platform/surface_live_objects.h"

namespace {

// Client sizes worth trying: empty, one pixel, the inner rectangle empty,
// ordinary, very wide and very tall, at the window system's side limit and
// past it.
const int kSizes[][2] = {{0, 0},     {1, 1},     {2, 2},         {3, 3},         {4, 9},      {10, 10},
                         {200, 100}, {200, 60},  {4000, 3},      {3, 4000},      {17, 5},     {64, 33},
                         {32767, 0}, {0, 32767}, {32767, 2},     {2, 32767},     {32768, 0},  {0, 32768},
                         {2147483647, 0}, {0, 2147483647}};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];
constexpr int kMaxSteps = 64;

std::uint32_t g_tick = 0;
// The host's windows, for a tick source that calls the host functions
// (the analyzer reads the tick outside the window system's lock).
HWND g_spectrum = nullptr;
HWND g_level = nullptr;
bool g_tickCallsHost = false;

std::uint32_t Tick(void*) {
  if (g_tickCallsHost) {
    std::uint32_t pixels[16];
    CopySurfaceWindowPixels(g_spectrum, pixels, 16, nullptr, nullptr);
    FillSurfaceWindow(g_level, 0x00FF00);
    CountLiveSurfaceObjects();
  }
  return g_tick;
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "analyzer_fuzzer: %s\n", what);
    std::abort();
  }
}

HWND MakeWindow(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0:
      return nullptr;
    case 1:
      return reinterpret_cast<HWND>(&g_tick);  // not a handle at all
    case 2: {
      HWND gone = CreateSurfaceWindow(4, 4);  // a stale handle
      DestroySurfaceWindow(gone);
      return gone;
    }
    default:
      break;
  }
  const int* size = kSizes[in.ConsumeIntegralInRange(0, kSizeCount - 1)];
  return CreateSurfaceWindow(size[0], size[1]);
}

// Settings through the public create call: refused exactly when the check
// refuses them, and then with the same error.
SpectrumAnalyzer* MakeAnalyzerWithSettings(FuzzedDataProvider& in, HWND spectrum, HWND level) {
  SpectrumAnalyzerSettings settings;
  GetDefaultSpectrumAnalyzerSettings(&settings);
  settings.frameLength = in.ConsumeIntegralInRange<std::int32_t>(-4, 8200);
  settings.bandCount = in.ConsumeIntegralInRange<std::int32_t>(-2, 8200);
  settings.levelFloor = in.ConsumeIntegralInRange(-40000, 40000);
  settings.spectrogram = in.ConsumeIntegralInRange(0, 2);
  settings.spectrumLogScale = in.ConsumeIntegralInRange(0, 1);
  settings.logFrequencyRows = in.ConsumeIntegralInRange(0, 1);
  settings.levelLogScale = in.ConsumeIntegralInRange(0, 1);
  settings.levelShowsPeak = in.ConsumeIntegralInRange(0, 1);
  SpectrumAnalyzerError error = SPECTRUM_ANALYZER_ERROR_NO_SETTINGS;
  SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzerWithSettings(&settings, spectrum, level, &error);
  const SpectrumAnalyzerError check = CheckSpectrumAnalyzerSettings(&settings);
  if (check != SPECTRUM_ANALYZER_OK) {
    Require(analyzer == nullptr && error == check, "refused settings not reported as the check reports them");
  } else if (analyzer != nullptr) {
    Require(error == SPECTRUM_ANALYZER_OK && analyzer->samples != nullptr, "a settings analyzer that is not whole");
    SpectrumAnalyzerStatus status;
    Require(GetSpectrumAnalyzerStatus(analyzer, &status) == 1 && status.bandCount == settings.bandCount,
            "status does not follow the settings");
  } else {
    Require(error == SPECTRUM_ANALYZER_ERROR_NO_MEMORY || error == SPECTRUM_ANALYZER_ERROR_NO_IMAGE,
            "a failed creation gave no reason");
  }
  return analyzer;
}

SpectrumAnalyzer* MakeAnalyzer(FuzzedDataProvider& in, HWND spectrum, HWND level) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return CreateSpectrumAnalyzer(in.ConsumeBool() ? 1 : in.ConsumeIntegral<std::int32_t>(), spectrum, level);
    case 1:
      return MakeAnalyzerWithSettings(in, spectrum, level);
    default:
      break;
  }
  void* storage = HeapRequest(sizeof(SpectrumAnalyzer));
  if (storage == nullptr) {
    return nullptr;
  }
  auto* analyzer = new (storage) SpectrumAnalyzer();
  const std::int32_t frames = in.ConsumeIntegralInRange<std::int32_t>(-4, 8200);
  const std::int32_t floor = in.ConsumeBool() ? in.ConsumeIntegralInRange(-40000, 40000)
                                              : in.ConsumeIntegral<std::int32_t>();
  const std::int32_t mode = in.ConsumeIntegralInRange(-1, 2);
  const std::int32_t spectrumLog = in.ConsumeIntegralInRange(0, 2);
  const std::int32_t logRows = in.ConsumeIntegralInRange(0, 1);
  const std::int32_t levelLog = in.ConsumeIntegralInRange(0, 1);
  const std::int32_t bands = in.ConsumeIntegralInRange<std::int32_t>(-2, 8200);
  const std::int32_t showsPeak = in.ConsumeIntegralInRange(0, 1);
  analyzer->Configure(spectrum, level, frames, floor, mode, spectrumLog, logRows, levelLog, bands, showsPeak);
  return analyzer;
}

void CheckInvariants(const SpectrumAnalyzer& analyzer) {
  if (analyzer.samples != nullptr) {
    Require(analyzer.sampleCount >= 0 && analyzer.sampleCount < analyzer.frameLength, "sampleCount out of bounds");
  } else {
    Require(analyzer.sampleCount == 0, "an inert analyzer holds samples");
  }
  Require(std::isfinite(analyzer.referenceLevel) && analyzer.referenceLevel >= 0.0, "referenceLevel not sound");
  const int images = (analyzer.spectrumBitmap != nullptr ? 1 : 0) + (analyzer.levelBitmap != nullptr ? 1 : 0);
  Require(CountLiveSurfaceObjects() == images, "window-system objects other than the two images are alive");
  Require(analyzer.painting == 0, "painting left set");
  std::vector<double> bands(static_cast<std::size_t>(analyzer.samples != nullptr ? analyzer.bandCount : 0));
  Require(GetSpectrumAnalyzerBands(&analyzer, bands.data(), static_cast<std::int32_t>(bands.size())) ==
              static_cast<std::int32_t>(bands.size()),
          "the band count read back is not the analyzer's");
  for (double band : bands) {
    Require(std::isfinite(band) && band >= 0.0, "a band read back is not a magnitude");
  }
}

// One block: arbitrary bytes and a length that is negative, zero, odd, or
// anything up to the bytes at hand.
void FeedBlock(FuzzedDataProvider& in, SpectrumAnalyzer* analyzer) {
  const std::int32_t companded = in.ConsumeIntegralInRange(0, 3) == 0 ? in.ConsumeIntegral<std::int32_t>()
                                                                       : in.ConsumeIntegralInRange(0, 1);
  std::vector<std::uint8_t> bytes;
  if (in.ConsumeBool()) {
    // A long synthetic block, to run many frames from little input.
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 40000);
    const std::uint8_t a = in.ConsumeIntegral<std::uint8_t>();
    const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
    const std::uint8_t period = static_cast<std::uint8_t>(in.ConsumeIntegralInRange(1, 200));
    for (std::size_t i = 0; i < count; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(i % period < period / 2 ? a : b) + static_cast<std::uint8_t>(i));
    }
  } else {
    bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 3000));
  }
  std::int32_t length = static_cast<std::int32_t>(bytes.size());
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      length = -in.ConsumeIntegralInRange<std::int32_t>(0, 2147483647) - in.ConsumeIntegralInRange(0, 1);
      break;
    case 1:
      length = in.ConsumeIntegralInRange<std::int32_t>(0, length);
      break;
    default:
      break;
  }
  UpdateSpectrumAnalyzer(analyzer, bytes.empty() ? nullptr : bytes.data(), length, companded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const long blocksBefore = HeapBlocksHeld();
  SetTickCountSource(&Tick, nullptr);
  g_tick = in.ConsumeIntegral<std::uint32_t>();
  HWND spectrum = MakeWindow(in);
  HWND level = MakeWindow(in);
  g_spectrum = spectrum;
  g_level = level;
  g_tickCallsHost = in.ConsumeIntegralInRange(0, 3) == 0;
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    HeapFailRequestAfter(in.ConsumeIntegralInRange(0, 8));
  }
  SpectrumAnalyzer* analyzer = MakeAnalyzer(in, spectrum, level);
  for (int step = 0; analyzer != nullptr && step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
      case 1:
      case 2:
        FeedBlock(in, analyzer);
        break;
      case 3:
        RefreshCreateSpectrumAnalyzer(analyzer);
        break;
      case 4:
        g_tick = in.ConsumeIntegral<std::uint32_t>();
        break;
      case 5:
        ++g_tick;
        break;
      case 6: {
        const int* resized = kSizes[in.ConsumeIntegralInRange(0, kSizeCount - 1)];
        ResizeSurfaceWindow(in.ConsumeBool() ? spectrum : level, resized[0], resized[1]);
        break;
      }
      case 7:
        SurfaceFailCreationAfter(in.ConsumeIntegralInRange(0, 300));
        break;
      case 8: {
        // The analyzer's own pointer where a window belongs, and a window
        // destroyed while the analyzer still draws into it.
        HWND wrong = reinterpret_cast<HWND>(analyzer);
        std::uint32_t pixels[4];
        Require(CopySurfaceWindowPixels(wrong, pixels, 4, nullptr, nullptr) == -1, "an analyzer taken for a window");
        Require(GetSurfaceWindowPixels(wrong, nullptr, nullptr) == nullptr, "an analyzer's pixels");
        FillSurfaceWindow(wrong, 0);
        ResizeSurfaceWindow(wrong, 4, 4);
        if (in.ConsumeBool()) {
          DestroySurfaceWindow(in.ConsumeBool() ? spectrum : level);
        }
        break;
      }
      default:
        UpdateSpectrumAnalyzer(analyzer, nullptr, in.ConsumeIntegral<std::int32_t>(), in.ConsumeIntegral<std::int32_t>());
        break;
    }
    CheckInvariants(*analyzer);
  }
  HeapFailRequestAfter(-1);
  SurfaceFailCreationAfter(-1);
  DestroySpectrumAnalyzer(analyzer);
  DestroySurfaceWindow(spectrum);
  DestroySurfaceWindow(level);
  SetTickCountSource(nullptr, nullptr);
  Require(CountLiveSurfaceObjects() == 0, "window-system objects left after destruction");
  Require(HeapBlocksHeld() == blocksBefore, "heap blocks left after destruction");
  return 0;
}
