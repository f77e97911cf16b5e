#include "tools/alaw.h"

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
