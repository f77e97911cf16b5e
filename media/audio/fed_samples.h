// The bytes a host hands the analyzer, in either of its two forms, as
// 16-bit samples, block by block: the library's 8-bit companded bytes one a
// sample, or 16-bit little-endian samples, whose low byte at the end of one
// block waits for its high byte at the start of the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FedSamples {
 public:
  explicit FedSamples(bool companded);

  // The samples the block completes, in order; good until the next call.
  const std::vector<std::int16_t>& Decode(const std::uint8_t* bytes, std::size_t count);

 private:
  bool companded_;
  std::int16_t expansion_[256];
  bool halfSample_ = false;  // a 16-bit sample's low byte is waiting
  std::uint8_t low_ = 0;
  std::vector<std::int16_t> samples_;
};
