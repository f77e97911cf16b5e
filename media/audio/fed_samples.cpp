#include "media/audio/fed_samples.h"

#include "spectrum_analyzer.h"
#include "media/audio/g711.h"

namespace {

std::int16_t LittleEndian(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

}  // namespace

FedSamples::FedSamples(bool companded) : companded_(companded) {
  for (int byte = 0; byte < 256; ++byte) {
    expansion_[byte] = ExpandMuLaw(static_cast<std::uint8_t>(byte));
  }
}

const std::vector<std::int16_t>& FedSamples::Decode(const std::uint8_t* bytes, std::size_t count) {
  samples_.resize(companded_ ? count : (count + 1) / 2);
  std::int16_t* out = samples_.data();
  std::size_t decoded = 0;
  if (companded_) {
    for (std::size_t i = 0; i < count; ++i) {
      out[decoded++] = expansion_[bytes[i]];
    }
  } else if (count > 0) {
    std::size_t i = 0;
    if (halfSample_) {
      out[decoded++] = LittleEndian(low_, bytes[0]);
      halfSample_ = false;
      i = 1;
    }
    for (; i + 1 < count; i += 2) {
      out[decoded++] = LittleEndian(bytes[i], bytes[i + 1]);
    }
    if (i < count) {
      low_ = bytes[i];
      halfSample_ = true;
    }
  }
  samples_.resize(decoded);
  return samples_;
}
