// Sample intake: blocks of either input form become samples, and samples
// gather into frames regardless of block boundaries.
#include <cstring>

#include "analyzer/spectrum_analyzer.hpp"

namespace {

// Every sample handed over by a block carries this marker.
constexpr std::uint8_t kBlockSampleMarker = 1;

// Sample i of a 16-bit block: two bytes, low first, as a signed value,
// assembled byte by byte so that neither alignment nor the host's byte
// order matters.
inline std::int16_t LittleEndianSample(const std::uint8_t* data, std::int32_t i) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
}

// Appends `count` samples, sample(i) giving the i-th, exactly as that many
// AddSample calls in order would: each run up to the end of the frame is
// stored at once, and each full frame runs the frame cycle before the next
// sample is stored.
template <typename SampleSource>
void AppendSamples(SpectrumAnalyzer& analyzer, std::int32_t count, SampleSource sample) {
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t room = analyzer.frameLength - analyzer.sampleCount;
    const std::int32_t run = count - done < room ? count - done : room;
    std::int16_t* out = analyzer.samples + analyzer.sampleCount;
    for (std::int32_t i = 0; i < run; ++i) {
      out[i] = sample(done + i);
    }
    std::memset(analyzer.sampleFlags + analyzer.sampleCount, kBlockSampleMarker, static_cast<std::size_t>(run));
    analyzer.sampleCount += run;
    done += run;
    if (analyzer.sampleCount >= analyzer.frameLength) {
      analyzer.RunFrameCycle();
    }
  }
}

}  // namespace

void SpectrumAnalyzer::FeedSamples(const std::uint8_t* data, std::int32_t length,
                                   std::int32_t companded) {
  if (samples == nullptr || data == nullptr) {
    return;
  }
  if (companded != 0) {
    AppendSamples(*this, length, [data](std::int32_t i) { return MuLawTable[data[i]]; });
  } else {
    AppendSamples(*this, length / 2, [data](std::int32_t i) { return LittleEndianSample(data, i); });
  }
}

void SpectrumAnalyzer::AddSample(std::int16_t sample, std::uint8_t marker) {
  sampleFlags[sampleCount] = marker;
  samples[sampleCount] = sample;
  ++sampleCount;
  if (sampleCount < frameLength) {
    return;
  }
  RunFrameCycle();
}
