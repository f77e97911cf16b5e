// The in-band DTMF detector over a minute of speech (the speech fixture
// over and over, each time at another gain, from quiet to clipped), fed in
// blocks of 160 samples as a leg's audio comes: measuring only what each
// step's key depends on, beside measuring every tone in full. Each is
// repeated, the repetitions interleaved at random, and the ratio printed at
// the end with its spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/repeated_runs.h"
#include "bench/speech_minute.h"
#include "media/audio/dtmf_detector.h"

namespace {

constexpr int kRate = 8000;


const std::vector<std::int16_t>& Minute() {
  static const std::vector<std::int16_t> minute = MinuteOfSpeech("dtmf_bench", kRate);
  return minute;
}

void Detect(benchmark::State& state, bool inFull) {
  const std::vector<std::int16_t>& minute = Minute();
  DtmfSettings settings;
  settings.measureInFull = inFull;
  for (auto _ : state) {
    DtmfDetector detector(kRate, settings);
    for (std::size_t at = 0; at < minute.size(); at += 160) {
      detector.Add(minute.data() + at, std::min<std::size_t>(160, minute.size() - at));
    }
    detector.Finish();
    benchmark::DoNotOptimize(detector.digits().size());
  }
}

void MinuteQuick(benchmark::State& state) { Detect(state, false); }
void MinuteInFull(benchmark::State& state) { Detect(state, true); }

BENCHMARK(MinuteQuick)->Unit(benchmark::kMicrosecond);
BENCHMARK(MinuteInFull)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::InitializeRepeated(argc, argv, 7);
  bench::RepeatedRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double median = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
  std::size_t count = 0;
  if (reporter.Ratio("MinuteInFull", "MinuteQuick", &median, &lowest, &highest, &count)) {
    std::printf("\nMinuteInFull / MinuteQuick %5.2f (%.2f to %.2f over %zu runs)\n", median, lowest, highest, count);
  }
  benchmark::Shutdown();
  return 0;
}
