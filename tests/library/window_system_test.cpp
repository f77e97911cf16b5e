// The software window system: its pixel rules, its handle checks and its
// bookkeeping of live objects.
#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/brief_lock.h"
#include "platform/drawing_batch.h"
#include "platform/window_system.h"
#include "platform/surface_live_objects.h"
#include "support/pictures.h"

namespace {

using testing_support::ContextPicture;
using testing_support::Rows;
using testing_support::WindowPicture;

// The pictures in kDrawingCases must have this size: six rows of eight letters.
constexpr int kWidth = 8;
constexpr int kHeight = 6;

// A memory context on an 8 x 6 white bitmap, with a red pen and a blue
// brush selected; everything it made is deleted again at the end.
class Canvas {
 public:
  Canvas() {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, kWidth, kHeight);
    keptBitmap_ = SelectObject(dc_, bitmap_);
    // SelectObject returns what was selected before, so keptPen_ and keptBrush_ hold the context's
    // default pen and brush, not the white ones selected here.
    keptPen_ = SelectObject(dc_, GetStockObject(WHITE_PEN));
    keptBrush_ = SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    // A new bitmap is black. The white pen covers the last row and column, which the brush alone
    // would leave out, so the whole bitmap turns white.
    Rectangle(dc_, 0, 0, kWidth, kHeight);
    // Colours are written 0xBBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
    pen_ = CreatePen(PS_SOLID, 1, 0x0000FF);
    brush_ = CreateSolidBrush(0xFF0000);
    SelectObject(dc_, pen_);
    SelectObject(dc_, brush_);
  }
  ~Canvas() {
    // Everything is deselected first because DeleteObject refuses a pen or bitmap that is still
    // selected, and the leftover would show in the live object count.
    SelectObject(dc_, keptPen_);
    SelectObject(dc_, keptBrush_);
    SelectObject(dc_, keptBitmap_);
    DeleteObject(pen_);
    DeleteObject(brush_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  std::string Picture() const { return ContextPicture(dc_, kWidth, kHeight); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ keptBitmap_;
  HGDIOBJ keptPen_;
  HGDIOBJ keptBrush_;
};

// One drawing and the picture it must leave on a fresh Canvas. The name also becomes part of the
// test's name, so it must be unique and hold just letters, digits or underscores.
struct DrawingCase {
  const char* name;
  std::function<void(HDC)> draw;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument lookup and prints the name on a failure instead of the bytes
// of the struct.
void PrintTo(const DrawingCase& drawingCase, std::ostream* out) { *out << drawingCase.name; }

class DrawingRule : public ::testing::TestWithParam<DrawingCase> {};

// The inner block destroys the Canvas before the second count, so a drawing that leaves an object
// behind fails as well as one with wrong pixels.
TEST_P(DrawingRule, PaintsExactlyTheExpectedPixels) {
  const int liveBefore = CountLiveSurfaceObjects();
  {
    Canvas canvas;
    GetParam().draw(canvas.dc());
    EXPECT_EQ(Rows(GetParam().expected), canvas.Picture());
  }
  EXPECT_EQ(liveBefore, CountLiveSurfaceObjects());
}

// W is the white ground, R the red pen and B the blue brush of Canvas; a dot is black, g is grey
// and G is green.
const DrawingCase kDrawingCases[] = {
    {"RectangleWithPenOutlinesLastRowAndColumnInside",
     [](HDC dc) { Rectangle(dc, 1, 1, 6, 5); },
     {"WWWWWWWW",
      "WRRRRRWW",
      "WRBBBRWW",
      "WRBBBRWW",
      "WRRRRRWW",
      "WWWWWWWW"}},
    {"RectangleWithNullPenLeavesLastRowAndColumnOut",
     [](HDC dc) {
       // The right and bottom coordinates are exclusive, so with a pen the outline sits on column
       // 5 and row 4. Without a pen these stay unpainted as well, and the fill ends at column 4
       // and row 3.
       SelectObject(dc, GetStockObject(NULL_PEN));
       Rectangle(dc, 1, 1, 6, 5);
     },
     {"WWWWWWWW",
      "WBBBBWWW",
      "WBBBBWWW",
      "WBBBBWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
    {"RectangleWithNullBrushIsOutlineOnly",
     [](HDC dc) {
       SelectObject(dc, GetStockObject(NULL_BRUSH));
       Rectangle(dc, 0, 0, 4, 3);
     },
     {"RRRRWWWW",
      "RWWRWWWW",
      "RRRRWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
    {"RectangleWithSwappedCornersIsTheSame",
     [](HDC dc) { Rectangle(dc, 6, 5, 1, 1); },
     {"WWWWWWWW",
      "WRRRRRWW",
      "WRBBBRWW",
      "WRBBBRWW",
      "WRRRRRWW",
      "WWWWWWWW"}},
    {"RectangleOfNoHeightDrawsNothing",
     [](HDC dc) {
       // Top equals bottom here, so the rectangle holds no row even for the pen.
       Rectangle(dc, 1, 2, 6, 2);
       SelectObject(dc, GetStockObject(NULL_PEN));
       Rectangle(dc, 1, 3, 6, 4);  // one row less: nothing either
     },
     {"WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
    {"RectangleIsClippedToTheBitmap",
     [](HDC dc) {
       // The first rectangle shows its right and bottom outline on column 2 and row 2, since the
       // other two sides lie off the bitmap. The second shows its top and left sides and one blue
       // pixel at (7, 5).
       Rectangle(dc, -2, -2, 3, 3);
       Rectangle(dc, 6, 4, 12, 9);
     },
     {"BBRWWWWW",
      "BBRWWWWW",
      "RRRWWWWW",
      "WWWWWWWW",
      "WWWWWWRR",
      "WWWWWWRB"}},
    {"OnePixelRectangleWithAPenDrawsNothingButOneWideOnesDraw",
     [](HDC dc) {
       Rectangle(dc, 1, 1, 2, 2);
       Rectangle(dc, 3, 1, 4, 3);  // one column
       Rectangle(dc, 5, 1, 7, 2);  // one row
       // Once the corners are put in order this is the rectangle (0, 3) to (1, 4), which holds
       // pixel (0, 3) alone.
       Rectangle(dc, 1, 4, 0, 3);  // swapped: one pixel again
     },
     {"WWWWWWWW",
      "WWWRWRRW",
      "WWWRWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
    {"LineLeavesOutItsEndPoint",
     [](HDC dc) {
       // The first line paints columns 1 to 4. The second runs upwards and paints rows 5, 4 and 3,
       // so the pixel left out is the end of the direction drawn, not the larger coordinate.
       MoveToEx(dc, 1, 1, nullptr);
       LineTo(dc, 5, 1);
       MoveToEx(dc, 2, 5, nullptr);
       LineTo(dc, 2, 2);
     },
     {"WWWWWWWW",
      "WRRRRWWW",
      "WWWWWWWW",
      "WWRWWWWW",
      "WWRWWWWW",
      "WWRWWWWW"}},
    {"LinesChainFromTheLastEndPoint",
     [](HDC dc) {
       // LineTo moves the current position to its end point, so pixel (3, 0), left out by the
       // first line, is painted as the start of the second. Pixel (3, 3) stays white.
       MoveToEx(dc, 0, 0, nullptr);
       LineTo(dc, 3, 0);
       LineTo(dc, 3, 3);
       LineTo(dc, 3, 3);  // zero length: nothing
     },
     {"RRRRWWWW",
      "WWWRWWWW",
      "WWWRWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
    {"LinesAreClippedToTheBitmap",
     [](HDC dc) {
       MoveToEx(dc, 7, -3, nullptr);
       LineTo(dc, 7, 10);
       // Running from right to left off both sides still fills all eight columns of row 5.
       MoveToEx(dc, 20, 5, nullptr);
       LineTo(dc, -20, 5);
       MoveToEx(dc, 9, 0, nullptr);
       LineTo(dc, 9, 6);  // entirely beside the bitmap
     },
     {"WWWWWWWR",
      "WWWWWWWR",
      "WWWWWWWR",
      "WWWWWWWR",
      "WWWWWWWR",
      "RRRRRRRR"}},
    {"SlantedLineStepsDiagonally",
     [](HDC dc) {
       MoveToEx(dc, 0, 0, nullptr);
       LineTo(dc, 3, 3);
     },
     {"RWWWWWWW",
      "WRWWWWWW",
      "WWRWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
    {"NullPenDrawsNoLine",
     [](HDC dc) {
       SelectObject(dc, GetStockObject(NULL_PEN));
       MoveToEx(dc, 0, 0, nullptr);
       LineTo(dc, 7, 0);
     },
     {"WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
    {"SetPixelPaintsOnePixelInside",
     [](HDC dc) {
       EXPECT_EQ(0x00FF00u, SetPixel(dc, 0, 0, 0x00FF00));
       EXPECT_EQ(0x00FF00u, SetPixel(dc, 7, 5, 0xFF00FF00));  // the high byte is not a colour
       // Column 8 and row -1 are the first positions outside; the failed calls report CLR_INVALID
       // and paint nothing.
       EXPECT_EQ(CLR_INVALID, SetPixel(dc, 8, 0, 0x00FF00));
       EXPECT_EQ(CLR_INVALID, SetPixel(dc, 0, -1, 0x00FF00));
     },
     {"GWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWG"}},
    {"StockPensAndBrushesHaveTheirColours",
     [](HDC dc) {
       // A 3 x 3 rectangle is eight outline pixels around one brush pixel, so each of these
       // squares shows a pen and a brush at once.
       SelectObject(dc, GetStockObject(BLACK_PEN));
       SelectObject(dc, GetStockObject(GRAY_BRUSH));
       Rectangle(dc, 0, 0, 3, 3);
       SelectObject(dc, GetStockObject(WHITE_PEN));
       SelectObject(dc, GetStockObject(BLACK_BRUSH));
       Rectangle(dc, 3, 0, 6, 3);
     },
     {"...WWWWW",
      ".g.W.WWW",
      "...WWWWW",
      "WWWWWWWW",
      "WWWWWWWW",
      "WWWWWWWW"}},
};

// The third argument names each test after its case instead of its index, so a single case can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Pixels, DrawingRule, ::testing::ValuesIn(kDrawingCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Slanted lines, with the pixels that the platform's own GDI (as Wine
// implements it) draws for them.
TEST(SlantedLines, CoverThePlatformsPixels) {
  struct Case {
    POINT from;
    POINT to;
    std::vector<POINT> pixels;
  };
  // A position halfway between two pixels goes to the upper or the left one: from (0, 0) to (6,
  // 3), x = 1 lies at y = 0.5 and paints (1, 0). The reversed pairs paint the same pixels apart
  // from the ends, because the left-out end point changes sides.
  const Case cases[] = {
      {{0, 0}, {6, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {{0, 3}, {6, 0}, {{5, 0}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {0, 3}}},
      {{6, 3}, {0, 0}, {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}}},
      {{6, 0}, {0, 3}, {{5, 0}, {6, 0}, {3, 1}, {4, 1}, {1, 2}, {2, 2}}},
      {{0, 0}, {3, 6}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {{3, 0}, {0, 6}, {{3, 0}, {2, 1}, {2, 2}, {1, 3}, {1, 4}, {0, 5}}},
      {{0, 6}, {3, 0}, {{2, 1}, {2, 2}, {1, 3}, {1, 4}, {0, 5}, {0, 6}}},
      {{3, 6}, {0, 0}, {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}}},
      {{0, 1}, {2, 0}, {{1, 0}, {0, 1}}},
      {{2, 0}, {0, 1}, {{1, 0}, {2, 0}}},
      {{1, 0}, {0, 2}, {{1, 0}, {0, 1}}},
      {{0, 2}, {1, 0}, {{0, 1}, {0, 2}}},
      {{0, 5}, {7, 0}, {{5, 1}, {6, 1}, {4, 2}, {3, 3}, {1, 4}, {2, 4}, {0, 5}}},
      {{7, 5}, {0, 0}, {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 5}}},
      {{7, 0}, {4, 3}, {{7, 0}, {6, 1}, {5, 2}}},
      // Lines that start and end off the bitmap.
      {{-5, 9}, {20, -3}, {{13, 0}, {14, 0}, {11, 1}, {12, 1}, {9, 2}, {10, 2}, {7, 3}, {8, 3}, {5, 4}, {6, 4},
                           {3, 5}, {4, 5}, {1, 6}, {2, 6}, {0, 7}}},
      {{20, -3}, {-5, 9}, {{13, 0}, {14, 0}, {11, 1}, {12, 1}, {9, 2}, {10, 2}, {7, 3}, {8, 3}, {5, 4}, {6, 4},
                           {3, 5}, {4, 5}, {1, 6}, {2, 6}, {0, 7}}},
      {{-100, 50}, {100, -40}, {{10, 0}, {11, 0}, {12, 0}, {8, 1}, {9, 1}, {6, 2}, {7, 2}, {4, 3}, {5, 3}, {2, 4},
                                {3, 4}, {0, 5}, {1, 5}}},
  };
  for (const Case& c : cases) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 8);
    HGDIOBJ keptBitmap = SelectObject(dc, bitmap);
    HGDIOBJ keptPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, c.from.x, c.from.y, nullptr);
    // For lines from outside, the slope must come from the true end points, not from clipped ones:
    // from (-5, 9) to (20, -3), column 0 lies at y = 9 - 5 * 12 / 25 = 6.6 and paints (0, 7).
    LineTo(dc, c.to.x, c.to.y);
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        // The bitmap starts black and the pen is white, so the white pixels are exactly those of
        // the line.
        if (GetPixel(dc, x, y) == 0xFFFFFF) {
          drawn.emplace_back(x, y);
        }
      }
    }
    std::vector<std::pair<int, int>> expected;
    for (const POINT& p : c.pixels) {
      expected.emplace_back(p.x, p.y);
    }
    // Sorting by row and then by column gives the order of the scan above, so comparing the
    // vectors compares the sets of pixels whatever order a case lists them in.
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    EXPECT_EQ(expected, drawn) << "(" << c.from.x << ", " << c.from.y << ") to (" << c.to.x << ", " << c.to.y << ")";
    SelectObject(dc, keptPen);
    SelectObject(dc, keptBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

TEST(MemoryContext, StartsWithTheStockBlackPenWhiteBrushAndAOnePixelBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The defaults are read through SelectObject, which returns the object it replaces.
  EXPECT_EQ(GetStockObject(BLACK_PEN), SelectObject(dc, GetStockObject(WHITE_PEN)));
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), SelectObject(dc, GetStockObject(GRAY_BRUSH)));
  EXPECT_NE(CLR_INVALID, GetPixel(dc, 0, 0));
  EXPECT_EQ(CLR_INVALID, GetPixel(dc, 1, 0));
  EXPECT_EQ(CLR_INVALID, GetPixel(dc, 0, 1));
  DeleteDC(dc);
}

TEST(CompatibleBitmap, HasTheRequestedSizeAndStartsBlack) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 5, 3);
  HGDIOBJ kept = SelectObject(dc, bitmap);
  EXPECT_EQ(Rows({".....", ".....", "....."}), ContextPicture(dc, 5, 3));
  // Column 5 and row 3 are the first ones outside a 5 x 3 bitmap, so these two reads prove its
  // exact size.
  EXPECT_EQ(CLR_INVALID, GetPixel(dc, 5, 0));
  EXPECT_EQ(CLR_INVALID, GetPixel(dc, 0, 3));
  SelectObject(dc, kept);
  DeleteObject(bitmap);
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, -1, 3));
  // Without a context there is nothing for the bitmap to be compatible with, so the call fails
  // although the size is fine.
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(nullptr, 5, 3));
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, 1 << 14, 1 << 14));  // beyond the size limit
  DeleteDC(dc);
}

// A window of 6 x 5 painted yellow and a 6 x 5 bitmap that holds a green
// square with a blue centre, copied with BitBlt.
class BlitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateSurfaceWindow(6, 5);
    FillSurfaceWindow(window_, 0x00FFFF);
    memory_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(memory_, 6, 5);
    kept_ = SelectObject(memory_, bitmap_);
    HGDIOBJ pen = SelectObject(memory_, GetStockObject(NULL_PEN));
    HBRUSH green = CreateSolidBrush(0x00FF00);
    HGDIOBJ brush = SelectObject(memory_, green);
    // With the null pen the last row and column are left out, so 7 and 6 are needed to fill all of
    // the 6 x 5 bitmap.
    Rectangle(memory_, 0, 0, 7, 6);
    // The brush has to leave the context before it can be deleted.
    SelectObject(memory_, brush);
    DeleteObject(green);
    SelectObject(memory_, pen);
    // The blue pixel marks a known source position, so a copy with a wrong offset shows in the
    // picture.
    SetPixel(memory_, 2, 2, 0xFF0000);
  }
  void TearDown() override {
    // The bitmap is swapped out before its deletion, which fails while a context holds it.
    SelectObject(memory_, kept_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
    DestroySurfaceWindow(window_);
    // The count covers the whole process, so it reaches zero just when this test and those before
    // it gave everything back.
    EXPECT_EQ(0, CountLiveSurfaceObjects());
  }
  // Copies from the memory bitmap to the window and returns the window's picture. BitBlt must
  // report success here, which also holds for copies that clipping or an empty size reduces to
  // nothing.
  std::string BlitAndShow(int x, int y, int width, int height, int sourceX, int sourceY) {
    HDC windowDc = GetDC(window_);
    EXPECT_EQ(TRUE, BitBlt(windowDc, x, y, width, height, memory_, sourceX, sourceY, SRCCOPY));
    ReleaseDC(window_, windowDc);
    return WindowPicture(window_);
  }

  HWND window_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ kept_ = nullptr;
};

// The blue pixel at (2, 2) stays at (2, 2) because source and destination start at the same
// corner.
TEST_F(BlitFixture, CopiesTheInnerRectangleFromOneOne) {
  EXPECT_EQ(Rows({"YYYYYY",
                  "YGGGGY",
                  "YGBGGY",
                  "YGGGGY",
                  "YYYYYY"}),
            BlitAndShow(1, 1, 4, 3, 1, 1));
}

// Of the 10 x 10 pixels asked for, columns 3 to 5 and rows 3 to 4 lie in the window. The blue
// pixel would land on (5, 5), one row below it.
TEST_F(BlitFixture, ClipsToTheDestinationWindow) {
  EXPECT_EQ(Rows({"YYYYYY",
                  "YYYYYY",
                  "YYYYYY",
                  "YYYGGG",
                  "YYYGGG"}),
            BlitAndShow(3, 3, 10, 10, 0, 0));
}

// From (2, 2) the bitmap has four columns and three rows left, so the rest of the 6 x 5 area keeps
// the window's yellow. The blue pixel moves to (0, 0).
TEST_F(BlitFixture, LeavesPixelsWhoseSourceLiesOffTheBitmap) {
  EXPECT_EQ(Rows({"BGGGYY",
                  "GGGGYY",
                  "GGGGYY",
                  "YYYYYY",
                  "YYYYYY"}),
            BlitAndShow(0, 0, 6, 5, 2, 2));
}

TEST_F(BlitFixture, CopiesNothingForAnEmptyOrNegativeSizeOrAnotherOperation) {
  const std::string untouched = WindowPicture(window_);
  EXPECT_EQ(untouched, BlitAndShow(1, 1, 0, 3, 1, 1));
  EXPECT_EQ(untouched, BlitAndShow(1, 1, -2, -2, 1, 1));
  HDC windowDc = GetDC(window_);
  // An operation other than SRCCOPY is refused with FALSE, unlike an empty size, which succeeds
  // and copies nothing.
  EXPECT_EQ(FALSE, BitBlt(windowDc, 0, 0, 6, 5, memory_, 0, 0, 0x00EE0086));
  ReleaseDC(window_, windowDc);
  EXPECT_EQ(untouched, WindowPicture(window_));
}

TEST(WindowContext, DrawsStraightIntoTheClientAreaAndIsClippedToIt) {
  HWND window = CreateSurfaceWindow(4, 3);
  HDC dc = GetDC(window);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, -1, 1, nullptr);
  LineTo(dc, 10, 1);
  // The odd starting values show that GetClientRect writes all four fields, including the zeros.
  RECT client{9, 9, 9, 9};
  EXPECT_EQ(TRUE, GetClientRect(window, &client));
  EXPECT_EQ(0, client.left);
  EXPECT_EQ(0, client.top);
  EXPECT_EQ(4, client.right);
  EXPECT_EQ(3, client.bottom);
  EXPECT_EQ(1, ReleaseDC(window, dc));
  EXPECT_EQ(Rows({"....", "WWWW", "...."}), WindowPicture(window));
  DestroySurfaceWindow(window);
}

TEST(Handles, NullStaleAndWrongKindHandlesFailAndTouchNothing) {
  HWND window = CreateSurfaceWindow(3, 3);
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);
  HPEN stalePen = CreatePen(PS_SOLID, 1, 0x0000FF);
  // The checks below need handles that are certainly dead, so a failed deletion ends the test
  // here.
  ASSERT_EQ(TRUE, DeleteObject(stalePen));
  HDC staleDc = CreateCompatibleDC(nullptr);
  ASSERT_EQ(TRUE, DeleteDC(staleDc));
  HWND staleWindow = CreateSurfaceWindow(2, 2);
  DestroySurfaceWindow(staleWindow);
  // The calls from here on must fail without creating or freeing anything, so this count has to be
  // the same after them.
  const int live = CountLiveSurfaceObjects();

  // Null handles.
  EXPECT_EQ(nullptr, GetDC(nullptr));
  EXPECT_EQ(nullptr, SelectObject(nullptr, pen));
  EXPECT_EQ(nullptr, SelectObject(dc, nullptr));
  EXPECT_EQ(FALSE, DeleteObject(nullptr));
  EXPECT_EQ(FALSE, DeleteDC(nullptr));
  EXPECT_EQ(FALSE, Rectangle(nullptr, 0, 0, 2, 2));
  EXPECT_EQ(FALSE, LineTo(nullptr, 2, 2));
  EXPECT_EQ(FALSE, BitBlt(nullptr, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(nullptr, GetSurfaceWindowPixels(nullptr, nullptr, nullptr));
  // The sevens show that a failed GetClientRect leaves the caller's rectangle alone.
  RECT rect{7, 7, 7, 7};
  EXPECT_EQ(FALSE, GetClientRect(nullptr, &rect));
  EXPECT_EQ(7, rect.right);

  // Stale handles.
  EXPECT_EQ(nullptr, SelectObject(dc, stalePen));
  // Deleting twice reports failure the second time, as the handle no longer names an object.
  EXPECT_EQ(FALSE, DeleteObject(stalePen));
  EXPECT_EQ(FALSE, DeleteDC(staleDc));
  EXPECT_EQ(nullptr, SelectObject(staleDc, pen));
  EXPECT_EQ(nullptr, GetDC(staleWindow));
  EXPECT_EQ(nullptr, GetSurfaceWindowPixels(staleWindow, nullptr, nullptr));
  EXPECT_EQ(FALSE, GetClientRect(staleWindow, &rect));

  // Wrong kinds.
  EXPECT_EQ(nullptr, SelectObject(dc, dc));
  // The handle types differ at compile time, so a cast is needed to pass a live handle of the
  // wrong kind and reach the check made at run time.
  EXPECT_EQ(nullptr, SelectObject(reinterpret_cast<HDC>(pen), pen));
  EXPECT_EQ(FALSE, DeleteObject(dc));
  EXPECT_EQ(FALSE, DeleteDC(reinterpret_cast<HDC>(pen)));
  EXPECT_EQ(nullptr, GetDC(reinterpret_cast<HWND>(dc)));
  EXPECT_EQ(nullptr, GetSurfaceWindowPixels(reinterpret_cast<HWND>(pen), nullptr, nullptr));
  EXPECT_EQ(0, ReleaseDC(window, dc));  // a memory context is not released
  EXPECT_EQ(nullptr, GetStockObject(-1));
  EXPECT_EQ(nullptr, GetStockObject(99));

  // The surviving objects still work.
  EXPECT_EQ(live, CountLiveSurfaceObjects());
  // Getting the default black pen back shows that the failed selections above changed nothing in
  // the context.
  EXPECT_EQ(GetStockObject(BLACK_PEN), SelectObject(dc, pen));
  EXPECT_EQ(FALSE, DeleteObject(pen)) << "a selected pen is not deleted";
  SelectObject(dc, GetStockObject(BLACK_PEN));
  EXPECT_EQ(TRUE, DeleteObject(pen));
  EXPECT_EQ(TRUE, DeleteDC(dc));
  DestroySurfaceWindow(window);
  EXPECT_EQ(0, CountLiveSurfaceObjects());
}

// Stock objects are shared, so DeleteObject reports success but leaves them alone: the same index
// gives the same handle, and that handle can still be selected.
TEST(Handles, StockObjectsSurviveDeletion) {
  for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                    WHITE_PEN, BLACK_PEN, NULL_PEN}) {
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(nullptr, stock);
    EXPECT_EQ(TRUE, DeleteObject(stock));
    EXPECT_EQ(stock, GetStockObject(index));
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(nullptr, SelectObject(dc, stock)) << "stock object " << index;
    DeleteDC(dc);
  }
  EXPECT_EQ(0, CountLiveSurfaceObjects());
}

TEST(Handles, ABitmapIsSelectedIntoOneContextAtATime) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(first, 2, 2);
  // After this, kept holds the one-pixel bitmap that the first context started with, and no
  // context has it selected.
  HGDIOBJ kept = SelectObject(first, bitmap);
  EXPECT_NE(nullptr, kept);
  EXPECT_EQ(nullptr, SelectObject(second, bitmap));
  EXPECT_EQ(FALSE, DeleteObject(bitmap));
  HWND window = CreateSurfaceWindow(1, 1);
  HDC windowDc = GetDC(window);
  // Since kept is free at this point, the refusal comes from the window context, not from the rule
  // of one context at a time.
  EXPECT_EQ(nullptr, SelectObject(windowDc, kept)) << "a window context has no bitmap to swap";
  ReleaseDC(window, windowDc);
  DestroySurfaceWindow(window);
  SelectObject(first, kept);
  // The same call failed above; it succeeds now because the first context has given the bitmap up.
  EXPECT_NE(nullptr, SelectObject(second, bitmap));
  DeleteDC(second);  // deselects the bitmap, does not delete it
  EXPECT_EQ(TRUE, DeleteObject(bitmap));
  DeleteDC(first);
}

TEST(LiveObjects, CountsContextsBitmapsPensAndBrushesButNotWindowsOrStock) {
  const int before = CountLiveSurfaceObjects();
  HWND window = CreateSurfaceWindow(2, 2);
  GetStockObject(GRAY_BRUSH);
  EXPECT_EQ(before, CountLiveSurfaceObjects());
  HDC windowDc = GetDC(window);
  HDC memory = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, 2, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HBRUSH brush = CreateSolidBrush(0);
  // The five are the window context, the memory context, the bitmap, the pen and the brush; the
  // window and the stock brush add nothing.
  EXPECT_EQ(before + 5, CountLiveSurfaceObjects());
  ReleaseDC(window, windowDc);
  DeleteDC(memory);
  DeleteObject(bitmap);
  DeleteObject(pen);
  DeleteObject(brush);
  EXPECT_EQ(before, CountLiveSurfaceObjects());
  DestroySurfaceWindow(window);
}

TEST(SurfaceWindow, IsBlackAndRefusesNegativeSizes) {
  EXPECT_EQ(nullptr, CreateSurfaceWindow(-1, 4));
  EXPECT_EQ(nullptr, CreateSurfaceWindow(4, -1));
  HWND empty = CreateSurfaceWindow(0, 0);
  ASSERT_NE(nullptr, empty);
  int width = -1;
  int height = -1;
  // Even an empty window gives a pointer that is not null, so callers can tell it from a handle
  // that is not valid.
  EXPECT_NE(nullptr, GetSurfaceWindowPixels(empty, &width, &height));
  EXPECT_EQ(0, width);
  EXPECT_EQ(0, height);
  DestroySurfaceWindow(empty);
  HWND window = CreateSurfaceWindow(3, 2);
  EXPECT_EQ(Rows({"...", "..."}), WindowPicture(window));
  DestroySurfaceWindow(window);
}

// No side longer than the window system's limit, even of an empty window:
// the views' coordinates stay inside 32 bits for every size that is made.
TEST(SurfaceWindow, RefusesSidesPastTheLimit) {
  struct Size {
    int width;
    int height;
    bool made;
  };
  // The limit applies to each side and not to the area: one past it is refused even when the other
  // side is 0 and the window would hold no pixels.
  for (const Size& size : {Size{SURFACE_WINDOW_MAX_SIDE, 1, true}, Size{1, SURFACE_WINDOW_MAX_SIDE, true},
                           Size{SURFACE_WINDOW_MAX_SIDE, 0, true}, Size{SURFACE_WINDOW_MAX_SIDE + 1, 0, false},
                           Size{0, SURFACE_WINDOW_MAX_SIDE + 1, false}, Size{INT_MAX, 0, false}, Size{0, INT_MAX, false},
                           Size{INT_MAX, INT_MAX, false}}) {
    HWND window = CreateSurfaceWindow(size.width, size.height);
    EXPECT_EQ(size.made, window != nullptr) << size.width << " x " << size.height;
    // For the refused sizes this call gets a null handle.
    DestroySurfaceWindow(window);
  }
  HWND window = CreateSurfaceWindow(3, 2);
  // The new area would be empty, so it is the width alone that makes the resize fail.
  ResizeSurfaceWindow(window, SURFACE_WINDOW_MAX_SIDE + 1, 0);
  int width = 0;
  GetSurfaceWindowPixels(window, &width, nullptr);
  EXPECT_EQ(3, width) << "a resize past the limit changes nothing";
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, SURFACE_WINDOW_MAX_SIDE + 1, 1));
  EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, 1, INT_MAX));
  DeleteDC(memory);
  ReleaseDC(window, dc);
  DestroySurfaceWindow(window);
  EXPECT_EQ(0, CountLiveSurfaceObjects());
}

TEST(SurfaceWindow, ResizeKeepsTheOverlapAndBlackensTheRest) {
  HWND window = CreateSurfaceWindow(3, 2);
  FillSurfaceWindow(window, 0x0000FF);
  ResizeSurfaceWindow(window, 4, 3);
  EXPECT_EQ(Rows({"RRR.", "RRR.", "...."}), WindowPicture(window));
  // Shrinking keeps the top left corner, here two red pixels of the first row.
  ResizeSurfaceWindow(window, 2, 1);
  EXPECT_EQ(Rows({"RR"}), WindowPicture(window));
  ResizeSurfaceWindow(window, -1, 5);  // refused: nothing changes
  EXPECT_EQ(Rows({"RR"}), WindowPicture(window));
  DestroySurfaceWindow(window);
}

TEST(SurfaceWindow, CopyPixelsGivesTheWholeAreaOrAsksForMoreRoom) {
  HWND window = CreateSurfaceWindow(3, 2);
  FillSurfaceWindow(window, 0x0000FF);
  HDC dc = GetDC(window);
  SetPixel(dc, 2, 1, 0x00FF00);
  ReleaseDC(window, dc);
  // The sevens reveal a partial copy: after the call with too little room all six must still be
  // there.
  std::vector<std::uint32_t> buffer(6, 7);
  int width = 0;
  int height = 0;
  // The call still fills in width and height, so a caller can learn the size and the room needed
  // from one failed attempt.
  EXPECT_EQ(6, CopySurfaceWindowPixels(window, buffer.data(), 5, &width, &height)) << "too small: asks for 6";
  EXPECT_EQ(std::vector<std::uint32_t>(6, 7), buffer) << "nothing copied into a buffer too small";
  EXPECT_EQ(3, width);
  EXPECT_EQ(2, height);
  EXPECT_EQ(6, CopySurfaceWindowPixels(window, buffer.data(), 6, nullptr, nullptr));
  // Pixels come row by row from the top, so the green one at (2, 1) is at index 1 * 3 + 2 = 5.
  EXPECT_EQ((std::vector<std::uint32_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF00}), buffer);
  EXPECT_EQ(6, CopySurfaceWindowPixels(window, nullptr, 0, nullptr, nullptr)) << "a size query";
  // A null buffer is accepted as a query when the room given is 0; claiming room for 6 makes it an
  // error.
  EXPECT_EQ(-1, CopySurfaceWindowPixels(window, nullptr, 6, nullptr, nullptr));
  EXPECT_EQ(-1, CopySurfaceWindowPixels(reinterpret_cast<HWND>(dc), buffer.data(), 6, nullptr, nullptr));
  DestroySurfaceWindow(window);
  EXPECT_EQ(-1, CopySurfaceWindowPixels(window, buffer.data(), 6, nullptr, nullptr)) << "a stale handle";
}

TEST(SurfaceWindow, ContextsOutlivingTheirWindowDrawNothingAndCanBeReleased) {
  HWND window = CreateSurfaceWindow(3, 3);
  HDC dc = GetDC(window);
  DestroySurfaceWindow(window);
  // The context is still a valid handle, so Rectangle succeeds without painting, while SetPixel
  // has no pixel to set and says so.
  EXPECT_EQ(TRUE, Rectangle(dc, 0, 0, 3, 3));
  EXPECT_EQ(CLR_INVALID, SetPixel(dc, 0, 0, 0));
  // The context outlives its window as an object of its own and stays in the live count until it
  // is released.
  EXPECT_EQ(1, ReleaseDC(window, dc));
  EXPECT_EQ(0, CountLiveSurfaceObjects());
}

// Counts up before returning, so a start value of 41 gives 42 on the first call. The context
// pointer carries the counter.
std::uint32_t CountingTicks(void* context) { return ++*static_cast<std::uint32_t*>(context); }

TEST(TickCount, FollowsTheHostsSourceUntilItIsRemoved) {
  std::uint32_t ticks = 41;
  SetTickCountSource(&CountingTicks, &ticks);
  EXPECT_EQ(42u, GetTickCount());
  EXPECT_EQ(43u, GetTickCount());
  // A null function removes the source whatever context comes with it, and GetTickCount goes back
  // to real time.
  SetTickCountSource(nullptr, &ticks);
  const DWORD first = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const DWORD later = GetTickCount();
  // The unsigned difference stays right even if the counter wraps between the two calls. Asking
  // for 15 of the 20 milliseconds leaves room for a coarse clock.
  EXPECT_GE(static_cast<DWORD>(later - first), 15u);
  // The counter still stands at 43, so the removed source was not called again.
  EXPECT_EQ(43u, ticks);
}

// One thread creates, resizes and destroys windows and fills the shown one while the other makes,
// selects and deletes drawing objects, so both change the handle tables at once. Lost or doubled
// entries would show as a wrong count at the end.
TEST(Concurrency, HostCallsOnOneThreadAndDrawingOnAnotherKeepTheTablesSound) {
  std::atomic<bool> stop{false};
  HWND shown = CreateSurfaceWindow(16, 16);
  std::thread host([&] {
    while (!stop.load()) {
      HWND window = CreateSurfaceWindow(8, 8);
      FillSurfaceWindow(shown, 0x00FFFF);
      ResizeSurfaceWindow(window, 9, 7);
      GetSurfaceWindowPixels(shown, nullptr, nullptr);
      DestroySurfaceWindow(window);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    HDC windowDc = GetDC(shown);
    HDC memory = CreateCompatibleDC(windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, 16, 16);
    HGDIOBJ kept = SelectObject(memory, bitmap);
    HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);
    HGDIOBJ keptPen = SelectObject(memory, pen);
    Rectangle(memory, 0, 0, 16, 16);
    BitBlt(windowDc, 0, 0, 16, 16, memory, 0, 0, SRCCOPY);
    SelectObject(memory, keptPen);
    DeleteObject(pen);
    SelectObject(memory, kept);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(shown, windowDc);
  }
  stop.store(true);
  // The host uses the shown window until it ends, so it is joined before that window is destroyed.
  host.join();
  DestroySurfaceWindow(shown);
  EXPECT_EQ(0, CountLiveSurfaceObjects());
}

// Paints rows top .. bottom - 1 of the window's 16 columns in the colour.
void PaintRows(HWND window, int top, int bottom, COLORREF colour) {
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ keptBrush = SelectObject(dc, brush);
  HGDIOBJ keptPen = SelectObject(dc, GetStockObject(NULL_PEN));
  // The null pen leaves the last row and column out, so 17 covers columns 0 to 15 and bottom + 1
  // ends the fill on row bottom - 1.
  Rectangle(dc, 0, top, 17, bottom + 1);
  SelectObject(dc, keptPen);
  SelectObject(dc, keptBrush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

// A drawing batch is one turn at the window system: a host copying the
// window on another thread sees each batch's drawing whole or not at all,
// also when a batch of the same thread starts and ends inside it.
TEST(Concurrency, AHostSeesEveryDrawingBatchWholeOrNotAtAll) {
  HWND shown = CreateSurfaceWindow(16, 12);
  std::atomic<bool> stop{false};
  std::atomic<long> mixed{0};
  std::atomic<long> copies{0};
  std::thread host([&] {
    std::vector<std::uint32_t> pixels(16 * 12);
    while (!stop.load()) {
      CopySurfaceWindowPixels(shown, pixels.data(), static_cast<long>(pixels.size()), nullptr, nullptr);
      copies.fetch_add(1);
      // A batch paints the whole window in one colour, so any pixel that differs from the first
      // means the copy caught a batch half done. The black window before the first batch counts as
      // whole too.
      if (std::any_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != pixels[0]; })) {
        mixed.fetch_add(1);
      }
    }
  });
  // The loop runs on past 3000 batches until the host has made 100 copies, because without copies
  // the test would pass having observed nothing.
  for (int i = 0; i < 3000 || copies.load() < 100; ++i) {
    // The factor runs from 1 to 64, so neighbouring batches differ in colour and none is black.
    // The largest, 0x010203 * 64 = 0x4080C0, still fits in three bytes.
    const COLORREF colour = static_cast<COLORREF>(0x010203 * (i % 64 + 1));
    // The batch ends with the loop body, which gives the host its chance to copy between two
    // iterations.
    const surface::DrawingBatch batch;
    PaintRows(shown, 0, 4, colour);
    {
      // When this inner batch ends, the outer one must keep the turn; otherwise the host could
      // copy the window while rows 8 to 11 still have the previous colour.
      const surface::DrawingBatch inner;
      PaintRows(shown, 4, 8, colour);
    }
    PaintRows(shown, 8, 12, colour);
  }
  stop.store(true);
  host.join();
  EXPECT_EQ(0, mixed.load());
  DestroySurfaceWindow(shown);
  EXPECT_EQ(0, CountLiveSurfaceObjects());
}

// The window system's lock lets one thread in at a time, whether a waiter
// gets it while checking awake or after sleeping: threads that each add to
// a plain count under it, taking it in turns and at once, lose no addition.
TEST(Concurrency, TheLockLetsOneThreadInAtATime) {
  surface::BriefLock lock;
  // A plain variable on purpose: with two threads inside the lock, both could read the same value
  // and one addition would be lost, which an atomic counter would hide.
  long count = 0;
  constexpr int kThreads = 4;
  constexpr int kTurns = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it; the lock and the count
    // are shared by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTurns; ++i) {
        const std::lock_guard<surface::BriefLock> turn(lock);
        const long seen = count;
        // True 20 times in each thread, at a different turn number for each one: thread 2 yields
        // at turns 2, 1002, 2002 and so on.
        if (i % 1000 == t) {
          std::this_thread::yield();  // a long turn, so that a waiter sleeps
        }
        // Reading and writing are separate steps with the possible yield between them, which
        // widens the gap in which a second thread inside the lock would do damage.
        count = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Four threads of 20000 turns must give 80000; the product is computed as long, the type of the
  // counter.
  EXPECT_EQ(long{kThreads} * kTurns, count);
}

}  // namespace
