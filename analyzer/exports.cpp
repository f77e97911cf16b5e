// Making and driving analyzers: the four calls of the library's fixed face
// and the create call that takes settings. Each accepts a null handle and
// returns at once; no exception leaves any.
#include <new>

#include "analyzer/exports.h"
#include "analyzer/settings.h"
#include "analyzer/spectrum_analyzer.hpp"
#include "platform/heap_request.h"

namespace {

// A constructed and configured analyzer, inert when its buffers could not
// be had; null when there is no storage for it.
SpectrumAnalyzer* NewAnalyzer(const SpectrumAnalyzerSettings& settings, HWND spectrumWindow, HWND levelWindow,
                              FftWorkArea workArea) {
  void* storage = HeapRequest(sizeof(SpectrumAnalyzer));
  if (storage == nullptr) {
    return nullptr;
  }
  auto* analyzer = new (storage) SpectrumAnalyzer();
  analyzer->Configure(spectrumWindow, levelWindow, settings, workArea);
  return analyzer;
}

// Why a configured analyzer cannot be handed out by the settings call.
SpectrumAnalyzerError ShortcomingOf(const SpectrumAnalyzer& analyzer) {
  if (analyzer.samples == nullptr) {
    return SPECTRUM_ANALYZER_ERROR_NO_MEMORY;
  }
  const bool spectrumImageMissing = analyzer.spectrumWindow != nullptr && analyzer.spectrumBitmap == nullptr;
  const bool levelImageMissing = analyzer.levelWindow != nullptr && analyzer.levelBitmap == nullptr;
  return spectrumImageMissing || levelImageMissing ? SPECTRUM_ANALYZER_ERROR_NO_IMAGE : SPECTRUM_ANALYZER_OK;
}

void Report(SpectrumAnalyzerError* error, SpectrumAnalyzerError value) {
  if (error != nullptr) {
    *error = value;
  }
}

}  // namespace

SpectrumAnalyzer* CreateAnalyzerWithSettings(const void* settings, std::size_t size, HWND spectrumWindow,
                                             HWND levelWindow, SpectrumAnalyzerError* error) noexcept {
  SpectrumAnalyzerSettings read;
  const SpectrumAnalyzerError settingsError = ReadSettings(settings, size, &read);
  if (settingsError != SPECTRUM_ANALYZER_OK) {
    Report(error, settingsError);
    return nullptr;
  }
  try {
    // Its own FFT work area: analyzers of the settings call may be fed on
    // threads of their own.
    SpectrumAnalyzer* analyzer = NewAnalyzer(read, spectrumWindow, levelWindow, FftWorkArea::kOwn);
    const SpectrumAnalyzerError shortcoming =
        analyzer == nullptr ? SPECTRUM_ANALYZER_ERROR_NO_MEMORY : ShortcomingOf(*analyzer);
    Report(error, shortcoming);
    if (shortcoming != SPECTRUM_ANALYZER_OK) {
      DestroySpectrumAnalyzer(analyzer);
      return nullptr;
    }
    return analyzer;
  } catch (...) {
    Report(error, SPECTRUM_ANALYZER_ERROR_NO_MEMORY);
    return nullptr;
  }
}

extern "C" {

SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL CreateSpectrumAnalyzer(int32_t enable, HWND spectrumWindow,
                                                                HWND levelWindow) {
  if (enable == 0) {
    return nullptr;
  }
  try {
    return NewAnalyzer(kDefaultSettings, spectrumWindow, levelWindow, FftWorkArea::kModuleWide);
  } catch (...) {
    return nullptr;
  }
}

SpectrumAnalyzer* SPECTRUM_ANALYZER_CALL CreateSpectrumAnalyzerWithSettingsSized(const SpectrumAnalyzerSettings* settings,
                                                                                 size_t settingsSize,
                                                                                 HWND spectrumWindow, HWND levelWindow,
                                                                                 SpectrumAnalyzerError* error) {
  return CreateAnalyzerWithSettings(settings, settingsSize, spectrumWindow, levelWindow, error);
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
