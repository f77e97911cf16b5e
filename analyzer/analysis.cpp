// The analyzer's analysis operations: its fields handed to the level
// measurement and the FFT of dsp/.
#include "analyzer/spectrum_analyzer.hpp"
#include "dsp/bit_reverse.h"
#include "dsp/fft_stages.h"
#include "dsp/level_meter.h"
#include "dsp/spectrum.h"
#include "dsp/twiddle_table.h"

// RunFrameCycle calls MeasureLevel and then ComputeSpectrum on the same full frame, before it
// resets sampleCount. The other three run single steps of a transform; FftPasses reads the
// twiddles that BuildTwiddles replaces.
void SpectrumAnalyzer::MeasureLevel(const std::int16_t* frame, std::int32_t count, double* rms, double* peak) {
  dsp::MeasureLevel(frame, count, dsp::LevelSettings{levelFloor, levelLogScale}, rms, peak);
}

double SpectrumAnalyzer::ComputeSpectrum(const std::int16_t* frame, std::int32_t count, double* bands,
                                         std::int32_t bandTotal, double initialMaximum) {
  // fftWork points at the module-wide buffer unless the analyzer has its own area, so analyzers
  // sharing that buffer must not transform at the same time.
  return dsp::ComputeSpectrum(frame, count, bands, bandTotal, initialMaximum, twiddles, twiddleOrder, fftWork);
}

std::int32_t SpectrumAnalyzer::BuildTwiddles(std::int32_t order) { return dsp::BuildTwiddles(twiddles, order); }

void SpectrumAnalyzer::BitReversePermute(FftComplex* buffer, std::int32_t order) {
  dsp::BitReversePermute(buffer, order);
}

void SpectrumAnalyzer::FftPasses(FftComplex* buffer, std::int32_t order) { dsp::FftPasses(buffer, order, twiddles); }
