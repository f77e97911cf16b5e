/*
 * The Linux side of the differential test: the same feed as the Windows
 * test host, through the library (linked statically, for the internal
 * count of live window-system objects) in surface windows, with a tick
 * counter that moves on once per frame.
 *
 * usage: linux_reference SPEECH_FILE DUMP_DIRECTORY
 */
#include <stdio.h>

#include "differential_feed.h"
#include "platform/surface_live_objects.h"
#include "speech_file.h"
#include "surface_window.h"

/* Set in main before the feed starts, because the dump callback is handed only the host and a
   checkpoint name. */
static const char* g_directory;
/* Moves only in NextTick, so the time seen through Ticks depends on the feed's steps and not on
   the speed of the machine. */
static uint32_t g_ticks = 1000;

static uint32_t Ticks(void* context) {
  (void)context;
  return g_ticks;
}

static void Paint(FeedHost* host, HWND window, uint32_t colour) {
  (void)host;
  FillSurfaceWindow(window, colour);
}

/* One step already meets the callback's contract that the counter differ from its value at the
   last call, so no waiting is needed. */
static void NextTick(FeedHost* host) {
  (void)host;
  ++g_ticks;
}

/* Directory "out", checkpoint "start" and view "level" give out/start_level.dump. The Windows host
   builds its names with the same pattern, so the two sets of dumps pair up by file name. A window
   without pixels counts as a failure, and no file is written for it. */
static int DumpWindow(HWND window, const char* checkpoint, const char* view) {
  int width = 0;
  int height = 0;
  const uint32_t* pixels = GetSurfaceWindowPixels(window, &width, &height);
  char path[1024];
  snprintf(path, sizeof path, "%s/%s_%s.dump", g_directory, checkpoint, view);
  return pixels != NULL && WriteDump(path, pixels, width, height);
}

/* A failed spectrum dump ends the checkpoint at once; the level window is then not written. */
static int Dump(FeedHost* host, const char* checkpoint) {
  return DumpWindow(host->spectrum, checkpoint, "spectrum") && DumpWindow(host->level, checkpoint, "level");
}

static HWND MakeWindow(FeedHost* host, int width, int height) {
  (void)host;
  return CreateSurfaceWindow(width, height);
}

static void DestroyWindow(FeedHost* host, HWND window) {
  (void)host;
  DestroySurfaceWindow(window);
}

/* Exits with 2 for wrong usage, 1 for unreadable speech or leftover objects, and otherwise with
   the feed's own result. */
int main(int argc, char** argv) {
  FeedHost host = {0};
  size_t speechCount = 0;
  int16_t* speech;
  int result;
  if (argc != 3) {
    fprintf(stderr, "usage: linux_reference SPEECH_FILE DUMP_DIRECTORY\n");
    return 2;
  }
  g_directory = argv[2];
  speech = ReadSpeech(argv[1], &speechCount);
  if (speech == NULL) {
    fprintf(stderr, "linux_reference: cannot read %s\n", argv[1]);
    return 1;
  }
  /* Installed before the feed creates an analyzer, so that no real clock time enters the pictures. */
  SetTickCountSource(Ticks, NULL);
  host.spectrum = CreateSurfaceWindow(FEED_SPECTRUM_WIDTH, FEED_SPECTRUM_HEIGHT);
  host.level = CreateSurfaceWindow(FEED_LEVEL_WIDTH, FEED_LEVEL_HEIGHT);
  host.create = CreateSpectrumAnalyzer;
  host.destroy = DestroySpectrumAnalyzer;
  host.refresh = RefreshCreateSpectrumAnalyzer;
  host.update = UpdateSpectrumAnalyzer;
  host.paint = Paint;
  host.next_tick = NextTick;
  host.dump = Dump;
  host.make_window = MakeWindow;
  host.destroy_window = DestroyWindow;
  result = RunDifferentialFeed(&host, speech, speechCount);
  /* Both windows go before the count below, which is meant to find only what was left behind. */
  DestroySurfaceWindow(host.spectrum);
  DestroySurfaceWindow(host.level);
  free(speech);
  /* Leftover objects turn a successful run into a failure; a feed that already failed keeps its
     own result. */
  if (result == 0 && CountLiveSurfaceObjects() != 0) {
    fprintf(stderr, "linux_reference: %d window-system objects left\n", CountLiveSurfaceObjects());
    result = 1;
  }
  return result;
}
