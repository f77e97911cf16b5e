/* A host built against the library's first header (spectrum_analyzer_v1.h),
 * its structs in their first layout, run with today's shared library: it
 * reaches the symbols of that header's names, and the library reads and
 * writes no byte past the first layout. Each struct lies in front of guard
 * bytes; read as the settings added since, they would be a tick source at
 * a wild address, which the analyzer would call on its first frame. */
#include <stdio.h>
#include <string.h>

#include "spectrum_analyzer_v1.h"

#define GUARD 0xA5

static int g_failures;
#define CHECK(condition)                                                   \
  do {                                                                     \
    if (!(condition)) {                                                    \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++g_failures;                                                        \
    }                                                                      \
  } while (0)

typedef struct GuardedSettings {
  SpectrumAnalyzerSettings settings;
  unsigned char after[64];
} GuardedSettings;

typedef struct GuardedStatus {
  SpectrumAnalyzerStatus status;
  unsigned char after[64];
} GuardedStatus;

static uint32_t g_ticks = 1000;

static uint32_t Ticks(void* context) {
  (void)context;
  return g_ticks;
}

static int Untouched(const unsigned char* bytes, size_t count) {
  size_t i;
  for (i = 0; i < count; ++i) {
    if (bytes[i] != GUARD) {
      return 0;
    }
  }
  return 1;
}

/* Twelve frames of a square wave of period 16 (bin 32 of 512, band 31),
 * one tick each, into both analyzers. */
static void FeedFrames(SpectrumAnalyzer* first, SpectrumAnalyzer* second) {
  unsigned char block[1024];
  int i;
  for (i = 0; i < 512; ++i) {
    const int16_t sample = (i / 8) % 2 == 0 ? 12000 : -12000;
    block[2 * i] = (unsigned char)((uint16_t)sample & 0xFF);
    block[2 * i + 1] = (unsigned char)((uint16_t)sample >> 8);
  }
  for (i = 0; i < 12; ++i) {
    ++g_ticks;
    UpdateSpectrumAnalyzer(first, block, (int32_t)sizeof block, 0);
    UpdateSpectrumAnalyzer(second, block, (int32_t)sizeof block, 0);
  }
}

static int SamePixels(HWND a, HWND b) {
  static uint32_t pixelsA[120 * 60];
  static uint32_t pixelsB[120 * 60];
  const long countA = SurfaceWindowCopyPixels(a, pixelsA, 120 * 60, NULL, NULL);
  const long countB = SurfaceWindowCopyPixels(b, pixelsB, 120 * 60, NULL, NULL);
  return countA > 0 && countA == countB && memcmp(pixelsA, pixelsB, (size_t)countA * sizeof pixelsA[0]) == 0;
}

int main(void) {
  GuardedSettings guarded;
  GuardedStatus status;
  SpectrumAnalyzerError error = SPECTRUM_ANALYZER_OK;
  HWND spectrum = CreateSurfaceWindow(120, 60);
  HWND level = CreateSurfaceWindow(120, 40);
  HWND fixedSpectrum = CreateSurfaceWindow(120, 60);
  HWND fixedLevel = CreateSurfaceWindow(120, 40);
  SpectrumAnalyzer* analyzer;
  SpectrumAnalyzer* fixed;
  double bands[50];

  memset(&guarded, GUARD, sizeof guarded);
  SpectrumAnalyzerDefaultSettings(&guarded.settings);
  CHECK(guarded.settings.frameLength == 512 && guarded.settings.bandCount == 50 && guarded.settings.levelFloor == 0 &&
        guarded.settings.spectrogram == 0 && guarded.settings.spectrumLogScale == 1 &&
        guarded.settings.logFrequencyRows == 0 && guarded.settings.levelLogScale == 0 &&
        guarded.settings.levelShowsPeak == 1);
  CHECK(Untouched(guarded.after, sizeof guarded.after));

  /* The errors keep their numbers. */
  CHECK(SpectrumAnalyzerCheckSettings(&guarded.settings) == SPECTRUM_ANALYZER_OK);
  guarded.settings.bandCount = 0;
  CHECK(SpectrumAnalyzerCheckSettings(&guarded.settings) == SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT);
  CHECK(CreateSpectrumAnalyzerWithSettings(&guarded.settings, spectrum, level, &error) == NULL);
  CHECK(error == SPECTRUM_ANALYZER_ERROR_BAD_BAND_COUNT);
  CHECK(SpectrumAnalyzerCheckSettings(NULL) == SPECTRUM_ANALYZER_ERROR_NO_SETTINGS);
  guarded.settings.bandCount = 50;

  /* Made with the default settings, it draws as the fixed create call's
   * analyzer does, on the process-wide clock. */
  analyzer = CreateSpectrumAnalyzerWithSettings(&guarded.settings, spectrum, level, &error);
  CHECK(analyzer != NULL && error == SPECTRUM_ANALYZER_OK);
  fixed = CreateSpectrumAnalyzer(1, fixedSpectrum, fixedLevel);
  SetTickCountSource(Ticks, NULL);
  FeedFrames(analyzer, fixed);
  SetTickCountSource(NULL, NULL);
  CHECK(SamePixels(spectrum, fixedSpectrum));
  CHECK(SamePixels(level, fixedLevel));

  memset(&status, GUARD, sizeof status);
  CHECK(SpectrumAnalyzerGetStatus(analyzer, &status.status) == 1);
  CHECK(status.status.framesAnalysed == 12 && status.status.framesPainted == 3 && status.status.bandCount == 50 &&
        status.status.fftSize == 512 && status.status.samplesBuffered == 0 && status.status.peakLevel > 0.0);
  CHECK(Untouched(status.after, sizeof status.after));
  CHECK(SpectrumAnalyzerGetStatus(NULL, &status.status) == 0);

  /* The calls whose arguments never changed, under their first names. */
  CHECK(SpectrumAnalyzerGetBands(analyzer, bands, 50) == 50 && bands[31] > bands[30] && bands[31] > bands[32]);
  CHECK(SpectrumAnalyzerBandCountLimit(512, 1) == 256);
  CHECK(SpectrumAnalyzerExpandCompanded(0x00) == -32256);
  CHECK(strcmp(SpectrumAnalyzerErrorString(SPECTRUM_ANALYZER_ERROR_NO_SETTINGS), "no settings given") == 0);
  {
    int width = 0;
    int height = 0;
    const uint32_t* pixels = SurfaceWindowPixels(spectrum, &width, &height);
    CHECK(pixels != NULL && width == 120 && height == 60 && pixels[width + 1] == 0x808080);
  }

  DestroySpectrumAnalyzer(analyzer);
  DestroySpectrumAnalyzer(fixed);
  DestroySurfaceWindow(spectrum);
  DestroySurfaceWindow(level);
  DestroySurfaceWindow(fixedSpectrum);
  DestroySurfaceWindow(fixedLevel);
  if (g_failures != 0) {
    fprintf(stderr, "v1_host: %d checks failed\n", g_failures);
    return 1;
  }
  printf("v1_host: the first header's calls and struct layout work with this library\n");
  return 0;
}
