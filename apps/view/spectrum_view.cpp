// spectrum-view: the two views of a running analyzer in a desktop window,
// fed from a file (or a packet capture) played in real time, from standard
// input, from a capture device or from RTP arriving on a UDP port, the way
// a call-monitoring screen hosts them.
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "spectrum_analyzer.h"
#include "media/rtp/capture_reader.h"
#include "media/audio/demo_signal.h"
#include "apps/common/frame_clock.h"
#include "apps/common/owned_window.h"
#include "apps/common/png_image.h"
#include "apps/view/rtp_source.h"
#include "apps/view/view_feeder.h"
#include "apps/view/view_options.h"
#include "apps/view/view_source.h"
#include "apps/view/view_window.h"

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

class Viewer {
 public:
  Viewer(const ViewOptions& options, ViewSource& source, SurfaceWindowHandle spectrum, SurfaceWindowHandle level,
         ViewWindow& window, Feeder& feeder, PaintedFrames& painted)
      : options_(options), source_(source), spectrum_(spectrum), level_(level), window_(window), feeder_(feeder),
        painted_(painted) {}

  // Runs until the window is closed or an exit condition is met; returns
  // the exit status.
  int Run() {
    const auto start = std::chrono::steady_clock::now();
    bool running = true;
    while (running) {
      running = HandleEvents();
      const FeedStatus status = feeder_.status();
      if (status.ended && !status.error.empty() && !reported_) {
        reported_ = true;
        Complain(source_.description() + ": " + status.error);
        if (status.error.compare(0, 8, "warning:") != 0) {
          failed_ = kBadInput;
        }
      }
      if (!Show()) {
        return kBadOutput;
      }
      window_.SetTitle(StatusLine(source_, status, paused_));
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if ((options_.exitAfter > 0.0 && elapsed >= options_.exitAfter) || (options_.exitAtEnd && status.ended)) {
        running = false;
      }
    }
    return failed_;
  }

  // The last picture, drawn after the feeding stopped, and with
  // --frames-out the window and both views as PNG files.
  int Finish() {
    if (!WritePaintedFrames()) {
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
  // False when the viewer is to quit.
  bool HandleEvents() {
    SDL_Event event;
    bool waited = false;
    while (waited ? SDL_PollEvent(&event) != 0 : SDL_WaitEventTimeout(&event, 15) != 0) {
      waited = true;
      if (event.type == SDL_QUIT) {
        return false;
      }
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        window_.Resized();
      }
      if (event.type == SDL_KEYDOWN) {
        switch (event.key.keysym.sym) {
          case SDLK_q:
          case SDLK_ESCAPE:
            return false;
          case SDLK_SPACE:
            paused_ = !paused_;
            source_.SetPaused(paused_);
            break;
          case SDLK_s:
            Save();
            break;
          default:
            break;
        }
      }
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        return false;
      }
    }
    return true;
  }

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
  // painted since the last look; then draws the views as they are now.
  bool Show() {
    if (!WritePaintedFrames()) {
      return false;
    }
    DrawViews();
    window_.Present();
    return true;
  }

  // Every painted frame the feeder has handed over, drawn into the window
  // and written as window-NNNNNN.png, N the frames painted up to it.
  bool WritePaintedFrames() {
    PaintedFrame frame;
    while (painted_.Take(&frame)) {
      window_.Draw(frame.spectrum, frame.level);
      char name[48];
      std::snprintf(name, sizeof name, "window-%06llu.png", static_cast<unsigned long long>(frame.number));
      if (!WriteWindow(name)) {
        return false;
      }
    }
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
  ViewFrame spectrumFrame_;
  ViewFrame levelFrame_;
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
  // A file runs on its own audio time, a live source on the real clock.
  FrameClock clock{static_cast<double>(options.analyzer.frameLength), static_cast<double>(source->rate())};
  const SpectrumAnalyzerSettings settings = OnClock(options.analyzer, source->live() ? nullptr : &clock);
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
  PaintedFrames painted(spectrum.handle, level.handle, 8);
  Feeder feeder(analyzer.get(), &source->queue(), options.analyzer.frameLength,
                options.framesOut.empty() ? nullptr : &painted);
  feeder.Start();
  source->Start();
  Viewer viewer(options, *source, spectrum.handle, level.handle, *window, feeder, painted);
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
