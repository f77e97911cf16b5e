// What a leg's monitor costs, a minute of audio at a time, fed in blocks
// of 160 samples as a leg's audio comes: the tone detector over a minute
// of speech (the speech fixture over and over at gains from quiet to
// clipped), over a minute of tones (dial tone, ringback, busy, an answer
// tone, V.21 flags) and over a minute of silence, and the whole leg
// monitor (levels, silences, clipping, DTMF and the tones) over the minute
// of speech. Each is repeated, the repetitions interleaved at random; the
// medians, as the cost of an hour, are printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/repeated_runs.h"
#include "bench/speech_minute.h"
#include "media/audio/tone_detector.h"
#include "media/quality/leg_monitor.h"

namespace {

constexpr int kRate = 8000;
constexpr std::size_t kMinute = 60u * kRate;


// Sines of the frequencies from `at` for `seconds`, cadenced `on` seconds
// on and `off` off (off 0: continuous).
void AddTone(std::vector<double>* minute, std::initializer_list<double> frequencies, double at, double seconds, double on = 1.0,
             double off = 0.0) {
  const double amplitude = 32767.0 * std::pow(10.0, -18.0 / 20.0);
  for (auto n = static_cast<std::size_t>(at * kRate); n < static_cast<std::size_t>((at + seconds) * kRate); ++n) {
    const double t = static_cast<double>(n) / kRate;
    if (off > 0.0 && std::fmod(t - at, on + off) >= on) {
      continue;
    }
    for (double f : frequencies) {
      (*minute)[n] += amplitude * std::sin(2 * M_PI * f * t);
    }
  }
}

std::vector<std::int16_t> MinuteOfTones() {
  std::vector<double> minute(kMinute, 0.0);
  AddTone(&minute, {350, 440}, 0.0, 10.0);
  AddTone(&minute, {440, 480}, 10.0, 18.0, 2.0, 4.0);
  AddTone(&minute, {480, 620}, 28.0, 10.0, 0.5, 0.5);
  AddTone(&minute, {2100}, 40.0, 3.3);
  // V.21 flags: a space for two bits, a mark for six.
  double phase = 0.0;
  for (auto n = static_cast<std::size_t>(45 * kRate); n < static_cast<std::size_t>(55 * kRate); ++n) {
    const auto bit = static_cast<std::size_t>(static_cast<double>(n) * 300.0 / kRate) % 8;
    minute[n] += 32767.0 * 0.12 * std::sin(phase);
    phase += 2 * M_PI * (bit == 0 || bit == 7 ? 1850.0 : 1650.0) / kRate;
  }
  std::vector<std::int16_t> samples;
  for (double v : minute) {
    samples.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
  }
  return samples;
}

const std::vector<std::int16_t>& Speech() {
  static const std::vector<std::int16_t> minute = MinuteOfSpeech("tone_bench", kRate);
  return minute;
}

const std::vector<std::int16_t>& Tones() {
  static const std::vector<std::int16_t> minute = MinuteOfTones();
  return minute;
}

const std::vector<std::int16_t>& Silence() {
  static const std::vector<std::int16_t> minute(kMinute, 0);
  return minute;
}

void Detect(benchmark::State& state, const std::vector<std::int16_t>& minute) {
  for (auto _ : state) {
    ToneDetector detector(kRate);
    for (std::size_t at = 0; at < minute.size(); at += 160) {
      detector.Add(minute.data() + at, std::min<std::size_t>(160, minute.size() - at));
    }
    detector.Finish();
    benchmark::DoNotOptimize(detector.tones().size());
  }
}

void Monitor(benchmark::State& state) {
  const std::vector<std::int16_t>& minute = Speech();
  std::vector<std::uint8_t> bytes;
  for (std::int16_t s : minute) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  for (auto _ : state) {
    LegMonitor monitor(false, kRate, 32767);
    for (std::size_t at = 0; at < bytes.size(); at += 320) {
      monitor.Add(bytes.data() + at, std::min<std::size_t>(320, bytes.size() - at));
    }
    monitor.Finish();
    benchmark::DoNotOptimize(monitor.audio().tones.size());
  }
}

void TonesInSpeech(benchmark::State& state) { Detect(state, Speech()); }
void TonesInTones(benchmark::State& state) { Detect(state, Tones()); }
void TonesInSilence(benchmark::State& state) { Detect(state, Silence()); }
void LegMonitorOnSpeech(benchmark::State& state) { Monitor(state); }

BENCHMARK(TonesInSpeech)->Unit(benchmark::kMicrosecond);
BENCHMARK(TonesInTones)->Unit(benchmark::kMicrosecond);
BENCHMARK(TonesInSilence)->Unit(benchmark::kMicrosecond);
BENCHMARK(LegMonitorOnSpeech)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::InitializeRepeated(argc, argv, 7);
  bench::RepeatedRuns reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A minute's nanoseconds times 60, in seconds.
  const auto hour = [&reporter](const char* name) { return reporter.Nanoseconds(name) * 60.0 * 1e-9; };
  const double speech = hour("TonesInSpeech");
  const double monitor = hour("LegMonitorOnSpeech");
  if (speech > 0.0 && monitor > 0.0) {
    std::printf("\nan hour of 8 kHz audio: tones in speech %.3f s, in tones %.3f s, in silence %.3f s;\n"
                "the leg monitor on speech %.3f s, the tones %.0f %% of it\n",
                speech, hour("TonesInTones"), hour("TonesInSilence"), monitor, 100.0 * speech / monitor);
  }
  benchmark::Shutdown();
  return 0;
}
