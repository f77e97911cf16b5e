// Sample intake: blocks of either input form become samples, and samples
// gather into frames regardless of block boundaries.
#include <cstring>

#include "analyzer/spectrum_analyzer.hpp"

namespace {

// Every sample handed over by a block carries this marker.
constexpr std::uint8_t kBlockSampleMarker = 1;

// Samples first .. first + count - 1 of a 16-bit block into out: two bytes
// each, low first, as a signed value. On a little-endian host the block's
// bytes already are the samples; elsewhere each is assembled byte by byte.
// Either way alignment does not matter.
inline void CopyLittleEndianSamples(const std::uint8_t* data, std::int32_t first, std::int32_t count,
                                    std::int16_t* out) {
#if (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) || defined(_WIN32)
  std::memcpy(out, data + 2 * static_cast<std::size_t>(first), 2 * static_cast<std::size_t>(count));
#else
  for (std::int32_t i = first; i < first + count; ++i) {
    out[i - first] = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
  }
#endif
}

// Appends `count` samples, copyRun(first, n, out) storing samples first ..
// first + n - 1, exactly as that many AddSample calls in order would: each
// run up to the end of the frame is stored at once, and each full frame
// runs the frame cycle before the next sample is stored.
template <typename RunCopier>
void AppendSamples(SpectrumAnalyzer& analyzer, std::int32_t count, RunCopier copyRun) {
  std::int32_t done = 0;
  while (done < count) {
    const std::int32_t room = analyzer.frameLength - analyzer.sampleCount;
    const std::int32_t run = count - done < room ? count - done : room;
    copyRun(done, run, analyzer.samples + analyzer.sampleCount);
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
    AppendSamples(*this, length, [data](std::int32_t first, std::int32_t count, std::int16_t* out) {
      for (std::int32_t i = 0; i < count; ++i) {
        out[i] = MuLawTable[data[first + i]];
      }
    });
  } else {
    AppendSamples(*this, length / 2, [data](std::int32_t first, std::int32_t count, std::int16_t* out) {
      CopyLittleEndianSamples(data, first, count, out);
    });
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
