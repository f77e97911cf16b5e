/* A host in C99 on the installed library alone: a spectrogram analyzer
 * with logarithmic rows, fed a tone, its last bands read back as analysed.
 * Uses no maths library itself, so that the library's own needs show. */
#include <stdint.h>
#include <stdio.h>

#include "spectrum_analyzer.h"

static uint32_t g_ticks = 1;

static uint32_t Ticks(void* context) {
  (void)context;
  return g_ticks;
}

int main(void) {
  SpectrumAnalyzerSettings settings;
  SpectrumAnalyzerError error = SPECTRUM_ANALYZER_OK;
  SurfaceWindowHandle spectrum = CreateSurfaceWindow(120, 60);
  SurfaceWindowHandle level = CreateSurfaceWindow(120, 40);
  SpectrumAnalyzer* analyzer;
  SpectrumAnalyzerStatus status;
  double bands[50];
  unsigned char block[1024];
  int i;
  int loudest = 0;

  GetDefaultSpectrumAnalyzerSettings(&settings);
  settings.spectrogram = 1;
  settings.logFrequencyRows = 1;
  settings.bandCount = 300; /* too many for logarithmic rows */
  if (CreateSpectrumAnalyzerWithSettings(&settings, spectrum, level, &error) != NULL ||
      error != SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT) {
    printf("300 bands with log rows were not refused\n");
    return 1;
  }
  printf("refused: %s\n", GetSpectrumAnalyzerErrorString(error));
  settings.bandCount = 50;
  analyzer = CreateSpectrumAnalyzerWithSettings(&settings, spectrum, level, &error);
  if (analyzer == NULL) {
    printf("no analyzer: %s\n", GetSpectrumAnalyzerErrorString(error));
    return 1;
  }

  /* A square wave of period 16 (bin 32 of 512: band 31) at 16-bit, one
   * tick per frame. */
  SetTickCountSource(Ticks, NULL);
  for (i = 0; i < 512; ++i) {
    const int16_t sample = (i / 8) % 2 == 0 ? 12000 : -12000;
    block[2 * i] = (unsigned char)((uint16_t)sample & 0xFF);
    block[2 * i + 1] = (unsigned char)((uint16_t)sample >> 8);
  }
  for (i = 0; i < 20; ++i) {
    ++g_ticks;
    UpdateSpectrumAnalyzer(analyzer, block, (int32_t)sizeof block, 0);
  }
  SetTickCountSource(NULL, NULL);

  GetSpectrumAnalyzerStatus(analyzer, &status);
  if (GetSpectrumAnalyzerBands(analyzer, bands, 50) != 50) {
    printf("no bands\n");
    return 1;
  }
  for (i = 1; i < 50; ++i) {
    if (bands[i] > bands[loudest]) {
      loudest = i;
    }
  }
  printf("%llu frames analysed, %llu painted, FFT size %d, loudest band %d\n",
         (unsigned long long)status.framesAnalysed, (unsigned long long)status.framesPainted,
         (int)status.fftSize, loudest);
  DestroySpectrumAnalyzer(analyzer);
  DestroySurfaceWindow(spectrum);
  DestroySurfaceWindow(level);
  return status.framesAnalysed == 20 && status.framesPainted == 11 && status.fftSize == 512 && loudest == 31 ? 0 : 1;
}
