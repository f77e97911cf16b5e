/*
 * The Windows test host: loads the DLL, finds its exports by ordinal and by
 * name, checks that its version is the header's, creates two real windows,
 * runs the differential feed in them and dumps what reached their client
 * areas.
 *
 * usage: windows_host DLL SPEECH_FILE DUMP_DIRECTORY
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "differential_feed.h"
#include "speech_file.h"

/* Filled from argv[3] before the feed runs; DumpWindow puts it in front of each file name. */
static const char* g_directory;

/* Keeps the system from drawing in the client area. WM_PAINT must still validate the window: an
   invalid region makes Windows produce WM_PAINT again and again, and the loop in PumpMessages
   would never find the queue empty. */
static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    /* The client area is the analyzer's and the host's fills alone. */
    ValidateRect(window, NULL);
    return 0;
  }
  /* A nonzero answer says that the background is already erased, so no default fill wipes out the
     drawn picture. */
  if (message == WM_ERASEBKGND) {
    return 1;
  }
  return DefWindowProcA(window, message, w, l);
}

/* Handles what is queued and returns without blocking when nothing is left, unlike a GetMessage
   loop. */
static void PumpMessages(void) {
  MSG message;
  while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

/* A popup without border or caption has a client area as large as the window itself, which main
   checks for the spectrum window. It also escapes the minimum width that Windows imposes on
   captioned windows, which matters for the tiny sizes. The window class must be registered first. */
static HWND MakeWindow(int x, int y, int width, int height) {
  return CreateWindowExA(WS_EX_TOOLWINDOW, "DifferentialHost", "view", WS_POPUP | WS_VISIBLE, x, y, width, height,
                         NULL, NULL, GetModuleHandleA(NULL), NULL);
}

/* Placed at x = 300, to the right of the two main windows, which span 10 to 210, so that it does
   not cover them. */
static HWND MakeTinyWindow(FeedHost* host, int width, int height) {
  HWND window = MakeWindow(300, 10, width, height);
  (void)host;
  PumpMessages();
  return window;
}

static void DestroyTinyWindow(FeedHost* host, HWND window) {
  (void)host;
  DestroyWindow(window);
  PumpMessages();
}

/* The colour can go to CreateSolidBrush unchanged, because a COLORREF is also laid out as
   0x00BBGGRR. GDI batches drawing calls, so the flush makes sure the fill is carried out before
   the analyzer draws over it. */
static void Paint(FeedHost* host, HWND window, uint32_t colour) {
  RECT client;
  HDC dc = GetDC(window);
  HBRUSH brush = CreateSolidBrush(colour);
  (void)host;
  GetClientRect(window, &client);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
  GdiFlush();
}

static void NextTick(FeedHost* host) {
  /* Every tick of the last frame lies at or before this one. */
  DWORD before = GetTickCount();
  (void)host;
  /* Testing for equality, not order, also works when the 32-bit counter wraps to 0. Sleep(0) gives
     up the time slice without adding a fixed wait, so the loop ends soon after the counter moves. */
  while (GetTickCount() == before) {
    Sleep(0);
  }
}

/* The client area as 0x00BBGGRR pixels, read back through a memory bitmap. */
static int DumpWindow(HWND window, const char* checkpoint, const char* view) {
  RECT client;
  HDC dc;
  HDC memory;
  HBITMAP bitmap;
  HGDIOBJ kept;
  BITMAPINFO info;
  uint32_t* pixels;
  int width;
  int height;
  int i;
  int ok;
  char path[1024];
  /* Drawing still held in this thread's GDI batch has to reach the window before it is copied. */
  GdiFlush();
  GetClientRect(window, &client);
  width = client.right - client.left;
  height = client.bottom - client.top;
  dc = GetDC(window);
  memory = CreateCompatibleDC(dc);
  bitmap = CreateCompatibleBitmap(dc, width, height);
  kept = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  /* GetDIBits requires that the bitmap is not selected into a device context, so the old one goes
     back in first. */
  SelectObject(memory, kept);
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height; /* top row first */
  info.bmiHeader.biPlanes = 1;
  /* At 32 bits a row needs no padding to a 4-byte boundary, so width * height * 4 bytes hold the
     picture exactly. */
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels = (uint32_t*)malloc((size_t)width * (size_t)height * 4);
  /* GetDIBits returns the number of rows it copied; anything but the full height counts as a
     failure. After a failed malloc it is not called at all. */
  ok = pixels != NULL && GetDIBits(memory, bitmap, 0, (UINT)height, pixels, &info, DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  if (!ok) {
    free(pixels);
    return 0;
  }
  /* A device-independent pixel holds blue in its low byte; ours red. */
  for (i = 0; i < width * height; ++i) {
    uint32_t p = pixels[i];
    /* Swaps red and blue and drops the unused top byte, which could otherwise make equal pictures
       differ. The host's fill is read back as 0x00FFFF00 and becomes 0x0000FFFF, the value of
       FEED_HOST_COLOUR. */
    pixels[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
  snprintf(path, sizeof path, "%s/%s_%s.dump", g_directory, checkpoint, view);
  ok = WriteDump(path, pixels, width, height);
  free(pixels);
  return ok;
}

/* Pending window messages are handled first, so that none is left to act on the windows between
   the two reads. */
static int Dump(FeedHost* host, const char* checkpoint) {
  PumpMessages();
  return DumpWindow(host->spectrum, checkpoint, "spectrum") && DumpWindow(host->level, checkpoint, "level");
}

/* A neutral function pointer type between FARPROC and the real signature. It is never called as it
   is; main casts each result to the export's true type and calling convention first. */
typedef void (*AnyFunction)(void);

/* The export of that ordinal, which must be the export of that name. */
static AnyFunction Export(HMODULE module, int ordinal, const char* name) {
  /* MAKEINTRESOURCEA packs the ordinal into the low word of a pointer, which is how GetProcAddress
     tells an ordinal from a name. */
  FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  FARPROC byName = GetProcAddress(module, name);
  /* A missing name fails here too, since null then differs from the address found by ordinal. */
  if (byOrdinal == NULL || byOrdinal != byName) {
    fprintf(stderr, "windows_host: export %d is not %s\n", ordinal, name);
    return NULL;
  }
  return (AnyFunction)byOrdinal;
}

int main(int argc, char** argv) {
  HMODULE module;
  WNDCLASSA windowClass;
  FeedHost host;
  RECT client;
  int16_t* speech;
  size_t speechCount = 0;
  int32_t(SPECTRUM_ANALYZER_CALL * version)(void);
  int result;
  if (argc != 4) {
    fprintf(stderr, "usage: windows_host DLL SPEECH_FILE DUMP_DIRECTORY\n");
    return 2;
  }
  g_directory = argv[3];
  speech = ReadSpeech(argv[2], &speechCount);
  module = LoadLibraryA(argv[1]);
  /* If both failed, the message names the speech file. */
  if (speech == NULL || module == NULL) {
    fprintf(stderr, "windows_host: cannot load %s\n", speech == NULL ? argv[2] : argv[1]);
    return 1;
  }
  memset(&host, 0, sizeof host);
  host.create = (SpectrumAnalyzer * (SPECTRUM_ANALYZER_CALL*)(int32_t, HWND, HWND)) Export(module, 1, "CreateSpectrumAnalyzer");
  host.destroy = (void(SPECTRUM_ANALYZER_CALL*)(SpectrumAnalyzer*))Export(module, 2, "DestroySpectrumAnalyzer");
  host.refresh = (void(SPECTRUM_ANALYZER_CALL*)(SpectrumAnalyzer*))Export(module, 3, "RefreshCreateSpectrumAnalyzer");
  host.update = (void(SPECTRUM_ANALYZER_CALL*)(SpectrumAnalyzer*, const void*, int32_t, int32_t))Export(
      module, 4, "UpdateSpectrumAnalyzer");
  version = (int32_t(SPECTRUM_ANALYZER_CALL*)(void))Export(module, 5, "GetSpectrumAnalyzerVersion");
  /* Tested only after all five lookups, so one run reports each export that does not match. */
  if (host.create == NULL || host.destroy == NULL || host.refresh == NULL || host.update == NULL || version == NULL) {
    return 1;
  }
  if (version() != SPECTRUM_ANALYZER_VERSION_NUMBER) {
    fprintf(stderr, "windows_host: the DLL is version %ld, the header %ld\n", (long)version(),
            (long)SPECTRUM_ANALYZER_VERSION_NUMBER);
    return 1;
  }

  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = "DifferentialHost";
  windowClass.hbrBackground = NULL;
  /* Must come before the first MakeWindow, which refers to the class by name. */
  RegisterClassA(&windowClass);
  host.spectrum = MakeWindow(10, 10, FEED_SPECTRUM_WIDTH, FEED_SPECTRUM_HEIGHT);
  /* The top edge is 10 + 100 + 20 = 130, which leaves a gap of 20 pixels below the spectrum window
     so that neither covers the other. */
  host.level = MakeWindow(10, 10 + FEED_SPECTRUM_HEIGHT + 20, FEED_LEVEL_WIDTH, FEED_LEVEL_HEIGHT);
  PumpMessages();
  GetClientRect(host.spectrum, &client);
  /* A dump records its width and height, so a window of another size could never match the
     reference. */
  if (client.right != FEED_SPECTRUM_WIDTH || client.bottom != FEED_SPECTRUM_HEIGHT) {
    fprintf(stderr, "windows_host: the spectrum window's client area is %ldx%ld\n", (long)client.right,
            (long)client.bottom);
    return 1;
  }
  host.paint = Paint;
  host.next_tick = NextTick;
  host.dump = Dump;
  host.make_window = MakeTinyWindow;
  host.destroy_window = DestroyTinyWindow;
  result = RunDifferentialFeed(&host, speech, speechCount);
  DestroyWindow(host.spectrum);
  DestroyWindow(host.level);
  /* Unloaded only after the feed has returned, because the host's function pointers lead into the
     DLL. */
  FreeLibrary(module);
  free(speech);
  if (result != 0) {
    fprintf(stderr, "windows_host: the feed failed\n");
  }
  return result;
}
