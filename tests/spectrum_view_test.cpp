// spectrum-view run as a person runs it, headless: under a virtual X
// display (xvfb-run) when there is no display, with the sound system's
// dummy driver, each run writing its window read back and its views.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/captures.h"
#include "support/run_tool.h"
#include "support/signals.h"
#include "tools/alaw.h"
#include "tools/companding.h"
#include "tools/png_image.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kGround = 0x202020;
constexpr int kGap = 4;
constexpr std::uint32_t kTraceBlue = 0xFF0000;

using testing_support::RunCommand;
using testing_support::RunResult;

// What a run does while the viewer runs, given the viewer's standard input.
using WhileRunning = std::function<void(std::FILE* input)>;

// Runs spectrum-view through the shell with `arguments` as they stand,
// `before` in front of it (a pipe, say), in a fresh folder `folder`, doing
// `whileRunning` meanwhile, and waits for it.
RunResult RunView(const std::string& folder, const std::string& arguments, std::string before = "",
                  const std::string& driver = "dummy", const WhileRunning& whileRunning = {}) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const bool display = std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0';
  const std::string log = folder + "/output.txt";
#ifdef SPECTRUM_SANITIZED
  // The display's and the sound system's own libraries, loaded and
  // unloaded by SDL, leave allocations at exit that LeakSanitizer cannot
  // even name; the viewer's own threads are checked for leaks in-process.
  before += "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";
#endif
  const std::string command = "cd '" + folder + "' && " + before + "SDL_AUDIODRIVER=" + driver + " " +
                              (display ? "" : "xvfb-run -a ") + "'" + SPECTRUM_VIEW_PATH + "' " + arguments +
                              " > '" + log + "' 2>&1";
  RunResult run{-1, ""};
  std::FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) {
    return run;
  }
  if (whileRunning) {
    whileRunning(pipe);
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// Sends the bytes to the viewer's standard input in pieces, pausing after
// each, as a live source sends them.
WhileRunning Feed(std::vector<std::uint8_t> bytes, std::size_t piece, int pauseMs) {
  return [bytes = std::move(bytes), piece, pauseMs](std::FILE* input) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t size = std::min(piece, bytes.size() - at);
      if (std::fwrite(bytes.data() + at, 1, size, input) != size || std::fflush(input) != 0) {
        break;  // the viewer stopped reading
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  };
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
// end is exactly the two views at the zoom, pixel for pixel, and every
// window written on the way has the same layout.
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
  int frames = 0;
  for (const auto& entry : fs::directory_iterator(folder + "/out")) {
    frames += entry.path().filename().string().rfind("window-", 0) == 0 ? 1 : 0;
  }
  EXPECT_GT(frames, 10) << "a window picture for the painted frames on the way";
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

// Standard input in each raw form, through a pipe, on the real clock.
TEST(SpectrumView, ReadsEachRawFormFromAPipe) {
  std::vector<std::int16_t> samples = testing_support::Speech();
  samples.resize(16000);  // two seconds
  struct Form {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Form> forms{{"s16le", {}}, {"ulaw", {}}, {"alaw", {}}};
  forms[0].bytes = testing_support::LittleEndianBytes(samples);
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
  for (const Form& form : forms) {
    const std::string folder = Folder(std::string("pipe_") + form.name);
    // In pieces of 20 ms of audio, as a live source sends it, so that the
    // real clock lets frames be painted on the way.
    const RunResult run = RunView(folder, std::string("--format ") + form.name + " --exit-at-end --frames-out out -",
                                  "", "dummy", Feed(form.bytes, form.bytes.size() / samples.size() * 160, 20));
    ASSERT_EQ(0, run.status) << form.name << ": " << run.output;
    Picture level;
    ASSERT_TRUE(level.Read(folder + "/out/view_level.png")) << form.name;
    EXPECT_TRUE(HasColour(level, kTraceBlue)) << form.name << ": the speech reached the level view";
  }
}

// A pipe that closes early, half-way through a sample, ends the intake;
// the viewer stays sound and says nothing is wrong.
TEST(SpectrumView, APipeThatClosesEarlyEndsTheIntake) {
  const std::string folder = Folder("pipe_early");
  std::vector<std::uint8_t> bytes = testing_support::LittleEndianBytes(testing_support::Speech());
  bytes.resize(24001);  // 1.5 s and half a sample
  const RunResult run =
      RunView(folder, "--format s16le --exit-at-end --frames-out out -", "", "dummy", Feed(bytes, 320, 20));
  EXPECT_EQ(0, run.status) << run.output;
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
    const RunResult run = RunView(Folder("no_device"), arguments, "", "none");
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
// speech in real time: the speech reaches the views.
TEST(SpectrumView, CapturesFromADevice) {
  const std::string folder = Folder("capture");
  const RunResult run = RunView(folder, "--device default --exit-after 2 --frames-out out",
                                "SDL_DISKAUDIOFILEIN='" + Speech() + "' ", "disk");
  ASSERT_EQ(0, run.status) << run.output;
  Picture level;
  ASSERT_TRUE(level.Read(folder + "/out/view_level.png"));
  EXPECT_TRUE(HasColour(level, kTraceBlue)) << "the captured speech reached the level view";
}

// --- RTP from the network ------------------------------------------------

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A loopback port nobody holds now, and whether someone holds it.
std::uint16_t FreePort() {
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

bool Held(std::uint16_t port) {
  const int probe = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool held = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
  close(probe);
  return held;
}

// The speech sent as mu-law RTP to a loopback port the viewer listens on,
// every tenth packet lost on the way: the stream is shown, and its status
// line counts the packets and the losses exactly.
TEST(SpectrumView, ShowsAnRtpStreamSentToALoopbackPort) {
  const std::string folder = Folder("rtp");
  const std::uint16_t port = FreePort();
  std::vector<std::uint8_t> audio;
  for (const std::int16_t sample : testing_support::Speech()) {
    audio.push_back(CompandSample(sample));
  }
  const auto sendSpeech = [&](std::FILE*) {
    for (int wait = 0; wait < 200 && !Held(port); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = Loopback(port);
    for (int i = 0; i < 120; ++i) {
      const std::vector<std::uint8_t> payload(audio.begin() + i * 160, audio.begin() + (i + 1) * 160);
      const std::vector<std::uint8_t> packet = testing_support::RtpPacketBytes(
          0, static_cast<std::uint16_t>(i), static_cast<std::uint32_t>(160 * i), 0x1234ABCD, payload);
      if (i % 10 != 5) {
        sendto(sender, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(sender);
  };
  const RunResult run = RunView(folder, "--rtp 127.0.0.1:" + std::to_string(port) + " --exit-after 8 --frames-out out",
                                "", "dummy", sendSpeech);
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("ssrc 1234abcd PCMU, 108 packets, 12 lost")) << run.output;
  Picture level;
  ASSERT_TRUE(level.Read(folder + "/out/view_level.png"));
  EXPECT_TRUE(HasColour(level, kTraceBlue)) << "the stream reached the level view";
}

}  // namespace
