// spectrum-render run as a user runs it: a subprocess on the built-in
// signal, on files made here, on bad files and with bad options.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/signals.h"
#include "tools/companding.h"
#include "tools/png_image.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PutLittleEndian;
using testing_support::Tone;

// About 0.37 of 16-bit full scale, which leaves the written tones well below clipping.
constexpr double kToneAmplitude = 12000;

struct RunResult {
  // The exit code, or -1 when the process could not be started or did not exit normally, so it
  // can't match the 0, 1 or 2 that the tests expect.
  int status;
  std::string output;  // standard output and standard error together
};

// The arguments go to the shell as they stand, so a caller must quote paths itself, as Quoted
// does.
RunResult RunRender(const std::string& arguments) {
  const std::string command = std::string("'") + SPECTRUM_RENDER_PATH + "' " + arguments + " 2>&1";
  RunResult run{-1, ""};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[4096];
  // Reading goes on to end of file before pclose, so the child can finish writing. A line longer
  // than the buffer arrives in pieces and is joined again here.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    run.output += buffer;
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The summary's counts for a file of `samples` samples fed in blocks of
// one tick each: every frame is analysed, and every frame from the tenth
// on is painted.
std::string FrameCounts(long samples) {
  // Integer division drops an incomplete last frame: with 512-sample frames, 32000 samples give 62
  // frames, of which 53 are painted.
  const long frames = samples / testing_support::kFrame;
  const long painted = frames > 9 ? frames - 9 : 0;
  return std::to_string(frames) + " frames analysed, " + std::to_string(painted) + " painted";
}

// Counts newlines, so trailing text without one is not counted as a line.
int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Gives each test its own folder, in which it makes its inputs and lets the program write its
// output.
class SpectrumRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Only the test's name goes into the path, not its suite's, so tests on this fixture need
    // distinct names. A parameterised test's name contains a slash and becomes a nested folder.
    directory_ = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "render" / test->name();
    // Leftovers from an earlier run could satisfy the checks that a picture exists, or break
    // NothingWritten.
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }
  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }
  // SetUp does not create "out"; making it is left to the program, and NothingWritten relies on
  // that.
  std::string Out() const { return "-o " + Quoted("out"); }

  // A tone written through libsndfile in the given format.
  void WriteTone(const std::string& name, int format, int rate, int channels, double frequency, double seconds) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from this helper only; the calling test records the failure but
    // carries on.
    ASSERT_NE(nullptr, file) << sf_strerror(nullptr);
    const int frames = static_cast<int>(rate * seconds);
    std::vector<short> samples;
    for (std::int16_t value : Tone(frames, frequency, rate, kToneAmplitude)) {
      // Repeats each sample once per channel, giving interleaved frames with identical channels,
      // so mixing them to mono should give the same tone back.
      samples.insert(samples.end(), static_cast<std::size_t>(channels), value);
    }
    // This call counts frames, not single samples, hence `frames` rather than samples.size().
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
  }

  void WriteBytes(const std::string& name, const std::vector<char>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program is run on it. An empty vector still creates an empty file.
    std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Pixels are stored row by row with red in the lowest byte: 0x0000FF is red and 0xFF0000 is
  // blue. At does no range check, so x and y must lie inside the picture.
  struct Image {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  };
  Image Read(const std::string& name) const {
    Image image;
    // EXPECT, because ASSERT can't be used in a function that returns a value; after a failure the
    // caller still gets an image.
    EXPECT_TRUE(ReadPng(Path(name), &image.pixels, &image.width, &image.height)) << name;
    return image;
  }
  // The existence test must come first, since is_empty throws on a missing path.
  bool NothingWritten() const { return !fs::exists(directory_ / "out") || fs::is_empty(directory_ / "out"); }

  fs::path directory_;
};

TEST_F(SpectrumRender, RendersTheBuiltInSignalInBothForms) {
  // With no input file named, the program renders its built-in signal.
  const RunResult run = RunRender(Out());
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_EQ(2, LineCount(run.output)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("demo-16bit: built-in demonstration, 16-bit")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("demo-companded: built-in demonstration, companded")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("peak level 1.000 (0.0 dBFS)")) << "the 16-bit form clips";
  for (const char* name : {"demo-16bit", "demo-companded"}) {
    SCOPED_TRACE(name);
    const Image spectrum = Read(std::string("out/") + name + "_spectrum.png");
    const Image level = Read(std::string("out/") + name + "_level.png");
    const Image contact = Read(std::string("out/") + name + "_contact.png");
    EXPECT_EQ(200, spectrum.width);
    EXPECT_EQ(100, spectrum.height);
    EXPECT_EQ(200, level.width);
    EXPECT_EQ(60, level.height);
    // The contact sheet is the two views side by side: 200 + 8 + 200 = 408 wide and as high as the
    // taller one. The level view therefore starts at x = 208, the shift used below.
    EXPECT_EQ(408, contact.width);
    EXPECT_EQ(100, contact.height);
    EXPECT_EQ(0u, spectrum.At(0, 0)) << "the window's ring is the host's";
    EXPECT_EQ(0x808080u, spectrum.At(2, 2)) << "gray above the bars";
    EXPECT_EQ(0xFF0000u, level.At(60, 30)) << "the trace, in blue";
    EXPECT_EQ(spectrum.At(50, 50), contact.At(50, 50));
    EXPECT_EQ(level.At(60, 30), contact.At(208 + 60, 30));
  }
  // Clip marks show on the 16-bit form only: companded audio never reaches
  // full scale.
  auto redColumns = [&](const Image& level) {
    int columns = 0;
    // Columns 0 and 199 belong to the window's ring and are skipped; row 1 is the first row inside
    // it.
    for (int x = 1; x < 199; ++x) {
      columns += level.At(x, 1) == 0x0000FFu ? 1 : 0;
    }
    return columns;
  };
  EXPECT_GT(redColumns(Read("out/demo-16bit_level.png")), 3);
  EXPECT_EQ(0, redColumns(Read("out/demo-companded_level.png")));
}

TEST_F(SpectrumRender, MixesAStereoWavToMonoAndFindsItsTone) {
  WriteTone("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 2, 1000.0, 2.0);
  const RunResult run = RunRender(Out() + " " + Quoted("tone.wav"));
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_EQ(1, LineCount(run.output));
  EXPECT_NE(std::string::npos, run.output.find("16000 Hz, 2 channels mixed to mono")) << run.output;
  // The 2 is seconds, not channels: the count is taken after mixing, so a stereo file yields as
  // many frames as a mono one.
  EXPECT_NE(std::string::npos, run.output.find(FrameCounts(2 * 16000))) << run.output;
  // 1000 Hz at 16 kHz is bin 32 of 512: band 31.
  EXPECT_NE(std::string::npos, run.output.find("loudest band 31 (1000 Hz)")) << run.output;
  EXPECT_EQ(200, Read("out/tone_spectrum.png").width);
}

TEST_F(SpectrumRender, ReadsAnAuFileAndRawCompandedAudio) {
  WriteTone("tone.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 8000, 1, 500.0, 1.0);
  std::vector<char> companded;
  for (std::int16_t sample : Tone(8000, 500.0, 8000, kToneAmplitude)) {
    // One byte per sample and no header, so the file itself carries no format or rate.
    companded.push_back(static_cast<char>(CompandSample(sample)));
  }
  WriteBytes("tone.ul", companded);
  // 333 does not divide the 512-sample frame, so blocks straddle frame boundaries, and the loudest
  // band must come out the same regardless.
  const RunResult run = RunRender(Out() + " --block 333 " + Quoted("tone.au") + " " + Quoted("tone.ul"));
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_EQ(2, LineCount(run.output)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("tone: AU")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("tone: raw companded telephone audio")) << run.output;
  // 500 Hz at 8 kHz is bin 32: band 31, in both.
  EXPECT_EQ(2u, [&] {
    std::size_t found = 0;
    // Searching again from at + 1 moves past each match, so the two summary lines must each
    // contribute one.
    for (std::size_t at = run.output.find("loudest band 31 (500 Hz)"); at != std::string::npos;
         at = run.output.find("loudest band 31 (500 Hz)", at + 1)) {
      ++found;
    }
    return found;
  }()) << run.output;
}

TEST_F(SpectrumRender, WritesEveryPaintedFrameWhenAsked) {
  WriteTone("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 1.0);
  const RunResult run = RunRender(Out() + " --frames " + Quoted("frames") + " " + Quoted("short.wav"));
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(FrameCounts(8000))) << run.output;
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(directory_ / "frames")) {
    pictures += entry.path().extension() == ".png" ? 1 : 0;
  }
  // 8000 samples make 15 frames of 512; frames 10 to 15 are painted, which is six, with two
  // pictures each.
  EXPECT_EQ(2 * 6, pictures);
  // The number in the name counts painted frames from 1, so 6 is the last one.
  EXPECT_TRUE(fs::exists(directory_ / "frames" / "short_frame000006_level.png"));
}

struct BadFile {
  const char* name;
  // Ignored when `make` is false.
  std::vector<char> bytes;
  bool make;            // false: the file is not made at all
  const char* message;  // what the error line says after the file's name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// it keeps the file's bytes out of test listings and failure messages.
void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class BadInput : public SpectrumRender, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadInput, GetsOneErrorLineAndStatusOneAndWritesNothing) {
  const BadFile& bad = GetParam();
  if (bad.make) {
    WriteBytes(bad.name, bad.bytes);
  }
  const RunResult run = RunRender(Out() + " " + Quoted(bad.name));
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_EQ(1, LineCount(run.output)) << run.output;
  // The first line must match in full; together with the line count this rules out any second
  // message line.
  EXPECT_EQ("spectrum-render: " + Path(bad.name) + ": " + bad.message, run.output.substr(0, run.output.find('\n')))
      << run.output;
  EXPECT_TRUE(NothingWritten());
}

std::vector<char> RandomBytes() {
  // A fixed seed and a generator whose sequence the standard defines give the same bytes on every
  // run, so a failure can be repeated.
  std::mt19937 random(5);
  std::vector<char> bytes(20000);
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  return bytes;
}

std::vector<char> TruncatedWav() {
  // A header promising 16000 bytes of audio, followed by 1000.
  std::vector<char> bytes = {'R', 'I', 'F', 'F'};
  const auto put32 = [&](std::uint32_t v) { PutLittleEndian(bytes, v, 4); };
  const auto put16 = [&](std::uint16_t v) { PutLittleEndian(bytes, v, 2); };
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header less 8 is 36, plus the
  // promised audio.
  put32(36 + 16000);
  for (char c : std::string("WAVEfmt ")) bytes.push_back(c);
  // Size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  // Bytes per second: 8000 samples of 2 bytes each, which makes the promised 16000 bytes one
  // second of audio.
  put32(16000);
  put16(2);
  put16(16);
  for (char c : std::string("data")) bytes.push_back(c);
  put32(16000);
  bytes.resize(bytes.size() + 1000, 0);
  return bytes;
}

// empty.wav and empty.ul hold the same zero bytes yet expect different messages, because the name
// affects how a file is read.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(BadFile{"missing.wav", {}, false, "No such file or directory"},
                      BadFile{"empty.wav", {}, true, "Format not recognised."},
                      BadFile{"empty.ul", {}, true, "contains no audio"},
                      BadFile{"random.bin", RandomBytes(), true, "Format not recognised."},
                      BadFile{"truncated.wav", TruncatedWav(), true,
                              "truncated: the header promises 16000 bytes of audio, the file holds 1000"}),
    [](const auto& paramInfo) {
      std::string name = paramInfo.param.name;
      // Test names allow only letters, digits and underscores. Each file name in the list must
      // contain exactly one dot, as only the first is replaced and a name without one would be
      // indexed out of range.
      name[name.find('.')] = '_';
      return name;
    });

TEST_F(SpectrumRender, AGoodFileIsStillRenderedBesideABadOne) {
  // Half a second is 4000 samples, or 7 frames, too few for any to be painted; the contact sheet
  // is expected all the same.
  WriteTone("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 300.0, 0.5);
  // The missing file comes first, so the good one is rendered only if the program carries on after
  // an error.
  const RunResult run = RunRender(Out() + " " + Quoted("missing.wav") + " " + Quoted("good.wav"));
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(2, LineCount(run.output)) << run.output;
  EXPECT_TRUE(fs::exists(directory_ / "out" / "good_contact.png"));
}

struct BadOption {
  // Becomes part of the test's name, so it must be unique and free of punctuation.
  const char* name;
  const char* arguments;
  const char* message;
};

void PrintTo(const BadOption& bad, std::ostream* out) { *out << bad.arguments; }

class BadOptions : public SpectrumRender, public ::testing::WithParamInterface<BadOption> {};

TEST_P(BadOptions, NameTheOptionAndItsRangeWithStatusTwo) {
  // No input is named, so an option wrongly accepted would render the built-in signal and fail the
  // NothingWritten check.
  const RunResult run = RunRender(Out() + " " + GetParam().arguments);
  EXPECT_EQ(2, run.status) << run.output;
  EXPECT_EQ(1, LineCount(run.output)) << run.output;
  // Only the start of the output is compared, so the line may say more after the message.
  EXPECT_EQ(0u, run.output.find(std::string("spectrum-render: ") + GetParam().message)) << run.output;
  EXPECT_TRUE(NothingWritten());
}

// Most values lie outside a fixed range, but 300 bands would pass without --log-rows, which lowers
// the limit from 512 to 256. Both "--option value" and "--option=value" are covered.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    ::testing::Values(
        BadOption{"FrameLengthZero", "--frame-length 0", "--frame-length must be an integer from 1 to 8192, not '0'"},
        BadOption{"FrameLengthAboveTheBuffer", "--frame-length=9000", "--frame-length must be an integer from 1 to 8192, not '9000'"},
        BadOption{"BandsAboveTheFftSize", "--bands 513", "--bands must be an integer from 1 to 512 with a frame length of 512, not '513'"},
        BadOption{"BandsAboveTheLogRowLimit", "--log-rows --bands 300",
                  "--bands must be an integer from 1 to 256 with a frame length of 512 and --log-rows, not '300'"},
        BadOption{"LevelFloorOutOfRange", "--level-floor 40000", "--level-floor must be an integer from -32768 to 32767, not '40000'"},
        BadOption{"BlockZero", "--block 0", "--block must be an integer from 1 to 1048576, not '0'"},
        BadOption{"SpectrumSizeTooNarrow", "--spectrum-size 2x50", "--spectrum-size must be WIDTHxHEIGHT, each from 3 to 4096, not '2x50'"},
        BadOption{"TraceUnknown", "--trace sideways", "--trace must be 'peak' or 'rms', not 'sideways'"},
        BadOption{"BandsWithoutAValue", "--bands", "--bands needs a value"},
        BadOption{"UnknownOption", "--colour red", "unknown option '--colour'"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(SpectrumRender, HelpDescribesTheOptions) {
  const RunResult run = RunRender("--help");
  EXPECT_EQ(0, run.status);
  // The list is kept by hand, so a new option is checked only once it is added here.
  for (const char* option : {"--block", "--realtime", "--frame-length", "--bands", "--level-floor", "--spectrogram",
                             "--spectrum-scale", "--level-scale", "--log-rows", "--trace", "--spectrum-size",
                             "--level-size", "--frames", "--output", "--ulaw"}) {
    EXPECT_NE(std::string::npos, run.output.find(option)) << option;
  }
}

}  // namespace
