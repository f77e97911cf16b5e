// The four exported functions: the library's whole outside face. Each one
// accepts a null handle and returns at once; no exception leaves any.
#include <new>

#include "analyzer/heap_request.h"
#include "analyzer/spectrum_analyzer.hpp"

namespace {

// The configuration every exported analyzer gets.
constexpr std::int32_t kFrameLength = 512;
constexpr std::int32_t kLevelFloor = 0;
constexpr std::int32_t kBarGraph = 0;
constexpr std::int32_t kSpectrumLogScale = 1;
constexpr std::int32_t kLogFrequencyRows = 0;
constexpr std::int32_t kLevelLogScale = 0;
constexpr std::int32_t kBandCount = 50;
constexpr std::int32_t kLevelShowsPeak = 1;

}  // namespace

extern "C" {

SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL CreateSpectrumAnalyzer(int32_t enable, HWND spectrumWindow,
                                                                HWND levelWindow) {
  if (enable == 0) {
    return nullptr;
  }
  try {
    void* storage = HeapRequest(sizeof(SpectrumAnalyzer));
    if (storage == nullptr) {
      return nullptr;
    }
    auto* analyzer = new (storage) SpectrumAnalyzer();
    analyzer->Configure(spectrumWindow, levelWindow, kFrameLength, kLevelFloor, kBarGraph,
                        kSpectrumLogScale, kLogFrequencyRows, kLevelLogScale, kBandCount,
                        kLevelShowsPeak);
    return analyzer;
  } catch (...) {
    return nullptr;
  }
}

void SPECTRUM_ANALYZER_CALL DestroySpectrumAnalyzer(SpectrumAnalyzer* analyzer) {
  if (analyzer == nullptr) {
    return;
  }
  try {
    analyzer->~SpectrumAnalyzer();
  } catch (...) {
  }
  HeapRelease(analyzer);
}

void SPECTRUM_ANALYZER_CALL RefreshCreateSpectrumAnalyzer(SpectrumAnalyzer* analyzer) {
  if (analyzer == nullptr) {
    return;
  }
  try {
    analyzer->BlitToWindow(analyzer->spectrumWindow, analyzer->spectrumBitmap);
    analyzer->BlitToWindow(analyzer->levelWindow, analyzer->levelBitmap);
  } catch (...) {
  }
}

void SPECTRUM_ANALYZER_CALL UpdateSpectrumAnalyzer(SpectrumAnalyzer* analyzer, const void* data,
                                                   int32_t length, int32_t companded) {
  if (analyzer == nullptr) {
    return;
  }
  try {
    analyzer->FeedSamples(static_cast<const std::uint8_t*>(data), length, companded);
  } catch (...) {
  }
}

}  // extern "C"
