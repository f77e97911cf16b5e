// The analysis core alone, fed the same pseudo-random frames on every
// build: level values, band magnitudes and the LogScale value of each band
// for 100,000 frames of several lengths in both input forms, with levels
// of every floor and scale. It prints a hash of the bits of every double
// per thousand frames, so that two builds can be held against each other
// line by line (tools/windows-lane.sh runs it on Linux and under Wine).
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dsp/fft_tables.h"
#include "dsp/level_meter.h"
#include "dsp/log_scale.h"
#include "dsp/spectrum.h"
#include "platform/heap_request.h"

extern const std::int16_t MuLawTable[256];

namespace {

constexpr int kFrames = 100000;
constexpr int kLengths[] = {160, 256, 500, 512, 1000, 2048, 4096, 8192};

struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

struct Hash {
  std::uint64_t value = 0xCBF29CE484222325ull;
  std::uint64_t doubles = 0;
  void Add(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      value = (value ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    }
    ++doubles;
  }
};

// A frame of one of four kinds: noise of a random size, a tone made by
// additions and multiplications only (no library sine), a tone with noise,
// or near silence; in the 16-bit form, or as companded bytes expanded.
void MakeFrame(Random& random, std::vector<std::int16_t>& frame, bool companded) {
  const int kind = random.Below(4);
  const double amplitude = 1 + random.Below(32767);
  const double step = 6.283185307179586 * (1 + random.Below(200)) / 512.0;
  double x = amplitude;
  double y = 0.0;
  for (std::int16_t& sample : frame) {
    double value = 0.0;
    const double noise = static_cast<double>(static_cast<std::int32_t>(random.Next() % 65536) - 32768);
    switch (kind) {
      case 0: value = noise * amplitude / 32768.0; break;
      case 1: value = y; break;
      case 2: value = y * 0.7 + noise * 0.05; break;
      default: value = noise / 4096.0; break;
    }
    x = x - step * y;
    y = y + step * x;
    value = value > 32767.0 ? 32767.0 : value < -32768.0 ? -32768.0 : value;
    sample = static_cast<std::int16_t>(value);
    if (companded) {
      // A companded byte of about the sample's size and sign, expanded as
      // the analyzer's intake expands it.
      const int magnitude = sample < 0 ? -sample : sample;
      const int byte = 127 - ((magnitude >> 8) > 127 ? 127 : (magnitude >> 8));
      sample = MuLawTable[sample < 0 ? byte : byte + 128];
    }
  }
}

}  // namespace

int main() {
  Random random;
  Hash block;
  Hash all;
  FftComplex* twiddles = nullptr;
  std::int32_t twiddleOrder = -1;
  std::vector<double> bands(512);
  for (int f = 1; f <= kFrames; ++f) {
    const int length = kLengths[random.Below(8)];
    std::vector<std::int16_t> frame(static_cast<std::size_t>(length));
    MakeFrame(random, frame, f % 2 == 0);
    const dsp::LevelSettings settings{static_cast<std::int32_t>(random.Below(65536) - 32768), random.Below(2)};
    double rms = 0.0;
    double peak = 0.0;
    dsp::MeasureLevel(frame.data(), length, settings, &rms, &peak);
    const std::int32_t bandCount = 1 + random.Below(length < 512 ? length : 512);
    const double maximum = dsp::ComputeSpectrum(frame.data(), length, bands.data(), bandCount, 0.0, twiddles,
                                                twiddleOrder, FftWorkBuffer);
    for (Hash* hash : {&block, &all}) {
      hash->Add(rms);
      hash->Add(peak);
      hash->Add(maximum);
      hash->Add(LogScale(maximum));
      for (std::int32_t b = 0; b < bandCount; ++b) {
        hash->Add(bands[static_cast<std::size_t>(b)]);
        hash->Add(LogScale(bands[static_cast<std::size_t>(b)]));
      }
    }
    if (f % 1000 == 0) {
      std::printf("frames %d: %016" PRIx64 "\n", f, block.value);
      block = Hash{};
    }
  }
  HeapRelease(twiddles);
  std::printf("all %d frames, %" PRIu64 " doubles: %016" PRIx64 "\n", kFrames, all.doubles, all.value);
  return 0;
}
