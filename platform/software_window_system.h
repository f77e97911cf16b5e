// The software window system: device contexts, memory contexts, bitmaps,
// pens, brushes and a tick counter, for platforms without a native window
// system. The names, types and pixel rules are those the pictures rely on:
//
//  - Rectangle with a pen outlines columns left and right-1 and rows top
//    and bottom-1 and fills the inside with the brush; with the null pen it
//    fills columns left..right-2 and rows top..bottom-2 with the brush only.
//  - A line covers its start point but not its end point.
//  - A fresh memory context holds the stock black pen, the stock white
//    brush and a 1 x 1 stock bitmap; drawing is clipped to the surface of
//    the context (its selected bitmap, or the window's client area).
//  - BitBlt copies pixels; what lies outside the source or destination
//    surface is clipped away.
//
// Every handle is checked: a null, stale or wrong-kind handle makes an
// operation fail with its failure value and touch nothing.
//
// docs/window-system.md: how the calls reach the pixels, in the fast
// build and in the plain one.
#pragma once

#include <cstdint>

#include "surface_window.h"

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;

struct SurfaceDeviceContextObject;
struct SurfaceBitmapObject;
struct SurfacePenObject;
struct SurfaceBrushObject;
using HDC = SurfaceDeviceContextObject*;
using HBITMAP = SurfaceBitmapObject*;
using HPEN = SurfacePenObject*;
using HBRUSH = SurfaceBrushObject*;
using HGDIOBJ = void*;

struct RECT {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};
struct POINT {
  std::int32_t x;
  std::int32_t y;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF RGB(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// Device contexts of a window's client area.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
BOOL GetClientRect(HWND window, LPRECT rect);

// Memory contexts and the objects selected into contexts.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

// Drawing.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL BitBlt(HDC destination, int x, int y, int width, int height,
            HDC source, int sourceX, int sourceY, DWORD rasterOperation);

// The system tick counter, milliseconds.
DWORD GetTickCount();
