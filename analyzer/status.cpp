// What a host can read of an analyzer: its counts, its last frame's levels
// and bands, and its reference.
#include <cstring>

#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/fft_order.h"
#include "dsp/fft_tables.h"

extern "C" {

int32_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerGetStatus(const SpectrumAnalyzer* analyzer,
                                                         SpectrumAnalyzerStatus* status) {
  if (analyzer == nullptr || status == nullptr) {
    return 0;
  }
  status->framesAnalysed = analyzer->framesAnalysed;
  status->framesPainted = analyzer->framesPainted;
  status->rmsLevel = analyzer->rmsLevel;
  status->peakLevel = analyzer->peakLevel;
  status->referenceLevel = analyzer->referenceLevel;
  status->bandCount = analyzer->bandCount;
  const bool frameFits = analyzer->frameLength >= 1 && analyzer->frameLength <= SPECTRUM_ANALYZER_MAX_FRAME_LENGTH;
  status->fftSize = frameFits ? PowerOfTwo(FftOrderFor(analyzer->frameLength)) : 0;
  status->samplesBuffered = analyzer->sampleCount;
  return 1;
}

int32_t SPECTRUM_ANALYZER_CALL SpectrumAnalyzerGetBands(const SpectrumAnalyzer* analyzer, double* bands,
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
