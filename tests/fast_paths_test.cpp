// The software window system's fast paths against the plain per-pixel
// rules: rectangles and spans of every size and clip, and block copies
// that carry only what changed, which must leave a window exactly as full
// copies would.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/pictures.h"

namespace {


constexpr int kWidth = 12;
constexpr int kHeight = 9;
constexpr COLORREF kPen = 0x0000FF;
constexpr COLORREF kBrush = 0x00FF00;
constexpr COLORREF kGround = 0x123456;

// A memory context on a bitmap of its own, painted in the ground colour.
class Canvas {
 public:
  Canvas() : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, kWidth, kHeight)) {
    kept_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  ~Canvas() {
    SelectObject(dc_, kept_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void Clear() {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        SetPixel(dc_, x, y, kGround);
      }
    }
  }
  HDC dc() const { return dc_; }
  std::vector<std::uint32_t> Pixels() const { return testing_support::ContextPixels(dc_, kWidth, kHeight); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ kept_;
};

// The rule itself, pixel by pixel: with a pen the outline on the first and
// last column and row and the brush inside (nothing around a single
// pixel); with the null pen the brush on all but the last column and row.
std::vector<std::uint32_t> Expected(int left, int top, int right, int bottom, bool pen, bool brush) {
  std::vector<std::uint32_t> pixels(kWidth * kHeight, kGround);
  const int x0 = std::min(left, right);
  const int x1 = std::max(left, right);
  const int y0 = std::min(top, bottom);
  const int y1 = std::max(top, bottom);
  if (x0 == x1 || y0 == y1 || (pen && x1 - x0 == 1 && y1 - y0 == 1)) {
    return pixels;
  }
  for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
      std::uint32_t& pixel = pixels[static_cast<std::size_t>(y) * kWidth + x];
      if (pen) {
        const bool ring = x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1;
        if (ring) {
          pixel = kPen;
        } else if (brush) {
          pixel = kBrush;
        }
      } else if (brush && x < x1 - 1 && y < y1 - 1) {
        pixel = kBrush;
      }
    }
  }
  return pixels;
}

TEST(FastFills, RectanglesOfEverySizeAndClipMatchThePerPixelRule) {
  const int before = CountLiveSurfaceObjects();
  Canvas canvas;
  HPEN pen = CreatePen(PS_SOLID, 1, kPen);
  HBRUSH brush = CreateSolidBrush(kBrush);
  for (int withPen = 0; withPen < 2; ++withPen) {
    for (int withBrush = 0; withBrush < 2; ++withBrush) {
      HGDIOBJ keptPen = SelectObject(canvas.dc(), withPen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
      HGDIOBJ keptBrush =
          SelectObject(canvas.dc(), withBrush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
      for (int left = -3; left <= kWidth + 1; left += 2) {
        for (int top = -2; top <= kHeight; top += 3) {
          for (int w : {-2, 0, 1, 2, 3, 5, 8, 16, 40}) {
            for (int h : {-1, 1, 2, 3, 7, 20}) {
              canvas.Clear();
              Rectangle(canvas.dc(), left, top, left + w, top + h);
              ASSERT_EQ(Expected(left, top, left + w, top + h, withPen != 0, withBrush != 0), canvas.Pixels())
                  << "(" << left << ", " << top << ") " << w << " x " << h << (withPen ? " pen" : "")
                  << (withBrush ? " brush" : "");
            }
          }
        }
      }
      SelectObject(canvas.dc(), keptPen);
      SelectObject(canvas.dc(), keptBrush);
    }
  }
  DeleteObject(pen);
  DeleteObject(brush);
  EXPECT_EQ(before + 2, CountLiveSurfaceObjects()) << "the canvas' context and bitmap";
}

TEST(FastFills, UprightAndLevelLinesAreSpansOfTheirPixels) {
  Canvas canvas;
  HPEN pen = CreatePen(PS_SOLID, 1, kPen);
  HGDIOBJ kept = SelectObject(canvas.dc(), pen);
  for (int a = -3; a <= kWidth + 2; ++a) {
    for (int b = -3; b <= kWidth + 2; ++b) {
      for (int across : {-1, 0, 4, kHeight - 1, kHeight}) {
        canvas.Clear();
        MoveToEx(canvas.dc(), a, across, nullptr);
        LineTo(canvas.dc(), b, across);
        std::vector<std::uint32_t> want(kWidth * kHeight, kGround);
        // A line covers its start and not its end, whichever way it runs.
        for (int x = std::min(a, b); x <= std::max(a, b); ++x) {
          const bool covered = a <= b ? x >= a && x < b : x <= a && x > b;
          if (covered && x >= 0 && x < kWidth && across >= 0 && across < kHeight) {
            want[static_cast<std::size_t>(across) * kWidth + x] = kPen;
          }
        }
        ASSERT_EQ(want, canvas.Pixels()) << "row " << across << " from " << a << " to " << b;
      }
    }
  }
  SelectObject(canvas.dc(), kept);
  DeleteObject(pen);
}

// A window that follows every copy and host fill by the plain rule, to
// hold the real one against.
struct ModelWindow {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;

  void Fill(COLORREF colour) { std::fill(pixels.begin(), pixels.end(), colour); }
  void Resize(int w, int h) {
    std::vector<std::uint32_t> resized(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < std::min(h, height); ++y) {
      for (int x = 0; x < std::min(w, width); ++x) {
        resized[static_cast<std::size_t>(y) * w + x] = pixels[static_cast<std::size_t>(y) * width + x];
      }
    }
    width = w;
    height = h;
    pixels.swap(resized);
  }
  void Copy(const std::vector<std::uint32_t>& source, int x, int y, int w, int h, int sx, int sy) {
    for (int row = 0; row < h; ++row) {
      for (int column = 0; column < w; ++column) {
        const int tx = x + column, ty = y + row, fx = sx + column, fy = sy + row;
        if (tx >= 0 && ty >= 0 && tx < width && ty < height && fx >= 0 && fy >= 0 && fx < kWidth && fy < kHeight) {
          pixels[static_cast<std::size_t>(ty) * width + tx] = source[static_cast<std::size_t>(fy) * kWidth + fx];
        }
      }
    }
  }
};

std::vector<std::uint32_t> WindowPixels(HWND window) {
  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = SurfaceWindowPixels(window, &width, &height);
  return std::vector<std::uint32_t>(pixels, pixels + static_cast<std::size_t>(width) * height);
}

TEST(ChangedOnlyCopies, LeaveWindowsExactlyAsFullCopiesWould) {
  std::mt19937 random(11);
  Canvas first;
  Canvas second;
  HWND windows[2] = {CreateSurfaceWindow(kWidth, kHeight), CreateSurfaceWindow(kWidth + 3, kHeight - 2)};
  ModelWindow models[2] = {{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight, 0)},
                           {kWidth + 3, kHeight - 2, std::vector<std::uint32_t>((kWidth + 3) * (kHeight - 2), 0)}};
  HPEN pen = CreatePen(PS_SOLID, 1, kPen);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int copies = 0;
  for (int step = 0; step < 4000; ++step) {
    Canvas& canvas = pick(0, 3) == 0 ? second : first;
    const int which = pick(0, 4) == 0 ? 1 : 0;
    switch (pick(0, 9)) {
      case 0:
      case 1:
      case 2: {  // a drawing on a bitmap
        HGDIOBJ kept = SelectObject(canvas.dc(), pen);
        const int x = pick(-2, kWidth), y = pick(-2, kHeight);
        if (pick(0, 1) == 0) {
          Rectangle(canvas.dc(), x, y, x + pick(1, 5), y + pick(1, 5));
        } else {
          MoveToEx(canvas.dc(), x, y, nullptr);
          LineTo(canvas.dc(), x + pick(-4, 4), y + pick(-4, 4));
        }
        SetPixel(canvas.dc(), pick(0, kWidth - 1), pick(0, kHeight - 1), static_cast<COLORREF>(random() & 0xFFFFFF));
        SelectObject(canvas.dc(), kept);
        break;
      }
      case 3: {  // the host paints a window
        const COLORREF colour = static_cast<COLORREF>(random() & 0xFFFFFF);
        FillSurfaceWindow(windows[which], colour);
        models[which].Fill(colour);
        break;
      }
      case 4:
        if (pick(0, 5) == 0) {  // the host resizes a window now and then
          const int w = pick(kWidth - 3, kWidth + 3), h = pick(kHeight - 3, kHeight + 3);
          ResizeSurfaceWindow(windows[which], w, h);
          models[which].Resize(w, h);
        }
        break;
      default: {  // a copy, mostly the inner rectangle as the views copy it
        HDC windowDc = GetDC(windows[which]);
        const bool usual = pick(0, 4) != 0;
        const int x = usual ? 1 : pick(-2, 3), y = usual ? 1 : pick(-2, 3);
        const int w = usual ? kWidth - 2 : pick(0, kWidth + 2), h = usual ? kHeight - 2 : pick(0, kHeight + 2);
        const int sx = usual ? 1 : pick(-2, 3), sy = usual ? 1 : pick(-2, 3);
        const std::vector<std::uint32_t> source = canvas.Pixels();
        BitBlt(windowDc, x, y, w, h, canvas.dc(), sx, sy, SRCCOPY);
        ReleaseDC(windows[which], windowDc);
        models[which].Copy(source, x, y, w, h, sx, sy);
        ASSERT_EQ(models[which].pixels, WindowPixels(windows[which])) << "after step " << step;
        ++copies;
        break;
      }
    }
  }
  DeleteObject(pen);
  DestroySurfaceWindow(windows[0]);
  DestroySurfaceWindow(windows[1]);
  EXPECT_GT(copies, 1000);
}

// Drawing on two bitmaps alike, one of them read after every step (which
// draws its waiting fills at once) and the other only when copied: both
// must end every copy, and the whole run, with the same pixels. Sizes of
// one band, of several (2048 wide: 32 rows a band) and of a copy large
// enough to stream into its window.
struct WaitingFillsCase {
  const char* name;
  int width;
  int height;
  int steps;
};

class WaitingFills : public ::testing::TestWithParam<WaitingFillsCase> {};

// A bitmap with its context, and a window of the same size it is copied
// into.
struct Sheet {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ kept;
  HWND window;
  Sheet(int width, int height)
      : dc(CreateCompatibleDC(nullptr)),
        bitmap(CreateCompatibleBitmap(dc, width, height)),
        kept(SelectObject(dc, bitmap)),
        window(CreateSurfaceWindow(width, height)) {}
  ~Sheet() {
    SelectObject(dc, kept);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroySurfaceWindow(window);
  }
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;
  void CopyOut(int x, int y, int w, int h) const { CopyOut(x, y, w, h, x, y); }
  // From (sourceX, sourceY) of the bitmap to (x, y) of the window.
  void CopyOut(int x, int y, int w, int h, int sourceX, int sourceY) const {
    HDC windowDc = GetDC(window);
    BitBlt(windowDc, x, y, w, h, dc, sourceX, sourceY, SRCCOPY);
    ReleaseDC(window, windowDc);
  }
};

TEST_P(WaitingFills, EndAsFillsDrawnAtOnce) {
  const WaitingFillsCase& c = GetParam();
  const int before = CountLiveSurfaceObjects();
  {
    Sheet waiting(c.width, c.height);
    Sheet direct(c.width, c.height);
    std::mt19937 random(23);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    HGDIOBJ stock[] = {GetStockObject(BLACK_PEN), GetStockObject(WHITE_PEN), GetStockObject(NULL_PEN),
                       GetStockObject(GRAY_BRUSH), GetStockObject(WHITE_BRUSH), GetStockObject(NULL_BRUSH)};
    int copies = 0;
    for (int step = 0; step < c.steps; ++step) {
      // The same step on both sheets, drawn from the same numbers.
      const int kind = pick(0, 20);
      const int x = pick(-4, c.width + 2), y = pick(-4, c.height + 2);
      const int w = pick(0, 9) == 0 ? pick(-c.width, 2 * c.width) : pick(-6, 12);
      const int h = pick(0, 9) == 0 ? pick(-c.height, 2 * c.height) : pick(-6, 70);
      const COLORREF colour = static_cast<COLORREF>(random() & 0xFFFFFF);
      const int pen = pick(0, 2), brush = pick(3, 5), made = pick(0, 2);
      const int scrollX = pick(-2, 2), scrollY = pick(-2, 2);
      const bool whole = pick(0, 3) != 0;
      // Now and then more rectangles in a row than can wait at once: a
      // background, which starts them waiting, and small ones on it.
      std::vector<RECT> burst(kind == 20 ? 300 : 0);
      for (RECT& r : burst) {
        r.left = pick(-2, c.width);
        r.top = pick(-2, c.height);
        r.right = r.left + pick(1, 9);
        r.bottom = r.top + pick(1, 40);
      }
      if (!burst.empty()) {
        burst.front() = RECT{0, 0, c.width, c.height};
      }
      for (Sheet* sheet : {&waiting, &direct}) {
        HDC dc = sheet->dc;
        if (kind < 14) {  // a rectangle in a stock or made pen and brush
          HPEN madePen = made == 0 ? CreatePen(PS_SOLID, 1, colour) : nullptr;
          HBRUSH madeBrush = made == 1 ? CreateSolidBrush(colour ^ 0x5A5A5A) : nullptr;
          HGDIOBJ keptPen = SelectObject(dc, madePen != nullptr ? madePen : stock[pen]);
          HGDIOBJ keptBrush = SelectObject(dc, madeBrush != nullptr ? madeBrush : stock[brush]);
          Rectangle(dc, x, y, x + w, y + h);
          SelectObject(dc, keptPen);
          SelectObject(dc, keptBrush);
          DeleteObject(madePen);
          DeleteObject(madeBrush);
        } else if (kind < 16) {  // a line: upright, level or slanted
          HPEN madePen = CreatePen(PS_SOLID, 1, colour);
          HGDIOBJ keptPen = SelectObject(dc, madePen);
          MoveToEx(dc, x, y, nullptr);
          LineTo(dc, kind == 14 ? x : x + w, kind == 15 ? y : y + h);
          SelectObject(dc, keptPen);
          DeleteObject(madePen);
        } else if (kind == 16) {
          SetPixel(dc, x, y, colour);
        } else if (kind == 20) {
          HGDIOBJ keptBrush = SelectObject(dc, stock[brush]);
          for (const RECT& r : burst) {
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
          }
          SelectObject(dc, keptBrush);
          FillSurfaceWindow(sheet->window, colour);  // the host paints: the copy after it carries every pixel
          sheet->CopyOut(0, 0, c.width, c.height);
        } else if (kind == 17) {  // the bitmap scrolled onto itself
          BitBlt(dc, 0, scrollY, c.width, c.height, dc, scrollX, 0, SRCCOPY);
        } else {  // into the window: mostly all of it, as the views copy
          sheet->CopyOut(whole ? 0 : x, whole ? 0 : y, whole ? c.width : w, whole ? c.height : h);
        }
        if (sheet == &direct) {
          GetPixel(dc, 0, 0);  // draws what waits
        }
      }
      if (kind >= 18) {  // a copy, or a burst and a copy
        ++copies;
        ASSERT_EQ(WindowPixels(direct.window), WindowPixels(waiting.window)) << "step " << step;
      }
      if (kind == 20) {  // after a copy of every pixel: the window holds the bitmap itself
        ASSERT_EQ(testing_support::ContextPixels(waiting.dc, c.width, c.height), WindowPixels(waiting.window))
            << "step " << step;
      }
    }
    waiting.CopyOut(0, 0, c.width, c.height);
    direct.CopyOut(0, 0, c.width, c.height);
    EXPECT_EQ(WindowPixels(direct.window), WindowPixels(waiting.window));
    EXPECT_GT(copies, c.steps / 20);
  }
  EXPECT_EQ(before, CountLiveSurfaceObjects());
}

INSTANTIATE_TEST_SUITE_P(Sizes, WaitingFills,
                         ::testing::Values(WaitingFillsCase{"OneBand", 12, 9, 4000},
                                           WaitingFillsCase{"SeveralBands", 2048, 70, 1500},
                                           WaitingFillsCase{"StreamedCopies", 1101, 999, 120}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Frames drawn as the views draw them, on two bitmaps alike: a background
// with no pen, then bars that mostly grow or shrink a little from frame to
// frame, and a copy of the inner area into the window. One bitmap is read
// after every step, so its fills are drawn at once and every copy carries
// pixels; the other's copies draw from its waiting fills, and a repeated
// copy redraws only where the fills differ from the last frame's. Now and
// then something else happens: a pixel set or read on the bitmap, the
// host painting the window, a copy of another part or into another
// window, a background that does not cover the bars, or none, a bar left
// out for a few frames or another put in among them. Bars lie side by
// side, as the bar graph's, or share a column with the next; the
// background starts on the first row or lower, and covers the inner area
// to its last row and column, as the bar graph's, or stops short of them,
// leaving the bars' lowest rows and the last bar's inside outside it; the
// inner area lands in the window where the views put it, or moved. Each window is copied on into
// another every frame. The windows must match after every copy, and the
// bitmaps whenever they are read.
struct RepeatedFramesCase {
  const char* name;
  int width;
  int height;
  int frames;
  int step;    // from one bar's left edge to the next's
  int shared;  // columns each bar shares with the next: 0 as the bar graph's, 1 overlapping
  int groundTop;  // the background's first row: 1 as the bar graph's, or lower, leaving bars' tops above it
  int groundShort;  // rows and columns the background stops short of the inner area's last: 0 as the bar graph's
  bool groundOutlined;  // the background drawn with a pen, not without one as the bar graph's
  int shiftX;  // where the inner area lands in the window, from where the views put it
  int shiftY;
};

class RepeatedFrames : public ::testing::TestWithParam<RepeatedFramesCase> {};

struct Bar {
  int left;
  int right;
  int top;
  int bottom;
  COLORREF colour;
  bool outlined;
  bool hollow;  // outlined, and not filled
  int until = -1;  // a bar put in among the others: the frame it goes again, so that the rest stay side by side
  int hiddenUntil = -1;  // a bar left out: the frame from which it is drawn again
  int homeLeft = 0;  // the edges a bar's own move within, narrowing it by a column at most
  int homeRight = 0;
};

TEST_P(RepeatedFrames, MatchFullCopies) {
  const RepeatedFramesCase& c = GetParam();
  const int before = CountLiveSurfaceObjects();
  {
    Sheet waiting(c.width, c.height);
    Sheet direct(c.width, c.height);
    HWND otherWaiting = CreateSurfaceWindow(c.width, c.height);
    HWND otherDirect = CreateSurfaceWindow(c.width, c.height);
    // Each window copied on into one of its own every frame, the same way:
    // such a copy carries only what the window's last copies changed.
    HWND mirrorWaiting = CreateSurfaceWindow(c.width, c.height);
    HWND mirrorDirect = CreateSurfaceWindow(c.width, c.height);
    std::mt19937 random(41);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Bar> bars;
    for (int x = 1; x + 3 < c.width; x += c.step) {
      bars.push_back(
          Bar{x, x + c.step + c.shared, pick(1, c.height - 1), c.height - 1, static_cast<COLORREF>(random() & 0xFFFFFF), true,
              false});
      bars.back().homeLeft = x;
      bars.back().homeRight = x + c.step + c.shared;
    }
    for (int frame = 0; frame < c.frames; ++frame) {
      // This frame's changes, the same for both sheets.
      for (Bar& bar : bars) {
        const int move = pick(0, 9);
        if (move < 6) {
          bar.top = std::max(-2, std::min(c.height + 1, bar.top + pick(-3, 3)));
        } else if (move == 6) {
          bar.bottom += pick(-2, 2);
        } else if (move == 7 && pick(0, 3) == 0) {
          bar.colour = static_cast<COLORREF>(random() & 0xFFFFFF);
        } else if (move == 8 && pick(0, 7) == 0) {
          bar.outlined = !bar.outlined;
        } else if (move == 9 && pick(0, 7) == 0) {
          bar.right = bar.homeRight - pick(0, 1);
        } else if (move == 9 && pick(0, 7) == 0) {
          bar.left = bar.homeLeft + pick(0, 1);
        } else if (move == 9 && pick(0, 7) == 0) {
          bar.hollow = !bar.hollow;
        }
      }
      bars.erase(std::remove_if(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.until == frame; }),
                 bars.end());
      if (pick(0, 29) == 0) {
        bars[static_cast<std::size_t>(pick(0, static_cast<int>(bars.size()) - 1))].hiddenUntil = frame + pick(1, 8);
      } else if (pick(0, 29) == 0) {
        const int x = pick(-2, c.width);
        Bar added{x, x + pick(1, 9), pick(-2, c.height), c.height + pick(-3, 2), 0x00FF00, true, false,
                  frame + pick(1, 8)};
        added.homeLeft = added.left;
        added.homeRight = added.right;
        bars.insert(bars.begin() + pick(0, static_cast<int>(bars.size())), added);
      }
      const int ground = pick(0, 39);  // 0: none; 1: not over the bars; 2: another colour
      const int event = pick(0, 59);   // what else happens this frame, if anything
      const int at = pick(0, static_cast<int>(bars.size()));
      const int px = pick(0, c.width - 1), py = pick(0, c.height - 1);
      const int cx = pick(-3, c.width), cy = pick(-3, c.height);
      const int cw = pick(1, c.width), ch = pick(1, c.height);
      COLORREF seen[2] = {0, 0};  // a pixel read half-way through the bars
      for (Sheet* sheet : {&waiting, &direct}) {
        HDC dc = sheet->dc;
        const auto read = [&] {
          if (sheet == &direct) {
            GetPixel(dc, 0, 0);  // draws what waits
          }
        };
        if (event == 7) {  // on the inner area's last row: under the background, or below one short of it
          SetPixel(dc, px, c.height - 2, 0xFEDCBA);
        }
        if (event == 8) {  // a draft of the frame, bars a row longer, read before the frame is drawn again
          HGDIOBJ keptPen = SelectObject(dc, GetStockObject(NULL_PEN));
          HGDIOBJ keptBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
          Rectangle(dc, 1, 1, c.width - c.groundShort, c.height - c.groundShort);
          SelectObject(dc, GetStockObject(BLACK_PEN));
          for (const Bar& bar : bars) {
            Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom + 1);
          }
          SelectObject(dc, keptPen);
          SelectObject(dc, keptBrush);
          GetPixel(dc, 0, 0);
        }
        if (event == 9) {  // read, then a hollow frame over most of it copied out on its own
          GetPixel(dc, 0, 0);
          HGDIOBJ keptBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
          Rectangle(dc, 1, 2, c.width - 1, c.height - 1);
          SelectObject(dc, keptBrush);
          sheet->CopyOut(1, 1, c.width - 2, c.height - 2);
        }
        if (ground != 0) {
          HGDIOBJ keptPen = SelectObject(dc, GetStockObject(c.groundOutlined ? BLACK_PEN : NULL_PEN));
          HGDIOBJ keptBrush = SelectObject(dc, GetStockObject(ground == 2 ? WHITE_BRUSH : GRAY_BRUSH));
          if (ground == 1) {
            Rectangle(dc, 2, 3, c.width - 2, c.height / 2);
          } else {
            // Without a pen, one column and row short of its right and
            // bottom: to the inner area's last with no shortfall.
            Rectangle(dc, 1, c.groundTop, c.width - c.groundShort, c.height - c.groundShort);
          }
          SelectObject(dc, keptPen);
          SelectObject(dc, keptBrush);
          read();
        }
        for (std::size_t i = 0; i < bars.size(); ++i) {
          if (event == 1 && static_cast<int>(i) == at) {
            SetPixel(dc, px, py, 0xABCDEF);
          }
          if (event == 2 && static_cast<int>(i) == at) {
            seen[sheet == &direct ? 1 : 0] = GetPixel(dc, px, py);
          }
          const Bar& bar = bars[i];
          if (bar.hiddenUntil > frame) {
            continue;
          }
          HBRUSH brush = CreateSolidBrush(bar.colour);
          HGDIOBJ keptBrush = SelectObject(dc, brush);
          HGDIOBJ keptPen = SelectObject(dc, GetStockObject(bar.outlined ? BLACK_PEN : NULL_PEN));
          if (bar.outlined && bar.hollow) {
            SelectObject(dc, GetStockObject(NULL_BRUSH));
          }
          Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom);
          SelectObject(dc, keptPen);
          SelectObject(dc, keptBrush);
          DeleteObject(brush);
          read();
        }
        if (event == 3) {
          FillSurfaceWindow(sheet->window, 0x102030);  // the host paints
        }
        if (event == 4) {  // another part
          sheet->CopyOut(cx, cy, cw, ch);
        }
        if (event == 5) {  // into another window, and back to this one after
          HWND other = sheet == &waiting ? otherWaiting : otherDirect;
          HDC otherDc = GetDC(other);
          BitBlt(otherDc, 1, 1, c.width - 2, c.height - 2, dc, 1, 1, SRCCOPY);
          ReleaseDC(other, otherDc);
        }
        sheet->CopyOut(1 + c.shiftX, 1 + c.shiftY, c.width - 2, c.height - 2, 1, 1);  // as the views copy, or moved
        HWND mirror = sheet == &waiting ? mirrorWaiting : mirrorDirect;
        HDC mirrorDc = GetDC(mirror);
        HDC windowDc = GetDC(sheet->window);
        BitBlt(mirrorDc, 0, 0, c.width, c.height, windowDc, 0, 0, SRCCOPY);
        ReleaseDC(sheet->window, windowDc);
        ReleaseDC(mirror, mirrorDc);
      }
      ASSERT_EQ(WindowPixels(direct.window), WindowPixels(waiting.window)) << "frame " << frame;
      ASSERT_EQ(WindowPixels(mirrorDirect), WindowPixels(mirrorWaiting)) << "frame " << frame;
      ASSERT_EQ(seen[0], seen[1]) << "frame " << frame;
      if (event == 5) {
        ASSERT_EQ(WindowPixels(otherDirect), WindowPixels(otherWaiting)) << "frame " << frame;
      }
      if (event == 6) {
        ASSERT_EQ(testing_support::ContextPixels(direct.dc, c.width, c.height),
                  testing_support::ContextPixels(waiting.dc, c.width, c.height))
            << "frame " << frame;
      }
    }
    EXPECT_EQ(testing_support::ContextPixels(direct.dc, c.width, c.height),
              testing_support::ContextPixels(waiting.dc, c.width, c.height));
    DestroySurfaceWindow(otherWaiting);
    DestroySurfaceWindow(otherDirect);
    DestroySurfaceWindow(mirrorWaiting);
    DestroySurfaceWindow(mirrorDirect);
  }
  EXPECT_EQ(before, CountLiveSurfaceObjects());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RepeatedFrames,
    ::testing::Values(RepeatedFramesCase{"Small", 24, 16, 3000, 4, 1, 1, 0, false, 0, 0},
                      RepeatedFramesCase{"Default", 200, 100, 1500, 4, 0, 1, 0, false, 0, 0},
                      RepeatedFramesCase{"NarrowBars", 150, 100, 1500, 3, 0, 1, 0, false, 0, 0},
                      RepeatedFramesCase{"WideBars", 200, 100, 1500, 11, 0, 1, 0, false, 0, 0},
                      RepeatedFramesCase{"Overlapping", 200, 100, 1500, 5, 1, 1, 0, false, 0, 0},
                      RepeatedFramesCase{"GroundBelowTheirTops", 200, 100, 1500, 4, 0, 6, 0, false, 0, 0},
                      RepeatedFramesCase{"GroundShortOfTheLastRows", 200, 100, 1500, 4, 0, 1, 2, false, 0, 0},
                      RepeatedFramesCase{"SmallGroundShort", 24, 16, 3000, 4, 1, 1, 2, false, 0, 0},
                      RepeatedFramesCase{"OutlinedGround", 200, 100, 1500, 4, 0, 1, 0, true, 0, 0},
                      RepeatedFramesCase{"MovedCopy", 200, 100, 1500, 4, 0, 1, 0, false, 3, -2},
                      RepeatedFramesCase{"SeveralBands", 2048, 70, 200, 51, 0, 1, 0, false, 0, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
