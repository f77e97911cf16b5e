// spectrum-view: the two views of a running analyzer in a desktop window,
// fed from a file (or a packet capture) played in real time, from standard
// input, from a capture device or from RTP arriving on a UDP port, the way
// a call-monitoring screen hosts them.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "spectrum_analyzer.h"
#include "media/rtp/capture_audio.h"
#include "media/rtp/capture_streams.h"
#include "media/audio/demo_signal.h"
#include "apps/common/frame_clock.h"
#include "apps/common/owned_window.h"
#include "apps/common/png_image.h"
#include "apps/spectrum-view/live_clock.h"
#include "apps/spectrum-view/rtp_source.h"
#include "apps/spectrum-view/ui_wakeup.h"
#include "apps/spectrum-view/view_feeder.h"
#include "apps/spectrum-view/view_options.h"
#include "apps/spectrum-view/view_source.h"
#include "apps/spectrum-view/view_window.h"

namespace {

constexpr int kBadInput = 1;
constexpr int kBadUsage = 2;
constexpr int kBadOutput = 3;

void Complain(const std::string& message) { std::fprintf(stderr, "spectrum-view: %s\n", message.c_str()); }

struct AnalyzerDeleter {
  void operator()(SpectrumAnalyzer* analyzer) const { DestroySpectrumAnalyzer(analyzer); }
};

// The sound system and the display, shut down with their owner.
struct SdlSession {
  bool audio = false;
  SdlSession() = default;
  ~SdlSession() { SDL_Quit(); }
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
};

std::string Decibels(double level) {
  if (level <= 0.0) {
    return "-inf dBFS";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
  return text;
}

std::string StatusLine(const ViewSource& source, const FeedStatus& status, bool paused) {
  const std::string more = source.status();
  std::string line = "spectrum-view: " + source.description() + (more.empty() ? "" : ", " + more) + " | " +
                     std::to_string(source.rate()) + " Hz | " +
                     std::to_string(status.framesAnalysed) + " frames analysed, " +
                     std::to_string(status.framesPainted) + " painted | peak " + Decibels(status.peakLevel);
  if (paused) {
    line += " | paused";
  } else if (status.ended) {
    line += status.error.empty() ? " | ended" : " | " + status.error;
  }
  return line;
}

// The first G.711 stream of a capture, or the one of --ssrc.
std::unique_ptr<AudioStream> OpenCaptureStream(const std::string& path, const ViewOptions& options,
                                               std::string* error) {
  CaptureScan scan;
  if (!ScanCapture(path, &scan, error)) {
    return nullptr;
  }
  for (const CaptureStream& stream : scan.streams) {
    if (stream.g711() && (!options.ssrcGiven || stream.key.ssrc == options.ssrc)) {
      return CaptureAudioStream(path, stream, error);
    }
  }
  *error = "no G.711 RTP stream" + std::string(options.ssrcGiven ? " of that SSRC" : "") + " in the capture";
  return nullptr;
}

// Opens the source the options name: a capture device, standard input or
// a file (played in real time), or the built-in demonstration.
std::unique_ptr<ViewSource> OpenSource(const ViewOptions& options, bool audio, std::string* error) {
  if (!options.rtp.empty()) {
    RtpListen listen;
    listen.where = options.rtp;
    listen.jitterMs = options.jitterMs;
    listen.ssrcGiven = options.ssrcGiven;
    listen.ssrc = options.ssrc;
    return RtpSource(listen, error);
  }
  if (!options.device.empty()) {
    if (!audio) {
      *error = "no capture device: " + std::string(SDL_GetError());
      return nullptr;
    }
    return CaptureSource(options.device, error);
  }
  std::unique_ptr<AudioStream> stream;
  if (options.inputs.empty()) {
    DemoInput demo = std::move(DemoInputs().front());
    stream = MemoryAudioStream(std::move(demo.bytes), demo.companded, kTelephoneRate, demo.description);
  } else {
    InputRequest request;
    request.path = options.inputs.front();
    request.format = options.format;
    request.rate = options.rate;
    request.keepRate = options.keepRate;
    stream = request.path != "-" && request.format == RawFormat::None && IsCaptureFile(request.path)
                 ? OpenCaptureStream(request.path, options, error)
                 : OpenAudioStream(request, error);
    if (!stream) {
      *error = request.path + ": " + *error;
      return nullptr;
    }
  }
  StreamDelivery delivery;
  delivery.blockBytes = static_cast<std::size_t>(options.blockBytes);
  delivery.live = !options.inputs.empty() && options.inputs.front() == "-";
  delivery.speed = options.speed;
  delivery.frameSamples = static_cast<std::size_t>(options.analyzer.frameLength);
  if (!delivery.live && audio && !options.mute && options.speed == 1.0) {
    std::string why;
    delivery.playback = OpenPlayback(stream->analysedRate(), &why);
    if (delivery.playback == 0) {
      Complain("no sound output (" + why + "); playing muted");
    }
  }
  return StreamSource(std::move(stream), delivery);
}

// Writes both views as NAME_spectrum.png and NAME_level.png.
bool SaveViews(const std::string& stem, const ViewFrame& spectrum, const ViewFrame& level, std::string* error) {
  return WritePng(stem + "_spectrum.png", spectrum.pixels.data(), spectrum.width, spectrum.height, error) &&
         WritePng(stem + "_level.png", level.pixels.data(), level.width, level.height, error);
}

// The first spectrum-view-N not yet taken in the current folder.
std::string FreeSaveStem() {
  for (int n = 1;; ++n) {
    const std::string stem = "spectrum-view-" + std::to_string(n);
    std::error_code code;
    if (!std::filesystem::exists(stem + "_spectrum.png", code) && !std::filesystem::exists(stem + "_level.png", code)) {
      return stem;
    }
  }
}

// How long the UI sleeps at most with no event: the title is looked at
// again then, as a network source's figures change between frames; and
// how often at most the title's figures are set.
constexpr Uint32 kLookAgainMs = 250;

// Painted frames the feeder hands over before it waits for the UI to
// write them (--frames-out), and the most the UI writes before it looks at
// its events again.
constexpr std::size_t kPaintedFramesHeld = 8;

// The UI thread: it sleeps until an event comes (input, the window's, or
// the feeder's wake-up after a frame) and draws the window only when what
// it shows changed: a frame was painted, or the window was exposed,
// resized or reset.
class Viewer {
 public:
  Viewer(const ViewOptions& options, ViewSource& source, SurfaceWindowHandle spectrum, SurfaceWindowHandle level,
         ViewWindow& window, Feeder& feeder, PaintedFrames& painted, UiWakeup& wakeup)
      : options_(options), source_(source), spectrum_(spectrum), level_(level), window_(window), feeder_(feeder),
        painted_(painted), wakeup_(wakeup) {}

  // Runs until the window is closed or an exit condition is met; returns
  // the exit status.
  int Run() {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (!HandleEvents(behind_ ? 0 : WaitMs(start))) {
        break;
      }
      const FeedStatus status = feeder_.status();
      ReportError(status);
      if (!Show(status)) {
        return kBadOutput;
      }
      UpdateTitle(status);
      if ((options_.exitAfter > 0.0 && Elapsed(start) >= options_.exitAfter) ||
          (options_.exitAtEnd && status.ended)) {
        break;
      }
    }
    return failed_;
  }

  // The last picture, drawn after the feeding stopped, and with
  // --frames-out the window and both views as PNG files.
  int Finish() {
    if (!WritePaintedFrames(static_cast<std::size_t>(-1))) {
      return kBadOutput;
    }
    DrawViews();
    if (!options_.framesOut.empty()) {
      std::string error;
      if (!WriteWindow("window.png") || !SaveViews(options_.framesOut + "/view", spectrumFrame_, levelFrame_, &error)) {
        if (!error.empty()) {
          Complain(error);
        }
        return kBadOutput;
      }
    }
    window_.Present();
    if (!options_.framesOut.empty()) {
      // Headless: the last status line, for the record.
      std::printf("%s\n", StatusLine(source_, feeder_.status(), false).c_str());
      std::fflush(stdout);
    }
    return failed_;
  }

 private:
  static double Elapsed(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // How long to wait for an event: until the next look, or until
  // --exit-after's time when that comes first.
  int WaitMs(std::chrono::steady_clock::time_point start) const {
    if (options_.exitAfter <= 0.0) {
      return static_cast<int>(kLookAgainMs);
    }
    const double left = std::ceil((options_.exitAfter - Elapsed(start)) * 1000.0);
    return static_cast<int>(std::max(0.0, std::min(left, static_cast<double>(kLookAgainMs))));
  }

  // The title, at once when what it says of the run's state changes, else
  // at most every kLookAgainMs: its figures change with every frame, and
  // each change is a round trip to the display.
  void UpdateTitle(const FeedStatus& status) {
    const auto now = std::chrono::steady_clock::now();
    const bool changed = paused_ != titlePaused_ || status.ended != titleEnded_;
    if (!changed && now - titleAt_ < std::chrono::milliseconds(kLookAgainMs)) {
      return;
    }
    titlePaused_ = paused_;
    titleEnded_ = status.ended;
    titleAt_ = now;
    window_.SetTitle(StatusLine(source_, status, paused_));
  }

  // Says once why the source ended early; a warning leaves the status 0.
  void ReportError(const FeedStatus& status) {
    if (status.ended && !status.error.empty() && !reported_) {
      reported_ = true;
      Complain(source_.description() + ": " + status.error);
      if (status.error.compare(0, 8, "warning:") != 0) {
        failed_ = kBadInput;
      }
    }
  }

  // Waits up to `timeoutMs` for an event, then handles every one queued;
  // false when the viewer is to quit.
  bool HandleEvents(int timeoutMs) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) == 0) {
      return true;
    }
    do {
      if (!Handle(event)) {
        return false;
      }
    } while (SDL_PollEvent(&event) != 0);
    return true;
  }

  bool Handle(const SDL_Event& event) {
    if (wakeup_.Take(event)) {
      return true;  // the feeder's news is read from its status
    }
    switch (event.type) {
      case SDL_QUIT:
        return false;
      case SDL_WINDOWEVENT:
        return HandleWindow(event.window);
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        window_.Reset();
        stale_ = true;
        return true;
      case SDL_KEYDOWN:
        return HandleKey(event.key.keysym.sym);
      default:
        return true;
    }
  }

  bool HandleWindow(const SDL_WindowEvent& event) {
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        return false;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        window_.Resized();
        stale_ = true;
        return true;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        stale_ = true;
        return true;
      default:
        return true;
    }
  }

  bool HandleKey(SDL_Keycode key) {
    switch (key) {
      case SDLK_q:
      case SDLK_ESCAPE:
        return false;
      case SDLK_SPACE:
        paused_ = !paused_;
        source_.SetPaused(paused_);
        return true;
      case SDLK_s:
        Save();
        return true;
      default:
        return true;
    }
  }

  // The views as the window shows them.
  void Save() {
    const std::string stem = FreeSaveStem();
    std::string error;
    if (SaveViews(stem, spectrumFrame_, levelFrame_, &error)) {
      std::printf("saved %s_spectrum.png and %s_level.png\n", stem.c_str(), stem.c_str());
      std::fflush(stdout);
    } else {
      Complain(error);
    }
  }

  // With --frames-out, writes the window as it was after each frame
  // painted since the last look; then, when a frame was painted or the
  // window asked for it, draws the views as they are now and shows them.
  bool Show(const FeedStatus& status) {
    if (!WritePaintedFrames(kPaintedFramesHeld)) {
      return false;
    }
    if (status.framesPainted != shownPainted_) {
      shownPainted_ = status.framesPainted;
      stale_ = true;
    }
    if (stale_) {
      stale_ = false;
      DrawViews();
      window_.Present();
    }
    return true;
  }

  // The painted frames the feeder has handed over, up to `most` of them,
  // each drawn into the window and written as window-NNNNNN.png, N the
  // frames painted up to it. A UI slower than the frames (a busy machine,
  // a large window) is behind_ when it stops at `most`: it looks at its
  // events without sleeping and goes on, so that it still quits, however
  // long the feeder keeps it supplied.
  bool WritePaintedFrames(std::size_t most) {
    PaintedFrame frame;
    std::size_t written = 0;
    behind_ = false;
    for (; written < most && painted_.Take(&frame); ++written) {
      stale_ = true;  // the window is drawn over with the frame
      window_.Draw(frame.spectrum, frame.level);
      char name[48];
      std::snprintf(name, sizeof name, "window-%06llu.png", static_cast<unsigned long long>(frame.number));
      if (!WriteWindow(name)) {
        return false;
      }
    }
    behind_ = written == most;
    return true;
  }

  // Both views as they are now, drawn into the window (shown at the next
  // Present).
  void DrawViews() {
    CopyView(spectrum_, &spectrumFrame_);
    CopyView(level_, &levelFrame_);
    window_.Draw(spectrumFrame_, levelFrame_);
  }

  // The drawn window, read back, as NAME in the --frames-out folder; false
  // with the reason said when it cannot be.
  bool WriteWindow(const char* name) {
    ViewFrame picture;
    std::string error;
    if (!window_.ReadBack(&picture)) {
      Complain(std::string("cannot read the window back: ") + SDL_GetError());
      return false;
    }
    if (!WritePng(options_.framesOut + "/" + name, picture.pixels.data(), picture.width, picture.height, &error)) {
      Complain(error);
      return false;
    }
    return true;
  }

  const ViewOptions& options_;
  ViewSource& source_;
  SurfaceWindowHandle spectrum_;
  SurfaceWindowHandle level_;
  ViewWindow& window_;
  Feeder& feeder_;
  PaintedFrames& painted_;
  UiWakeup& wakeup_;
  ViewFrame spectrumFrame_;
  ViewFrame levelFrame_;
  std::uint64_t shownPainted_ = 0;  // frames painted when the window was last drawn
  bool stale_ = true;               // the window is to be drawn at the next look
  bool behind_ = false;             // painted frames may be waiting to be written
  std::chrono::steady_clock::time_point titleAt_{};  // when the title was last set
  bool titlePaused_ = false;                         // what it said then
  bool titleEnded_ = false;
  bool paused_ = false;
  bool reported_ = false;
  int failed_ = 0;
};

int ListDevices(bool audio) {
  const std::vector<std::string> names = audio ? CaptureDeviceNames() : std::vector<std::string>{};
  if (names.empty()) {
    Complain("no capture device");
    return kBadInput;
  }
  for (const std::string& name : names) {
    std::printf("%s\n", name.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : kBadOutput;
}

// The whole run; exceptions are main's.
int Run(int argc, char** argv) {
  ViewOptions options;
  std::string error;
  if (!ParseViewOptions(argc, argv, &options, &error)) {
    Complain(error);
    return kBadUsage;
  }
  if (options.showHelp || options.showVersion) {
    std::fputs(options.showHelp ? ViewUsage().c_str() : "spectrum-view " SPECTRUM_ANALYZER_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : kBadOutput;
  }
  SdlSession sdl;
  sdl.audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (options.listDevices) {
    return ListDevices(sdl.audio);
  }
  std::unique_ptr<ViewSource> source = OpenSource(options, sdl.audio, &error);
  if (!source) {
    Complain(error);
    return kBadInput;
  }
  if (!options.framesOut.empty()) {
    std::error_code code;
    std::filesystem::create_directories(options.framesOut, code);
    if (code) {
      Complain(options.framesOut + ": " + code.message());
      return kBadOutput;
    }
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Complain(std::string("no display: ") + SDL_GetError());
    return kBadInput;
  }
  const OwnedWindow spectrum(options.spectrumWidth, options.spectrumHeight);
  const OwnedWindow level(options.levelWidth, options.levelHeight);
  // A file runs on its own audio time, a live source on the real clock,
  // each frame on a tick of its own.
  FrameClock clock{static_cast<double>(options.analyzer.frameLength), static_cast<double>(source->rate())};
  LiveClock liveClock;
  const SpectrumAnalyzerSettings settings =
      source->live() ? OnLiveClock(options.analyzer, &liveClock) : OnClock(options.analyzer, &clock);
  SpectrumAnalyzerError failure = SPECTRUM_ANALYZER_OK;
  const std::unique_ptr<SpectrumAnalyzer, AnalyzerDeleter> analyzer(
      CreateSpectrumAnalyzerWithSettings(&settings, spectrum.handle, level.handle, &failure));
  if (!analyzer) {
    Complain(GetSpectrumAnalyzerErrorString(failure));
    return kBadInput;
  }
  const std::unique_ptr<ViewWindow> window =
      ViewWindow::Open(StatusLine(*source, FeedStatus{}, false), options.spectrumWidth,
                       options.spectrumHeight, options.levelWidth, options.levelHeight, options.zoom, &error);
  if (!window) {
    Complain(error);
    return kBadInput;
  }
  // With --frames-out the feeder hands over the views after every painted
  // frame, and waits for the window to be written when it runs ahead.
  PaintedFrames painted(spectrum.handle, level.handle, kPaintedFramesHeld);
  UiWakeup wakeup;
  Feeder feeder(analyzer.get(), &source->queue(), options.analyzer.frameLength,
                options.framesOut.empty() ? nullptr : &painted);
  feeder.OnChange([&wakeup] { wakeup.Signal(); });
  feeder.Start();
  source->Start();
  Viewer viewer(options, *source, spectrum.handle, level.handle, *window, feeder, painted, wakeup);
  const int status = viewer.Run();
  source->Stop();
  feeder.Stop();
  const int finished = viewer.Finish();
  return status != 0 ? status : finished;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    Complain("out of memory (try smaller --spectrum-size and --level-size, or a smaller --zoom)");
  } catch (const std::exception& caught) {
    Complain(caught.what());
  }
  return kBadInput;
}
