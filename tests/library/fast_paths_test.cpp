// The software window system against the per-pixel model of its drawing
// rules (support/pixel_model.h), in whichever build it is made: rectangles
// of every size and clip, lines, block copies that carry only what changed,
// random sequences of drawing calls and copies between bitmaps and windows,
// and frames drawn as the bar graph draws them. The sequences run on two
// sets of surfaces alike, one of them read after every step so that no
// fill waits on its bitmaps, and on the model: both sets must match the
// model after every copy into a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/surface_live_objects.h"
#include "support/pictures.h"
#include "support/pixel_model.h"

namespace {

struct Size {
  int width;
  int height;
};

// A pen or brush that a step draws with: a stock object, or one made for
// the step in a colour of its own.
struct Tool {
  int stock;  // the stock object's index; -1 for a made one
  COLORREF colour;
};

Tool Stock(int index) { return Tool{index, 0}; }
Tool Made(COLORREF colour) { return Tool{-1, colour & 0xFFFFFF}; }

// The stock objects' colours, as the rules give them.
pixel_model::Paint PaintOf(const Tool& tool) {
  switch (tool.stock) {
    case -1:
      return tool.colour;
    case WHITE_BRUSH:
    case WHITE_PEN:
      return 0xFFFFFFu;
    case LTGRAY_BRUSH:
      return 0xC0C0C0u;
    case GRAY_BRUSH:
      return 0x808080u;
    case DKGRAY_BRUSH:
      return 0x404040u;
    case BLACK_BRUSH:
    case BLACK_PEN:
      return 0u;
    default:  // the null pen and the null brush
      return std::nullopt;
  }
}

// Surfaces in the window system, numbered in the order of their sizes: the
// first `bitmaps` are bitmaps, each selected into a memory context of its
// own, the rest windows, drawn on through a context got for each call, as
// the views get theirs.
class SystemSurfaces {
 public:
  SystemSurfaces(const std::vector<Size>& sizes, int bitmaps) {
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
      Surface surface;
      surface.size = sizes[static_cast<std::size_t>(i)];
      if (i < bitmaps) {
        surface.dc = CreateCompatibleDC(nullptr);
        surface.bitmap = CreateCompatibleBitmap(surface.dc, surface.size.width, surface.size.height);
        surface.kept = SelectObject(surface.dc, surface.bitmap);
      } else {
        surface.window = CreateSurfaceWindow(surface.size.width, surface.size.height);
      }
      surfaces_.push_back(surface);
    }
  }
  ~SystemSurfaces() {
    for (const Surface& surface : surfaces_) {
      if (surface.window != nullptr) {
        DestroySurfaceWindow(surface.window);
      } else {
        SelectObject(surface.dc, surface.kept);
        DeleteObject(surface.bitmap);
        DeleteDC(surface.dc);
      }
    }
  }
  SystemSurfaces(const SystemSurfaces&) = delete;
  SystemSurfaces& operator=(const SystemSurfaces&) = delete;

  void Rectangle(int on, Tool pen, Tool brush, int left, int top, int right, int bottom) {
    Drawn(on, pen, brush, [&](HDC dc) { ::Rectangle(dc, left, top, right, bottom); });
  }
  void Line(int on, Tool pen, int x0, int y0, int x1, int y1) {
    Drawn(on, pen, Stock(NULL_BRUSH), [&](HDC dc) {
      MoveToEx(dc, x0, y0, nullptr);
      LineTo(dc, x1, y1);
    });
  }
  void SetPixel(int on, int x, int y, COLORREF colour) {
    HDC dc = Dc(on);
    ::SetPixel(dc, x, y, colour);
    Release(on, dc);
  }
  COLORREF GetPixel(int on, int x, int y) {
    HDC dc = Dc(on);
    const COLORREF colour = ::GetPixel(dc, x, y);
    Release(on, dc);
    return colour;
  }
  void Copy(int to, int x, int y, int width, int height, int from, int sourceX, int sourceY) {
    HDC target = Dc(to);
    HDC source = from == to ? target : Dc(from);
    BitBlt(target, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
    if (from != to) {
      Release(from, source);
    }
    Release(to, target);
  }
  void HostFill(int window, COLORREF colour) { FillSurfaceWindow(At(window).window, colour); }
  void HostResize(int window, int width, int height) {
    ResizeSurfaceWindow(At(window).window, width, height);
    At(window).size = Size{width, height};
  }
  // A bitmap read through its context, which draws what waits on it; a
  // window as the host reads it, which draws nothing.
  std::vector<std::uint32_t> Pixels(int on) {
    const Surface& surface = At(on);
    if (surface.window == nullptr) {
      return testing_support::ContextPixels(surface.dc, surface.size.width, surface.size.height);
    }
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = GetSurfaceWindowPixels(surface.window, &width, &height);
    return std::vector<std::uint32_t>(pixels, pixels + static_cast<std::size_t>(width) * height);
  }
  // Reads one pixel of each bitmap, which draws every fill waiting on it.
  void Settle() {
    for (const Surface& surface : surfaces_) {
      if (surface.window == nullptr) {
        ::GetPixel(surface.dc, 0, 0);
      }
    }
  }

 private:
  struct Surface {
    Size size{0, 0};
    HWND window = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ kept = nullptr;
  };

  Surface& At(int on) { return surfaces_[static_cast<std::size_t>(on)]; }
  HDC Dc(int on) { return At(on).window != nullptr ? GetDC(At(on).window) : At(on).dc; }
  void Release(int on, HDC dc) {
    if (At(on).window != nullptr) {
      ReleaseDC(At(on).window, dc);
    }
  }
  static HGDIOBJ Made(const Tool& tool, bool pen) {
    if (tool.stock >= 0) {
      return nullptr;
    }
    return pen ? static_cast<HGDIOBJ>(CreatePen(PS_SOLID, 1, tool.colour))
               : static_cast<HGDIOBJ>(CreateSolidBrush(tool.colour));
  }
  // Draws with the pen and brush selected, made for the call when they
  // are not stock objects.
  template <typename Draw>
  void Drawn(int on, const Tool& pen, const Tool& brush, Draw draw) {
    HDC dc = Dc(on);
    HGDIOBJ madePen = Made(pen, true);
    HGDIOBJ madeBrush = Made(brush, false);
    HGDIOBJ keptPen = SelectObject(dc, madePen != nullptr ? madePen : GetStockObject(pen.stock));
    HGDIOBJ keptBrush = SelectObject(dc, madeBrush != nullptr ? madeBrush : GetStockObject(brush.stock));
    draw(dc);
    SelectObject(dc, keptPen);
    SelectObject(dc, keptBrush);
    DeleteObject(madePen);
    DeleteObject(madeBrush);
    Release(on, dc);
  }

  std::vector<Surface> surfaces_;
};

// The same surfaces in the per-pixel model.
class ModelSurfaces {
 public:
  explicit ModelSurfaces(const std::vector<Size>& sizes) {
    for (const Size& size : sizes) {
      surfaces_.emplace_back(size.width, size.height);
    }
  }

  void Rectangle(int on, Tool pen, Tool brush, int left, int top, int right, int bottom) {
    pixel_model::Rectangle(At(on), PaintOf(pen), PaintOf(brush), left, top, right, bottom);
  }
  void Line(int on, Tool pen, int x0, int y0, int x1, int y1) { pixel_model::Line(At(on), PaintOf(pen), x0, y0, x1, y1); }
  void SetPixel(int on, int x, int y, COLORREF colour) { pixel_model::SetPixel(At(on), x, y, colour & 0xFFFFFF); }
  COLORREF GetPixel(int on, int x, int y) { return At(on).Holds(x, y) ? At(on).At(x, y) : CLR_INVALID; }
  void Copy(int to, int x, int y, int width, int height, int from, int sourceX, int sourceY) {
    pixel_model::BitBlt(At(to), x, y, width, height, At(from), sourceX, sourceY);
  }
  void HostFill(int window, COLORREF colour) { pixel_model::Fill(At(window), colour & 0xFFFFFF); }
  void HostResize(int window, int width, int height) { pixel_model::Resize(At(window), width, height); }
  std::vector<std::uint32_t> Pixels(int on) { return At(on).pixels; }
  void Settle() {}

 private:
  pixel_model::Surface& At(int on) { return surfaces_[static_cast<std::size_t>(on)]; }

  std::vector<pixel_model::Surface> surfaces_;
};

constexpr COLORREF kPen = 0x0000FF;
constexpr COLORREF kBrush = 0x00FF00;
constexpr COLORREF kGround = 0x123456;

// Paints every pixel of a surface in the ground colour, a pixel at a time,
// so that nothing waits on it.
template <typename Surfaces>
void Clear(Surfaces& surfaces, int on, Size size) {
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      surfaces.SetPixel(on, x, y, kGround);
    }
  }
}

constexpr Size kSmall{12, 9};

TEST(FastFills, RectanglesOfEverySizeAndClipMatchTheModel) {
  const int before = CountLiveSurfaceObjects();
  {
    SystemSurfaces system({kSmall}, 1);
    for (const Tool& pen : {Made(kPen), Stock(NULL_PEN)}) {
      for (const Tool& brush : {Made(kBrush), Stock(NULL_BRUSH)}) {
        for (int left = -3; left <= kSmall.width + 1; left += 2) {
          for (int top = -2; top <= kSmall.height; top += 3) {
            for (int w : {-2, 0, 1, 2, 3, 5, 8, 16, 40}) {
              for (int h : {-1, 1, 2, 3, 7, 20}) {
                ModelSurfaces model({kSmall});
                Clear(system, 0, kSmall);
                Clear(model, 0, kSmall);
                system.Rectangle(0, pen, brush, left, top, left + w, top + h);
                model.Rectangle(0, pen, brush, left, top, left + w, top + h);
                ASSERT_EQ(model.Pixels(0), system.Pixels(0))
                    << "(" << left << ", " << top << ") " << w << " x " << h << (pen.stock < 0 ? " pen" : "")
                    << (brush.stock < 0 ? " brush" : "");
              }
            }
          }
        }
      }
    }
    EXPECT_EQ(before + 2, CountLiveSurfaceObjects()) << "the bitmap and its context";
  }
  EXPECT_EQ(before, CountLiveSurfaceObjects());
}

TEST(FastFills, UprightAndLevelLinesMatchTheModel) {
  SystemSurfaces system({kSmall}, 1);
  for (bool level : {true, false}) {
    const int along = level ? kSmall.width : kSmall.height;
    const int across = level ? kSmall.height : kSmall.width;
    for (int a = -3; a <= along + 2; ++a) {
      for (int b = -3; b <= along + 2; ++b) {
        for (int at : {-1, 0, 4, across - 1, across}) {
          ModelSurfaces model({kSmall});
          Clear(system, 0, kSmall);
          Clear(model, 0, kSmall);
          const auto line = [&](auto& surfaces) {
            if (level) {
              surfaces.Line(0, Made(kPen), a, at, b, at);
            } else {
              surfaces.Line(0, Made(kPen), at, a, at, b);
            }
          };
          line(system);
          line(model);
          ASSERT_EQ(model.Pixels(0), system.Pixels(0))
              << (level ? "row " : "column ") << at << " from " << a << " to " << b;
        }
      }
    }
  }
}

// Two bitmaps and two windows of different sizes; bitmaps drawn on and
// copied into the windows, mostly as the views copy (the inner rectangle,
// again and again into a window nothing else touched), the host painting
// and resizing the windows between. Each window must end every copy as the
// model's, which copies every pixel every time.
TEST(ChangedOnlyCopies, LeaveWindowsExactlyAsFullCopiesWould) {
  const std::vector<Size> sizes = {kSmall, kSmall, kSmall, Size{kSmall.width + 3, kSmall.height - 2}};
  constexpr int kWindows = 2;  // the first window's number
  SystemSurfaces system(sizes, 2);
  ModelSurfaces model(sizes);
  for (int bitmap = 0; bitmap < 2; ++bitmap) {
    Clear(system, bitmap, kSmall);
    Clear(model, bitmap, kSmall);
  }
  std::mt19937 random(11);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int copies = 0;
  for (int step = 0; step < 4000; ++step) {
    const int bitmap = pick(0, 3) == 0 ? 1 : 0;
    const int window = kWindows + (pick(0, 4) == 0 ? 1 : 0);
    const int kind = pick(0, 9);
    const int x = pick(-2, kSmall.width), y = pick(-2, kSmall.height);
    const int w = pick(1, 5), h = pick(1, 5), dx = pick(-4, 4), dy = pick(-4, 4);
    const bool rectangle = pick(0, 1) == 0;
    const int px = pick(0, kSmall.width - 1), py = pick(0, kSmall.height - 1);
    const COLORREF colour = static_cast<COLORREF>(random() & 0xFFFFFF);
    const bool resize = pick(0, 5) == 0;
    const int rw = pick(kSmall.width - 3, kSmall.width + 3), rh = pick(kSmall.height - 3, kSmall.height + 3);
    const bool usual = pick(0, 4) != 0;
    const int cx = usual ? 1 : pick(-2, 3), cy = usual ? 1 : pick(-2, 3);
    const int cw = usual ? kSmall.width - 2 : pick(0, kSmall.width + 2);
    const int ch = usual ? kSmall.height - 2 : pick(0, kSmall.height + 2);
    const int sx = usual ? 1 : pick(-2, 3), sy = usual ? 1 : pick(-2, 3);
    const auto apply = [&](auto& surfaces) {
      switch (kind) {
        case 0:
        case 1:
        case 2:  // a drawing on a bitmap
          if (rectangle) {
            surfaces.Rectangle(bitmap, Made(kPen), Stock(WHITE_BRUSH), x, y, x + w, y + h);
          } else {
            surfaces.Line(bitmap, Made(kPen), x, y, x + dx, y + dy);
          }
          surfaces.SetPixel(bitmap, px, py, colour);
          break;
        case 3:  // the host paints a window
          surfaces.HostFill(window, colour);
          break;
        case 4:  // the host resizes a window now and then
          if (resize) {
            surfaces.HostResize(window, rw, rh);
          }
          break;
        default:  // a copy, mostly of the inner rectangle as the views copy it
          surfaces.Copy(window, cx, cy, cw, ch, bitmap, sx, sy);
          break;
      }
    };
    apply(system);
    apply(model);
    if (kind >= 5) {
      ASSERT_EQ(model.Pixels(window), system.Pixels(window)) << "after step " << step;
      ++copies;
    }
  }
  EXPECT_GT(copies, 1000);
}

// Random steps on a bitmap and its window, and now and then on a second
// bitmap and a second window: rectangles in every stock and made pen and
// brush, lines, pixels, the bitmap scrolled onto itself, copies between
// every kind of surface, clipped at every edge, and bursts of more
// rectangles than can wait at once. Sizes of one band, of several (2048
// wide: 32 rows a band) and of a copy large enough to stream into its
// window.
struct WaitingFillsCase {
  const char* name;
  int width;
  int height;
  int steps;
};

class WaitingFills : public ::testing::TestWithParam<WaitingFillsCase> {};

TEST_P(WaitingFills, EndAsTheModel) {
  const WaitingFillsCase& c = GetParam();
  // The bitmap, a second one, the bitmap's window and a second window.
  constexpr int kBitmap = 0;
  constexpr int kSecond = 1;
  constexpr int kWindow = 2;
  constexpr int kOther = 3;
  const std::vector<Size> sizes = {Size{c.width, c.height}, Size{c.width / 2 + 3, c.height / 2 + 2},
                                   Size{c.width, c.height}, Size{c.width - 3, c.height + 2}};
  const int before = CountLiveSurfaceObjects();
  {
    SystemSurfaces waiting(sizes, 2);
    SystemSurfaces direct(sizes, 2);
    ModelSurfaces model(sizes);
    std::mt19937 random(23);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const Tool pens[] = {Stock(BLACK_PEN), Stock(WHITE_PEN), Stock(NULL_PEN)};
    const Tool brushes[] = {Stock(GRAY_BRUSH), Stock(WHITE_BRUSH), Stock(NULL_BRUSH)};
    int copies = 0;
    for (int step = 0; step < c.steps; ++step) {
      // The same step on every set of surfaces, drawn from the same numbers.
      const int kind = pick(0, 24);
      const int x = pick(-4, c.width + 2), y = pick(-4, c.height + 2);
      const int w = pick(0, 9) == 0 ? pick(-c.width, 2 * c.width) : pick(-6, 12);
      const int h = pick(0, 9) == 0 ? pick(-c.height, 2 * c.height) : pick(-6, 70);
      const COLORREF colour = static_cast<COLORREF>(random() & 0xFFFFFF);
      const int pen = pick(0, 2), brush = pick(0, 2), made = pick(0, 2);
      const int scrollX = pick(-2, 2), scrollY = pick(-2, 2);
      const bool whole = pick(0, 3) != 0;
      const int sx = pick(-4, c.width + 2), sy = pick(-4, c.height + 2);
      const int either = pick(0, 1);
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
      const Tool stepPen = made == 0 ? Made(colour) : pens[pen];
      const Tool stepBrush = made == 1 ? Made(colour ^ 0x5A5A5A) : brushes[brush];
      const auto apply = [&](auto& surfaces) {
        if (kind < 14) {  // a rectangle in a stock or made pen and brush
          surfaces.Rectangle(kBitmap, stepPen, stepBrush, x, y, x + w, y + h);
        } else if (kind < 16) {  // a line: upright, level or slanted
          surfaces.Line(kBitmap, Made(colour), x, y, kind == 14 ? x : x + w, kind == 15 ? y : y + h);
        } else if (kind == 16) {
          surfaces.SetPixel(kBitmap, x, y, colour);
        } else if (kind == 17) {  // the bitmap scrolled onto itself
          surfaces.Copy(kBitmap, 0, scrollY, c.width, c.height, kBitmap, scrollX, 0);
        } else if (kind < 20) {  // into the window: mostly all of it, as the views copy
          surfaces.Copy(kWindow, whole ? 0 : x, whole ? 0 : y, whole ? c.width : w, whole ? c.height : h, kBitmap,
                        whole ? 0 : x, whole ? 0 : y);
        } else if (kind == 20) {
          for (const RECT& r : burst) {
            surfaces.Rectangle(kBitmap, Stock(BLACK_PEN), brushes[brush], r.left, r.top, r.right, r.bottom);
          }
          surfaces.HostFill(kWindow, colour);  // the host paints: the copy after it carries every pixel
          surfaces.Copy(kWindow, 0, 0, c.width, c.height, kBitmap, 0, 0);
        } else if (kind == 21) {  // straight onto a window
          const int on = either == 0 ? kWindow : kOther;
          if (made == 2) {
            surfaces.Line(on, Made(colour), x, y, x + w, y + h);
          } else {
            surfaces.Rectangle(on, stepPen, stepBrush, x, y, x + w, y + h);
          }
        } else if (kind == 22) {  // from one bitmap into the other
          surfaces.Copy(either == 0 ? kSecond : kBitmap, x, y, w, h, either == 0 ? kBitmap : kSecond, sx, sy);
        } else if (kind == 23) {  // from a window into a bitmap
          surfaces.Copy(either == 0 ? kBitmap : kSecond, x, y, w, h, kWindow, sx, sy);
        } else {  // from one window into the other
          surfaces.Copy(either == 0 ? kOther : kWindow, x, y, w, h, either == 0 ? kWindow : kOther, sx, sy);
        }
      };
      apply(waiting);
      apply(direct);
      direct.Settle();
      apply(model);
      if (kind >= 18) {
        ++copies;
        for (int window : {kWindow, kOther}) {
          ASSERT_EQ(model.Pixels(window), waiting.Pixels(window)) << "step " << step << ", window " << window;
          ASSERT_EQ(model.Pixels(window), direct.Pixels(window)) << "step " << step << ", window " << window;
        }
      }
      if (kind == 20) {  // after a burst, the bitmap too
        ASSERT_EQ(model.Pixels(kBitmap), waiting.Pixels(kBitmap)) << "step " << step;
      }
    }
    for (int on : {kBitmap, kSecond, kWindow, kOther}) {
      EXPECT_EQ(model.Pixels(on), waiting.Pixels(on)) << "surface " << on;
      EXPECT_EQ(model.Pixels(on), direct.Pixels(on)) << "surface " << on;
    }
    EXPECT_GT(copies, c.steps / 20);
  }
  EXPECT_EQ(before, CountLiveSurfaceObjects());
}

INSTANTIATE_TEST_SUITE_P(Sizes, WaitingFills,
                         ::testing::Values(WaitingFillsCase{"OneBand", 12, 9, 4000},
                                           WaitingFillsCase{"SeveralBands", 2048, 70, 1500},
                                           WaitingFillsCase{"StreamedCopies", 1101, 999, 120}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Frames drawn as the bar graph draws them: a background with no pen, then
// bars that mostly grow or shrink a little from frame to frame, and a copy
// of the inner area into the window; each window copied on into another
// every frame. Now and then something else happens: a pixel set or read
// on the bitmap, the host painting the window, a copy of another part or
// into another window, a background that does not cover the bars, or none,
// a bar left out for a few frames or another put in among them. Bars lie
// side by side, as the bar graph's, or share a column with the next; the
// background starts on the first row or lower, and covers the inner area
// to its last row and column, as the bar graph's, or stops short of them,
// leaving the bars' lowest rows and the last bar's inside outside it; the
// inner area lands in the window where the views put it, or moved. One
// set of surfaces is read after every drawing call, so its fills are drawn
// at once; the other's copies draw from its waiting fills, and a repeated
// copy redraws only where the fills differ from the last frame's. Both
// must match the model after every frame, and whenever a pixel is read.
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

TEST_P(RepeatedFrames, MatchTheModel) {
  const RepeatedFramesCase& c = GetParam();
  // The bitmap, its window, another window it is copied into now and
  // then, and a window the first is copied on into every frame: such a
  // copy carries only what the window's last copies changed.
  constexpr int kBitmap = 0;
  constexpr int kWindow = 1;
  constexpr int kOther = 2;
  constexpr int kMirror = 3;
  const Size size{c.width, c.height};
  const std::vector<Size> sizes = {size, size, size, size};
  const int before = CountLiveSurfaceObjects();
  {
    SystemSurfaces waiting(sizes, 1);
    SystemSurfaces direct(sizes, 1);
    ModelSurfaces model(sizes);
    std::mt19937 random(41);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Bar> bars;
    for (int x = 1; x + 3 < c.width; x += c.step) {
      bars.push_back(Bar{x, x + c.step + c.shared, pick(1, c.height - 1), c.height - 1,
                         static_cast<COLORREF>(random() & 0xFFFFFF), true, false});
      bars.back().homeLeft = x;
      bars.back().homeRight = x + c.step + c.shared;
    }
    for (int frame = 0; frame < c.frames; ++frame) {
      // This frame's changes, the same for every set of surfaces.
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
      COLORREF seen[3] = {0, 0, 0};  // a pixel read half-way through the bars, by each set
      // `settle`: reads the bitmap after every drawing call, which draws
      // what waits on it.
      const auto drawFrame = [&](auto& surfaces, bool settle, COLORREF& seenHere) {
        if (event == 7) {  // on the inner area's last row: under the background, or below one short of it
          surfaces.SetPixel(kBitmap, px, c.height - 2, 0xFEDCBA);
        }
        if (event == 8) {  // a draft of the frame, bars a row longer, read before the frame is drawn again
          surfaces.Rectangle(kBitmap, Stock(NULL_PEN), Stock(GRAY_BRUSH), 1, 1, c.width - c.groundShort,
                             c.height - c.groundShort);
          for (const Bar& bar : bars) {
            surfaces.Rectangle(kBitmap, Stock(BLACK_PEN), Stock(GRAY_BRUSH), bar.left, bar.top, bar.right,
                               bar.bottom + 1);
          }
          surfaces.GetPixel(kBitmap, 0, 0);
        }
        if (event == 9) {  // read, then a hollow frame over most of it copied out on its own
          surfaces.GetPixel(kBitmap, 0, 0);
          surfaces.Rectangle(kBitmap, Stock(BLACK_PEN), Stock(NULL_BRUSH), 1, 2, c.width - 1, c.height - 1);
          surfaces.Copy(kWindow, 1, 1, c.width - 2, c.height - 2, kBitmap, 1, 1);
        }
        if (ground != 0) {
          const Tool pen = Stock(c.groundOutlined ? BLACK_PEN : NULL_PEN);
          const Tool brush = Stock(ground == 2 ? WHITE_BRUSH : GRAY_BRUSH);
          if (ground == 1) {
            surfaces.Rectangle(kBitmap, pen, brush, 2, 3, c.width - 2, c.height / 2);
          } else {
            // Without a pen, one column and row short of its right and
            // bottom: to the inner area's last with no shortfall.
            surfaces.Rectangle(kBitmap, pen, brush, 1, c.groundTop, c.width - c.groundShort,
                               c.height - c.groundShort);
          }
          if (settle) {
            surfaces.Settle();
          }
        }
        for (std::size_t i = 0; i < bars.size(); ++i) {
          if (event == 1 && static_cast<int>(i) == at) {
            surfaces.SetPixel(kBitmap, px, py, 0xABCDEF);
          }
          if (event == 2 && static_cast<int>(i) == at) {
            seenHere = surfaces.GetPixel(kBitmap, px, py);
          }
          const Bar& bar = bars[i];
          if (bar.hiddenUntil > frame) {
            continue;
          }
          const Tool pen = Stock(bar.outlined ? BLACK_PEN : NULL_PEN);
          const Tool brush = bar.outlined && bar.hollow ? Stock(NULL_BRUSH) : Made(bar.colour);
          surfaces.Rectangle(kBitmap, pen, brush, bar.left, bar.top, bar.right, bar.bottom);
          if (settle) {
            surfaces.Settle();
          }
        }
        if (event == 3) {
          surfaces.HostFill(kWindow, 0x102030);  // the host paints
        }
        if (event == 4) {  // another part
          surfaces.Copy(kWindow, cx, cy, cw, ch, kBitmap, cx, cy);
        }
        if (event == 5) {  // into another window, and back to this one after
          surfaces.Copy(kOther, 1, 1, c.width - 2, c.height - 2, kBitmap, 1, 1);
        }
        // As the views copy, or moved.
        surfaces.Copy(kWindow, 1 + c.shiftX, 1 + c.shiftY, c.width - 2, c.height - 2, kBitmap, 1, 1);
        surfaces.Copy(kMirror, 0, 0, c.width, c.height, kWindow, 0, 0);
      };
      drawFrame(waiting, false, seen[0]);
      drawFrame(direct, true, seen[1]);
      drawFrame(model, false, seen[2]);
      for (int window : {kWindow, kMirror}) {
        ASSERT_EQ(model.Pixels(window), waiting.Pixels(window)) << "frame " << frame << ", window " << window;
        ASSERT_EQ(model.Pixels(window), direct.Pixels(window)) << "frame " << frame << ", window " << window;
      }
      ASSERT_EQ(seen[2], seen[0]) << "frame " << frame;
      ASSERT_EQ(seen[2], seen[1]) << "frame " << frame;
      if (event == 5) {
        ASSERT_EQ(model.Pixels(kOther), waiting.Pixels(kOther)) << "frame " << frame;
        ASSERT_EQ(model.Pixels(kOther), direct.Pixels(kOther)) << "frame " << frame;
      }
      if (event == 6) {
        ASSERT_EQ(model.Pixels(kBitmap), waiting.Pixels(kBitmap)) << "frame " << frame;
        ASSERT_EQ(model.Pixels(kBitmap), direct.Pixels(kBitmap)) << "frame " << frame;
      }
    }
    EXPECT_EQ(model.Pixels(kBitmap), waiting.Pixels(kBitmap));
    EXPECT_EQ(model.Pixels(kBitmap), direct.Pixels(kBitmap));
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
