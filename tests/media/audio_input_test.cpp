// Decoding inputs to the analyzer's form: the direct path for samples of
// 16 bits or fewer against the plain path through doubles, and a stereo
// file's two channels as two legs.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/audio/audio_excerpt.h"
#include "media/audio/audio_stream.h"
#include "media/audio/fed_samples.h"
#include "spectrum_analyzer.h"
#include "support/read_all.h"
#include "support/signals.h"

namespace fs = std::filesystem;

namespace {

// The folder is made if absent and never emptied, so files of an earlier run stay until they are
// written again. Tests share it, and each needs file names of its own.
fs::path Folder() {
  const fs::path folder = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "audio-input";
  fs::create_directories(folder);
  return folder;
}

// Speech-like test audio: a wandering tone with a louder burst, full
// scale reached once, in `channels` channels that differ.
std::vector<short> TestFrames(int frames, int channels, int rate) {
  std::vector<short> samples;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (int channel = 0; channel < channels; ++channel) {
      const double hz = 300.0 + 200.0 * channel + 150.0 * std::sin(2.0 * M_PI * 1.5 * t);
      // Blocks of 800 frames: 0 to 799 loud at 0.9, 800 to 2399 quiet at 0.2, loud again from
      // 2400. At 8000 Hz that is 100 ms loud in each 300 ms.
      const double gain = (i / 800) % 3 == 0 ? 0.9 : 0.2;
      double value = gain * 32767.0 * std::sin(2.0 * M_PI * hz * t);
      // The middle frame holds the ends of the 16-bit range, 32767 in the first channel and -32768
      // in any other, so clipping or a sign error at either end has a sample to show in.
      if (i == frames / 2) {
        value = channel == 0 ? 32767.0 : -32768.0;
      }
      // Frames are interleaved: channel c of frame i lands at i * channels + c, which the stereo
      // tests index by.
      samples.push_back(static_cast<short>(std::lround(value)));
    }
  }
  return samples;
}

std::string WriteSoundFile(const std::string& name, int format, int channels, int rate, int frames) {
  const std::string path = (Folder() / name).string();
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  const std::vector<short> samples = TestFrames(frames, channels, rate);
  // The count is of frames, not samples, so libsndfile takes frames * channels shorts from the
  // buffer, just what TestFrames returned. It converts them to the file's own encoding, such as
  // 8-bit or A-law.
  sf_writef_short(file, samples.data(), frames);
  sf_close(file);
  return path;
}

// Every byte the stream gives, read `samples` at a time.
std::vector<std::uint8_t> ReadAll(AudioStream& stream, std::size_t samples = 1000) {
  // The qualified name matters: a bare ReadAll here would call this function itself. The error is
  // looked at after the last read, so a stream that stops early with an error fails the test.
  std::vector<std::uint8_t> all = testing_support::ReadAll(stream, samples);
  EXPECT_EQ(stream.error(), "");
  return all;
}

// A stream that does not open gives an empty vector, and two such failures compare equal; a caller
// that compares two results must also check that one has bytes.
std::vector<std::uint8_t> Decoded(const std::string& path, bool plain, RawFormat format = RawFormat::None) {
  InputRequest request;
  request.path = path;
  request.format = format;
  request.plainDecoding = plain;
  std::string error;
  const std::unique_ptr<AudioStream> stream = OpenAudioStream(request, &error);
  EXPECT_NE(stream, nullptr) << error;
  return stream ? ReadAll(*stream) : std::vector<std::uint8_t>{};
}

// The name serves as both the file's name and the test's suffix, so it must be unique among the
// cases and of letters, digits or underscores, as GoogleTest asks.
struct FormCase {
  const char* name;
  int format;
  int channels;
  int rate;
};

class DirectDecoding : public ::testing::TestWithParam<FormCase> {};

TEST_P(DirectDecoding, GivesTheBytesOfThePlainPath) {
  const FormCase& form = GetParam();
  // 12345 frames are no multiple of the 1000 samples ReadAll asks for, so at 8000 Hz the last read
  // is a short one of 345.
  const std::string path = WriteSoundFile(std::string(form.name) + ".snd", form.format, form.channels, form.rate, 12345);
  const std::vector<std::uint8_t> direct = Decoded(path, false);
  const std::vector<std::uint8_t> plain = Decoded(path, true);
  ASSERT_FALSE(direct.empty());
  EXPECT_EQ(direct, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DirectDecoding,
    ::testing::Values(FormCase{"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000},
                      FormCase{"wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000},
                      FormCase{"wavulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000},
                      FormCase{"wavalaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000},
                      FormCase{"aiff16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000},
                      // Mixed and resampled inputs take the plain path whatever is asked.
                      FormCase{"stereo16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000},
                      FormCase{"wav16at16k", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 16000}),
    [](const ::testing::TestParamInfo<FormCase>& form) { return std::string(form.param.name); });

// A plain TEST may share the name DirectDecoding with the fixture above because the instantiated
// suite is called Forms/DirectDecoding; GoogleTest refuses two fixture classes under one suite
// name.
TEST(DirectDecoding, RawALawGivesTheBytesOfThePlainPath) {
  std::vector<std::uint8_t> law(5001);
  for (std::size_t i = 0; i < law.size(); ++i) {
    // 37 is odd, so i * 37 modulo 256 passes through all 256 byte values in each run of 256. The
    // 5001 bytes hold 19 such runs and 137 bytes more.
    law[i] = static_cast<std::uint8_t>(i * 37);
  }
  const std::string path = (Folder() / "every.al").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(law.data(), 1, law.size(), file);
  std::fclose(file);
  const std::vector<std::uint8_t> direct = Decoded(path, false, RawFormat::Alaw);
  // A raw file has no header, so each byte is a sample and becomes two bytes of 16-bit audio:
  // 10002 here.
  EXPECT_EQ(direct.size(), 2 * law.size());
  EXPECT_EQ(direct, Decoded(path, true, RawFormat::Alaw));
}

// The legs of a stereo file: each channel alone, whole, at the analyzer's
// rate, read in step as a call's legs are.
TEST(StereoLegs, EachChannelIsALegOfItsOwn) {
  for (const int rate : {8000, 44100}) {
    SCOPED_TRACE(rate);
    const int frames = rate * 3 / 2;
    const std::string path =
        WriteSoundFile("legs" + std::to_string(rate) + ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, frames);
    InputRequest request;
    request.path = path;
    std::string error;
    AudioStreams legs = OpenAudioLegs(request, &error);
    ASSERT_EQ(legs.size(), 2u) << error;
    std::vector<std::uint8_t> got[2];
    std::vector<std::uint8_t> block;
    bool more = true;
    // Each round reads both legs, and the loop ends after a round in which neither gave anything,
    // so a leg that runs longer is still read to its end. Reads of 777 leave a short last block:
    // 12000 = 15 * 777 + 345.
    while (more) {
      more = false;
      for (int leg = 0; leg < 2; ++leg) {
        if (legs[leg]->Read(777, &block)) {
          got[leg].insert(got[leg].end(), block.begin(), block.end());
          more = true;
        }
      }
    }
    EXPECT_EQ(got[0].size(), got[1].size());
    // 1.5 s at 8000 Hz is 24000 bytes; the 160 bytes allowed are 80 samples, or 10 ms, room for
    // the resampler's edges at 44100 Hz.
    EXPECT_NEAR(static_cast<double>(got[0].size()), 2.0 * 8000 * 1.5, 2.0 * 8000 * 0.01);
    EXPECT_EQ(legs[0]->description().find("mixed"), std::string::npos);
    if (rate == 8000) {
      // Exactly the channels as stored.
      const std::vector<short> stored = TestFrames(frames, 2, rate);
      const std::vector<std::int16_t> left = testing_support::SamplesOfLittleEndian(got[0]);
      const std::vector<std::int16_t> right = testing_support::SamplesOfLittleEndian(got[1]);
      for (std::size_t i = 0; i < stored.size() / 2; i += 97) {
        ASSERT_EQ(left[i], stored[2 * i]) << i;
        ASSERT_EQ(right[i], stored[2 * i + 1]) << i;
      }
    }
  }
}

TEST(StereoLegs, AMonoFileAndTheMixAreOneStream) {
  const std::string mono = WriteSoundFile("mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 4000);
  const std::string stereo = WriteSoundFile("mix.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 4000);
  InputRequest request;
  request.path = mono;
  std::string error;
  EXPECT_EQ(OpenAudioLegs(request, &error).size(), 1u) << error;
  request.path = stereo;
  const std::unique_ptr<AudioStream> mixed = OpenAudioStream(request, &error);
  ASSERT_NE(mixed, nullptr) << error;
  EXPECT_NE(mixed->description().find("2 channels mixed to mono"), std::string::npos);
  const std::vector<std::int16_t> samples = testing_support::SamplesOfLittleEndian(ReadAll(*mixed));
  const std::vector<short> stored = TestFrames(4000, 2, 8000);
  ASSERT_GE(samples.size(), 4000u);
  for (std::size_t i = 0; i < 4000; i += 131) {
    // The mean of two integers may end in .5, and a tolerance of 0.5 takes either rounding: 100
    // and 101 give 100.5, so both 100 and 101 pass.
    EXPECT_NEAR(samples[i], (stored[2 * i] + stored[2 * i + 1]) / 2.0, 0.5) << i;
  }
}

// A stretch of a stream is the very samples of that stretch, whatever the
// reads' sizes, in both forms.
TEST(AudioExcerpt, GivesTheSamplesOfItsStretch) {
  struct Stretch {
    double skip;
    double keep;
    std::size_t first;  // samples
    std::size_t count;
  };
  // The stream is 20000 samples, 2.5 s. A negative keep runs to the end and a keep of 0 gives
  // nothing. 2.4 s on, only 800 samples are left of the 5 s asked; 3.0 s lies past the end and
  // gives none. A skip of 0.0001 s is 0.8 of a sample and rounds to 1.
  const Stretch stretches[] = {{0.0, -1.0, 0, 20000}, {0.5, -1.0, 4000, 16000}, {0.5, 1.0, 4000, 8000},
                               {0.0, 0.25, 0, 2000},  {2.4, 5.0, 19200, 800},   {3.0, 1.0, 20000, 0},
                               {0.0001, 0.0, 1, 0},   {0.0001, 1.0, 1, 8000},  {0.0, 0.0, 0, 0}};
  for (const bool companded : {true, false}) {
    const std::size_t width = companded ? 1 : 2;
    std::vector<std::uint8_t> whole(20000 * width);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      // i * 7 alone repeats every 256 bytes; the slowly growing i / 251 breaks that, so a stretch
      // taken 256 bytes off does not match.
      whole[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    for (const Stretch& stretch : stretches) {
      for (const std::size_t read : {1u, 160u, 4096u}) {
        SCOPED_TRACE(std::to_string(stretch.skip) + " " + std::to_string(stretch.keep) + " read " +
                     std::to_string(read) + (companded ? " companded" : " 16-bit"));
        // The codec differs between the two forms, so an excerpt that gave one fixed codec would
        // fail in one of them.
        const AudioCodec codec = companded ? AudioCodec::MuLaw : AudioCodec::ALaw;
        const std::unique_ptr<AudioStream> excerpt =
            AudioExcerpt(MemoryAudioStream(whole, companded, 8000, "test", codec), stretch.skip, stretch.keep);
        EXPECT_EQ(codec, excerpt->codec()) << "the codec tells where the audio clips";
        const std::vector<std::uint8_t> got = ReadAll(*excerpt, read);
        const std::vector<std::uint8_t> want(whole.begin() + static_cast<long>(stretch.first * width),
                                             whole.begin() + static_cast<long>((stretch.first + stretch.count) * width));
        EXPECT_EQ(got, want);
      }
    }
  }
}

// The bytes a host feeds, in blocks of any size: the same samples as the
// whole fed at once, a 16-bit sample split between blocks included.
TEST(FedSamples, AreTheSameInBlocksOfAnySize) {
  std::vector<std::uint8_t> bytes;
  // 301 is odd: as 16-bit audio the last byte has no partner and gives no sample, hence 150, while
  // companded audio gives 301.
  for (int i = 0; i < 301; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  }
  for (const bool companded : {false, true}) {
    FedSamples whole(companded);
    const std::vector<std::int16_t> expected = whole.Decode(bytes.data(), bytes.size());
    ASSERT_EQ(companded ? 301u : 150u, expected.size());
    // 16-bit samples are little-endian: the first two bytes are 11 and 48, so the first sample is
    // 11 + 48 * 256 = 12299.
    EXPECT_EQ(companded ? ExpandCompandedSpectrumAnalyzerSample(bytes[0])
                        : static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8)),
              expected[0]);
    // Blocks of 1, 3 and 7 bytes cut 16-bit samples in two, so the odd byte must be carried to the
    // next Decode. A block of 300 leaves one lone byte for the last.
    for (const std::size_t block : {1u, 2u, 3u, 7u, 300u}) {
      FedSamples fed(companded);
      std::vector<std::int16_t> samples;
      for (std::size_t at = 0; at < bytes.size(); at += block) {
        const std::vector<std::int16_t>& got = fed.Decode(bytes.data() + at, std::min(block, bytes.size() - at));
        // The samples are copied out before the next Decode on the same object, so nothing here
        // rests on how long the returned reference stays good.
        samples.insert(samples.end(), got.begin(), got.end());
      }
      EXPECT_EQ(expected, samples) << "companded " << companded << ", blocks of " << block;
    }
  }
}

}  // namespace
