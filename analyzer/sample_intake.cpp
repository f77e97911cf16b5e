// Sample intake: blocks of either input form become samples, and samples
// gather into frames regardless of block boundaries.
#include "analyzer/spectrum_analyzer.hpp"

namespace {

// Every sample handed over by a block carries this marker.
constexpr std::uint8_t kBlockSampleMarker = 1;

}  // namespace

void SpectrumAnalyzer::FeedSamples(const std::uint8_t* data, std::int32_t length,
                                   std::int32_t companded) {
  if (samples == nullptr || data == nullptr) {
    return;
  }
  if (companded != 0) {
    for (std::int32_t i = 0; i < length; ++i) {
      AddSample(MuLawTable[data[i]], kBlockSampleMarker);
    }
    return;
  }
  // Little-endian pairs, assembled byte by byte: no alignment, any host order.
  const std::int32_t count = length / 2;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    AddSample(static_cast<std::int16_t>(bits), kBlockSampleMarker);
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
