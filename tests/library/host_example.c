/* A host in C: two surface windows, one analyzer, a second of audio. */
#include <stdint.h>
#include <stdio.h>

#include "spectrum_analyzer.h"
#include "surface_window.h"

int main(void) {
  HWND spectrum = CreateSurfaceWindow(200, 100);
  HWND level = CreateSurfaceWindow(200, 60);
  SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzer(1, spectrum, level);

  /* One second of 8 kHz telephone audio, 160 bytes per packet. */
  unsigned char packet[160];
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 160; ++j) {
      packet[j] = (unsigned char)((i * 160 + j) * 7);
    }
    UpdateSpectrumAnalyzer(analyzer, packet, (int32_t)sizeof packet, 1);
  }
  RefreshCreateSpectrumAnalyzer(analyzer); /* after the host's own painting */

  int width = 0, height = 0;
  const uint32_t* pixels = GetSurfaceWindowPixels(spectrum, &width, &height);
  uint32_t centre = pixels[(height / 2) * width + width / 2];
  printf("spectrum view %dx%d, centre pixel 0x%06X\n", width, height, (unsigned)centre);

  DestroySpectrumAnalyzer(analyzer);
  DestroySurfaceWindow(spectrum);
  DestroySurfaceWindow(level);
  return centre == 0x808080 ? 0 : 1;
}
