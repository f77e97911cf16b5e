// The report's whole-input analysis and its picture: sines read at their
// level wherever they fall, a weak tone beside a strong one, a dropout and
// a short burst in a long call, G.711 clipping, the last part-frame,
// digital silence, the threaded path against the plain one, a report of
// two legs on one time axis, its holds shaded and its findings' block of
// one height however many there are.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apps/common/atomic_file.h"
#include "apps/common/png_image.h"
#include "apps/spectrum-render/report/analysis_worker.h"
#include "apps/spectrum-render/report/file_analysis.h"
#include "apps/spectrum-render/report/report_drawing.h"
#include "apps/spectrum-render/report/report_picture.h"
#include "media/audio/g711.h"
#include "media/audio/audio_stream.h"
#include "support/signals.h"

namespace {

namespace fs = std::filesystem;
using L = ReportLayout;

constexpr int kRate = 8000;
constexpr double kReferencePower = (32767.0 / 2) * (32767.0 / 2);

double Db(double power) { return 10.0 * std::log10(std::max(power, 1e-30) / kReferencePower); }
double AmplitudeDb(double amplitude) { return 20.0 * std::log10(amplitude / 32767.0); }

fs::path Folder() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "_" + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const fs::path folder = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "file-analysis" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Samples of a sum of sines, each {frequency, amplitude}.
std::vector<double> Sines(int count, const std::vector<std::pair<double, double>>& sines) {
  std::vector<double> samples(static_cast<std::size_t>(count), 0.0);
  for (int i = 0; i < count; ++i) {
    for (const auto& [frequency, amplitude] : sines) {
      samples[static_cast<std::size_t>(i)] += amplitude * std::sin(2 * M_PI * frequency * i / kRate);
    }
  }
  return samples;
}

std::vector<std::uint8_t> Bytes(const std::vector<double>& samples) {
  std::vector<std::int16_t> rounded;
  for (double s : samples) {
    rounded.push_back(static_cast<std::int16_t>(std::lround(std::clamp(s, -32768.0, 32767.0))));
  }
  return testing_support::LittleEndianBytes(rounded);
}

// The bytes fed in blocks of `block` bytes, then finished.
void Feed(FileAnalysis& analysis, const std::vector<std::uint8_t>& bytes, std::size_t block = 320) {
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    analysis.Add(bytes.data() + at, std::min(block, bytes.size() - at));
  }
  analysis.Finish();
}

FileAnalysisSettings Linear(double resolution = 0.0) {
  FileAnalysisSettings settings;
  settings.rate = kRate;
  settings.resolutionHz = resolution;
  settings.rows = L::kSpectrogramHeight;
  return settings;
}

// The largest power any column holds in the rows of bins near `frequency`.
double PowerNear(const FileAnalysis& analysis, double frequency) {
  const int bin = static_cast<int>(std::lround(frequency / analysis.FrequencyOfBin(1)));
  double most = 0.0;
  for (int b = std::max(1, bin - 2); b <= std::min(analysis.bins(), bin + 2); ++b) {
    const auto row = static_cast<std::size_t>((b - 1) * analysis.rows() / analysis.bins());
    for (const AnalysisColumn& column : analysis.columns()) {
      most = std::max(most, static_cast<double>(column.power[row]));
    }
  }
  return most;
}

struct Picture {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

Picture Draw(const ReportContent& content, const fs::path& path) {
  AtomicFile file(path.string());
  std::string error;
  EXPECT_TRUE(file.Open()) << file.error();
  EXPECT_TRUE(EncodeReportPicture(file, content, &error)) << error;
  EXPECT_TRUE(file.Commit()) << file.error();
  Picture picture;
  EXPECT_TRUE(ReadPng(path.string(), &picture.pixels, &picture.width, &picture.height));
  return picture;
}

ReportContent OneLeg(const FileAnalysis& analysis, const std::string& title) {
  ReportContent content;
  content.title = title;
  ReportLeg leg;
  leg.name = title;
  leg.analysis = &analysis;
  content.legs.push_back(leg);
  return content;
}

// The dB of the colour key nearest a pixel's colour.
double KeyDb(std::uint32_t pixel) {
  double best = 0.0;
  int bestDistance = 1 << 30;
  for (double db = L::kKeyFloorDb; db <= 0.0; db += 0.05) {
    const std::uint32_t key = ReportKeyColour(db);
    int distance = 0;
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((key >> shift) & 0xFF) - static_cast<int>((pixel >> shift) & 0xFF);
      distance += d * d;
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = db;
    }
  }
  return best;
}

// The brightest key level in the spectrogram column x, rows near `frequency`.
double PictureDbNear(const Picture& picture, int top, double frequency, int x) {
  const int h = L::kSpectrogramHeight;
  const int centre = top + h - 1 - static_cast<int>(std::lround(frequency / (kRate / 2.0) * (h - 1)));
  double most = L::kKeyFloorDb;
  for (int y = centre - 3; y <= centre + 3; ++y) {
    most = std::max(most, KeyDb(picture.At(x, y)));
  }
  return most;
}

// Sines read within 1 dB of their level, in the analysis and in the
// picture, wherever they fall between bins and whatever the resolution; a
// tone 60 dB under a strong one stands clear of it.
struct SineCase {
  const char* name;
  double resolution;
  std::vector<std::pair<double, double>> sines;  // {Hz, amplitude}
  double between;                                // a frequency where nothing is
};

void PrintTo(const SineCase& c, std::ostream* out) { *out << c.name; }

class Sine : public ::testing::TestWithParam<SineCase> {};

TEST_P(Sine, ReadsItsLevelInTheAnalysisAndThePicture) {
  const SineCase& c = GetParam();
  FileAnalysis analysis(Linear(c.resolution));
  ASSERT_TRUE(analysis.ok());
  Feed(analysis, Bytes(Sines(3 * kRate, c.sines)));
  const Picture picture = Draw(OneLeg(analysis, c.name), Folder() / "report.png");
  const int x = L::kPlotLeft + L::kPlotWidth / 2;
  for (const auto& [frequency, amplitude] : c.sines) {
    SCOPED_TRACE(frequency);
    const double level = AmplitudeDb(amplitude);  // 0 dB is a full-scale sine
    EXPECT_NEAR(level, Db(PowerNear(analysis, frequency)), 1.0) << "the spectrogram's columns";
    const std::vector<double> mean = analysis.MeanPower();
    const auto bin = static_cast<std::size_t>(std::lround(frequency / analysis.FrequencyOfBin(1)));
    EXPECT_NEAR(level, Db(*std::max_element(mean.begin() + static_cast<long>(bin) - 3, mean.begin() + static_cast<long>(bin) + 2)),
                1.0)
        << "the average spectrum";
    EXPECT_NEAR(level, PictureDbNear(picture, L::kSpectrogramTop, frequency, x), 1.0) << "the picture";
  }
  const double weakest = std::min_element(c.sines.begin(), c.sines.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                         })->second;
  EXPECT_LT(PictureDbNear(picture, L::kSpectrogramTop, c.between, x), AmplitudeDb(weakest) - 6.0 - 15.0)
      << "clear between the tones";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sine,
    ::testing::Values(SineCase{"OnABin", 0.0, {{1000.0, 20000.0}}, 1400.0},
                      SineCase{"AQuarterWindowBinOff", 0.0, {{1000.0 + 15.625 / 4, 20000.0}}, 1400.0},
                      SineCase{"AnArbitraryFrequency", 0.0, {{1234.567, 9000.0}}, 1700.0},
                      SineCase{"AQuarterBinAtFineResolution", 4.0, {{2001.0, 12000.0}}, 2500.0},
                      SineCase{"ATinyWindow", 250.0, {{1100.0, 12000.0}}, 2500.0},
                      SineCase{"SixtyDbUnderAStrongTone", 0.0, {{1000.0, 30000.0}, {1310.0, 30.0}}, 1500.0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The resolution asked for picks the window: a power of two near rate /
// resolution, by default twice the picture's rows; the columns stay short.
TEST(FileAnalysisWindow, FollowsTheResolutionAskedFor) {
  struct Case {
    double resolution;
    int window;
  };
  for (const Case& c : {Case{0.0, 512}, Case{15.0, 512}, Case{4.0, 2048}, Case{100.0, 64}, Case{1.0, 4096},
                        Case{1000.0, 16}}) {
    FileAnalysis analysis(Linear(c.resolution));
    EXPECT_EQ(c.window, analysis.windowLength()) << c.resolution;
    EXPECT_DOUBLE_EQ(static_cast<double>(kRate) / c.window, analysis.resolutionHz()) << c.resolution;
    EXPECT_EQ(std::min(c.window, L::kSpectrogramHeight), analysis.rows()) << c.resolution;
    // The levels keep 20 ms columns (or the hop, when shorter) whatever
    // the window.
    EXPECT_EQ(static_cast<std::uint64_t>(std::min(c.window / 2, 160)), analysis.samplesPerColumn()) << c.resolution;
  }
}

// A 200 ms dropout and a 20 ms burst in half an hour of steady audio, in
// each of the forms a call comes in: the dropout is the one notch of the
// level panel down to its floor, at its column, and the burst survives in
// the spectrogram at its level.
struct DropoutCase {
  const char* name;
  bool companded;
  AudioCodec codec;
};

void PrintTo(const DropoutCase& c, std::ostream* out) { *out << c.name; }

class Dropout : public ::testing::TestWithParam<DropoutCase> {};

TEST_P(Dropout, InALongCallIsANotchAtItsColumn) {
  const DropoutCase& c = GetParam();
  constexpr int kSeconds = 30 * 60;
  constexpr double kDropoutAt = 1000.0;
  constexpr double kBurstAt = 1300.0;
  FileAnalysisSettings settings = Linear();
  settings.companded = c.companded;
  settings.codec = c.codec;
  FileAnalysis analysis(settings);
  // A second at a time: a 500 Hz tone at -20 dBFS, the dropout silent in
  // the codec's own way, the burst a 3 kHz tone at -6 dBFS.
  const std::int16_t silence = c.codec == AudioCodec::ALaw ? ExpandALaw(0xD5) : 0;
  const auto secondOf = [&](int s) {
    std::vector<double> samples = Sines(kRate, {{500.0, 3277.0}});
    if (s == static_cast<int>(kDropoutAt)) {
      std::fill(samples.begin(), samples.begin() + kRate / 5, silence);
    }
    if (s == static_cast<int>(kBurstAt)) {
      const std::vector<double> burst = Sines(kRate / 50, {{3000.0, 16000.0}});
      std::transform(burst.begin(), burst.end(), samples.begin() + kRate / 2, samples.begin() + kRate / 2,
                     [](double a, double b) { return a + b; });
    }
    std::vector<std::uint8_t> bytes = Bytes(samples);
    if (c.companded) {
      bytes.clear();
      for (double sample : samples) {
        bytes.push_back(CompandSample(static_cast<std::int16_t>(std::lround(sample))));
      }
    }
    return bytes;
  };
  const std::vector<std::uint8_t> steady = secondOf(0);
  for (int s = 0; s < kSeconds; ++s) {
    const std::vector<std::uint8_t> bytes =
        s == static_cast<int>(kDropoutAt) || s == static_cast<int>(kBurstAt) ? secondOf(s) : steady;
    analysis.Add(bytes.data(), bytes.size());
  }
  analysis.Finish();
  ASSERT_LE(analysis.columns().size(), 2048u);
  // In the analysis: the quietest 20 ms of the dropout's column is silence,
  // every other column's is the tone's.
  const std::size_t dropoutColumn = static_cast<std::size_t>(kDropoutAt * kRate / analysis.samplesPerColumn());
  for (std::size_t k = 0; k < analysis.columns().size(); ++k) {
    const double quietest = AmplitudeDb(analysis.columns()[k].quietest * 32767.0);
    if (k == dropoutColumn) {
      EXPECT_LT(quietest, -60.0) << k;
    } else {
      ASSERT_NEAR(-23.0, quietest, 1.0) << k;
    }
  }
  // The burst fills a third of a window: it reads a few dB under a steady
  // tone of its amplitude, where averaging its pixel column would sink it
  // by some 17 dB more.
  const double burstLevel = AmplitudeDb(16000.0);
  EXPECT_NEAR(burstLevel - 4.0, Db(PowerNear(analysis, 3000.0)), 3.0) << "the burst";
  EXPECT_FALSE(analysis.silent());

  const Picture picture = Draw(OneLeg(analysis, c.name), Folder() / "report.png");
  const int floorRow = L::kLevelTop + L::kLevelHeight - 2;
  const int dropoutX = L::kPlotLeft + static_cast<int>(kDropoutAt / kSeconds * L::kPlotWidth);
  std::vector<int> notches;
  for (int x = L::kPlotLeft + 1; x < L::kPlotLeft + L::kPlotWidth - 1; ++x) {
    if (picture.At(x, floorRow) == L::kRmsBand) {
      notches.push_back(x);
    }
  }
  // The column that holds the dropout may straddle two pixels.
  ASSERT_FALSE(notches.empty());
  EXPECT_LE(notches.back() - notches.front(), 1);
  EXPECT_EQ(notches.size(), static_cast<std::size_t>(notches.back() - notches.front() + 1));
  EXPECT_NE(notches.end(), std::find(notches.begin(), notches.end(), dropoutX));
  // The notch runs unbroken from under the tone's level down to the floor.
  for (int y = L::kLevelTop + 1 + static_cast<int>(26.0 / 60.0 * (L::kLevelHeight - 3)); y <= floorRow; ++y) {
    EXPECT_EQ(L::kRmsBand, picture.At(dropoutX, y)) << y;
  }
  const int burstX = L::kPlotLeft + static_cast<int>((kBurstAt + 0.5) / kSeconds * L::kPlotWidth);
  EXPECT_NEAR(burstLevel - 4.0, PictureDbNear(picture, L::kSpectrogramTop, 3000.0, burstX), 3.0);
  EXPECT_LT(PictureDbNear(picture, L::kSpectrogramTop, 3000.0, burstX + 5), -80.0) << "nowhere else";
}

INSTANTIATE_TEST_SUITE_P(Forms, Dropout,
                         ::testing::Values(DropoutCase{"Linear", false, AudioCodec::Linear16},
                                           DropoutCase{"MuLawBytes", true, AudioCodec::MuLaw},
                                           DropoutCase{"ALawDecoded", false, AudioCodec::ALaw}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Clipping at the codec's largest value: a few samples there clip one
// frame, the next value down none.
TEST(FileAnalysisClipping, IsAtTheCodecsLargestValue) {
  struct Case {
    const char* name;
    AudioCodec codec;
    bool companded;
    int value;  // a 16-bit sample, or a companded byte
    std::uint64_t clipped;
  };
  for (const Case& c : {Case{"mu-law bytes at the largest code", AudioCodec::MuLaw, true, 0x80, 1},
                        Case{"mu-law bytes at the largest negative code", AudioCodec::MuLaw, true, 0x00, 1},
                        Case{"mu-law bytes one code down", AudioCodec::MuLaw, true, 0x81, 0},
                        Case{"mu-law decoded at its largest", AudioCodec::MuLaw, false, 32124, 1},
                        Case{"mu-law decoded one code down", AudioCodec::MuLaw, false, 31100, 0},
                        Case{"A-law decoded at its largest", AudioCodec::ALaw, false, -32256, 1},
                        Case{"A-law decoded one code down", AudioCodec::ALaw, false, 31232, 0},
                        Case{"a call of both laws at mu-law's largest", AudioCodec::Mixed, false, 32124, 1},
                        Case{"16-bit at full scale", AudioCodec::Linear16, false, 32767, 1},
                        Case{"16-bit at the most negative", AudioCodec::Linear16, false, -32768, 1},
                        Case{"16-bit at mu-law's largest", AudioCodec::Linear16, false, 32124, 0}}) {
    SCOPED_TRACE(c.name);
    FileAnalysisSettings settings = Linear();
    settings.codec = c.codec;
    settings.companded = c.companded;
    FileAnalysis analysis(settings);
    std::vector<std::uint8_t> bytes;
    if (c.companded) {
      bytes.assign(2048, 0xFF);
      std::fill(bytes.begin() + 600, bytes.begin() + 610, static_cast<std::uint8_t>(c.value));
    } else {
      std::vector<double> samples(2048, 0.0);
      std::fill(samples.begin() + 600, samples.begin() + 610, c.value);
      bytes = Bytes(samples);
    }
    Feed(analysis, bytes);
    EXPECT_EQ(c.clipped, analysis.clippedFrames());
    std::uint64_t clippedSamples = 0;
    for (const AnalysisColumn& column : analysis.columns()) {
      clippedSamples += column.clippedSamples;
    }
    EXPECT_EQ(c.clipped * 10, clippedSamples);
  }
}

// Every sample counts: a full-scale burst in the last part-frame sets the
// peak, clips and enters the RMS and the duration; odd blocks split
// samples anywhere.
TEST(FileAnalysisTail, TheLastPartFrameIsCounted) {
  for (const std::size_t block : {std::size_t{320}, std::size_t{7}, std::size_t{1}}) {
    SCOPED_TRACE(block);
    FileAnalysis analysis(Linear());
    std::vector<double> samples = Sines(8000, {{440.0, 328.0}});
    samples.insert(samples.end(), 100, 32767.0);
    Feed(analysis, Bytes(samples), block);
    EXPECT_EQ(8100u, analysis.samples());
    EXPECT_DOUBLE_EQ(8100.0 / kRate, analysis.Seconds());
    EXPECT_DOUBLE_EQ(1.0, analysis.peakLevel());
    EXPECT_EQ(1u, analysis.clippedFrames());
    double squares = 0.0;
    for (double s : samples) {
      squares += (std::lround(s) / 32767.0) * (std::lround(s) / 32767.0);
    }
    EXPECT_NEAR(std::sqrt(squares / 8100.0), analysis.RmsLevel(), 1e-9);
    EXPECT_GT(analysis.columns().back().peak, 0.99) << "the burst's column";
  }
}

// Digital silence in each codec's own form: silent, no dominant frequency,
// and drawn along the level panel's floor across its whole width.
TEST(FileAnalysisSilence, IsSilentAndDrawnAtTheFloor) {
  struct Case {
    const char* name;
    AudioCodec codec;
    bool companded;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<double> aLawSilence(16000, ExpandALaw(0xD5));
  for (const Case& c : {Case{"16-bit zeros", AudioCodec::Linear16, false, Bytes(std::vector<double>(16000, 0.0))},
                        Case{"mu-law silence", AudioCodec::MuLaw, true, std::vector<std::uint8_t>(16000, 0xFF)},
                        Case{"A-law silence, decoded", AudioCodec::ALaw, false, Bytes(aLawSilence)}}) {
    SCOPED_TRACE(c.name);
    FileAnalysisSettings settings = Linear();
    settings.codec = c.codec;
    settings.companded = c.companded;
    FileAnalysis analysis(settings);
    Feed(analysis, c.bytes);
    EXPECT_TRUE(analysis.silent());
    EXPECT_EQ(0.0, analysis.DominantFrequency());
    const Picture picture = Draw(OneLeg(analysis, c.name), Folder() / (std::string(c.name) + ".png"));
    const int floorRow = L::kLevelTop + L::kLevelHeight - 2;
    for (int x = L::kPlotLeft + 1; x < L::kPlotLeft + L::kPlotWidth - 1; ++x) {
      const std::uint32_t p = picture.At(x, floorRow);
      ASSERT_TRUE(p == L::kRmsBand || p == L::kRmsTrace || p == L::kPeakTrace) << x << ": " << std::hex << p;
    }
  }
  // A 16-bit tone one step above silence is no longer silent.
  FileAnalysis quiet(Linear());
  std::vector<double> samples(16000, 0.0);
  samples[5000] = 1.0;
  Feed(quiet, Bytes(samples));
  EXPECT_FALSE(quiet.silent());
}

// The threaded path feeds the analysis exactly as the plain one does,
// over more chunks than its queue holds.
TEST(AnalysisWorkerPath, EndsEqualToThePlainPath) {
  std::vector<double> samples = Sines(40 * kRate + 123, {{700.0, 9000.0}, {2300.0, 300.0}});
  const std::vector<double> noise = [] {
    std::vector<double> n;
    for (std::int16_t s : testing_support::Noise(kRate, 4)) {
      n.push_back(s / 4.0);
    }
    return n;
  }();
  samples.insert(samples.begin() + 2 * kRate, noise.begin(), noise.end());
  const std::vector<std::uint8_t> bytes = Bytes(samples);
  FileAnalysis plain(Linear());
  Feed(plain, bytes, 333);
  FileAnalysis threaded(Linear());
  {
    AnalysisWorker worker(threaded);
    for (std::size_t at = 0; at < bytes.size(); at += 333) {
      worker.Add(bytes.data() + at, std::min<std::size_t>(333, bytes.size() - at));
    }
    worker.Finish();
  }
  ASSERT_EQ(plain.columns().size(), threaded.columns().size());
  for (std::size_t k = 0; k < plain.columns().size(); ++k) {
    const AnalysisColumn& a = plain.columns()[k];
    const AnalysisColumn& b = threaded.columns()[k];
    ASSERT_EQ(a.power, b.power) << k;
    ASSERT_EQ(a.peak, b.peak) << k;
    ASSERT_EQ(a.quietest, b.quietest) << k;
    ASSERT_EQ(a.loudest, b.loudest) << k;
    ASSERT_EQ(a.samples, b.samples) << k;
  }
  EXPECT_EQ(plain.MeanPower(), threaded.MeanPower());
  EXPECT_EQ(plain.PeakPower(), threaded.PeakPower());
  EXPECT_EQ(plain.RmsLevel(), threaded.RmsLevel());
  EXPECT_EQ(plain.samples(), threaded.samples());
}

// Each reader says what codec its samples were coded in.
TEST(AudioStreamCodec, IsSetByEveryReader) {
  const fs::path folder = Folder();
  struct Case {
    const char* file;
    int sndfileFormat;  // 0: raw bytes
    AudioCodec codec;
  };
  for (const Case& c : {Case{"a.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, AudioCodec::MuLaw},
                        Case{"b.au", SF_FORMAT_AU | SF_FORMAT_ALAW, AudioCodec::ALaw},
                        Case{"c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, AudioCodec::Linear16},
                        Case{"d.ul", 0, AudioCodec::MuLaw}, Case{"e.al", 0, AudioCodec::ALaw},
                        Case{"f.sln", 0, AudioCodec::Linear16}}) {
    SCOPED_TRACE(c.file);
    const std::string path = (folder / c.file).string();
    if (c.sndfileFormat != 0) {
      SF_INFO info = {};
      info.samplerate = kRate;
      info.channels = 1;
      info.format = c.sndfileFormat;
      SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
      ASSERT_NE(nullptr, file);
      const std::vector<double> samples(800, 0.25);
      sf_writef_double(file, samples.data(), 800);
      sf_close(file);
    } else {
      std::ofstream(path, std::ios::binary) << std::string(1600, '\x55');
    }
    InputRequest request;
    request.path = path;
    std::string error;
    const std::unique_ptr<AudioStream> stream = OpenAudioStream(request, &error);
    ASSERT_NE(nullptr, stream) << error;
    EXPECT_EQ(c.codec, stream->codec());
  }
  EXPECT_EQ(AudioCodec::MuLaw, MemoryAudioStream({}, true, kRate, "m")->codec());
  EXPECT_EQ(AudioCodec::Linear16, MemoryAudioStream({}, false, kRate, "m")->codec());
}

// Two legs on one time axis: each band its own spectrogram and level
// panel, the second leg starting later and blank before, a mark through
// both bands, the findings listed under the spectrum panel.
TEST(ReportOfLegs, StacksTheLegsOnOneAxisWithMarksAcrossThem) {
  FileAnalysis caller(Linear());
  Feed(caller, Bytes(Sines(10 * kRate, {{1000.0, 8000.0}})));
  FileAnalysis callee(Linear());
  Feed(callee, Bytes(Sines(6 * kRate, {{2000.0, 8000.0}})));
  ReportContent content;
  content.title = "call 1";
  content.subtitle = "12.0 s";
  content.header = {"alice -> bob", "Call-ID a84b4c76e66710"};
  ReportLeg first;
  first.name = "alice -> bob";
  first.subtitle = "PCMU";
  first.analysis = &caller;
  ReportLeg second = first;
  second.name = "bob -> alice";
  second.analysis = &callee;
  second.offset = 4.0;
  content.legs = {first, second};
  content.seconds = 12.0;
  content.timeZero = 30.0;
  content.marks = {{5.0, "BYE"}, {1.0, "INVITE"}};
  content.findings = {{Severity::Info, 4.0, "bob -> alice: starts 4.0 s after the call"}};
  const Picture picture = Draw(content, Folder() / "legs.png");

  const ReportGeometry g = LayOutReport(content);
  ASSERT_EQ(2u, g.legs.size());
  EXPECT_EQ(g.height, picture.height);
  EXPECT_GT(g.legs[1].spectrogramTop, g.legs[0].bottom) << "the second band below the first";
  EXPECT_GT(g.spectrumTop, g.legs[1].bottom);
  EXPECT_GT(g.findingsTop, g.spectrumTop + L::kSpectrumHeight);
  const auto xOf = [&](double at) { return static_cast<int>(std::round(ReportXOfTime(at, 12.0))); };
  // The first leg's tone from the start, the second's only from 4 s on.
  const double level = AmplitudeDb(8000.0);
  EXPECT_NEAR(level, PictureDbNear(picture, g.legs[0].spectrogramTop, 1000.0, xOf(2.0)), 1.0);
  EXPECT_NEAR(level, PictureDbNear(picture, g.legs[1].spectrogramTop, 2000.0, xOf(8.0)), 1.0);
  EXPECT_LT(PictureDbNear(picture, g.legs[1].spectrogramTop, 1000.0, xOf(8.0)), -90.0);
  const std::uint32_t blank = picture.At(xOf(2.0), g.legs[1].spectrogramTop + 100);
  EXPECT_NE(ReportKeyColour(L::kKeyFloorDb), blank) << "no audio is not drawn as silence";
  EXPECT_EQ(blank, picture.At(xOf(3.5), g.legs[1].spectrogramTop + 200)) << "blank before the callee";
  EXPECT_EQ(blank, picture.At(xOf(11.5), g.legs[0].spectrogramTop + 200)) << "blank after the caller";
  // The mark's dashes through both bands, in both spectrograms and both
  // level panels.
  for (const ReportLegGeometry& band : g.legs) {
    for (const auto& [top, height] : {std::pair<int, int>{band.spectrogramTop, L::kSpectrogramHeight},
                                      std::pair<int, int>{band.levelTop, L::kLevelHeight}}) {
      int dashes = 0;
      for (int y = top + 1; y < top + height - 1; ++y) {
        dashes += picture.At(xOf(5.0), y) == L::kEventMark ? 1 : 0;
      }
      EXPECT_GT(dashes, height / 3) << top;
    }
  }
  // The level panels: the callee's band empty before 4 s.
  EXPECT_EQ(L::kPeakTrace, [&] {
    for (int y = g.legs[1].levelTop + 1; y < g.legs[1].levelTop + L::kLevelHeight - 1; ++y) {
      if (picture.At(xOf(8.0), y) == L::kPeakTrace) {
        return L::kPeakTrace;
      }
    }
    return 0u;
  }());
  for (int y = g.legs[1].levelTop + 1; y < g.legs[1].levelTop + L::kLevelHeight - 1; ++y) {
    EXPECT_NE(L::kPeakTrace, picture.At(xOf(2.0), y)) << y;
    EXPECT_NE(L::kRmsBand, picture.At(xOf(2.0), y)) << y;
  }
}

// Two legs of a call, a hold from 3 s to 6 s and another from 9 s to
// the end of a 12 s axis.
struct HeldCall {
  FileAnalysis caller{Linear()};
  FileAnalysis callee{Linear()};
  RtpTimeline network;
  ReportContent content;

  HeldCall() {
    Feed(caller, Bytes(Sines(12 * kRate, {{1000.0, 8000.0}})));
    Feed(callee, Bytes(Sines(12 * kRate, {{2000.0, 8000.0}})));
    ReportLeg first;
    first.name = "alice -> bob";
    first.analysis = &caller;
    ReportLeg second = first;
    second.name = "bob -> alice";
    second.analysis = &callee;
    second.network = &network;
    content.legs = {first, second};
    content.seconds = 12.0;
  }
};

// A hold is shaded over every panel of every band from its start to its
// end, one held to the end to the axis's end, and nothing outside them is
// touched.
TEST(ReportOfLegs, AHoldIsShadedOverEveryBandForItsSpan) {
  HeldCall call;
  const Picture plain = Draw(call.content, Folder() / "plain.png");
  call.content.spans = {{3.0, 3.0, "hold by alice (sendonly)"}, {9.0, -1.0, "hold"}};
  const Picture held = Draw(call.content, Folder() / "held.png");
  ASSERT_EQ(plain.height, held.height);
  const ReportGeometry g = LayOutReport(call.content);
  const auto xOf = [&](double at) { return static_cast<int>(std::round(ReportXOfTime(at, 12.0))); };
  for (const ReportLegGeometry& band : g.legs) {
    std::vector<int> panels{band.spectrogramTop + 150, band.levelTop + 40};
    if (band.stripTop != 0) {
      panels.push_back(band.stripTop + 50);
    }
    for (const int y : panels) {
      for (const double at : {4.5, 11.5}) {
        EXPECT_NE(plain.At(xOf(at), y), held.At(xOf(at), y)) << "shaded at " << at << " s, y " << y;
      }
      for (const double at : {1.5, 7.5}) {
        EXPECT_EQ(plain.At(xOf(at), y), held.At(xOf(at), y)) << "clear at " << at << " s, y " << y;
      }
    }
  }
  EXPECT_EQ(2u, g.legs.size());
  EXPECT_NE(0, g.legs[1].stripTop) << "the second band's strip is shaded too";
  // Outside the axis's panels (the title, the spectrum panel, the
  // findings) nothing changes.
  for (int y = 0; y < g.legs[0].spectrogramTop; ++y) {
    EXPECT_EQ(plain.At(xOf(4.5), y), held.At(xOf(4.5), y)) << y;
  }
  for (int y = g.spectrumTop; y < plain.height; ++y) {
    EXPECT_EQ(plain.At(xOf(4.5), y), held.At(xOf(4.5), y)) << y;
  }
}

// A report lists its findings in a block of a fixed number of lines: a
// half-minute call of one finding and a half-hour one of three hundred
// give reports of one height, the latter listing its faults first in time
// order, then its warnings, each after a dot of its severity's colour,
// and a last line of how many more there are.
TEST(ReportOfLegs, TheFindingsBlockIsOfOneHeightHoweverManyFindings) {
  FileAnalysis analysis(Linear());
  Feed(analysis, Bytes(Sines(2 * kRate, {{1000.0, 8000.0}})));
  ReportContent brief = OneLeg(analysis, "brief");
  brief.seconds = 30.0;
  brief.findings = {{Severity::Info, 1.0, "0:01.0 quality: R 92.0"}};
  brief.verdict = ReportVerdict{Verdict::Good, "good"};
  ReportContent busy = OneLeg(analysis, "busy");
  busy.seconds = 1800.0;
  for (int i = 0; i < 300; ++i) {
    // Mostly information, every tenth a warning, three faults late on.
    const Severity severity = i >= 297 ? Severity::Fault : i % 10 == 0 ? Severity::Warning : Severity::Info;
    busy.findings.push_back({severity, 6.0 * (300 - i), "finding " + std::to_string(i)});
  }
  busy.verdict = ReportVerdict{Verdict::Broken, "broken: loss at 0:18.0"};

  const Picture shortOne = Draw(brief, Folder() / "brief.png");
  const Picture longOne = Draw(busy, Folder() / "busy.png");
  EXPECT_EQ(shortOne.height, longOne.height);
  EXPECT_EQ(LayOutReport(brief).height, LayOutReport(busy).height);
  EXPECT_EQ(LayOutReport(OneLeg(analysis, "none")).height + L::kFindingsHeight - 6, LayOutReport(brief).height)
      << "the block under the spectrum panel";

  std::size_t more = 0;
  const std::vector<ReportFinding> listed = ListedFindings(busy.findings, &more);
  ASSERT_EQ(static_cast<std::size_t>(L::kFindingLines - 1), listed.size());
  EXPECT_EQ(300u - listed.size(), more);
  const std::vector<std::string> expected{"finding 299", "finding 298", "finding 297", "finding 290", "finding 280"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i], listed[i].line) << i << ": the faults by time, then the warnings by time";
  }
  EXPECT_EQ(Severity::Warning, listed.back().severity);
  // As many as the block's lines are listed whole, with no line of more.
  std::vector<ReportFinding> full(busy.findings.begin(), busy.findings.begin() + L::kFindingLines);
  EXPECT_EQ(static_cast<std::size_t>(L::kFindingLines), ListedFindings(full, &more).size());
  EXPECT_EQ(0u, more);

  // Each listed line's dot in its severity's colour; none on the line of
  // how many more.
  const int top = LayOutReport(busy).findingsTop;
  const auto dot = [&](const Picture& picture, int line) { return picture.At(22, top + 20 + 17 * line - 5); };
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].severity == Severity::Fault ? L::kFaultMark : L::kWarningMark, dot(longOne, static_cast<int>(i)))
        << i;
  }
  EXPECT_EQ(0xFFFFFFu, dot(longOne, L::kFindingLines - 1));
  EXPECT_EQ(L::kInfoMark, dot(shortOne, 0));
  EXPECT_EQ(0xFFFFFFu, dot(shortOne, 1));
}

// A finding's line and a verdict too long for the picture are shortened
// to end 16 pixels in from its right edge, drawn up to there.
TEST(ReportOfLegs, AFindingTooLongForThePictureEndsInsideIt) {
  FileAnalysis analysis(Linear());
  Feed(analysis, Bytes(Sines(kRate, {{1000.0, 8000.0}})));
  ReportContent content = OneLeg(analysis, "long");
  std::string text = "0:00.5 quality:";
  while (text.size() < 600) {
    text += " MOS 1.00 (R 0.0) \xE2\x86\x92";
  }
  content.findings = {{Severity::Warning, 0.5, text}, {Severity::Info, 0.6, "0:00.6 short"}};
  content.verdict = ReportVerdict{Verdict::Degraded, "degraded: " + text};
  const Picture picture = Draw(content, Folder() / "long.png");
  const int top = LayOutReport(content).findingsTop;
  // The pixels not white between left and right on a line of the block:
  // 0 the heading, then the findings, each from its top to its descent.
  const auto inked = [&](int left, int right, int line) {
    const int baseline = line == 0 ? top : top + 20 + 17 * (line - 1);
    int count = 0;
    for (int y = baseline - 12; y < baseline + 5; ++y) {
      for (int x = left; x < right; ++x) {
        count += picture.At(x, y) != 0xFFFFFFu ? 1 : 0;
      }
    }
    return count;
  };
  for (int line = 0; line < 3; ++line) {
    EXPECT_EQ(0, inked(L::kWidth - 16, L::kWidth, line)) << "line " << line << " past the margin";
  }
  EXPECT_GT(inked(L::kWidth - 60, L::kWidth - 16, 0), 0) << "the verdict drawn to the margin";
  EXPECT_GT(inked(L::kWidth - 60, L::kWidth - 16, 1), 0) << "the long finding drawn to the margin";
  EXPECT_EQ(0, inked(L::kWidth / 2, L::kWidth, 2)) << "a short line stays short";
}

// Names that are not UTF-8 (a Latin-1 display name, a mark's label) are
// measured as they are drawn, replaced: the report is the one of the
// replaced names, every panel after them drawn.
TEST(ReportOfLegs, NamesThatAreNotUtf8DrawTheReportOfTheirReplacements) {
  FileAnalysis caller(Linear());
  Feed(caller, Bytes(Sines(4 * kRate, {{1000.0, 8000.0}})));
  FileAnalysis callee(Linear());
  Feed(callee, Bytes(Sines(4 * kRate, {{2000.0, 8000.0}})));
  const auto content = [&](const std::function<std::string(const std::string&)>& shown) {
    ReportContent report;
    report.title = "call 1";
    ReportLeg first;
    first.name = shown("Jos\xE9 -> bob");
    first.analysis = &caller;
    ReportLeg second;
    second.name = shown("bob -> Jos\xE9");
    second.analysis = &callee;
    report.legs = {first, second};
    report.marks = {{1.0, shown("INVITE Jos\xE9")}};
    report.findings = {{Severity::Warning, 1.0, "bob -> alice: quiet"}};
    return report;
  };
  const Picture raw = Draw(content([](const std::string& text) { return text; }), Folder() / "latin1.png");
  const Picture replaced = Draw(content(report_drawing::ValidUtf8), Folder() / "replaced.png");
  ASSERT_EQ(replaced.height, raw.height);
  EXPECT_TRUE(raw.pixels == replaced.pixels);
}

// A single leg without header lines or marks keeps the one-input layout.
TEST(ReportOfLegs, OneLegKeepsTheSingleInputLayout) {
  FileAnalysis analysis(Linear());
  Feed(analysis, Bytes(Sines(kRate, {{1000.0, 8000.0}})));
  const ReportGeometry g = LayOutReport(OneLeg(analysis, "one"));
  ASSERT_EQ(1u, g.legs.size());
  EXPECT_EQ(L::kHeight, g.height);
  EXPECT_EQ(L::kSpectrogramTop, g.legs[0].spectrogramTop);
  EXPECT_EQ(L::kLevelTop, g.legs[0].levelTop);
  EXPECT_EQ(L::kSpectrumTop, g.spectrumTop);
  RtpTimeline network;
  ReportContent rtp = OneLeg(analysis, "one");
  rtp.legs[0].network = &network;
  const ReportGeometry r = LayOutReport(rtp);
  EXPECT_EQ(L::kRtpHeight, r.height);
  EXPECT_EQ(L::kStripTop, r.legs[0].stripTop);
  EXPECT_EQ(L::kRtpSpectrumTop, r.spectrumTop);
  // No leg, or a leg without its analysis, is refused rather than drawn.
  const fs::path path = Folder() / "none.png";
  for (ReportContent bad : {ReportContent{}, rtp}) {
    if (!bad.legs.empty()) {
      bad.legs[0].analysis = nullptr;
    }
    AtomicFile file(path.string());
    ASSERT_TRUE(file.Open());
    std::string error;
    EXPECT_FALSE(EncodeReportPicture(file, bad, &error));
    EXPECT_NE(std::string::npos, error.find("needs a leg")) << error;
  }
}

}  // namespace

// Names in a report come from files and captures in any encoding; what is
// not UTF-8 is replaced, what is stays as it is.
TEST(ReportText, WhatIsNotUtf8IsReplacedAndTheRestKept) {
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x93\x9E", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x93\x9E"},
      {"caf\xE9.wav", "caf" + replacement + ".wav"},         // Latin-1
      {"\xC0\xAF", replacement + replacement},                 // an overlong '/'
      {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // past U+10FFFF
      {"cut \xE2\x86", "cut " + replacement + replacement},   // a sequence cut short
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, report_drawing::ValidUtf8(c.text)) << c.text;
  }
}
