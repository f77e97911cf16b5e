#include "platform/fills_copy.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pending_fills.h"

namespace surface {
namespace {

// Beyond this many differing fills, or parts of them adding up to more
// pixels than the copy carries, the whole copy is drawn: it costs no more.
constexpr int kMostDifferences = 64;

// Byte for byte: a fill has no padding, and a plain fill's frame and pen
// are always its clipped area and 0.
bool SameFill(const PendingFill& a, const PendingFill& b) {
  static_assert(sizeof(PendingFill) == 80, "no padding: five blocks of 16 bytes");
#if defined(__SSE2__)
  const auto* p = reinterpret_cast<const __m128i*>(&a);
  const auto* q = reinterpret_cast<const __m128i*>(&b);
  const __m128i first = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(p), _mm_loadu_si128(q)),
                                      _mm_cmpeq_epi8(_mm_loadu_si128(p + 1), _mm_loadu_si128(q + 1)));
  const __m128i second = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(p + 2), _mm_loadu_si128(q + 2)),
                                       _mm_cmpeq_epi8(_mm_loadu_si128(p + 3), _mm_loadu_si128(q + 3)));
  const __m128i same = _mm_and_si128(_mm_and_si128(first, second),
                                     _mm_cmpeq_epi8(_mm_loadu_si128(p + 4), _mm_loadu_si128(q + 4)));
  return _mm_movemask_epi8(same) == 0xFFFF;
#else
  return std::memcmp(&a, &b, sizeof(PendingFill)) == 0;
#endif
}

// The pixels on which two fills, not the same, may differ. Of the same
// paint and columns (a bar grown or shrunk), they differ only in the rows
// between their tops, or between their bottoms, and a framed one's ring
// row at each; otherwise anywhere in either.
Area DifferingPixels(const PendingFill& a, const PendingFill& b) {
  Area around = a.clipped;
  Widen(around, b.clipped);
  // A plain fill's frame is its clipped area, its pen 0 and it is filled,
  // so the same comparisons serve both kinds; all of them are made, as
  // bars differ in one field or another at random.
  const bool alike = (a.framed == b.framed) & (a.brush == b.brush) & (a.pen == b.pen) & (a.filled == b.filled) &
                     (a.clipped.left == b.clipped.left) & (a.clipped.right == b.clipped.right) &
                     (a.frame.left == b.frame.left) & (a.frame.right == b.frame.right);
  if (!alike) {
    return around;
  }
  const Area& p = a.frame;
  const Area& q = b.frame;
  const std::int64_t ring = a.framed ? 1 : 0;
  if (p.bottom == q.bottom) {
    around.top = std::max(around.top, std::min(p.top, q.top));
    around.bottom = std::min(around.bottom, std::max(p.top, q.top) + ring);
  } else if (p.top == q.top) {
    around.top = std::max(around.top, std::min(p.bottom, q.bottom) - ring);
    around.bottom = std::min(around.bottom, std::max(p.bottom, q.bottom));
  }
  return around;
}

// Calls each(part) for the parts, not empty, of `area` outside `hole`: at
// most four, above, below, left and right of it.
template <typename Each>
void ForEachOutside(const Area& area, const Area& hole, Each each) {
  const Area inside = Intersection(area, hole);
  if (IsEmpty(inside)) {
    if (!IsEmpty(area)) {
      each(area);
    }
    return;
  }
  const Area parts[] = {Area{area.left, area.top, area.right, inside.top},
                        Area{area.left, inside.bottom, area.right, area.bottom},
                        Area{area.left, inside.top, inside.left, inside.bottom},
                        Area{inside.right, inside.top, area.right, inside.bottom}};
  for (const Area& part : parts) {
    if (!IsEmpty(part)) {
      each(part);
    }
  }
}

// Which fills cross each of at most 64 groups of columns of the waiting
// fills' area, as a set of positions in the list, so that a small part
// is drawn from the few fills over it rather than a walk over all.
class FillColumns {
 public:
  // Sets out the columns of the waiting fills; nothing may be drawn before.
  void Build(const PendingFills& pending) {
    fills_ = pending.fills;
    left_ = pending.area.left;
    words_ = (pending.count + 63) / 64;
    shift_ = 0;
    static_assert(PendingFills::kCapacity <= 64 * kWords, "a set holds every position");
    while (((pending.area.right - left_) >> shift_) >= kGroups) {
      ++shift_;
    }
    const std::int64_t groups = Group(pending.area.right - 1) + 1;
    for (std::int64_t g = 0; g < groups; ++g) {
      sets_[g][0] = 0;
      sets_[g][1] = 0;
    }
    // The first fill, under all the others, is looked at on its own.
    for (std::int32_t i = 1; i < pending.count; ++i) {
      const Area& clipped = pending.fills[i].clipped;
      for (std::int64_t g = Group(clipped.left); g <= Group(clipped.right - 1); ++g) {
        sets_[g][i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
  }

  // Draws the part of every fill in `clip` (in the waiting fills' area) on
  // target, moved back by the shift, in the order they were asked for.
  void Draw(PixelSurface& target, const Area& clip, std::int64_t shiftX, std::int64_t shiftY) const {
    std::uint64_t set[kWords] = {0, 0};
    for (std::int64_t g = Group(clip.left); g <= Group(clip.right - 1); ++g) {
      set[0] |= sets_[g][0];
      set[1] |= sets_[g][1];
    }
    set[0] |= 1;
    // The last opaque fill over all of clip hides those before it.
    int first = 0;
    for (int w = words_ - 1; w >= 0 && first == 0; --w) {
      for (std::uint64_t bits = set[w]; bits != 0;) {
        const int high = 63 - __builtin_clzll(bits);
        const PendingFill& fill = fills_[64 * w + high];
        if (IsOpaque(fill) && Holds(fill.clipped, clip)) {
          first = 64 * w + high;
          break;
        }
        bits &= ~(std::uint64_t{1} << high);
      }
    }
    for (int w = first / 64; w < words_; ++w) {
      std::uint64_t bits = set[w];
      if (w == first / 64) {
        bits &= ~std::uint64_t{0} << (first % 64);
      }
      for (; bits != 0; bits &= bits - 1) {
        DrawFillInto(target, fills_[64 * w + __builtin_ctzll(bits)], clip, shiftX, shiftY);
      }
    }
  }

 private:
  static constexpr int kGroups = 64;
  static constexpr int kWords = 2;
  std::int64_t Group(std::int64_t x) const { return (x - left_) >> shift_; }

  const PendingFill* fills_ = nullptr;
  std::int64_t left_ = 0;
  int words_ = 0;
  int shift_ = 0;
  std::uint64_t sets_[kGroups][kWords];  // cleared by Build as far as the fills reach
};

// The rows of a part over the ground come in five runs, each of one
// kind: the ground above the fill, the fill's top ring row, its middle
// rows, its bottom ring row, and the ground below it. A plain fill has no
// ring rows.
struct RowRuns {
  std::int64_t groundAbove;
  std::int64_t ringAbove;
  std::int64_t middle;
  std::int64_t ringBelow;
  std::int64_t groundBelow;
};

RowRuns RunsOf(const Area& clip, const PendingFill& fill) {
  const std::int64_t inTop = std::min(std::max(fill.clipped.top, clip.top), clip.bottom);
  const std::int64_t inBottom = std::max(std::min(fill.clipped.bottom, clip.bottom), inTop);
  const std::int64_t ringAbove = fill.framed && inTop < inBottom && inTop == fill.frame.top ? 1 : 0;
  const std::int64_t ringBelow =
      fill.framed && inBottom - 1 == fill.frame.bottom - 1 && inBottom - 1 >= inTop + ringAbove ? 1 : 0;
  return RowRuns{inTop - clip.top, ringAbove, inBottom - inTop - ringAbove - ringBelow, ringBelow,
                 clip.bottom - inBottom};
}

// Stores each run's row down its rows, from `out` a row at a time: `row`
// stores one row of a kind (the ground, the ring or the middle).
template <typename StoreRow>
void StoreRuns(std::uint32_t* out, std::int64_t stride, const RowRuns& runs, StoreRow row) {
  const auto run = [&](std::int64_t rows, int kind) {
    for (; rows > 0; --rows, out += stride) {
      row(out, kind);
    }
  };
  run(runs.groundAbove, 0);
  run(runs.ringAbove, 1);
  run(runs.middle, 2);
  run(runs.ringBelow, 1);
  run(runs.groundBelow, 0);
}

#if defined(__SSE2__)
// The four pixels from column x of a middle row of fill, over `ground`:
// a plain fill's colour; a framed one's pen at the frame's two ends and
// its brush, or the ground when it is hollow, between them.
inline __m128i MiddleFour(const PendingFill& fill, std::int64_t x, __m128i ground) {
  const __m128i brush = _mm_set1_epi32(static_cast<int>(fill.brush));
  if (!fill.framed) {
    return brush;
  }
  // The lanes of the frame's two end columns, as offsets from x (-1, no
  // lane, when an end lies outside the four).
  const auto lane = [x](std::int64_t column) {
    const std::int64_t offset = column - x;
    return _mm_set1_epi32(offset >= 0 && offset < 4 ? static_cast<int>(offset) : -1);
  };
  const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi32(lanes, lane(fill.frame.left)),
                                    _mm_cmpeq_epi32(lanes, lane(fill.frame.right - 1)));
  const __m128i inside = fill.filled ? brush : ground;
  return _mm_or_si128(_mm_and_si128(ends, _mm_set1_epi32(static_cast<int>(fill.pen))), _mm_andnot_si128(ends, inside));
}
#endif

// Paints `clip`, at most eight columns wide, as a plain first fill of
// colour `ground` and `fill` over it paint it, where fill's columns hold
// clip, no other fill reaches it, and the ground holds every row of clip
// that fill does not cover opaquely: a row is the ground's colour, fill's
// ring row or fill's middle row, built once in registers.
void PaintOverGround(PixelSurface& target, const Area& clip, std::int64_t shiftX, std::int64_t shiftY,
                     std::uint32_t ground, const PendingFill& fill) {
  const std::int64_t width = clip.right - clip.left;
  const RowRuns runs = RunsOf(clip, fill);
  const std::int64_t stride = target.width;
  std::uint32_t* out = target.pixels + (clip.top - shiftY) * stride + (clip.left - shiftX);
  const std::uint32_t ring = fill.framed ? fill.pen : fill.brush;
#if defined(__SSE2__)
  if (width >= 4) {
    // Four pixels a store: one store a row four wide, two (overlapping
    // where narrower than eight) up to eight.
    const std::int64_t tail = width - 4;
    const __m128i groundFour = _mm_set1_epi32(static_cast<int>(ground));
    const __m128i heads[3] = {groundFour, _mm_set1_epi32(static_cast<int>(ring)),
                              MiddleFour(fill, clip.left, groundFour)};
    if (tail == 0) {
      StoreRuns(out, stride, runs, [&](std::uint32_t* row, int kind) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), heads[kind]);
      });
      return;
    }
    const __m128i tails[3] = {heads[0], heads[1], MiddleFour(fill, clip.left + tail, groundFour)};
    StoreRuns(out, stride, runs, [&](std::uint32_t* row, int kind) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row), heads[kind]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + tail), tails[kind]);
    });
    return;
  }
#endif
  // One to three columns: the first, middle and last pixel of a row, which
  // are all of it.
  const auto middle = [&](std::int64_t x) {
    if (!fill.framed) {
      return fill.brush;
    }
    if (x == fill.frame.left || x == fill.frame.right - 1) {
      return fill.pen;
    }
    return fill.filled ? fill.brush : ground;
  };
  const std::int64_t last = width - 1;
  const std::int64_t centre = (last + 1) / 2;
  const std::uint32_t rows[3][3] = {{ground, ground, ground},
                                    {ring, ring, ring},
                                    {middle(clip.left), middle(clip.left + centre), middle(clip.left + last)}};
  StoreRuns(out, stride, runs, [&](std::uint32_t* row, int kind) {
    row[0] = rows[kind][0];
    row[centre] = rows[kind][1];
    row[last] = rows[kind][2];
  });
}

// A part of the picture that may differ, and the position in the waiting
// fills of the fill it comes from (the count of them: none).
struct Difference {
  Area area;
  std::int32_t position;
};

// Whether the fills after the first lie side by side, left to right, no
// column in two of them (a bar graph's bars).
bool SideBySide(const PendingFill* fills, std::int32_t count) {
  for (std::int32_t i = 2; i < count; ++i) {
    if (fills[i].clipped.left < fills[i - 1].clipped.right) {
      return false;
    }
  }
  return true;
}

// The parts where the waiting fills may differ from the delivered ones,
// gathered pair by pair; full past kMostDifferences.
class PartList {
 public:
  // A part of the fill at `position`; false when the list is full.
  bool Add(const Area& part, std::int32_t position) {
    if (IsEmpty(part)) {
      return true;
    }
    if (found_ == kMostDifferences) {
      return false;
    }
    parts_[found_++] = Difference{part, position};
    pixels_ += PixelsOf(part);
    return true;
  }
  // A delivered fill and the waiting one paired with it.
  bool Pair(const PendingFill& delivered, const PendingFill& waiting, std::int32_t position) {
    return SameFill(waiting, delivered) || Add(DifferingPixels(delivered, waiting), position);
  }

  int found() const { return found_; }
  const Difference& operator[](int k) const { return parts_[k]; }
  std::int64_t pixels() const { return pixels_; }

 private:
  Difference parts_[kMostDifferences];
  int found_ = 0;
  std::int64_t pixels_ = 0;
};

// Pairs the fills position by position; one past the end of the other
// list differs over its own area.
bool PairByPosition(const PendingFills& pending, PartList& parts) {
  const std::int32_t most = std::max(pending.count, pending.deliveredCount);
  for (std::int32_t i = 0; i < most; ++i) {
    const bool paired = i < pending.count && i < pending.deliveredCount;
    if (!(paired ? parts.Pair(pending.delivered[i], pending.fills[i], i)
                 : parts.Add(i < pending.count ? pending.fills[i].clipped : pending.delivered[i].clipped, i))) {
      return false;
    }
  }
  return true;
}

// Pairs the first fills, and after them the fills of the same first
// column, both lists' fills after the first lying side by side; one with
// no partner differs over its own area. A bar that comes or goes (one of
// no height draws nothing) then moves no other bar out of its pair. Each
// pixel is painted by the first fill and at most one other in each list,
// so it ends the same under both lists when neither pair over it differs
// there.
bool PairByColumn(const PendingFills& pending, PartList& parts) {
  if (!parts.Pair(pending.delivered[0], pending.fills[0], 0)) {
    return false;
  }
  std::int32_t i = 1;
  std::int32_t j = 1;
  while (i < pending.count || j < pending.deliveredCount) {
    const bool waitingOnly = j == pending.deliveredCount ||
                             (i < pending.count && pending.fills[i].clipped.left < pending.delivered[j].clipped.left);
    const bool deliveredOnly = i == pending.count || (j < pending.deliveredCount &&
                                                      pending.delivered[j].clipped.left < pending.fills[i].clipped.left);
    const bool fits = waitingOnly    ? parts.Add(pending.fills[i].clipped, i)
                      : deliveredOnly ? parts.Add(pending.delivered[j].clipped, pending.count)
                                      : parts.Pair(pending.delivered[j], pending.fills[i], i);
    if (!fits) {
      return false;
    }
    i += deliveredOnly ? 0 : 1;
    j += waitingOnly ? 0 : 1;
  }
  return true;
}

// Draws parts from the waiting fills. When the fills after the first lie
// side by side, left to right with no column in two of them (a bar graph's
// bars), a part within the columns of the fill it comes from has only that
// fill and the first over it, and a bar's own part over a plain first fill
// is painted in one pass; otherwise the fills over a part are found by
// their columns. sideBySide is SideBySide of the waiting fills.
class PartPainter {
 public:
  PartPainter(const PendingFills& pending, bool sideBySide) : pending_(pending), sideBySide_(sideBySide) {}

  const Area& cover() const { return pending_.fills[0].clipped; }

  void Draw(PixelSurface& target, const Area& clip, std::int64_t shiftX, std::int64_t shiftY,
            std::int32_t position) {
    if (sideBySide_ && position > 0 && position < pending_.count) {
      const PendingFill& fill = pending_.fills[position];
      if (clip.left >= fill.clipped.left && clip.right <= fill.clipped.right) {
        // A bar's own part: at most eight columns, over a plain first fill,
        // the ground, that holds every row of it the bar does not cover.
        const PendingFill& first = pending_.fills[0];
        if (!first.framed && clip.right - clip.left <= 8 && OverGround(first.clipped, fill, clip)) {
          PaintOverGround(target, clip, shiftX, shiftY, first.brush, fill);
          return;
        }
        if (!IsOpaque(fill) || !Holds(fill.clipped, clip)) {
          DrawFillInto(target, pending_.fills[0], clip, shiftX, shiftY);
        }
        DrawFillInto(target, fill, clip, shiftX, shiftY);
        return;
      }
    }
    if (!built_) {
      columns_.Build(pending_);
      built_ = true;
    }
    columns_.Draw(target, clip, shiftX, shiftY);
  }

 private:
  // Whether the ground holds clip's columns, and every row of clip that
  // the opaque fill does not cover.
  static bool OverGround(const Area& ground, const PendingFill& fill, const Area& clip) {
    if (clip.left < ground.left || clip.right > ground.right) {
      return false;
    }
    const bool opaque = IsOpaque(fill);
    const std::int64_t top = fill.clipped.top;
    const std::int64_t bottom = fill.clipped.bottom;
    const bool above = clip.top >= ground.top ||
                       (opaque && top <= clip.top && bottom >= std::min(ground.top, clip.bottom));
    const bool below = clip.bottom <= ground.bottom ||
                       (opaque && top <= std::max(ground.bottom, clip.top) && bottom >= clip.bottom);
    return above && below;
  }

  const PendingFills& pending_;
  bool sideBySide_;
  bool built_ = false;
  FillColumns columns_;  // built when a part first needs it
};

// Redraws on target only where the waiting fills differ from the delivered
// ones, and draws the same parts on the source's pixels outside the first
// fill. Returns false, having drawn nothing, when the differences are too
// many for it to pay.
bool CopyDifferences(PixelSurface& target, const Area& from, std::int64_t shiftX, std::int64_t shiftY,
                     PixelSurface& source, Area& written) {
  const PendingFills& pending = *source.pending;
  PartList parts;
  const bool sideBySide = SideBySide(pending.fills, pending.count);
  const bool byColumn = pending.count > 0 && pending.deliveredCount > 0 && sideBySide &&
                        SideBySide(pending.delivered, pending.deliveredCount);
  if (!(byColumn ? PairByColumn(pending, parts) : PairByPosition(pending, parts)) ||
      parts.pixels() > PixelsOf(from)) {
    return false;
  }
  PartPainter painter(pending, sideBySide);
  const auto wrote = [&](const Area& shown) {
    const Area moved = Moved(shown, -shiftX, -shiftY);
    if (IsEmpty(written)) {
      written = moved;
    } else {
      Widen(written, moved);
    }
  };
  for (int k = 0; k < parts.found(); ++k) {
    // Every part lies in the area of the waiting fills or of the delivered
    // ones; only the former have anything to draw.
    const Area drawn = Intersection(parts[k].area, pending.area);
    if (IsEmpty(drawn)) {
      continue;
    }
    if (!Holds(painter.cover(), drawn)) {
      ForEachOutside(drawn, painter.cover(),
                     [&](const Area& outside) { painter.Draw(source, outside, 0, 0, parts[k].position); });
    }
    const Area shown = Intersection(drawn, from);
    if (IsEmpty(shown)) {
      continue;
    }
    painter.Draw(target, shown, shiftX, shiftY, parts[k].position);
    wrote(shown);
  }
  return true;
}

}  // namespace

bool CopiesFromFills(const PixelSurface& source) {
  return HasPending(source) && IsOpaque(source.pending->fills[0]);
}

void KeepDelivered(PixelSurface& source) {
  PendingFills& pending = *source.pending;
  std::copy_n(pending.fills, pending.count, pending.delivered);
  pending.deliveredCount = pending.count;
  pending.settledCount = pending.count;
  pending.settledOutside = pending.fills[0].clipped;
}

bool CopyFillDifferences(PixelSurface& target, const Area& area, std::int64_t shiftX, std::int64_t shiftY,
                         PixelSurface& source, Area& written) {
  written = Area{0, 0, 0, 0};
  if (source.pending->deliveredCount < 0 ||
      !CopyDifferences(target, Moved(area, shiftX, shiftY), shiftX, shiftY, source, written)) {
    return false;
  }
  // The source's pixels now hold every waiting fill outside the first.
  KeepDelivered(source);
  return true;
}

}  // namespace surface
