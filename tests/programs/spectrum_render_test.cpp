// spectrum-render run as a user runs it: a subprocess on the built-in
// signal, on files and streams of every form made here, on bad files,
// with bad options, with outputs that cannot be written and stopped by a
// signal; and the summary line's verdict.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/run_tool.h"
#include "support/signals.h"
#include "media/audio/g711.h"
#include "apps/common/png_image.h"
#include "apps/spectrum-render/render_session.h"
#include "apps/spectrum-render/report/report_picture.h"
#include "media/audio/audio_stream.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PutLittleEndian;
using testing_support::Tone;

// A peak in 16-bit units. Its sine has an RMS of 12000 / sqrt(2) = 8485, which SineRmsDbfs puts at
// about -11.7 dBFS, well short of clipping.
constexpr double kToneAmplitude = 12000;
// One bin of a 512-point transform at 8 kHz.
constexpr double kBinHz = 8000.0 / 512;

using testing_support::RunCommand;
using testing_support::RunResult;

// Runs spectrum-render through the shell, with `arguments` as they stand
// (redirections included), and waits for it.
RunResult RunRender(const std::string& arguments) {
  // Standard error joins the pipe first, so that the arguments may send
  // standard output elsewhere.
  return testing_support::RunCommand(std::string("'") + SPECTRUM_RENDER_PATH + "' 2>&1 " + arguments);
}

// Reads the file whole and in binary. A file that cannot be opened gives an empty string and no
// failure, so two missing files would compare equal.
std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Counts line feeds, not lines: a last line without its line feed is left out, so expecting one
// line also expects that line to be ended.
int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The summary's counts for an input of `samples` samples: every frame is
// analysed, and every frame from the tenth on is painted.
std::string FrameCounts(long samples) {
  // The division drops a part-frame at the end. With frames of 512 samples, 8000 samples are 15
  // frames with 320 samples left over, and 6 of the frames are painted.
  const long frames = samples / testing_support::kFrame;
  // Inputs of nine frames or fewer give 0 here, where the bare subtraction would go negative.
  const long painted = frames > 9 ? frames - 9 : 0;
  return std::to_string(frames) + " frames analysed, " + std::to_string(painted) + " painted";
}

// A number the summary line gives after `label`, such as "RMS -9.0 dBFS".
double SummaryNumber(const std::string& output, const std::string& pattern) {
  // The match holds iterators into `output`, so that string must outlive it; the pattern needs one
  // capture group around the number. A dot does not match a line break, so a pattern such as
  // "call-2: .*dominant" stays within one input's summary line.
  std::smatch match;
  if (!std::regex_search(output, match, std::regex(pattern))) {
    // ADD_FAILURE notes the failure and lets the function return a value, which an ASSERT could
    // not do here. The NaN then fails the caller's comparison too, since no ordering or nearness
    // test holds for it.
    ADD_FAILURE() << "no '" << pattern << "' in: " << output;
    return NAN;
  }
  return std::stod(match[1].str());
}

// The RMS level in dBFS of a sine of this amplitude.
double SineRmsDbfs(double amplitude) { return 20.0 * std::log10(amplitude / std::sqrt(2.0) / 32767.0); }

// Gives each test a folder of its own, helpers that make inputs in it, and helpers that read back
// what the program left there. Paths go to the shell in single quotes, and the program's pictures
// go to "out" inside the folder unless a test names another place.
class SpectrumRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite's name is part of the folder's name because several suites derive from this
    // fixture. Parameterised tests have slashes in both names, as in "Forms/InputForms", and these
    // become underscores so that each test still gets one flat folder.
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    directory_ = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "render" / name;
    // Pictures of an earlier run would satisfy the checks that a file exists and upset the counts,
    // so the folder starts empty. "out" is not made here: creating it is left to the program, or
    // to a test that needs it beforehand.
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }
  // For use in shell commands: the quotes keep spaces and most special characters literal, but a
  // single quote inside the path would end the quoting.
  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }
  std::string Out() const { return "-o " + Quoted("out"); }

  // A tone written through libsndfile in the given format, at `scale` of
  // full scale, with doubles so that every sample type gets its own values.
  void WriteTone(const std::string& name, int format, int rate, int channels, double frequency, double seconds,
                 double scale = kToneAmplitude / 32768.0) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
    // An ASSERT in a helper returns from the helper alone. The test that called it runs on without
    // the file and fails later, on the program's own error.
    ASSERT_NE(nullptr, file) << sf_strerror(nullptr);
    const int frames = static_cast<int>(rate * seconds);
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
      // The same value goes to each channel, interleaved. Both legs of a stereo file therefore
      // carry the same tone, and mixing them to mono keeps its level.
      samples.insert(samples.end(), static_cast<std::size_t>(channels), scale * std::sin(2 * M_PI * frequency * i / rate));
    }
    // The count is in frames, one sample for each channel, not in single values: 2 s of stereo at
    // 44100 Hz is 88200 frames but 176400 doubles.
    sf_writef_double(file, samples.data(), frames);
    // Closing completes the header and flushes the data, so it has to come before the program is
    // started on the file.
    sf_close(file);
  }

  void WriteBytes(const std::string& name, const std::vector<char>& bytes) {
    // Any earlier file of that name is truncated, and an empty vector leaves an empty file. The
    // stream is a temporary, closed at the end of this statement, so a process started afterwards
    // sees all the bytes.
    std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  struct Image {
    // Rows from the top, one after another, with red in the lowest byte, then green, then blue:
    // 0x0000FF is pure red and 0xFF0000 pure blue.
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    // The position is not checked, so x and y must lie inside the picture. After a read that
    // failed the vector may hold nothing at all.
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  };
  Image Read(const std::string& name) const {
    Image image;
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. The test therefore goes on with whatever the image holds.
    EXPECT_TRUE(ReadPng(Path(name), &image.pixels, &image.width, &image.height)) << name;
    return image;
  }
  // A run that stops early may or may not have made the output folder, so a missing folder and an
  // empty one both count as nothing written.
  bool NothingWritten() const { return !fs::exists(directory_ / "out") || fs::is_empty(directory_ / "out"); }

  fs::path directory_;
};

TEST_F(SpectrumRender, RendersTheBuiltInSignalInBothForms) {
  // With no input named, the program renders its built-in signal twice, as 16-bit and as companded
  // audio, which gives the two summary lines expected below.
  const RunResult run = RunRender(Out());
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_EQ(2, LineCount(run.output)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("demo-16bit: built-in demonstration, 16-bit")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("demo-companded: built-in demonstration, companded")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("peak 0.0 dBFS")) << "the 16-bit form clips";
  // Companded audio never reaches 16-bit full scale, but its stretch that
  // clips sits at the codec's largest code, and is counted as clipped.
  EXPECT_GT(SummaryNumber(run.output, "demo-companded: .* ([0-9]+) clipped frames"), 0) << run.output;
  for (const char* name : {"demo-16bit", "demo-companded"}) {
    SCOPED_TRACE(name);
    const Image spectrum = Read(std::string("out/") + name + "_spectrum.png");
    const Image level = Read(std::string("out/") + name + "_level.png");
    const Image contact = Read(std::string("out/") + name + "_contact.png");
    const Image report = Read(std::string("out/") + name + "_report.png");
    EXPECT_EQ(200, spectrum.width);
    EXPECT_EQ(100, spectrum.height);
    EXPECT_EQ(200, level.width);
    EXPECT_EQ(60, level.height);
    // The two live views side by side: 200 columns of spectrum, 8 between them and 200 of level.
    // The level view thus starts at column 208, the offset used below, and the height is that of
    // the taller view.
    EXPECT_EQ(408, contact.width);
    EXPECT_EQ(100, contact.height);
    EXPECT_EQ(ReportLayout::kWidth, report.width);
    // The signal clips on purpose: its findings are listed under the panels.
    EXPECT_GT(report.height, ReportLayout::kHeight);
    EXPECT_EQ(0u, spectrum.At(0, 0)) << "the window's ring is the host's";
    EXPECT_EQ(0x808080u, spectrum.At(2, 2)) << "gray above the bars";
    EXPECT_EQ(0xFF0000u, level.At(60, 30)) << "the trace, in blue";
    EXPECT_EQ(spectrum.At(50, 50), contact.At(50, 50));
    EXPECT_EQ(level.At(60, 30), contact.At(208 + 60, 30));
    EXPECT_LT(fs::file_size(directory_ / "out" / (std::string(name) + "_report.png")), 1u << 20);
  }
  // The live views' clip marks show on the 16-bit form only.
  auto redColumns = [&](const Image& level) {
    int columns = 0;
    // Scans row 1, just inside the one-pixel ring, and leaves out the ring's own columns 0 and
    // 199. Each column with a pure red pixel there counts as one clip mark.
    for (int x = 1; x < 199; ++x) {
      columns += level.At(x, 1) == 0x0000FFu ? 1 : 0;
    }
    return columns;
  };
  EXPECT_GT(redColumns(Read("out/demo-16bit_level.png")), 3);
  EXPECT_EQ(0, redColumns(Read("out/demo-companded_level.png")));
}

// The report of a 1000 Hz tone: its line on the spectrogram's row for
// 1000 Hz, axis labels drawn, the live views exactly as written beside it.
TEST_F(SpectrumRender, TheReportShowsAToneWhereItsFrequencyIsAndLabelsItsAxes) {
  WriteTone("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1000.0, 3.0);
  const RunResult run = RunRender(Out() + " " + Quoted("tone.wav"));
  ASSERT_EQ(0, run.status) << run.output;
  const Image report = Read("out/tone_report.png");
  using L = ReportLayout;
  // The middle column falls about halfway through the 3 s tone, away from its start and end.
  const int x = L::kPlotLeft + L::kPlotWidth / 2;
  int brightest = -1;
  int brightestSum = -1;
  for (int y = L::kSpectrogramTop + 1; y < L::kSpectrogramTop + L::kSpectrogramHeight - 1; ++y) {
    const std::uint32_t p = report.At(x, y);
    const int sum = static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
    // The strict comparison keeps the topmost of equally bright rows, and starting from -1 lets
    // even a black column give a row.
    if (sum > brightestSum) {
      brightestSum = sum;
      brightest = y;
    }
  }
  // The bottom row stands for 0 Hz and the top row for 4000 Hz, half the sample rate. 1000 Hz is a
  // quarter of the way up: in a plot 201 rows high, 50 rows above the bottom one.
  const int expected = L::kSpectrogramTop + L::kSpectrogramHeight - 1 -
                       static_cast<int>(std::lround(1000.0 / 4000.0 * (L::kSpectrogramHeight - 1)));
  EXPECT_NEAR(expected, brightest, 3) << "the tone's row";
  // Tick labels: dark ink left of the spectrogram, under the level panel
  // and under the spectrum panel.
  const auto inkIn = [&](int left, int top, int right, int bottom) {
    int ink = 0;
    for (int y = top; y < bottom; ++y) {
      for (int xx = left; xx < right; ++xx) {
        // Looks at the red byte alone, so a strong blue or green pixel counts as ink just as black
        // does. The areas passed in should therefore hold labels and background, not curves.
        ink += (report.At(xx, y) & 0xFF) < 0x60 ? 1 : 0;
      }
    }
    return ink;
  };
  EXPECT_GT(inkIn(20, L::kSpectrogramTop, L::kPlotLeft - 8, L::kSpectrogramTop + L::kSpectrogramHeight), 50)
      << "frequency labels";
  EXPECT_GT(inkIn(L::kPlotLeft, L::kLevelTop + L::kLevelHeight + 6, L::kPlotLeft + L::kPlotWidth,
                  L::kLevelTop + L::kLevelHeight + 22),
            50)
      << "time labels";
  EXPECT_GT(inkIn(16, 10, 400, 60), 100) << "title";
  // The live spectrum view appears pixel for pixel.
  const Image spectrum = Read("out/tone_spectrum.png");
  // The 18 rows between the spectrogram's top and the live view are written out here, not taken
  // from ReportLayout. If the report moves the view, this sum has to move with it.
  const int viewTop = L::kSpectrogramTop + 10 + 8;
  for (int y = 0; y < spectrum.height; ++y) {
    for (int xx = 0; xx < spectrum.width; ++xx) {
      // ASSERT stops at the first pixel that differs; with EXPECT a view shifted by one row could
      // report thousands of the 20000 pixels.
      ASSERT_EQ(spectrum.At(xx, y), report.At(L::kViewsLeft + xx, viewTop + y)) << xx << "," << y;
    }
  }
}

// Every form a call comes in, each checked for level and dominant
// frequency; raw inputs made by hand, the others through libsndfile.
struct InputForm {
  const char* name;
  const char* file;       // made in the test's folder
  int sndfileFormat;      // 0: raw bytes
  int rate;
  int channels;
  double frequency;
  const char* arguments;  // %s: the quoted file
  const char* account;    // what the summary says of the form and rate
};

// GoogleTest finds this overload by the type of its argument and prints the name in test listings
// and failures, in place of a dump of the struct's bytes. The same holds for the other PrintTo
// functions below.
void PrintTo(const InputForm& form, std::ostream* out) { *out << form.name; }

// Adds a parameter to the plain fixture through WithParamInterface, so one test body runs over the
// table of forms with the same folder and helpers.
class InputForms : public SpectrumRender, public ::testing::WithParamInterface<InputForm> {
 protected:
  void MakeInput(const InputForm& form) {
    const std::string extension = fs::path(form.file).extension().string();
    if (form.sndfileFormat != 0) {
      WriteTone(form.file, form.sndfileFormat, form.rate, form.channels, form.frequency, 2.0);
      return;
    }
    std::vector<char> bytes;
    // Twice the rate gives two seconds, the length WriteTone is given above. Raw inputs are
    // written as a single channel, so `channels` plays no part here.
    for (std::int16_t sample : Tone(form.rate * 2, form.frequency, form.rate, kToneAmplitude)) {
      if (extension == ".al" || extension == ".AL") {
        bytes.push_back(static_cast<char>(ALawByte(sample)));
      } else {
        PutLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
      }
    }
    WriteBytes(form.file, bytes);
  }

  // The A-law byte nearest a sample, by the law's own rule: segment by the
  // magnitude's top bit, four bits of step, even bits inverted.
  static std::uint8_t ALawByte(std::int16_t sample) {
    // Working in int lets -32768 become 32768 and be capped at 32767. The shift leaves 12 bits.
    // For 12000 that is 1500, which lies in segment 6 (1024 to 2047); 1500 >> 6 is 23, whose low
    // four bits are 7. Sign, segment and step make 0xE7, and inverting the even bits gives 0xB2,
    // which expands to 12032.
    int magnitude = std::min(std::abs(static_cast<int>(sample)), 32767) >> 3;
    const int sign = sample >= 0 ? 0x80 : 0x00;
    int segment = 0;
    // Segment 0 holds magnitudes below 32, and each later segment ends at twice the limit of the
    // one before. Stopping at 7 keeps the segment within its three bits.
    while (segment < 7 && magnitude >= (32 << segment)) {
      ++segment;
    }
    // Segments 0 and 1 share one step size, so both shift by 1. From segment 1 up, the mask also
    // removes the leading one bit, which the segment number already implies.
    const int step = segment == 0 ? (magnitude >> 1) & 0x0F : (magnitude >> segment) & 0x0F;
    return static_cast<std::uint8_t>((sign | (segment << 4) | step) ^ 0x55);
  }
};

TEST_P(InputForms, GiveTheirLevelAndDominantFrequency) {
  const InputForm& form = GetParam();
  MakeInput(form);
  char arguments[512];
  // The table's text is itself the format string, so each entry needs exactly one %s, and any
  // other percent sign in it would have to be doubled. For standard input the %s follows a shell
  // redirection.
  std::snprintf(arguments, sizeof arguments, form.arguments, Quoted(form.file).c_str());
  const RunResult run = RunRender(Out() + " " + arguments);
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_EQ(1, LineCount(run.output)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(form.account)) << run.output;
  // Frequencies are found by transform bins, so an answer up to one bin away (15.625 Hz) is
  // accepted. For the file in two legs the search takes the first leg's figure, and both legs hold
  // the same tone.
  EXPECT_NEAR(form.frequency, SummaryNumber(run.output, "dominant ([0-9.]+) Hz"), kBinHz) << run.output;
  EXPECT_NEAR(SineRmsDbfs(kToneAmplitude), SummaryNumber(run.output, "RMS (-?[0-9.]+) dBFS"), 0.3) << run.output;
}

// The resampled tones lie below 4000 Hz, the highest frequency that 8000 Hz audio can carry.
// KeptRate uses 5000 Hz, above that limit, so its tone can be found only if the file really stays
// at 16000 Hz.
INSTANTIATE_TEST_SUITE_P(
    Forms, InputForms,
    ::testing::Values(
        InputForm{"FloatWav", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, 1000.0, "%s",
                  "32-bit float, 8000 Hz, 1 channel, analysed at 8000 Hz"},
        InputForm{"DoubleAu", "tone.au", SF_FORMAT_AU | SF_FORMAT_DOUBLE, 8000, 1, 1250.0, "%s", "64-bit float"},
        InputForm{"TwentyFourBitWav", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 8000, 1, 1500.0, "%s", "24-bit"},
        InputForm{"ALawWav", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, 2000.0, "%s", "A-law, 8000 Hz"},
        InputForm{"RawALawByExtensionInCapitals", "tone.AL", 0, 8000, 1, 700.0, "%s", "raw A-law, 8000 Hz"},
        InputForm{"RawSln", "tone.sln", 0, 8000, 1, 300.0, "%s", "raw 16-bit little-endian, 8000 Hz"},
        InputForm{"StdinWav", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 900.0, "- < %s", "stdin: WAV"},
        InputForm{"StdinRawWithFormat", "tone.pcm", 0, 8000, 1, 2500.0, "--format s16le - < %s",
                  "stdin: raw 16-bit little-endian"},
        InputForm{"StereoAt44kMixedAndResampled", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3000.0,
                  "--mix %s", "44100 Hz, 2 channels mixed to mono, analysed at 8000 Hz, resampled from 44100 Hz"},
        InputForm{"StereoAt44kInTwoLegs", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3000.0, "%s",
                  "44100 Hz, 2 channels, analysed at 8000 Hz, resampled from 44100 Hz"},
        InputForm{"RawAt16kResampled", "tone.raw", 0, 16000, 1, 1800.0, "--rate 16000 %s",
                  "16000 Hz, analysed at 8000 Hz, resampled from 16000 Hz"},
        InputForm{"KeptRate", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, 5000.0, "--keep-rate %s",
                  "16000 Hz, 1 channel, analysed at 16000 Hz"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// In file mode the clock follows the audio: every frame from the tenth on
// is painted, whatever the blocks.
TEST_F(SpectrumRender, EveryFrameAfterTheWarmUpIsPaintedWhateverTheBlock) {
  WriteTone("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 2.0);
  // Blocks are in bytes: 2 is a single sample, 320 is 160 samples, 4096 is 2048 samples, and
  // 1048576 is more than the whole input of 32000 bytes. The frame counts have to come out the
  // same for all four.
  for (const char* block : {"2", "320", "4096", "1048576"}) {
    const RunResult run = RunRender(Out() + " --block " + block + " " + Quoted("tone.wav"));
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(FrameCounts(16000))) << "--block " << block << ": " << run.output;
  }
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
  // One second is 15 whole frames, of which six are painted, with a spectrum and a level picture
  // for each.
  EXPECT_EQ(2 * 6, pictures);
  // The number in the name counts painted frames from 1, not analysed ones, so the fifteenth frame
  // of the input is picture 6.
  EXPECT_TRUE(fs::exists(directory_ / "frames" / "short_frame000006_level.png"));
}

TEST_F(SpectrumRender, AnInputShorterThanTheWarmUpStillGetsItsReport) {
  WriteTone("blip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 0.3);
  const RunResult run = RunRender(Out() + " " + Quoted("blip.wav"));
  ASSERT_EQ(0, run.status) << run.output;
  // 0.3 s is 2400 samples, four frames of 512 and a part-frame. That is fewer than the ten needed
  // before painting starts, so the live views have nothing to show, yet the report is still made
  // and the status is 0.
  EXPECT_NE(std::string::npos, run.output.find("4 frames analysed, 0 painted (too few frames for the live views"))
      << run.output;
  EXPECT_EQ(ReportLayout::kWidth, Read("out/blip_report.png").width);
}

TEST_F(SpectrumRender, InputsOfOneNameGetDistinctPictures) {
  fs::create_directories(directory_ / "a");
  fs::create_directories(directory_ / "b");
  WriteTone("a/call.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 500.0, 1.0);
  WriteTone("b/call.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1500.0, 1.0);
  const RunResult run = RunRender(Out() + " " + Quoted("a/call.wav") + " " + Quoted("b/call.wav"));
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("call: ")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("call-2: ")) << run.output;
  // The frequency ties the numbered name to the second argument: swapped names or mixed-up inputs
  // would put 500 Hz on this line.
  EXPECT_NEAR(1500.0, SummaryNumber(run.output, "call-2: .*dominant ([0-9.]+) Hz"), kBinHz);
  EXPECT_TRUE(fs::exists(directory_ / "out" / "call_report.png"));
  EXPECT_TRUE(fs::exists(directory_ / "out" / "call-2_report.png"));
}

// Memory stays flat however long the input: a minute and half an hour of
// audio through standard input peak within a few MB of each other.
TEST_F(SpectrumRender, MemoryStaysFlatForALongStream) {
#if defined(SPECTRUM_SANITIZED)
  GTEST_SKIP() << "a sanitizer's quarantine grows with the work done; measured in the plain build";
#endif
  // Starts the program on a pipe, feeds it `seconds` of audio and returns its peak resident size.
  // Checks inside are EXPECTs because the lambda returns a value.
  const auto peakRss = [&](long seconds) {
    int pipeEnds[2];
    EXPECT_EQ(0, pipe(pipeEnds));
    const pid_t child = fork();
    if (child == 0) {
      dup2(pipeEnds[0], STDIN_FILENO);
      close(pipeEnds[0]);
      // The child must not keep its copy of the write end: as long as any copy is open, reading
      // standard input would not reach the end of the stream.
      close(pipeEnds[1]);
      const std::string out = Path("out");
      // The argument list of execl ends at a null pointer. The cast is needed because a variadic
      // call does not convert a bare null constant to a pointer.
      execl(SPECTRUM_RENDER_PATH, SPECTRUM_RENDER_PATH, "-q", "-o", out.c_str(), "--format", "s16le", "-",
            static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the test process, and 127 fails the status check below.
      _exit(127);
    }
    // With the parent's copy of the read end closed, a child that dies breaks the pipe for the
    // writer instead of leaving it blocked once the pipe is full.
    close(pipeEnds[0]);
    // One second, 16000 bytes, is made once and sent again and again, so the test itself does not
    // hold the half hour of audio.
    const std::vector<std::uint8_t> second = testing_support::LittleEndianBytes(Tone(8000, 440, 8000, 9000));
    for (long s = 0; s < seconds; ++s) {
      EXPECT_EQ(static_cast<ssize_t>(second.size()), write(pipeEnds[1], second.data(), second.size()));
    }
    // This is the end of input for the child. It has to come before wait4, or parent and child
    // would wait for each other.
    close(pipeEnds[1]);
    int status = 0;
    rusage usage = {};
    // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest of all children waited for so far, and one run could hide another.
    wait4(child, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return usage.ru_maxrss;  // kilobytes
  };
  const long shortRun = peakRss(60);
  const long longRun = peakRss(1800);
  // The long run reads 1740 s more, about 27 MB of samples. A program that kept its input would go
  // far over the 4 MB allowed here for chance differences.
  EXPECT_LT(longRun - shortRun, 4 * 1024) << "a minute: " << shortRun << " kB, half an hour: " << longRun << " kB";
}

struct BadFile {
  const char* name;
  std::vector<char> bytes;
  bool make;            // false: the file is not made at all
  const char* message;  // what the error line says after the file's name
};

void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

// Derives from the fixture without adding to it; a name of its own is needed so that the table of
// bad files can be attached to its tests alone.
class BadInput : public SpectrumRender, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadInput, GetsOneErrorLineAndStatusOneAndWritesNothing) {
  const BadFile& bad = GetParam();
  if (bad.make) {
    WriteBytes(bad.name, bad.bytes);
  }
  const RunResult run = RunRender(Out() + " " + Quoted(bad.name));
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_EQ(1, LineCount(run.output)) << run.output;
  // Compares the whole first line, not a part of it. Together with the line count of one, this
  // fixes everything the program says.
  EXPECT_EQ("spectrum-render: " + Path(bad.name) + ": " + bad.message, run.output.substr(0, run.output.find('\n')))
      << run.output;
  EXPECT_TRUE(NothingWritten());
}

std::vector<char> RandomBytes() {
  // A fixed seed gives the same bytes on every run, so whether libsndfile recognises a format in
  // them does not change from run to run.
  std::mt19937 random(5);
  std::vector<char> bytes(20000);
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  return bytes;
}

// A header promising 16000 bytes of 8 kHz 16-bit audio, followed by `held`.
std::vector<char> TruncatedWav(std::size_t held) {
  std::vector<char> bytes = {'R', 'I', 'F', 'F'};
  const auto put32 = [&](std::uint32_t v) { PutLittleEndian(bytes, v, 4); };
  const auto put16 = [&](std::uint16_t v) { PutLittleEndian(bytes, v, 2); };
  // A RIFF size counts what follows its own field: 4 bytes of "WAVE", 8 + 16 for the fmt chunk and
  // 8 for the data chunk's header make 36, and then the promised audio.
  put32(36 + 16000);
  for (char c : std::string("WAVEfmt ")) bytes.push_back(c);
  // The length of the fmt chunk, whose fields follow in fixed order: PCM, one channel, 8000
  // samples a second, 16000 bytes a second, 2 bytes to a frame, 16 bits to a sample.
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  put32(16000);
  put16(2);
  put16(16);
  for (char c : std::string("data")) bytes.push_back(c);
  put32(16000);
  // Two bytes to a sample, so `held` should be even: 8000 gives 4000 samples, while the header
  // still says 16000 bytes.
  for (std::int16_t sample : Tone(static_cast<int>(held / 2), 700, 8000, kToneAmplitude)) {
    PutLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(BadFile{"missing.wav", {}, false, "No such file or directory"},
                      BadFile{"empty.wav", {}, true, "is empty"},
                      BadFile{"empty.ul", {}, true, "is empty"},
                      BadFile{"random.bin", RandomBytes(), true, "Format not recognised."}),
    [](const auto& paramInfo) {
      std::string name = paramInfo.param.name;
      // GoogleTest allows only letters, digits and underscores in a parameter's name. The first
      // dot is replaced without a check that there is one, so each name in the table needs a dot.
      name[name.find('.')] = '_';
      return name;
    });

// Standard input with nothing in it, in each way it comes: empty,
// whatever form it is read in.
TEST_F(SpectrumRender, EmptyStandardInputIsCalledEmpty) {
  WriteBytes("empty.wav", {});
  const std::string render = std::string("'") + SPECTRUM_RENDER_PATH + "' " + Out();
  // A device, an empty regular file, and a pipe whose writer ends at once. The last case also
  // names a raw format, so that there is no header to look for.
  for (const std::string& command :
       {render + " - < /dev/null", render + " - < " + Quoted("empty.wav"), ": | " + render + " -",
        ": | " + render + " --format ulaw -"}) {
    // The parentheses make the redirection cover the whole pipeline, so that the error line of the
    // program is caught whichever command it is part of.
    const RunResult run = RunCommand("(" + command + ") 2>&1");
    EXPECT_EQ(1, run.status) << command << ": " << run.output;
    EXPECT_EQ("spectrum-render: standard input: is empty\n", run.output) << command;
  }
  EXPECT_TRUE(NothingWritten());
}

// Standard input is read once: a second - is one error line, and the
// inputs around it are rendered.
TEST_F(SpectrumRender, ASecondDashSaysStandardInputWasAlreadyRead) {
  WriteTone("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 1.0);
  // The first dash reads the redirected file to its end, the second has nothing left to read, and
  // the file named afterwards is opened separately.
  const RunResult run = RunRender(Out() + " - - " + Quoted("tone.wav") + " < " + Quoted("tone.wav"));
  EXPECT_EQ(1, run.status) << run.output;
  // Two summaries and one error. A single failed input makes the status 1 although the other two
  // were rendered.
  EXPECT_EQ(3, LineCount(run.output)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("spectrum-render: standard input: already read by an earlier -\n"))
      << run.output;
  EXPECT_TRUE(fs::exists(directory_ / "out" / "stdin_report.png"));
  EXPECT_TRUE(fs::exists(directory_ / "out" / "tone_report.png"));
  EXPECT_FALSE(fs::exists(directory_ / "out" / "stdin-2_report.png"));
}

TEST_F(SpectrumRender, AFolderWithNothingToRenderIsAnInputThatFails) {
  // The name ends like a raw mu-law file, but it is a folder: the answer has to come from what it
  // is, not from its extension.
  fs::create_directories(directory_ / "folder.ul");
  const RunResult run = RunRender(Out() + " " + Quoted("folder.ul"));
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_EQ("spectrum-render: " + Path("folder.ul") + ": holds no recording or capture\n", run.output);
}

TEST_F(SpectrumRender, ATruncatedFileIsRenderedAsFarAsItGoesWithAWarning) {
  WriteBytes("truncated.wav", TruncatedWav(8000));
  const RunResult run = RunRender(Out() + " " + Quoted("truncated.wav"));
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find("truncated.wav: warning: truncated: the header promises 16000 bytes of audio, the file "
                            "holds 8000; the audio that is there was rendered"))
      << run.output;
  // The 8000 bytes present are 4000 samples, 7 whole frames, so none are painted. The frame count
  // follows the audio that is there, not the 16000 bytes promised.
  EXPECT_NE(std::string::npos, run.output.find(FrameCounts(4000))) << run.output;
  // Quiet takes the summary away, never the warning.
  const RunResult quiet = RunRender("-q " + Out() + " " + Quoted("truncated.wav"));
  EXPECT_EQ(0, quiet.status) << quiet.output;
  EXPECT_EQ("spectrum-render: " + Path("truncated.wav") +
                ": warning: truncated: the header promises 16000 bytes of audio, the file holds 8000; the audio that "
                "is there was rendered\n",
            quiet.output);
}

// Every container libsndfile notes a short file for: what is there is
// rendered, with the warning.
TEST_F(SpectrumRender, ATruncatedFileOfEachContainerIsRecognised) {
  const struct {
    const char* name;
    int format;
    // The wording depends on what is compared: for AU and AIFF the size of the audio, for W64 and
    // RF64 the size of the whole file.
    const char* says;
  } containers[] = {{"cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "bytes of audio"},
                    {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "bytes of audio"},
                    {"cut.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "bytes in all"},
                    {"cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, "bytes in all"}};
  for (const auto& container : containers) {
    WriteTone(container.name, container.format, 8000, 1, 700.0, 1.0);
    // Half of a file with about 16000 bytes of audio still holds its complete header, so it opens
    // as usual and ends early.
    fs::resize_file(directory_ / container.name, fs::file_size(directory_ / container.name) / 2);
    const RunResult run = RunRender(Out() + " " + Quoted(container.name));
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(std::string(container.name) + ": warning: truncated: the header promises"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find(container.says)) << run.output;
  }
}

// A float file may hold NaN and infinities: silence and full scale.
TEST_F(SpectrumRender, AFloatFileOfNaNsAndInfinitiesIsRendered) {
  SF_INFO info = {};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(Path("odd.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(nullptr, file);
  std::vector<float> samples(8000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Cycles through NaN, plus infinity and minus infinity, so that the 8000 samples hold all
    // three and no ordinary value.
    samples[i] = i % 3 == 0 ? NAN : i % 3 == 1 ? INFINITY : -INFINITY;
  }
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  const RunResult run = RunRender(Out() + " " + Quoted("odd.wav"));
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("peak 0.0 dBFS")) << run.output;
}

TEST_F(SpectrumRender, RawFormatsAreRefusedForFilesWithAHeader) {
  WriteTone("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 0.5);
  const RunResult run = RunRender(Out() + " --ulaw " + Quoted("tone.wav"));
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("is a sound file with a header")) << run.output;
  EXPECT_TRUE(NothingWritten());
}

// A named pipe is read once, from its first byte: nothing of it is taken
// to look at its form first.
TEST_F(SpectrumRender, ANamedPipeIsReadWhole) {
  // The pipe must exist before the shell command runs, or the redirection of cat would create an
  // ordinary file of that name.
  ASSERT_EQ(0, mkfifo(Path("call.raw").c_str(), 0600));
  const std::string speech = std::string(SPECTRUM_TEST_FIXTURES) + "/speech_8k_s16le.raw";
  // cat runs in the background because opening a named pipe for writing blocks until a reader
  // opens it. The bytes can be read once only: a program that looked at the start and then opened
  // the pipe again would have lost that part.
  const RunResult run =
      RunCommand("(cat '" + speech + "' > " + Quoted("call.raw") + " &) ; '" + SPECTRUM_RENDER_PATH + "' " + Out() +
                 " " + Quoted("call.raw") + " 2>&1");
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(FrameCounts(static_cast<long>(fs::file_size(speech) / 2))))
      << run.output;
}

// A symlink planted at an output name is replaced by the picture, never
// written through.
TEST_F(SpectrumRender, APlantedSymlinkIsReplacedNotFollowed) {
  WriteTone("call.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 1.0);
  WriteBytes("precious.txt", std::vector<char>{'k', 'e', 'e', 'p'});
  // The links have to be in place before the run, so the test makes the output folder itself.
  fs::create_directories(directory_ / "out");
  for (const char* view : {"_report.png", "_spectrum.png", "_level.png", "_contact.png"}) {
    fs::create_symlink(directory_ / "precious.txt", directory_ / "out" / (std::string("call") + view));
  }
  const RunResult run = RunRender(Out() + " " + Quoted("call.wav"));
  ASSERT_EQ(0, run.status) << run.output;
  for (const char* view : {"_report.png", "_spectrum.png", "_level.png", "_contact.png"}) {
    const fs::path picture = directory_ / "out" / (std::string("call") + view);
    EXPECT_FALSE(fs::is_symlink(picture)) << view;
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(ReadPng(picture.string(), &pixels, &width, &height)) << view;
  }
  // Still the four bytes of "keep": a picture written through any of the links would have changed
  // this size.
  EXPECT_EQ(4u, fs::file_size(directory_ / "precious.txt"));
}

// Two runs writing the same names into one folder at once each leave
// whole pictures, and no temporary file is left behind.
TEST_F(SpectrumRender, ConcurrentRunsIntoOneFolderLeaveWholePictures) {
  WriteTone("call.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 3.0);
  const std::string one = std::string("'") + SPECTRUM_RENDER_PATH + "' -q " + Out() + " " + Quoted("call.wav");
  // Three runs start in the background. A bare `wait` returns 0 whatever became of them, so the
  // status checked next says little about each run; it is the empty output, with -q leaving only
  // errors and warnings, that shows no run complained.
  const RunResult run = RunCommand("(" + one + " & " + one + " & " + one + " & wait) 2>&1");
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_EQ("", run.output);
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(directory_ / "out")) {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(ReadPng(entry.path().string(), &pixels, &width, &height)) << entry.path();
    // Temporary files are taken to have names beginning with a dot. The count of four below also
    // catches a leftover under any other name.
    EXPECT_NE('.', entry.path().filename().string()[0]) << "a temporary file left: " << entry.path();
    ++pictures;
  }
  EXPECT_EQ(4, pictures);
}

#ifndef SPECTRUM_SANITIZED  // the sanitizers reserve more address space than the limit
// Under a memory limit too low for the windows asked for: one line, the
// input's status, and nothing written for it.
TEST_F(SpectrumRender, RunningOutOfMemoryIsOneLineAndWritesNothing) {
  WriteTone("call.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 1.0);
  for (const char* limit : {"250000", "400000"}) {
    // ulimit -v counts in units of 1024 bytes, and the parentheses confine it to this one run. A
    // picture of 4096x4096 pixels at four bytes each takes 64 MiB, and two such views are asked
    // for.
    const RunResult run = RunCommand(std::string("(ulimit -v ") + limit + "; '" + SPECTRUM_RENDER_PATH + "' " + Out() +
                                     " --spectrum-size 4096x4096 --level-size 4096x4096 " + Quoted("call.wav") +
                                     ") 2>&1");
    EXPECT_EQ(1, run.status) << limit << ": " << run.output;
    EXPECT_EQ(1, LineCount(run.output)) << run.output;
    // rfind with position 0 looks at the start of the text and nowhere else, so this means "begins
    // with". The reason after the file's name is left open.
    EXPECT_EQ(0u, run.output.rfind("spectrum-render: " + Path("call.wav") + ": ", 0)) << run.output;
    EXPECT_TRUE(NothingWritten()) << limit;
  }
}
#endif

TEST_F(SpectrumRender, AGoodFileIsStillRenderedBesideABadOne) {
  WriteTone("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 300.0, 0.5);
  const RunResult run = RunRender(Out() + " " + Quoted("missing.wav") + " " + Quoted("good.wav"));
  EXPECT_EQ(1, run.status);
  // The error for the missing file and the summary of the good one. The bad file comes first, so
  // the run has to carry on past it.
  EXPECT_EQ(2, LineCount(run.output)) << run.output;
  EXPECT_TRUE(fs::exists(directory_ / "out" / "good_contact.png"));
}

// Outputs that cannot be written: status 3 and the system's reason.
TEST_F(SpectrumRender, OutputFailuresSayWhyAndExitWithThree) {
  WriteTone("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 300.0, 0.5);
  WriteBytes("plain-file", {'x'});
  // The path goes through a regular file as if it were a folder, which the system refuses with
  // "Not a directory".
  const RunResult folder = RunRender("-o " + Quoted("plain-file/out") + " " + Quoted("good.wav"));
  EXPECT_EQ(3, folder.status) << folder.output;
  EXPECT_NE(std::string::npos, folder.output.find("Not a directory")) << folder.output;
  // Writes to /dev/full fail as if the disk were full. RunRender joins standard error to the pipe
  // before this redirection, so the error line still reaches the test while standard output goes
  // to the device.
  const RunResult full = RunRender(Out() + " " + Quoted("good.wav") + " > /dev/full");
  EXPECT_EQ(3, full.status) << full.output;
  EXPECT_NE(std::string::npos, full.output.find("standard output: No space left on device")) << full.output;
}

// A stop signal while standard input waits for more audio: the input being
// rendered is taken back whole (no temporary file, no frame picture of
// it), the input finished before keeps its pictures, and the run ends by
// that signal.
class StopSignals : public SpectrumRender, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignals, TakeTheInputBackAndEndTheRunByTheSignal) {
  const int stop = GetParam();
  std::vector<char> bytes;
  for (std::int16_t sample : Tone(8000, 700, 8000, kToneAmplitude)) {
    PutLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
  }
  WriteBytes("first.raw", bytes);
  const std::string out = Path("out");
  const std::string frames = Path("frames");
  const std::string first = Path("first.raw");
  testing_support::ChildProcess child({SPECTRUM_RENDER_PATH, "-o", out, "--frames", frames, "--format", "s16le", first, "-"},
                                     {}, directory_.string(), Path("said.txt"));
  ASSERT_TRUE(child.started());
  // Two seconds of audio and the pipe held open: the run paints frames of
  // standard input and waits for more, so it is mid-run however fast.
  const std::vector<std::uint8_t> audio = testing_support::LittleEndianBytes(Tone(16000, 500, 8000, kToneAmplitude));
  const bool fed = child.Write(audio.data(), audio.size());
  // The signal is worth sending only once a frame picture of standard input exists, since then
  // there is something to take back. If the audio could not be fed, the wait is skipped.
  const bool painted =
      fed && testing_support::WaitUntil(
                 [&] { return fs::exists(directory_ / "frames" / "stdin_frame000001_spectrum.png"); },
                 std::chrono::seconds(120), &child);
  child.Signal(stop);
  // The child is waited for before any ASSERT can leave the test, so its output is complete and
  // the folders no longer change when they are inspected.
  if (!child.Wait(std::chrono::seconds(120))) {
    ADD_FAILURE() << "still running two minutes after the signal";
  }
  const std::string said = child.output();
  ASSERT_TRUE(painted) << "no frame of standard input painted: " << said;
  EXPECT_NE(std::string::npos, said.find("[killed by signal " + std::to_string(stop) + " ")) << said;
  EXPECT_NE(std::string::npos, said.find("first: raw 16-bit")) << said;
  std::map<std::string, int> left;
  for (const char* folder : {"out", "frames"}) {
    for (const auto& entry : fs::directory_iterator(directory_ / folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(0u, name.rfind("first_", 0)) << folder << "/" << name << " left";
      // Indexing the map creates a missing count as 0, so a folder with nothing in it fails the
      // checks below with a plain 0.
      ++left[folder];
    }
  }
  EXPECT_EQ(4, left["out"]);
  // The first input is 8000 samples: 6 painted frames with two pictures each. Any frame of
  // standard input still there would raise the number.
  EXPECT_EQ(2 * 6, left["frames"]) << "the first input's frame pictures";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& paramInfo) { return paramInfo.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// A name of an input's four pictures that cannot be taken: none of the
// four is replaced, and the run says why with status 3.
struct HeldName {
  const char* name;
  const char* reason;
  // The second run as another user, in a sticky folder where every old
  // picture but the contact sheet is that user's; else a directory holds
  // the contact sheet's name.
  bool asAnotherUser;
};

void PrintTo(const HeldName& held, std::ostream* out) { *out << held.name; }

class HeldNames : public SpectrumRender, public ::testing::WithParamInterface<HeldName> {};

TEST_P(HeldNames, LeaveAllFourPicturesAsTheyWere) {
  const HeldName& held = GetParam();
  constexpr uid_t kNobody = 65534;
  // Giving files to another user and running as one both need root. The case with a directory in
  // the way runs for anybody.
  if (held.asAnotherUser && (geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))) {
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  }
  WriteTone("call.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 300.0, 1.0);
  ASSERT_EQ(0, RunRender("-q " + Out() + " " + Quoted("call.wav")).status);
  // Other audio, so that every picture would change if it were replaced.
  WriteTone("call.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 700.0, 2.0, 0.9);
  const fs::path out = directory_ / "out";
  const fs::path contact = out / "call_contact.png";
  std::string as;
  if (held.asAnotherUser) {
    // Anyone may create files in the folder, but the sticky bit lets a file be replaced or removed
    // only by its owner, the folder's owner or root. The other user can thus write temporaries and
    // still not take over the contact sheet's name.
    fs::permissions(out, fs::perms::all | fs::perms::sticky_bit);
    for (const char* view : {"_report.png", "_spectrum.png", "_level.png"}) {
      // Three of the pictures go to the other user, who could replace them. The contact sheet
      // remains root's and is the one obstacle, so a program replacing the pictures one by one
      // would leave a mixed set.
      ASSERT_EQ(0, chown((out / (std::string("call") + view)).c_str(), kNobody, kNobody)) << view;
    }
    as = "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) + " --clear-groups ";
    // Reading the input also needs access to every folder above it. Without that the run would
    // fail for a reason this test is not about, so it is skipped.
    if (RunCommand(as + "test -r " + Quoted("call.wav")).status != 0) {
      GTEST_SKIP() << "the test's folder is out of another user's reach";
    }
  } else {
    // A file cannot be renamed onto a directory, so this name cannot be taken while the other
    // three still can.
    fs::remove(contact);
    fs::create_directory(contact);
  }
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(out)) {
    // A directory has no bytes to compare, so a fixed text stands for it. Keying by name makes the
    // comparison independent of the order in which the folder is listed.
    before[entry.path().filename().string()] = entry.is_directory() ? "a directory" : Contents(entry.path());
  }
  ASSERT_EQ(4u, before.size());
  const RunResult run =
      RunCommand("(" + as + "'" + SPECTRUM_RENDER_PATH + "' " + Out() + " " + Quoted("call.wav") + ") 2>&1");
  EXPECT_EQ(3, run.status) << run.output;
  EXPECT_EQ("spectrum-render: " + Path("call.wav") + ": " + contact.string() + ": " + held.reason + "\n", run.output);
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(out)) {
    after[entry.path().filename().string()] = entry.is_directory() ? "a directory" : Contents(entry.path());
  }
  // Comparing the maps checks names and bytes together: a changed picture, a lost one and an extra
  // file all make them differ.
  EXPECT_TRUE(before == after) << "a picture replaced, or a temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Held, HeldNames,
    ::testing::Values(HeldName{"ADirectory", "Is a directory", false},
                      HeldName{"AnotherUsersFileInAStickyFolder", "Operation not permitted", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct BadOption {
  const char* name;
  const char* arguments;
  // The start of the error text after the program's name; anything that follows on the same line
  // is not checked.
  const char* message;
};

void PrintTo(const BadOption& bad, std::ostream* out) { *out << bad.arguments; }

class BadOptions : public SpectrumRender, public ::testing::WithParamInterface<BadOption> {};

TEST_P(BadOptions, NameTheOptionAndItsRangeWithStatusTwo) {
  // The arguments of the case come last on the command line, so a case ending in a bare "--bands"
  // really has no value after it.
  const RunResult run = RunRender(Out() + " " + GetParam().arguments);
  EXPECT_EQ(2, run.status) << run.output;
  EXPECT_EQ(1, LineCount(run.output)) << run.output;
  EXPECT_EQ(0u, run.output.find(std::string("spectrum-render: ") + GetParam().message)) << run.output;
  EXPECT_TRUE(NothingWritten());
}

// The inputs x, x.wav and x.raw are not made by the test. Status 2, and not the 1 of a missing
// file, shows that the options are judged before an input is opened. The table covers values after
// a space, after an equals sign and attached to a short option.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    ::testing::Values(
        BadOption{"ResolutionZero", "--resolution 0", "--resolution must be an integer from 1 to 1000, not '0'"},
        BadOption{"FrameLengthZero", "--frame-length 0", "--frame-length must be an integer from 1 to 8192, not '0'"},
        BadOption{"FrameLengthAboveTheBuffer", "--frame-length=9000",
                  "--frame-length must be an integer from 1 to 8192, not '9000'"},
        BadOption{"BandsAboveTheFftSize", "--bands 513",
                  "--bands must be an integer from 1 to 512 with a frame length of 512, not '513'"},
        BadOption{"BandsAboveTheLogRowLimit", "--log-rows --bands 300",
                  "--bands must be an integer from 1 to 256 with a frame length of 512 and --log-rows, not '300'"},
        BadOption{"LevelFloorOutOfRange", "--level-floor 40000",
                  "--level-floor must be an integer from -32768 to 32767, not '40000'"},
        BadOption{"BlockZero", "--block 0", "--block must be an integer from 1 to 1048576, not '0'"},
        BadOption{"StreamZero", "--stream 0", "--stream must be an integer from 1 to 1000000000000, not '0'"},
        BadOption{"OddBlockFor16Bit", "--block 333 x.wav", "--block must be even for 16-bit input, not '333'"},
        BadOption{"UnknownFormat", "--format mp3 x", "--format must be 's16le', 'ulaw' or 'alaw', not 'mp3'"},
        BadOption{"RateOutOfRange", "--rate 10 x.raw", "--rate must be an integer from 1000 to 384000, not '10'"},
        BadOption{"SpectrumSizeTooNarrow", "--spectrum-size 2x50",
                  "--spectrum-size must be WIDTHxHEIGHT, each from 3 to 4096, not '2x50'"},
        BadOption{"TraceUnknown", "--trace sideways", "--trace must be 'peak' or 'rms', not 'sideways'"},
        BadOption{"StartSecondsOfSixty", "--start 1:60",
                  "--start must be a time such as 90, 90.5, 1:30 or 1:02:03.5, not '1:60'"},
        BadOption{"StartNegative", "--start -5", "--start must be a time such as 90, 90.5, 1:30 or 1:02:03.5, not '-5'"},
        BadOption{"StartFractionalMinutes", "--start 1.5:30",
                  "--start must be a time such as 90, 90.5, 1:30 or 1:02:03.5, not '1.5:30'"},
        BadOption{"DurationZero", "--duration 0:00", "--duration must be more than 0, not '0:00'"},
        BadOption{"BandsWithoutAValue", "--bands", "--bands needs a value"},
        BadOption{"UnknownOption", "--colour red", "unknown option '--colour'"},
        BadOption{"JobsAttachedZero", "-j0", "--jobs must be an integer from 1 to 1024, not '0'"},
        BadOption{"UnknownLetterWithAValue", "-x5", "unknown option '-x5'"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A call recorder's stereo file: each channel its own leg, with its own
// figures and views, and a stretch of it where one is asked for.
TEST_F(SpectrumRender, AStereoFileIsTwoLegsAndAStretchOfItIsRendered) {
  SF_INFO info = {};
  info.samplerate = 8000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(Path("call.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(nullptr, file) << sf_strerror(nullptr);
  std::vector<short> samples;
  // Four seconds of interleaved samples, left then right: 440 Hz throughout on the left, and on
  // the right zeros up to sample 24000, then 1000 Hz.
  for (int i = 0; i < 8000 * 4; ++i) {
    // The callee answers only in the last second.
    samples.push_back(static_cast<short>(std::lround(kToneAmplitude * std::sin(2 * M_PI * 440.0 * i / 8000))));
    samples.push_back(static_cast<short>(i >= 8000 * 3 ? std::lround(kToneAmplitude * std::sin(2 * M_PI * 1000.0 * i / 8000)) : 0));
  }
  sf_writef_short(file, samples.data(), 8000 * 4);
  sf_close(file);
  const RunResult whole = RunRender(Out() + " " + Quoted("call.wav"));
  ASSERT_EQ(0, whole.status) << whole.output;
  EXPECT_NE(std::string::npos, whole.output.find("4.0 s")) << whole.output;
  // The "; right" at the end of the pattern matters: .* takes as much as it can, and without that
  // anchor it would run on to the dominant frequency of the right leg.
  EXPECT_NEAR(440.0, SummaryNumber(whole.output, "left: .*dominant ([0-9.]+) Hz; right"), kBinHz) << whole.output;
  EXPECT_NEAR(1000.0, SummaryNumber(whole.output, "right: .*dominant ([0-9.]+) Hz"), kBinHz) << whole.output;
  for (const char* picture : {"call_report.png", "call_leg1_spectrum.png", "call_leg1_level.png",
                              "call_leg2_spectrum.png", "call_leg2_level.png"}) {
    EXPECT_TRUE(fs::exists(Path("out/") + picture)) << picture;
  }
  // The stretch runs from 1.5 s to 2.5 s, before the right channel starts at 3 s. That leg is all
  // zeros there, and its peak in decibels is minus infinity.
  const RunResult stretch = RunRender(Out() + " --start 0:01.5 --duration 1 " + Quoted("call.wav"));
  ASSERT_EQ(0, stretch.status) << stretch.output;
  EXPECT_NE(std::string::npos, stretch.output.find("1.0 s")) << stretch.output;
  EXPECT_NE(std::string::npos, stretch.output.find("right: peak -inf dBFS")) << stretch.output;
  const RunResult mixed = RunRender(Out() + " --mix " + Quoted("call.wav"));
  EXPECT_NE(std::string::npos, mixed.output.find("2 channels mixed to mono")) << mixed.output;
}

// What the summary says of inputs a report must not hide: digital silence
// in either form, a full-scale burst in the last part-frame, G.711 at its
// largest code read as raw bytes and from a WAV file.
TEST_F(SpectrumRender, TheSummaryCallsSilenceSilentAndCountsTheLastPartFrameAndG711Clipping) {
  struct Case {
    const char* file;
    // Emptiness is the switch between the two ways of making the input, so a case meant to test an
    // empty file could not be added to this table.
    std::vector<char> bytes;  // empty: a full-scale A-law WAV made here
    const char* says;
    double clippedFrames;
  };
  std::vector<char> burst;
  for (std::int16_t sample : Tone(8000, 440.0, 8000, 300.0)) {  // 15 frames and 320 samples
    PutLittleEndian(burst, static_cast<std::uint16_t>(sample), 2);
  }
  // The 100 full-scale samples join the 320 left over, 420 in all and short of a frame of 512.
  // They lie wholly in the part-frame, so the one clipped frame expected below must come from it.
  for (int i = 0; i < 100; ++i) {
    PutLittleEndian(burst, 32767, 2);
  }
  // In mu-law 0xFF stands for zero and 0x80 for the largest positive value. Bytes 3000 to 3003 all
  // lie in the frame covering samples 2560 to 3071, so one frame clips.
  std::vector<char> largest(8000, static_cast<char>(0xFF));
  std::fill(largest.begin() + 3000, largest.begin() + 3004, static_cast<char>(0x80));
  for (const Case& c : {Case{"zeros.raw", std::vector<char>(16000, 0), "0 clipped frames, silent; good -> ", 0},
                        Case{"quiet.ul", std::vector<char>(8000, static_cast<char>(0xFF)), "silent; good -> ", 0},
                        Case{"burst.raw", burst, "peak 0.0 dBFS", 1},
                        Case{"largest.ul", largest, "dominant", 1},
                        Case{"loud.wav", {}, "dominant", 10}}) {
    SCOPED_TRACE(c.file);
    if (c.bytes.empty()) {
      // At full scale, a 1000 Hz tone sampled at 8000 Hz has a sample exactly on a positive crest
      // every 8 samples, so each frame reaches the largest code.
      WriteTone(c.file, SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, 1000.0, 1.0, 1.0);
    } else {
      WriteBytes(c.file, c.bytes);
    }
    const RunResult run = RunRender(Out() + " " + Quoted(c.file));
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.says)) << run.output;
    const double clipped = SummaryNumber(run.output, "([0-9]+) clipped frames");
    // A count above 1 is a lower bound; 0 and 1 must match exactly.
    if (c.clippedFrames > 1) {
      EXPECT_GE(clipped, c.clippedFrames) << run.output;
    } else {
      EXPECT_EQ(c.clippedFrames, clipped) << run.output;
    }
  }
}

TEST_F(SpectrumRender, AnOddBlockIsFineForCompandedInput) {
  std::vector<char> bytes;
  for (std::int16_t sample : Tone(8000, 500.0, 8000, kToneAmplitude)) {
    bytes.push_back(static_cast<char>(CompandSample(sample)));
  }
  WriteBytes("tone.ul", bytes);
  // Companded input has one byte to a sample, so a block of 333 bytes ends between samples. In
  // 16-bit input it would cut one in half, which is why BadOptions expects a refusal there.
  const RunResult run = RunRender(Out() + " --block 333 " + Quoted("tone.ul"));
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("raw mu-law, 8000 Hz")) << run.output;
  EXPECT_NEAR(500.0, SummaryNumber(run.output, "dominant ([0-9.]+) Hz"), kBinHz);
}

// The summary line says the verdict after the figures and, of a call
// that is not good, the finding that decided it (the first of the most
// severe) with its time and leg, before the findings in brief; it stays
// one line.
TEST(SummaryLine, SaysTheVerdictAndTheFindingThatDecidesIt) {
  const std::unique_ptr<AudioStream> stream = MemoryAudioStream({}, true, 8000, "RTP PCMU (mu-law), 8000 Hz");
  RenderSummary summary;
  summary.report = "out/call_report.png";
  Call call;
  // The legs have to exist before the findings are used, because each finding names its leg by
  // index; -1 stands for a finding that belongs to no leg.
  call.legs.resize(2);
  // The three bytes are an arrow in UTF-8. The space after \x92 also ends the hex escape, which
  // would otherwise take in the b of "bob" as another digit.
  call.legs[0].name = "alice \xE2\x86\x92 bob";
  call.legs[1].name = "bob \xE2\x86\x92 alice";
  const auto finding = [](FindingKind kind, Severity severity, int leg, double at) {
    Finding f;
    f.kind = kind;
    f.severity = severity;
    f.leg = leg;
    f.at = at;
    f.text = "seen\nthere";  // a line break the summary must not carry
    return f;
  };
  // In the first case two faults compete and the one at 12.3 s decides, being the first of the
  // most severe; the two losses are listed once, with the time of the earlier and (+1) for the
  // other. Times are minutes and seconds, so 75.0 becomes 1:15.0. An Info finding is listed but
  // leaves the call good.
  const struct {
    std::vector<Finding> findings;
    std::string says;
  } cases[] = {
      {{finding(FindingKind::Dtmf, Severity::Info, 0, 2.0), finding(FindingKind::Loss, Severity::Warning, 0, 5.0),
        finding(FindingKind::OneWayAudio, Severity::Fault, 1, 12.3), finding(FindingKind::Loss, Severity::Fault, 0, 20.0)},
       "; broken: one-way audio at 0:12.3 (bob \xE2\x86\x92 alice); found: DTMF at 0:02.0, loss at 0:05.0 (+1), "
       "one-way audio at 0:12.3 -> out/call_report.png"},
      {{finding(FindingKind::HighJitter, Severity::Warning, 0, 75.0)},
       "; degraded: high jitter at 1:15.0 (alice \xE2\x86\x92 bob); found: high jitter at 1:15.0 -> "},
      {{finding(FindingKind::DeadAir, Severity::Fault, -1, 3.0)}, "; broken: dead air at 0:03.0; found: dead air"},
      {{finding(FindingKind::Dtmf, Severity::Info, 1, 1.0)}, "; good; found: DTMF at 0:01.0 -> "},
      {{}, "; good -> out/call_report.png"},
  };
  for (const auto& c : cases) {
    call.findings = c.findings;
    // The verdict is worked out from the findings, not written into the table, so the cases check
    // VerdictOf along with the line.
    call.verdict = VerdictOf(call.findings);
    const std::string line = SummaryLine("call", *stream, summary, call);
    EXPECT_NE(std::string::npos, line.find(c.says)) << line;
    EXPECT_EQ(std::string::npos, line.find('\n')) << line;
  }
}

TEST_F(SpectrumRender, HelpVersionAndQuiet) {
  const RunResult help = RunRender("--help");
  EXPECT_EQ(0, help.status);
  for (const char* option : {"--block", "--realtime", "--frame-length", "--bands", "--level-floor", "--spectrogram",
                             "--spectrum-scale", "--level-scale", "--log-rows", "--trace", "--spectrum-size",
                             "--level-size", "--frames", "--output", "--ulaw", "--format", "--rate", "--keep-rate",
                             "--quiet", "--version"}) {
    EXPECT_NE(std::string::npos, help.output.find(option)) << option;
  }
  std::istringstream lines(help.output);
  // Goes through the help text line by line, so that the failure message shows the line that is
  // wider than 80 columns.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  const RunResult version = RunRender("--version");
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(0u, version.output.find("spectrum-render ")) << version.output;
  // Quiet is tried on the built-in signal: nothing is said, and the picture checked below shows
  // that the rendering was still done.
  const RunResult quiet = RunRender(Out() + " -q");
  EXPECT_EQ(0, quiet.status);
  EXPECT_EQ("", quiet.output);
  EXPECT_TRUE(fs::exists(directory_ / "out" / "demo-16bit_report.png"));
}

}  // namespace
