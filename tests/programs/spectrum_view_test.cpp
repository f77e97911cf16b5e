// spectrum-view run as a person runs it, headless: on the X display the
// test run gives it (tools/with-display.sh starts a virtual one), with the
// sound system's dummy driver, each run writing its window read back and
// its views. Every run ends on an event (its input's end, a file it wrote,
// a goodbye on the network) within a generous bound, never after a fixed
// time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/captures.h"
#include "support/child_process.h"
#include "support/run_tool.h"
#include "support/signals.h"
#include "media/audio/g711.h"
#include "apps/common/png_image.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kGround = 0x202020;
constexpr int kGap = 4;
constexpr std::uint32_t kTraceBlue = 0xFF0000;
// The longest any run may take, on however busy a machine.
constexpr std::chrono::seconds kBound{180};

using testing_support::ChildProcess;
using testing_support::RunCommand;
using testing_support::RunResult;
using testing_support::WaitUntil;

// The words of a command line, 'quoted' words kept whole.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool any = false;
  for (const char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) {
        words.push_back(word);
      }
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) {
    words.push_back(word);
  }
  return words;
}

// A spectrum-view run in a fresh folder `folder`, with the sound system's
// `driver` and `environment` added.
std::unique_ptr<ChildProcess> StartView(const std::string& folder, const std::string& arguments,
                                        std::vector<std::string> environment = {},
                                        const std::string& driver = "dummy") {
  fs::remove_all(folder);
  fs::create_directories(folder);
  environment.push_back("SDL_AUDIODRIVER=" + driver);
#ifdef SPECTRUM_SANITIZED
  // The display's and the sound system's own libraries, loaded and
  // unloaded by SDL, leave allocations at exit that LeakSanitizer cannot
  // even name; the viewer's own threads are checked for leaks in-process.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
#endif
  std::vector<std::string> argv{SPECTRUM_VIEW_PATH};
  for (const std::string& word : Words(arguments)) {
    argv.push_back(word);
  }
  return std::make_unique<ChildProcess>(argv, environment, folder, folder + "/output.txt");
}

// Waits for the run to end, then what it said and how it ended.
RunResult Finish(ChildProcess& view) {
  view.CloseInput();
  if (!view.Wait(kBound)) {
    view.Signal(SIGKILL);
    view.Wait(kBound);
    return RunResult{-1, "[did not end within the bound]\n" + view.output()};
  }
  return RunResult{view.status(), view.output()};
}

// Runs spectrum-view to its end; `input`, when given, is written to its
// standard input at once, as `cat FILE |` does.
RunResult RunView(const std::string& folder, const std::string& arguments,
                  const std::vector<std::uint8_t>& input = {}, std::vector<std::string> environment = {},
                  const std::string& driver = "dummy") {
  const std::unique_ptr<ChildProcess> view = StartView(folder, arguments, std::move(environment), driver);
  if (!view->started()) {
    return RunResult{-1, "spectrum-view did not start"};
  }
  if (!input.empty()) {
    view->Write(input.data(), input.size());  // false: it stopped reading, which its status tells
  }
  return Finish(*view);
}

// Sends the bytes to the viewer's standard input in pieces, pausing after
// each, as a live source (a recorder) sends them.
void FeedLive(ChildProcess& view, const std::vector<std::uint8_t>& bytes, std::size_t piece, int pauseMs) {
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    if (!view.Write(bytes.data() + at, std::min(piece, bytes.size() - at))) {
      return;  // the viewer stopped reading
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

// The frames painted, from the status line a headless run ends with.
long PaintedFrames(const std::string& output) {
  std::smatch match;
  return std::regex_search(output, match, std::regex("(\\d+) painted")) ? std::stol(match[1]) : -1;
}

// The frames analysed, from the same line.
long AnalysedFrames(const std::string& output) {
  std::smatch match;
  return std::regex_search(output, match, std::regex("(\\d+) frames analysed")) ? std::stol(match[1]) : -1;
}

// The analyzer draws its frames from the tenth on.
constexpr long kFramesNotDrawn = 9;

// A live run ran on the real clock with each frame on a tick of its own:
// more than `atLeast` frames were painted, and every frame from the
// tenth on was, however the audio came in and the viewer's threads
// were scheduled (a backlog fed at once is drawn frame by frame too).
void ExpectEveryFrameDrawn(const std::string& output, long atLeast) {
  const long painted = PaintedFrames(output);
  EXPECT_GT(painted, atLeast) << output;
  EXPECT_EQ(AnalysedFrames(output) - kFramesNotDrawn, painted) << output;
}

std::string Folder(const std::string& name) { return std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/view_" + name; }

std::string Speech() { return std::string(SPECTRUM_TEST_FIXTURES) + "/speech_8k_s16le.raw"; }

struct Picture {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  bool Read(const std::string& path) { return ReadPng(path, &pixels, &width, &height); }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// What the window must show: both views side by side at `zoom`, each view
// pixel a zoom x zoom square, on the dark ground.
Picture Layout(const Picture& spectrum, const Picture& level, int zoom) {
  Picture layout;
  layout.width = (spectrum.width + kGap + level.width) * zoom;
  layout.height = std::max(spectrum.height, level.height) * zoom;
  layout.pixels.assign(static_cast<std::size_t>(layout.width) * layout.height, kGround);
  const auto place = [&](const Picture& view, int left) {
    for (int y = 0; y < view.height * zoom; ++y) {
      for (int x = 0; x < view.width * zoom; ++x) {
        layout.pixels[static_cast<std::size_t>(y) * layout.width + left + x] = view.at(x / zoom, y / zoom);
      }
    }
  };
  place(spectrum, 0);
  place(level, (spectrum.width + kGap) * zoom);
  return layout;
}

// The window pictures written after painted frames (window-NNNNNN.png)
// in a --frames-out folder.
long WindowPictures(const std::string& out) {
  long pictures = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    pictures += entry.path().filename().string().rfind("window-", 0) == 0 ? 1 : 0;
  }
  return pictures;
}

bool HasColour(const Picture& picture, std::uint32_t colour) {
  return std::find(picture.pixels.begin(), picture.pixels.end(), colour) != picture.pixels.end();
}

struct WindowCase {
  const char* name;
  const char* arguments;
  int zoom;
};

class WindowMatchesTheViews : public testing::TestWithParam<WindowCase> {};

// The speech played at eight times its speed: the window read back at the
// end is exactly the two views at the zoom, pixel for pixel; a window is
// written for every painted frame, the last of them the window at the end.
TEST_P(WindowMatchesTheViews, PixelForPixel) {
  const WindowCase& c = GetParam();
  const std::string folder = Folder(c.name);
  const RunResult run = RunView(folder, std::string(c.arguments) + " --speed 8 --exit-at-end --frames-out out '" +
                                            Speech() + "'");
  ASSERT_EQ(0, run.status) << run.output;
  Picture window;
  Picture spectrum;
  Picture level;
  ASSERT_TRUE(window.Read(folder + "/out/window.png"));
  ASSERT_TRUE(spectrum.Read(folder + "/out/view_spectrum.png"));
  ASSERT_TRUE(level.Read(folder + "/out/view_level.png"));
  const Picture expected = Layout(spectrum, level, c.zoom);
  ASSERT_EQ(expected.width, window.width);
  ASSERT_EQ(expected.height, window.height);
  EXPECT_TRUE(expected.pixels == window.pixels) << "the window differs from the views at zoom " << c.zoom;
  EXPECT_TRUE(HasColour(level, kTraceBlue)) << "the speech's trace is in the level view";
  const long painted = PaintedFrames(run.output);
  EXPECT_GT(painted, 50) << run.output;
  EXPECT_EQ(painted, WindowPictures(folder + "/out")) << "a window picture for every painted frame";
  char last[32];
  std::snprintf(last, sizeof last, "/out/window-%06ld.png", painted);
  Picture lastWindow;
  ASSERT_TRUE(lastWindow.Read(folder + last)) << last;
  EXPECT_TRUE(lastWindow.pixels == window.pixels) << "the last painted frame is the window at the end";
}

INSTANTIATE_TEST_SUITE_P(Zooms, WindowMatchesTheViews,
                         testing::Values(WindowCase{"default", "", 2},
                                         WindowCase{"zoom3_spectrogram", "--zoom 3 --spectrogram --spectrum-size 120x90", 3},
                                         WindowCase{"zoom1_rms", "--zoom=1 --trace rms --level-size 150x40", 1}),
                         [](const testing::TestParamInfo<WindowCase>& param) { return std::string(param.param.name); });

// A file runs on its own audio time, so its views at the end are exactly
// the views spectrum-render draws of it.
TEST(SpectrumView, FileViewsAtTheEndAreThoseSpectrumRenderDraws) {
  const std::string folder = Folder("versus_render");
  const RunResult run = RunView(folder, "--speed 64 --exit-at-end --frames-out out '" + Speech() + "'");
  ASSERT_EQ(0, run.status) << run.output;
  const std::string render = std::string("'") + SPECTRUM_RENDER_PATH + "' -q -o '" + folder + "/render' '" +
                             Speech() + "'";
  ASSERT_EQ(0, std::system(render.c_str()));
  for (const char* view : {"spectrum", "level"}) {
    Picture ours;
    Picture theirs;
    ASSERT_TRUE(ours.Read(folder + "/out/view_" + view + ".png"));
    ASSERT_TRUE(theirs.Read(folder + "/render/speech_8k_s16le_" + view + ".png"));
    EXPECT_TRUE(ours.pixels == theirs.pixels) << view;
  }
}

// Five minutes of speech at 64 times its speed with --frames-out: frames
// are painted faster than the window pictures are written, so the UI is
// behind them from the start and the feeder waits for it. Told to quit
// (SIGTERM, as closing the window), the viewer quits long before the
// input's end, with a picture for every frame painted up to then.
TEST(SpectrumView, QuitsWhileItsPicturesAreBehindTheFrames) {
  const std::string input = Folder("long_input") + "/speech_5min.raw";
  fs::create_directories(Folder("long_input"));
  {
    const std::vector<std::int16_t> speech = testing_support::Speech();
    std::vector<std::int16_t> samples;
    while (samples.size() < 300u * 8000) {  // five minutes
      samples.insert(samples.end(), speech.begin(), speech.end());
    }
    const std::vector<std::uint8_t> bytes = testing_support::LittleEndianBytes(samples);
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
  const std::string folder = Folder("quit_behind");
  const std::unique_ptr<ChildProcess> view = StartView(folder, "--speed 64 --frames-out out '" + input + "'");
  ASSERT_TRUE(view->started());
  const bool writing = WaitUntil([&] { return fs::exists(folder + "/out/window-000001.png"); }, kBound, view.get());
  view->Signal(SIGTERM);
  const RunResult run = Finish(*view);
  ASSERT_TRUE(writing) << run.output;
  ASSERT_EQ(0, run.status) << run.output;
  const long analysed = AnalysedFrames(run.output);
  EXPECT_GT(analysed, 0) << run.output;
  EXPECT_LT(analysed, 300 * 8000 / 512 / 2) << "quit long before the input's end\n" << run.output;
  EXPECT_EQ(PaintedFrames(run.output), WindowPictures(folder + "/out")) << "a window picture for every painted frame";
}

// The speech in each raw form, the bytes of each in a form of their own.
struct RawForm {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

std::vector<RawForm> RawForms(const std::vector<std::int16_t>& samples) {
  std::vector<RawForm> forms{{"s16le", testing_support::LittleEndianBytes(samples)}, {"ulaw", {}}, {"alaw", {}}};
  for (const std::int16_t sample : samples) {
    forms[1].bytes.push_back(CompandSample(sample));
    int best = 0;
    for (int byte = 1; byte < 256; ++byte) {
      if (std::abs(ExpandALaw(static_cast<std::uint8_t>(byte)) - sample) <
          std::abs(ExpandALaw(static_cast<std::uint8_t>(best)) - sample)) {
        best = byte;
      }
    }
    forms[2].bytes.push_back(static_cast<std::uint8_t>(best));
  }
  return forms;
}

// Standard input in each raw form, all of it at once as `cat FILE |`
// sends it: the pipe runs far ahead of its audio, so it is played at its
// audio's pace on the real clock and frames are painted on the way. The
// three forms run side by side.
TEST(SpectrumView, ReadsEachRawFormFromAPipeThatRunsAhead) {
  const std::vector<RawForm> forms = RawForms(testing_support::Speech());
  std::vector<std::unique_ptr<ChildProcess>> views;
  std::vector<std::thread> writers;
  for (const RawForm& form : forms) {
    views.push_back(StartView(Folder(std::string("pipe_") + form.name),
                              std::string("--format ") + form.name + " --exit-at-end --frames-out out -"));
    ASSERT_TRUE(views.back()->started());
  }
  for (std::size_t i = 0; i < forms.size(); ++i) {
    writers.emplace_back([&, i] { views[i]->Write(forms[i].bytes.data(), forms[i].bytes.size()); });
  }
  for (std::size_t i = 0; i < forms.size(); ++i) {
    writers[i].join();
    const RunResult run = Finish(*views[i]);
    const std::string folder = Folder(std::string("pipe_") + forms[i].name);
    ASSERT_EQ(0, run.status) << forms[i].name << ": " << run.output;
    SCOPED_TRACE(forms[i].name);
    ExpectEveryFrameDrawn(run.output, 10);
    Picture level;
    ASSERT_TRUE(level.Read(folder + "/out/view_level.png")) << forms[i].name;
    EXPECT_TRUE(HasColour(level, kTraceBlue)) << forms[i].name << ": the speech reached the level view";
  }
}

// A live pipe, sent in pieces of 20 ms as a recorder sends it, that closes
// half-way through a sample: it is shown as it arrives, the end of the
// pipe ends the intake, and the viewer says nothing is wrong.
TEST(SpectrumView, ALivePipeThatClosesEarlyEndsTheIntake) {
  const std::string folder = Folder("pipe_early");
  std::vector<std::uint8_t> bytes = testing_support::LittleEndianBytes(testing_support::Speech());
  bytes.resize(48001);  // 3 s and half a sample
  const std::unique_ptr<ChildProcess> view = StartView(folder, "--format s16le --exit-at-end --frames-out out -");
  ASSERT_TRUE(view->started());
  FeedLive(*view, bytes, 320, 20);
  const RunResult run = Finish(*view);
  EXPECT_EQ(0, run.status) << run.output;
  ExpectEveryFrameDrawn(run.output, 10);
  Picture level;
  ASSERT_TRUE(level.Read(folder + "/out/view_level.png"));
  EXPECT_TRUE(HasColour(level, kTraceBlue)) << "what came before the end was shown";
}

// Bad command lines: status 2 and, for the options the two tools share,
// the very message spectrum-render gives.
TEST(SpectrumView, BadOptionsAreRefusedAsSpectrumRenderRefusesThem) {
  for (const char* arguments : {"--bands 0", "--spectrum-size 2x9", "--trace loud", "--frame-length 9000",
                                "--block 3 x.raw", "--format mp3", "--rate", "--nonsense"}) {
    const RunResult view = RunView(Folder("bad"), arguments);
    const std::string render = RunCommand(std::string("'") + SPECTRUM_RENDER_PATH + "' " + arguments + " 2>&1").output;
    EXPECT_EQ(2, view.status) << arguments;
    ASSERT_EQ(0u, render.rfind("spectrum-render: ", 0)) << render;
    EXPECT_EQ("spectrum-view: " + render.substr(17), view.output) << arguments;
  }
  for (const char* arguments : {"--zoom 0", "--zoom 17", "--speed 0.5", "--speed fast", "--exit-after -1",
                                "a.raw b.raw", "--device default a.raw"}) {
    const RunResult view = RunView(Folder("bad"), arguments);
    EXPECT_EQ(2, view.status) << arguments << ": " << view.output;
    EXPECT_EQ(0u, view.output.rfind("spectrum-view: ", 0)) << view.output;
    EXPECT_EQ(1, std::count(view.output.begin(), view.output.end(), '\n')) << "one line: " << view.output;
  }
}

// No sound system that captures: the viewer says so and exits 1; an input
// that is not there: the same.
TEST(SpectrumView, NoCaptureDeviceOrNoInputExitsOne) {
  for (const char* arguments : {"--device default", "--list-devices"}) {
    const RunResult run = RunView(Folder("no_device"), arguments, {}, {}, "none");
    EXPECT_EQ(1, run.status) << arguments << ": " << run.output;
    EXPECT_NE(std::string::npos, run.output.find("no capture device")) << run.output;
  }
  const RunResult named = RunView(Folder("no_device"), "--device 'no such device'");
  EXPECT_EQ(1, named.status) << named.output;
  EXPECT_NE(std::string::npos, named.output.find("no capture device named 'no such device'")) << named.output;
  const RunResult missing = RunView(Folder("no_input"), "missing.wav");
  EXPECT_EQ(1, missing.status) << missing.output;
  EXPECT_EQ(0u, missing.output.rfind("spectrum-view: missing.wav: ", 0)) << missing.output;
}

// A capture device, through the sound system's disk driver reading the
// speech in real time: once 20 frames were painted the viewer is told to
// quit as Ctrl-C tells it, and the speech is in its views.
TEST(SpectrumView, CapturesFromADevice) {
  const std::string folder = Folder("capture");
  const std::unique_ptr<ChildProcess> view =
      StartView(folder, "--device default --frames-out out", {"SDL_DISKAUDIOFILEIN=" + Speech()}, "disk");
  ASSERT_TRUE(view->started());
  const bool painted = WaitUntil([&] { return fs::exists(folder + "/out/window-000020.png"); }, kBound, view.get());
  view->Signal(SIGINT);
  const RunResult run = Finish(*view);
  ASSERT_TRUE(painted) << run.output;
  ASSERT_EQ(0, run.status) << run.output;
  ExpectEveryFrameDrawn(run.output, 19);
  Picture level;
  ASSERT_TRUE(level.Read(folder + "/out/view_level.png"));
  EXPECT_TRUE(HasColour(level, kTraceBlue)) << "the captured speech reached the level view";
}

// --- The window as the display shows it ---------------------------------

// The display the viewer runs on, as a person's own tools see it: the
// viewer's window found by its process, its picture as the X server holds
// it, and the window wiped (as a covered window is) or resized from
// outside, as a window manager does. X errors (a window that went away,
// a picture not fully on the screen) make a call fail, not the test end.
class XDisplay {
 public:
  XDisplay() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(&XDisplay::Failed); }
  ~XDisplay() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool open() const { return display_ != nullptr; }

  // The top-level window of process `pid` whose name holds `text`; 0 when
  // there is none yet.
  Window Find(pid_t pid, const std::string& text) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
      return 0;
    }
    for (unsigned i = 0; i < count && found == 0; ++i) {
      if (Pid(children[i]) == pid && Name(children[i]).find(text) != std::string::npos) {
        found = children[i];
      }
    }
    if (children != nullptr) {
      XFree(children);
    }
    return found;
  }

  // The window's picture as the X server has it, 0x00BBGGRR; false when it
  // cannot be read.
  bool Read(Window window, Picture* picture) {
    XWindowAttributes attributes{};
    failed_ = false;
    if (XGetWindowAttributes(display_, window, &attributes) == 0 || failed_) {
      return false;
    }
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display_, False);
    if (image == nullptr || failed_) {
      if (image != nullptr) {
        XDestroyImage(image);
      }
      return false;
    }
    picture->width = attributes.width;
    picture->height = attributes.height;
    picture->pixels.resize(static_cast<std::size_t>(picture->width) * picture->height);
    for (int y = 0; y < picture->height; ++y) {
      for (int x = 0; x < picture->width; ++x) {
        const unsigned long rgb = XGetPixel(image, x, y);
        picture->pixels[static_cast<std::size_t>(y) * picture->width + x] =
            static_cast<std::uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
      }
    }
    XDestroyImage(image);
    return true;
  }

  // Paints the whole window white and tells it it was exposed, as a window
  // that another covered is when that one goes.
  void Wipe(Window window) {
    XSetWindowBackground(display_, window, WhitePixel(display_, DefaultScreen(display_)));
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
  }

  // Moves the window to the screen's corner with this size.
  void Resize(Window window, int width, int height) {
    XMoveResizeWindow(display_, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
  }

 private:
  static int Failed(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }

  long Pid(Window window) {
    const Atom property = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      if (format == 32 && items == 1) {
        pid = *reinterpret_cast<const long*>(data);
      }
      XFree(data);
    }
    return pid;
  }

  std::string Name(Window window) {
    XTextProperty text{};
    std::string name;
    if (XGetWMName(display_, window, &text) != 0 && text.value != nullptr) {
      name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
      XFree(text.value);
    }
    return name;
  }

  static bool failed_;
  Display* display_;
};

bool XDisplay::failed_ = false;

// The speech at eight times its speed, left running once it ended: the
// display shows the last painted frame (the views spectrum-render draws of
// the speech), shows it again after the window was wiped and told it was
// exposed, and at zoom 3 once the window is made three times the views'
// size. Nothing is painted after the end, so each of these pictures is
// drawn by the window's own redrawing, not by a new frame. The last is
// kept as display.png.
TEST(SpectrumView, TheDisplayShowsTheLastFrameAfterAnExposeAndAResize) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && std::string(driver) != "x11") {
    GTEST_SKIP() << "the viewer draws on no X display (SDL_VIDEODRIVER=" << driver << ")";
  }
  XDisplay display;
  ASSERT_TRUE(display.open()) << "no X display";
  const std::string folder = Folder("redrawn");
  const std::unique_ptr<ChildProcess> view = StartView(folder, "--speed 8 '" + Speech() + "'");
  ASSERT_TRUE(view->started());
  const std::string render = std::string("'") + SPECTRUM_RENDER_PATH + "' -q -o '" + folder + "/render' '" +
                             Speech() + "'";
  ASSERT_EQ(0, std::system(render.c_str()));
  Picture spectrum;
  Picture level;
  ASSERT_TRUE(spectrum.Read(folder + "/render/speech_8k_s16le_spectrum.png"));
  ASSERT_TRUE(level.Read(folder + "/render/speech_8k_s16le_level.png"));

  Window window = 0;
  const bool ended = WaitUntil([&] { return (window = display.Find(view->pid(), "| ended")) != 0; }, kBound, view.get());
  const auto shows = [&](const Picture& expected) {
    return WaitUntil([&] {
      Picture shown;
      return display.Read(window, &shown) && shown.width == expected.width && shown.height == expected.height &&
             shown.pixels == expected.pixels;
    }, kBound, view.get());
  };
  bool atTheEnd = false;
  bool afterTheExpose = false;
  bool afterTheResize = false;
  if (ended) {
    atTheEnd = shows(Layout(spectrum, level, 2));
    display.Wipe(window);
    afterTheExpose = shows(Layout(spectrum, level, 2));
    const Picture zoom3 = Layout(spectrum, level, 3);
    display.Resize(window, zoom3.width, zoom3.height);
    afterTheResize = shows(zoom3);
    Picture shown;  // for a person to look at
    if (display.Read(window, &shown)) {
      std::string error;
      WritePng(folder + "/display.png", shown.pixels.data(), shown.width, shown.height, &error);
    }
  }
  view->Signal(SIGTERM);
  const RunResult run = Finish(*view);
  ASSERT_TRUE(ended) << "the title says the speech ended\n" << run.output;
  EXPECT_TRUE(atTheEnd) << "the last painted frame is shown";
  EXPECT_TRUE(afterTheExpose) << "the window is drawn again when exposed";
  EXPECT_TRUE(afterTheResize) << "the window is drawn again at zoom 3 when resized to fit it";
  EXPECT_EQ(0, run.status) << run.output;
}

// --- RTP from the network ------------------------------------------------

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A loopback port nobody holds now.
std::uint16_t FreePort() {
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// Whether a UDP socket is bound to 127.0.0.1:port, as the kernel lists
// them; looked up without binding, so the viewer's own bind never races it.
bool Held(std::uint16_t port) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::ifstream table("/proc/net/udp");
  std::string line;
  while (std::getline(table, line)) {
    if (line.find(wanted) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The speech as mu-law RTP packets of 20 ms, every tenth lost on the way,
// and the sender's goodbye.
std::vector<std::vector<std::uint8_t>> SpeechPackets(std::uint32_t ssrc) {
  std::vector<std::uint8_t> audio;
  for (const std::int16_t sample : testing_support::Speech()) {
    audio.push_back(CompandSample(sample));
  }
  std::vector<std::vector<std::uint8_t>> packets;
  for (int i = 0; i < 120; ++i) {
    const std::vector<std::uint8_t> payload(audio.begin() + i * 160, audio.begin() + (i + 1) * 160);
    if (i % 10 != 5) {
      packets.push_back(testing_support::RtpPacketBytes(0, static_cast<std::uint16_t>(i),
                                                        static_cast<std::uint32_t>(160 * i), ssrc, payload));
    }
  }
  packets.push_back(testing_support::RtcpGoodbyeBytes(ssrc, {ssrc}));
  return packets;
}

// One datagram for the viewer, sent `at` seconds after the first.
struct Datagram {
  double at;
  std::vector<std::uint8_t> bytes;
};

// Runs the viewer on a loopback port with `arguments` and sends it the
// datagrams at their times, once the kernel lists the port as bound. A
// port found free may be taken by another program before the viewer binds
// it; then another is tried.
RunResult SendToView(const std::string& folder, const std::string& arguments, const std::vector<Datagram>& datagrams) {
  RunResult run{-1, ""};
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::uint16_t port = FreePort();
    const std::unique_ptr<ChildProcess> view =
        StartView(folder, "--rtp 127.0.0.1:" + std::to_string(port) + " " + arguments);
    if (!view->started()) {
      return RunResult{-1, "spectrum-view did not start"};
    }
    if (WaitUntil([&] { return Held(port); }, kBound, view.get())) {
      const int sender = socket(AF_INET, SOCK_DGRAM, 0);
      const sockaddr_in to = Loopback(port);
      const auto start = std::chrono::steady_clock::now();
      for (const Datagram& datagram : datagrams) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(datagram.at));  // a live sender's pace
        sendto(sender, datagram.bytes.data(), datagram.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
      close(sender);
    }
    run = Finish(*view);
    if (run.output.find("Address already in use") == std::string::npos) {
      break;
    }
  }
  return run;
}

// The speech sent as mu-law RTP to a loopback port the viewer listens on,
// every tenth packet lost on the way, and ended by the sender's RTCP
// goodbye on the same port; sent at the pace of a live sender, and all at
// once, as packets come that waited in the socket while the viewer opened
// its window (or the viewer's threads were held up on a busy machine):
// either way the stream is shown, every frame of it from the tenth on
// drawn, its status line counts the packets and the losses exactly, and
// the goodbye ends the run.
TEST(SpectrumView, ShowsAnRtpStreamSentToALoopbackPort) {
  for (const double pace : {0.02, 0.0}) {
    SCOPED_TRACE(pace > 0.0 ? "at a live sender's pace" : "all at once");
    const std::string folder = Folder("rtp");
    std::vector<Datagram> datagrams;
    for (const std::vector<std::uint8_t>& packet : SpeechPackets(0x1234ABCD)) {
      datagrams.push_back({pace * static_cast<double>(datagrams.size()), packet});
    }
    const RunResult run = SendToView(folder, "--exit-at-end --frames-out out", datagrams);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ssrc 1234abcd PCMU, 108 packets, 12 lost")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("| ended")) << run.output;
    ExpectEveryFrameDrawn(run.output, 20);
    Picture level;
    ASSERT_TRUE(level.Read(folder + "/out/view_level.png"));
    EXPECT_TRUE(HasColour(level, kTraceBlue)) << "the stream reached the level view";
  }
}

// The receive figures of a line: packets, lost, late, duplicated,
// reordered, after `prefix`; empty when the line has none.
std::vector<long> ReceiveFigures(const std::string& output, const std::string& prefix) {
  std::smatch match;
  const std::regex figures(prefix + "(\\d+) packets, (\\d+) lost, (\\d+) late, (\\d+) duplicated, (\\d+) reordered");
  if (!std::regex_search(output, match, figures)) {
    return {};
  }
  return {std::stol(match[1]), std::stol(match[2]), std::stol(match[3]), std::stol(match[4]), std::stol(match[5])};
}

// A capture's packets replayed live at their capture times: the viewer's
// receiver counts the same packets, losses, duplicates and reordering as
// spectrum-render's for the capture (arrival times, so jitter and late
// packets, are the replay's and are not compared: the jitter buffer is
// long enough that no packet is late). Packets of another source in a
// codec not shown are named as skipped while no stream is shown; those of
// telephone-events, and any of other sources once one is, are not. A
// G.711 source sent first is passed over for the one --ssrc names.
TEST(SpectrumView, ALiveStreamHasTheFiguresOfItsCapture) {
  using namespace testing_support;
  const std::string folder = Folder("rtp_parity");
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> audio;
  for (const std::int16_t sample : testing_support::Speech()) {
    audio.push_back(CompandSample(sample));
  }
  ASSERT_GE(audio.size(), 150u * 160);
  // 150 packets: five lost, one sent twice, two overtaken by the three
  // after them; and a G.729 source beside them.
  std::vector<int> order;
  for (int i = 0; i < 150; ++i) {
    if ((i < 20 || i > 23) && i != 90) {
      order.push_back(i);
    }
  }
  for (const int delayed : {60, 120}) {
    const auto at = std::find(order.begin(), order.end(), delayed);
    std::rotate(at, at + 1, at + 4);
  }
  std::vector<Datagram> datagrams;
  std::vector<CapturedFrame> frames;
  const auto send = [&](const std::vector<std::uint8_t>& bytes) {
    const double at = 0.02 * static_cast<double>(datagrams.size());
    datagrams.push_back({at, bytes});
    frames.push_back({1.0 + at, UdpFrame(Framing::Ethernet, Ipv4(127, 0, 0, 1, 40000), Ipv4(127, 0, 0, 1, 5004), bytes)});
  };
  for (int i = 0; i < 5; ++i) {
    send(RtpPacketBytes(0, static_cast<std::uint16_t>(i), static_cast<std::uint32_t>(160 * i), 0x0A0A,
                        std::vector<std::uint8_t>(160, 0xFF)));
  }
  for (const int i : order) {
    // An event before the stream is taken (at its second packet), and G.722
    // after the last G.729.
    if (i == 1) {
      send(RtpPacketBytes(101, 1, 0, 0x0909, {1, 0x0A, 0, 160}));
    }
    if (i == 140) {
      send(RtpPacketBytes(9, 2, 0, 0x0909, std::vector<std::uint8_t>(160, 0)));
    }
    const std::vector<std::uint8_t> payload(audio.begin() + i * 160, audio.begin() + (i + 1) * 160);
    const std::vector<std::uint8_t> rtp =
        RtpPacketBytes(0, static_cast<std::uint16_t>(65000 + i), static_cast<std::uint32_t>(160 * i), 0x5151, payload);
    send(rtp);
    if (i == 40) {
      send(rtp);
    }
    if (i % 30 == 0) {
      send(RtpPacketBytes(18, static_cast<std::uint16_t>(i), static_cast<std::uint32_t>(160 * i), 0x1818, {1, 2, 3, 4}));
    }
  }
  ASSERT_TRUE(WriteCapture(folder + "/replay.pcap", DLT_EN10MB, frames));
  const RunResult render =
      RunCommand(std::string("'") + SPECTRUM_RENDER_PATH + "' --ssrc 5151 -o '" + folder + "/out' '" + folder + "/replay.pcap' 2>&1");
  ASSERT_EQ(0, render.status) << render.output;
  const std::vector<long> captured = ReceiveFigures(render.output, "; RTP ");
  ASSERT_EQ((std::vector<long>{146, 5, 0, 1, 2}), captured) << render.output;

  datagrams.push_back({datagrams.back().at + 0.02, RtcpGoodbyeBytes(0x5151, {0x5151})});
  const RunResult view = SendToView(folder, "--ssrc 5151 --exit-at-end --jitter-ms 2000 --frames-out out", datagrams);
  ASSERT_EQ(0, view.status) << view.output;
  const std::vector<long> live = ReceiveFigures(view.output, "ssrc 00005151 PCMU, ");
  ASSERT_EQ(5u, live.size()) << view.output;
  for (const std::size_t figure : {0, 1, 3, 4}) {
    EXPECT_EQ(captured[figure], live[figure]) << "packets, lost, late, duplicated, reordered: figure " << figure << "\n"
                                              << view.output;
  }
  EXPECT_NE(std::string::npos, view.output.find("; skipping payload type 18 (G729)")) << view.output;
  EXPECT_EQ(std::string::npos, view.output.find("payload type 101")) << view.output;
  EXPECT_EQ(std::string::npos, view.output.find("payload type 9 ")) << view.output;
}

// An --rtp that is no port, or no address and port, is a usage error of
// one line.
TEST(SpectrumView, BadRtpListenIsAUsageError) {
  for (const char* where : {"70000", "abc", "0", "1.2.3:5004", "[::1]:"}) {
    const RunResult view = RunView(Folder("bad_rtp"), std::string("--rtp '") + where + "'");
    EXPECT_EQ(2, view.status) << where << ": " << view.output;
    EXPECT_EQ(0u, view.output.rfind("spectrum-view: --rtp must be", 0)) << view.output;
    EXPECT_EQ(1, std::count(view.output.begin(), view.output.end(), '\n')) << "one line: " << view.output;
  }
}

}  // namespace
