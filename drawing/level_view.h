// The level view: a scrolling strip chart of the signal level. Each paint
// adds one column, a trace centred on the middle row whose length follows
// the level, with red marks at both ends at full scale, and then marks the
// next column to write with a white line.
#pragma once

#include <cstdint>

#include "platform/window_system.h"
#include "drawing/pixel_math.h"

namespace render {

// What one column shows.
struct LevelValues {
  double level;      // the level the trace follows, 1.0 at full scale
  double peakLevel;  // 1.0 or more: the column gets the clip marks
  COLORREF levelColor;
};

// Draws the column at the write column L + cursor into the memory context
// that holds the level image, moves the cursor on (wrapping at the inner
// width) and whitens the new write column.
void DrawLevelColumn(HDC memory, const InnerRectangle& inner, const LevelValues& values, std::int32_t& cursor);

}  // namespace render
