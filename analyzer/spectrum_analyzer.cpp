// Construction, configuration and destruction of the analyzer.
#include "analyzer/spectrum_analyzer.hpp"

#include <cstring>

#include "analyzer/heap_request.h"
#include "dsp/fft_order.h"

namespace {

// Settings that every operation can work with: a frame that fits the FFT
// work buffer, and a band count that is at least 1, reads only bins inside
// the transform and fits the spectrogram's regrouping table.
bool SettingsAreWorkable(std::int32_t frameLength, std::int32_t bandCount, std::int32_t logRows) {
  if (frameLength < 1 || frameLength > kMaxFrameLength) {
    return false;
  }
  return bandCount >= 1 && bandCount <= BandCountLimit(frameLength, logRows);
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

template <typename T>
void Release(T*& block) {
  if (block != nullptr) {
    HeapRelease(block);
    block = nullptr;
  }
}

}  // namespace

std::int32_t BandCountLimit(std::int32_t frameLength, std::int32_t logFrequencyRows) noexcept {
  const std::int32_t fftSize = std::int32_t{1} << FftOrderFor(frameLength);
  return logFrequencyRows != 0 && fftSize > kMaxLogFrequencyBands ? kMaxLogFrequencyBands : fftSize;
}

void SpectrumAnalyzer::InitDefaults() noexcept {
  levelWindow = nullptr;
  spectrumWindow = nullptr;
  frameLength = 512;
  bandCount = 50;
  levelLogScale = 0;
  spectrumLogScale = 1;
  logFrequencyRows = 0;
  levelFloor = 0;
  barGraphMode = 1;
  spectrogramMode = 0;
  levelShowsPeak = 1;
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
  levelColor = 0x00FF00;
  spectrumBackground = 0x808080;
  levelBackground = 0x000000;
  twiddles = nullptr;
  twiddleOrder = -1;
}

void SpectrumAnalyzer::Configure(HWND spectrum, HWND level, std::int32_t frames, std::int32_t floor,
                                 std::int32_t modeFlag, std::int32_t spectrumLog, std::int32_t logRows,
                                 std::int32_t levelLog, std::int32_t bands,
                                 std::int32_t showsPeak) {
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
  levelColor = 0x00FF00;
  spectrumBackground = 0x808080;
  levelBackground = 0x000000;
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

  // All three buffers or none: a null frame buffer keeps the analyzer inert.
  if (SettingsAreWorkable(frameLength, bandCount, logFrequencyRows)) {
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

void SpectrumAnalyzer::FreeBuffers() {
  Release(samples);
  Release(bandMagnitudes);
  Release(sampleFlags);
  Release(twiddles);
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
