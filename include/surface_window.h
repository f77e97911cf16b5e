/*
 * surface_window.h - the software window system's host interface.
 *
 * Where there is no native window system, the analyzer draws into windows
 * of this software window system: each window's client area is a plain
 * 32-bit pixel surface that the host creates, paints, reads and destroys
 * through the functions below. Pixels are 0x00BBGGRR values (red in the low
 * byte), stored row by row from the top-left corner.
 *
 * These functions take the window system's one lock, so a host may call
 * them from another thread than the one that feeds the analyzer (a UI
 * thread presenting the pixels, say).
 */
#ifndef SURFACE_WINDOW_H
#define SURFACE_WINDOW_H

#include <stdint.h>

#if defined(_WIN32)
#error "surface_window.h is the stand-in for a missing window system; on Windows use <windows.h>"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A window handle; opaque, never dereferenced. Null is no window. */
typedef struct SurfaceWindowObject* SurfaceWindowHandle;

/* A colour as 0x00BBGGRR. */
typedef uint32_t SurfaceColour;

/* The window system's own names for the two, as the platform spells them.
 * A host that has names of its own for them (a toolkit's, or the
 * platform's from another header) defines SURFACE_WINDOW_NO_WINDOWS_NAMES
 * before including this header and uses the two names above. */
#if !defined(SURFACE_WINDOW_NO_WINDOWS_NAMES) && !defined(SURFACE_WINDOW_WINDOWS_NAMES_DEFINED)
#define SURFACE_WINDOW_WINDOWS_NAMES_DEFINED 1
typedef SurfaceWindowHandle HWND;
typedef SurfaceColour COLORREF;
#endif

#if defined(SPECTRUM_ANALYZER_BUILDING)
#define SURFACE_WINDOW_API __attribute__((visibility("default")))
#else
#define SURFACE_WINDOW_API
#endif

/* The longest side of a window or bitmap, in pixels, as real window
 * systems cap them. */
#define SURFACE_WINDOW_MAX_SIDE 32767

/* Makes a window whose client area is clientWidth x clientHeight pixels,
 * all black. Returns null for a negative size, a side longer than
 * SURFACE_WINDOW_MAX_SIDE, more than 2^26 pixels, or when memory runs out. */
SURFACE_WINDOW_API SurfaceWindowHandle CreateSurfaceWindow(int clientWidth, int clientHeight);

/* Changes the client area's size. Pixels inside both the old and the new
 * area are kept; new ones are black. A bad handle, or a size
 * CreateSurfaceWindow would refuse, changes nothing. */
SURFACE_WINDOW_API void ResizeSurfaceWindow(SurfaceWindowHandle window, int clientWidth, int clientHeight);

/* Paints the whole client area in one colour, as a host's own painting. */
SURFACE_WINDOW_API void FillSurfaceWindow(SurfaceWindowHandle window, SurfaceColour colour);

/* Copies the client area's pixels, row-major, into buffer, which holds
 * capacity pixels, under the window system's lock: the copy is one whole
 * frame even while another thread feeds the analyzer. width and height
 * (either may be null) receive the size. Returns the number of pixels the
 * client area has (width x height); when that is more than capacity,
 * nothing is copied and the caller asks again with a larger buffer.
 * Returns -1 for a bad handle or a null buffer with a capacity above 0. */
SURFACE_WINDOW_API long CopySurfaceWindowPixels(SurfaceWindowHandle window, uint32_t* buffer, long capacity,
                                                int* width, int* height);

/* The client area's pixels, row-major, width x height of them; width and
 * height (either may be null) receive the size. The pointer stays valid
 * until the window is resized or destroyed. It gives no consistent frame
 * while another thread draws: read the pixels on the thread that feeds the
 * analyzer, or use CopySurfaceWindowPixels. Null for a bad handle. */
SURFACE_WINDOW_API const uint32_t* GetSurfaceWindowPixels(SurfaceWindowHandle window, int* width, int* height);

/* Destroys the window. Device contexts still taken on it draw nothing. */
SURFACE_WINDOW_API void DestroySurfaceWindow(SurfaceWindowHandle window);

/* From this call on GetTickCount returns source(context), for the whole
 * process: for the analyzers without a tick source of their own (see
 * SpectrumAnalyzerSettings). A null source restores the real clock:
 * milliseconds of a monotonic clock, wrapping at 32 bits. */
SURFACE_WINDOW_API void SetTickCountSource(uint32_t (*source)(void* context), void* context);

/* The names two of the calls above had first, exported functions that do
 * what CopySurfaceWindowPixels and GetSurfaceWindowPixels do (see "Names"
 * in spectrum_analyzer.h). */
SURFACE_WINDOW_API long SurfaceWindowCopyPixels(SurfaceWindowHandle window, uint32_t* buffer, long capacity,
                                                int* width, int* height);
SURFACE_WINDOW_API const uint32_t* SurfaceWindowPixels(SurfaceWindowHandle window, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif /* SURFACE_WINDOW_H */
