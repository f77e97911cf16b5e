// Conversions of the pictures' arithmetic to pixels.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/window_system.h"

// A double as a pixel count or an intensity: truncated toward zero to a
// signed 32-bit integer. A value that is not a finite number (the quotient
// of a zero reference) is 0; one beyond the 32-bit range is held at its end.
inline std::int32_t ToPixels(double value) {
  if (!std::isfinite(value)) {
    return 0;
  }
  if (value >= 2147483647.0) {
    return 2147483647;
  }
  if (value <= -2147483648.0) {
    return -2147483647 - 1;
  }
  return static_cast<std::int32_t>(value);
}

// A coordinate worked out in 64 bits, for a drawing call: held inside the
// 32-bit range (where no accepted window size ever takes it).
inline std::int32_t ToCoordinate(std::int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

// The inner rectangle of a view window: its client area less the outermost
// one-pixel ring, which the library never copies into the window. Columns
// left .. right - 1 and rows top .. bottom - 1 lie inside.
struct InnerRectangle {
  std::int32_t left;    // L
  std::int32_t top;     // T
  std::int32_t right;   // R
  std::int32_t bottom;  // B
  std::int32_t width;   // w = R - L
  std::int32_t height;  // H = B - T
};

inline InnerRectangle InnerRectangleOf(const RECT& client) {
  const std::int32_t left = client.left + 1;
  const std::int32_t top = client.top + 1;
  const std::int32_t right = client.right - 1;
  const std::int32_t bottom = client.bottom - 1;
  return InnerRectangle{left, top, right, bottom, right - left, bottom - top};
}
