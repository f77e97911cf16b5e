// Construction, configuration and destruction of the analyzer.
#include "analyzer/spectrum_analyzer.hpp"

#include <cstdint>
#include <cstring>

#include "analyzer/settings.h"
#include "dsp/fft_order.h"
#include "dsp/fft_tables.h"
#include "platform/heap_request.h"

namespace {

// The colours an analyzer starts with: the level trace's until the first
// frame sets it, and the two images' backgrounds.
constexpr COLORREF kFirstLevelColour = 0x00FF00;          // green
constexpr COLORREF kSpectrumBackgroundColour = 0x808080;  // the stock gray brush's
constexpr COLORREF kLevelBackgroundColour = 0x000000;     // black

// The settings as the analyzer holds them.
SpectrumAnalyzerSettings SettingsOf(const SpectrumAnalyzer& analyzer) {
  SpectrumAnalyzerSettings settings{};
  settings.frameLength = analyzer.frameLength;
  settings.bandCount = analyzer.bandCount;
  settings.levelFloor = analyzer.levelFloor;
  settings.spectrogram = analyzer.spectrogramMode;
  settings.spectrumLogScale = analyzer.spectrumLogScale;
  settings.logFrequencyRows = analyzer.logFrequencyRows;
  settings.levelLogScale = analyzer.levelLogScale;
  settings.levelShowsPeak = analyzer.levelShowsPeak;
  return settings;
}

template <typename T>
T* RequestZeroed(std::int32_t count) {
  const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(count);
  void* block = HeapRequest(bytes);
  if (block != nullptr) {
    std::memset(block, 0, bytes);
  }
  return static_cast<T*>(block);
}

// An image of the window's client-area size, filled with the colour; null
// when the window system cannot make it.
HBITMAP CreateImage(SpectrumAnalyzer& analyzer, HWND window, COLORREF colour) {
  HDC dc = GetDC(window);
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  HBITMAP image = CreateCompatibleBitmap(dc, client.right - client.left, client.bottom - client.top);
  ReleaseDC(window, dc);
  if (image != nullptr) {
    analyzer.FillBitmap(window, image, colour);
  }
  return image;
}

// A heap block with room for the work area of a transform of the frame
// length's FFT size at kFftWorkAlignment; the area itself at *area. Null
// when there is no memory for it.
void* RequestWorkArea(std::int32_t frameLength, FftComplex** area) {
  const std::size_t size = static_cast<std::size_t>(PowerOfTwo(FftOrderFor(frameLength)));
  void* block = HeapRequest(size * sizeof(FftComplex) + kFftWorkAlignment - 1);
  if (block != nullptr) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (address + kFftWorkAlignment - 1) & ~std::uintptr_t{kFftWorkAlignment - 1};
    *area = static_cast<FftComplex*>(static_cast<void*>(static_cast<unsigned char*>(block) + (aligned - address)));
  }
  return block;
}

template <typename T>
void Release(T*& block) {
  if (block != nullptr) {
    HeapRelease(block);
    block = nullptr;
  }
}

}  // namespace

void SpectrumAnalyzer::InitDefaults() noexcept {
  levelWindow = nullptr;
  spectrumWindow = nullptr;
  frameLength = kDefaultSettings.frameLength;
  bandCount = kDefaultSettings.bandCount;
  levelLogScale = kDefaultSettings.levelLogScale;
  spectrumLogScale = kDefaultSettings.spectrumLogScale;
  logFrequencyRows = kDefaultSettings.logFrequencyRows;
  levelFloor = kDefaultSettings.levelFloor;
  barGraphMode = kDefaultSettings.spectrogram == 0 ? 1 : 0;
  spectrogramMode = kDefaultSettings.spectrogram == 0 ? 0 : 1;
  levelShowsPeak = kDefaultSettings.levelShowsPeak;
  framesSeen = 1;
  samples = nullptr;
  sampleFlags = nullptr;
  sampleCount = 0;
  spectrumBitmap = nullptr;
  levelBitmap = nullptr;
  rmsLevel = 0.0;
  peakLevel = 0.0;
  repaintBackground = 1;
  bandMagnitudes = nullptr;
  referenceLevel = 0.0;
  levelCursor = 0;
  painting = 0;
  spectrogramCursor = 0;
  lastPaintTick = 0;
  levelColor = kFirstLevelColour;
  spectrumBackground = kSpectrumBackgroundColour;
  levelBackground = kLevelBackgroundColour;
  twiddles = nullptr;
  twiddleOrder = -1;
  framesAnalysed = 0;
  framesPainted = 0;
  analysedBands = nullptr;
  tickSource = nullptr;
  tickContext = nullptr;
  fftWork = FftWorkBuffer;
  fftWorkBlock = nullptr;
}

void SpectrumAnalyzer::Configure(HWND spectrum, HWND level, std::int32_t frames, std::int32_t floor,
                                 std::int32_t modeFlag, std::int32_t spectrumLog, std::int32_t logRows,
                                 std::int32_t levelLog, std::int32_t bands, std::int32_t showsPeak,
                                 FftWorkArea workArea) {
  spectrumWindow = spectrum;
  levelWindow = level;
  frameLength = frames;
  levelFloor = floor;
  barGraphMode = modeFlag == 0 ? 1 : 0;
  spectrogramMode = modeFlag == 0 ? 0 : 1;
  spectrumLogScale = spectrumLog;
  logFrequencyRows = logRows;
  levelLogScale = levelLog;
  bandCount = bands;
  levelShowsPeak = showsPeak;

  referenceLevel = 0.0;
  levelColor = kFirstLevelColour;
  spectrumBackground = kSpectrumBackgroundColour;
  levelBackground = kLevelBackgroundColour;
  repaintBackground = 1;
  painting = 0;
  bandMagnitudes = nullptr;
  lastPaintTick = 0;
  sampleCount = 0;
  spectrogramCursor = 0;
  levelCursor = 0;
  levelBitmap = nullptr;
  spectrumBitmap = nullptr;
  samples = nullptr;
  sampleFlags = nullptr;

  framesAnalysed = 0;
  framesPainted = 0;
  analysedBands = nullptr;
  fftWork = FftWorkBuffer;
  fftWorkBlock = nullptr;

  // All buffers or none: a null frame buffer keeps the analyzer inert, as
  // do settings that the operations cannot work with.
  if (SettingsError(SettingsOf(*this)) == SPECTRUM_ANALYZER_OK) {
    samples = RequestZeroed<std::int16_t>(frameLength);
    if (samples != nullptr) {
      bandMagnitudes = RequestZeroed<double>(bandCount);
      if (bandMagnitudes == nullptr) {
        Release(samples);
      } else {
        sampleFlags = RequestZeroed<std::uint8_t>(frameLength);
        if (sampleFlags == nullptr) {
          Release(samples);
          Release(bandMagnitudes);
        }
      }
    }
    // Only the spectrogram's logarithmic rows regroup the bands in place:
    // then a copy keeps them as analysed for the host to read.
    if (samples != nullptr && spectrogramMode != 0 && logFrequencyRows != 0) {
      analysedBands = RequestZeroed<double>(bandCount);
      if (analysedBands == nullptr) {
        Release(samples);
        Release(bandMagnitudes);
        Release(sampleFlags);
      }
    }
    // A work area of its own lets its transforms run beside another
    // analyzer's.
    if (samples != nullptr && workArea == FftWorkArea::kOwn) {
      fftWorkBlock = RequestWorkArea(frameLength, &fftWork);
      if (fftWorkBlock == nullptr) {
        FreeBuffers();
      }
    }
  }

  // The images are made whatever became of the buffers, spectrum first.
  if (spectrumWindow != nullptr) {
    spectrumBitmap = CreateImage(*this, spectrumWindow, spectrumBackground);
  }
  if (levelWindow != nullptr) {
    levelBitmap = CreateImage(*this, levelWindow, levelBackground);
  }
  repaintBackground = 1;
}

void SpectrumAnalyzer::Configure(HWND spectrum, HWND level, const SpectrumAnalyzerSettings& settings,
                                 FftWorkArea workArea) {
  Configure(spectrum, level, settings.frameLength, settings.levelFloor, settings.spectrogram,
            settings.spectrumLogScale, settings.logFrequencyRows, settings.levelLogScale, settings.bandCount,
            settings.levelShowsPeak, workArea);
  tickSource = settings.tickSource;
  tickContext = settings.tickSource != nullptr ? settings.tickContext : nullptr;
}

std::uint32_t SpectrumAnalyzer::ReadTick() const {
  return tickSource != nullptr ? tickSource(tickContext) : GetTickCount();
}

void SpectrumAnalyzer::FreeBuffers() {
  Release(samples);
  Release(bandMagnitudes);
  Release(sampleFlags);
  Release(twiddles);
  Release(analysedBands);
  Release(fftWorkBlock);
  fftWork = FftWorkBuffer;
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
  FreeBuffers();
  if (spectrumBitmap != nullptr) {
    DeleteObject(spectrumBitmap);
  }
  if (levelBitmap != nullptr) {
    DeleteObject(levelBitmap);
  }
}
