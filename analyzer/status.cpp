// What a host can read of an analyzer: its counts, its last frame's levels
// and bands, and its reference.
#include <cstring>

#include "analyzer/spectrum_analyzer.hpp"
#include "analyzer/status.h"
#include "analyzer/struct_layouts.h"
#include "dsp/fft_order.h"
#include "dsp/fft_tables.h"

std::int32_t WriteStatus(const SpectrumAnalyzer* analyzer, void* status, std::size_t size) noexcept {
  if (analyzer == nullptr || status == nullptr || size < sizeof(FirstStatusLayout)) {
    return 0;
  }
  SpectrumAnalyzerStatus full{};
  full.framesAnalysed = analyzer->framesAnalysed;
  full.framesPainted = analyzer->framesPainted;
  full.rmsLevel = analyzer->rmsLevel;
  full.peakLevel = analyzer->peakLevel;
  full.referenceLevel = analyzer->referenceLevel;
  full.bandCount = analyzer->bandCount;
  const bool frameFits = analyzer->frameLength >= 1 && analyzer->frameLength <= SPECTRUM_ANALYZER_MAX_FRAME_LENGTH;
  full.fftSize = frameFits ? PowerOfTwo(FftOrderFor(analyzer->frameLength)) : 0;
  full.samplesBuffered = analyzer->sampleCount;
  std::memcpy(status, &full,
              CoveredBytes(size, sizeof(FirstStatusLayout), kAddedStatusFieldEnds, sizeof(SpectrumAnalyzerStatus)));
  if (size > sizeof(SpectrumAnalyzerStatus)) {
    std::memset(static_cast<unsigned char*>(status) + sizeof(SpectrumAnalyzerStatus), 0,
                size - sizeof(SpectrumAnalyzerStatus));
  }
  return 1;
}

extern "C" {

int32_t SPECTRUM_ANALYZER_CALL GetSpectrumAnalyzerStatusSized(const SpectrumAnalyzer* analyzer,
                                                              SpectrumAnalyzerStatus* status, size_t statusSize) {
  return WriteStatus(analyzer, status, statusSize);
}

int32_t SPECTRUM_ANALYZER_CALL GetSpectrumAnalyzerBands(const SpectrumAnalyzer* analyzer, double* bands,
                                                        int32_t capacity) {
  if (analyzer == nullptr || analyzer->bandMagnitudes == nullptr) {
    return 0;
  }
  const std::int32_t copied = capacity < analyzer->bandCount ? capacity : analyzer->bandCount;
  if (bands != nullptr && copied > 0) {
    std::memcpy(bands, analyzer->AnalysedBands(), sizeof(double) * static_cast<std::size_t>(copied));
  }
  return analyzer->bandCount;
}

}  // extern "C"
