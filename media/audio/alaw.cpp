#include "media/audio/alaw.h"

std::int16_t ExpandALaw(std::uint8_t byte) {
  const int code = byte ^ 0x55;  // the law inverts every even bit on the line
  const int segment = (code >> 4) & 0x07;
  const int step = code & 0x0F;
  // The 13-bit magnitude, the middle of its step, shifted left by three.
  int magnitude = (step << 4) + 8;
  if (segment > 0) {
    magnitude = ((step << 4) + 0x108) << (segment - 1);
  }
  return static_cast<std::int16_t>((code & 0x80) != 0 ? magnitude : -magnitude);
}

void AppendALawAsLinear(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>* linear) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint16_t>(ExpandALaw(bytes[i]));
    linear->push_back(static_cast<std::uint8_t>(bits & 0xFF));
    linear->push_back(static_cast<std::uint8_t>(bits >> 8));
  }
}
