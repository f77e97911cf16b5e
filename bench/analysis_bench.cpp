// Frame analysis against FFTW, side by side in one run: our level
// measurement and spectrum of a 512-sample frame, FFTW's 512-point complex
// and real-input transforms of the same frame plus the same 50 magnitudes,
// our whole spectrum at every size from 512 to 8192 points, and the whole
// intake path on a long 16-bit stream with painting off.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analyzer/spectrum_analyzer.hpp"
#include "bench/repeated_runs.h"
#include "dsp/fft_stages.h"

namespace {

constexpr int kFrame = 512;
constexpr int kBands = 50;

std::vector<std::int16_t> NoiseFrame(int count) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::int16_t> frame(static_cast<std::size_t>(count));
  for (auto& s : frame) {
    s = static_cast<std::int16_t>(sample(random));
  }
  return frame;
}

void OurFrameAnalysis(benchmark::State& state) {
  const std::vector<std::int16_t> frame = NoiseFrame(kFrame);
  SpectrumAnalyzer analyzer;
  std::vector<double> bands(kBands);
  double rms = 0.0;
  double peak = 0.0;
  for (auto _ : state) {
    analyzer.MeasureLevel(frame.data(), kFrame, &rms, &peak);
    benchmark::DoNotOptimize(analyzer.ComputeSpectrum(frame.data(), kFrame, bands.data(), kBands, 0.0));
    benchmark::DoNotOptimize(rms);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(OurFrameAnalysis);

// The two halves of our frame analysis on their own.
void OurLevelOnly(benchmark::State& state) {
  const std::vector<std::int16_t> frame = NoiseFrame(kFrame);
  SpectrumAnalyzer analyzer;
  double rms = 0.0;
  double peak = 0.0;
  for (auto _ : state) {
    analyzer.MeasureLevel(frame.data(), kFrame, &rms, &peak);
    benchmark::DoNotOptimize(rms);
    benchmark::DoNotOptimize(peak);
  }
}
BENCHMARK(OurLevelOnly);

void OurSpectrumOnly(benchmark::State& state) {
  const std::vector<std::int16_t> frame = NoiseFrame(kFrame);
  SpectrumAnalyzer analyzer;
  std::vector<double> bands(kBands);
  for (auto _ : state) {
    benchmark::DoNotOptimize(analyzer.ComputeSpectrum(frame.data(), kFrame, bands.data(), kBands, 0.0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(OurSpectrumOnly);

void FftwTransformAndMagnitudes(benchmark::State& state) {
  const std::vector<std::int16_t> frame = NoiseFrame(kFrame);
  fftw_complex* data = fftw_alloc_complex(kFrame);
  fftw_plan plan = fftw_plan_dft_1d(kFrame, data, data, FFTW_FORWARD, FFTW_MEASURE);
  std::vector<double> bands(kBands);
  const double squaredSize = double{kFrame} * kFrame;
  for (auto _ : state) {
    for (int i = 0; i < kFrame; ++i) {
      data[i][0] = frame[static_cast<std::size_t>(i)];
      data[i][1] = 0.0;
    }
    fftw_execute(plan);
    for (int k = 1; k <= kBands; ++k) {
      bands[static_cast<std::size_t>(k - 1)] = std::sqrt((data[k][0] * data[k][0] + data[k][1] * data[k][1]) / squaredSize);
    }
    benchmark::DoNotOptimize(bands.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(data);
}
BENCHMARK(FftwTransformAndMagnitudes);

// FFTW's real-input transform of the same frame plus the same magnitudes:
// the anchor without our constraint of bit-identity to a radix-2 FFT.
void FftwRealInputAndMagnitudes(benchmark::State& state) {
  const std::vector<std::int16_t> frame = NoiseFrame(kFrame);
  double* input = fftw_alloc_real(kFrame);
  fftw_complex* output = fftw_alloc_complex(kFrame / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(kFrame, input, output, FFTW_MEASURE);
  std::vector<double> bands(kBands);
  const double squaredSize = double{kFrame} * kFrame;
  for (auto _ : state) {
    for (int i = 0; i < kFrame; ++i) {
      input[i] = frame[static_cast<std::size_t>(i)];
    }
    fftw_execute(plan);
    for (int k = 1; k <= kBands; ++k) {
      bands[static_cast<std::size_t>(k - 1)] =
          std::sqrt((output[k][0] * output[k][0] + output[k][1] * output[k][1]) / squaredSize);
    }
    benchmark::DoNotOptimize(bands.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  fftw_free(output);
  fftw_free(input);
}
BENCHMARK(FftwRealInputAndMagnitudes);

// Our whole spectrum of an N-sample frame, every bin below N/2 shown.
void OurSpectrumOfSize(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> frame = NoiseFrame(size);
  SpectrumAnalyzer analyzer;
  std::vector<double> bands(static_cast<std::size_t>(size / 2));
  for (auto _ : state) {
    benchmark::DoNotOptimize(analyzer.ComputeSpectrum(frame.data(), size, bands.data(), size / 2, 0.0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(OurSpectrumOfSize)->RangeMultiplier(2)->Range(512, 8192);

std::uint32_t FrozenTicks(void*) { return 1; }

void IntakePathWithoutPainting(benchmark::State& state) {
  // Ten seconds of 8 kHz 16-bit audio per iteration, no windows to paint.
  const std::vector<std::int16_t> samples = NoiseFrame(80000);
  SetTickCountSource(&FrozenTicks, nullptr);
  SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzer(1, nullptr, nullptr);
  for (auto _ : state) {
    UpdateSpectrumAnalyzer(analyzer, samples.data(), static_cast<std::int32_t>(samples.size() * 2), 0);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
  DestroySpectrumAnalyzer(analyzer);
  SetTickCountSource(nullptr, nullptr);
}
BENCHMARK(IntakePathWithoutPainting)->Unit(benchmark::kMicrosecond);

void PrintRatio(const bench::RepeatedRuns& reporter, const char* label, const std::string& what,
                const std::string& over, const char* note) {
  double median = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  std::size_t count = 0;
  if (reporter.Ratio(what, over, &median, &lowest, &highest, &count)) {
    std::printf("%s: %.2f (%.2f to %.2f over the repetitions; %s %.0f ns, %s %.0f ns)%s\n", label, median, lowest,
                highest, what.c_str(), reporter.Nanoseconds(what), over.c_str(), reporter.Nanoseconds(over), note);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::InitializeRepeated(argc, argv, 9);
  bench::RepeatedRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "ours / FFTW", "OurFrameAnalysis", "FftwTransformAndMagnitudes", "");
  PrintRatio(reporter, "ours / FFTW real input", "OurFrameAnalysis", "FftwRealInputAndMagnitudes", "");
  // Cost per N log2 N of every size against the 512-point one.
  const double base = reporter.Nanoseconds("OurSpectrumOfSize/512") / (512.0 * 9.0);
  for (int size = 1024, order = 10; size <= 8192 && base > 0.0; size *= 2, ++order) {
    const double each = reporter.Nanoseconds("OurSpectrumOfSize/" + std::to_string(size)) / (double{1.0} * size * order);
    if (each > 0.0) {
      std::printf("%d points: %.2f times the 512-point cost per N log N\n", size, each / base);
    }
  }
  benchmark::Shutdown();
  return 0;
}
