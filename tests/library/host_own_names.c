/* A host with window and colour types of its own: it keeps the library's
 * names for them out and uses the surface window system's own. */
#include <stddef.h>

typedef void* HWND;
typedef unsigned long COLORREF;
#define SURFACE_WINDOW_NO_WINDOWS_NAMES
#include "spectrum_analyzer.h"
#include "platform/surface_live_objects.h"

int main(void) {
  HWND unrelated = NULL;
  COLORREF mine = 7;
  SurfaceWindowHandle window = CreateSurfaceWindow(12, 8);
  SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzer(1, window, NULL);
  SurfaceColour grey = 0;
  int width = 0;
  int height = 0;
  RefreshCreateSpectrumAnalyzer(analyzer);
  grey = GetSurfaceWindowPixels(window, &width, &height)[width + 1];
  DestroySpectrumAnalyzer(analyzer);
  DestroySurfaceWindow(window);
  (void)unrelated;
  return grey == 0x808080 && mine == 7 && CountLiveSurfaceObjects() == 0 ? 0 : 1;
}
