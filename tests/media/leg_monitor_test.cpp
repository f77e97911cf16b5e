// The leg monitor: speech and silences (digital and near), clipping runs,
// DTMF through the detector and the active level, in either form, whatever
// the blocks, every sample of the tail counted; the tones and the rejected
// digits, and none of either in minutes of speech, chords, noise or
// silence.
#include "media/quality/leg_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/audio/g711.h"
#include "support/signals.h"
#include "support/tone_signals.h"

namespace {

constexpr int kRate = 8000;
using testing_support::LittleEndianBytes;

// A 1 kHz sine whose power is `db` dBov.
std::vector<std::int16_t> Sine(double seconds, double db) {
  const double amplitude = 32768.0 * std::sqrt(2.0) * std::pow(10.0, db / 20.0);
  return testing_support::Tone(static_cast<int>(std::lround(seconds * kRate)), 1000.0, kRate, amplitude);
}

std::vector<std::int16_t> Zeros(double seconds) { return testing_support::Constant(0, static_cast<int>(std::lround(seconds * kRate))); }

void Append(std::vector<std::int16_t>* to, const std::vector<std::int16_t>& more) { to->insert(to->end(), more.begin(), more.end()); }

MonitoredAudio MonitorLinear(const std::vector<std::int16_t>& samples, std::size_t block = 0) {
  const std::vector<std::uint8_t> bytes = LittleEndianBytes(samples);
  LegMonitor monitor(false, kRate, 32767);
  if (block == 0) {
    block = bytes.size();
  }
  for (std::size_t i = 0; i < bytes.size(); i += block) {
    monitor.Add(bytes.data() + i, std::min(block, bytes.size() - i));
  }
  monitor.Finish();
  return monitor.audio();
}

TEST(LegMonitor, SpeechAndTheSilencesBetween) {
  // 2 s of speech level, 6 s of zeros, 2 s of speech, 3 s of faint noise.
  std::vector<std::int16_t> samples = Sine(2.0, -20.0);
  Append(&samples, Zeros(6.0));
  Append(&samples, Sine(2.0, -20.0));
  std::vector<std::int16_t> faint = testing_support::Noise(3 * kRate, 3);
  for (std::int16_t& s : faint) {
    s = static_cast<std::int16_t>(s / 400);  // about -57 dBov
  }
  Append(&samples, faint);
  const MonitoredAudio audio = MonitorLinear(samples);
  EXPECT_DOUBLE_EQ(13.0, audio.seconds);
  ASSERT_EQ(2u, audio.speech.size());
  EXPECT_NEAR(0.0, audio.speech[0].start, 1e-9);
  EXPECT_NEAR(2.0, audio.speech[0].seconds, 1e-9);
  EXPECT_NEAR(8.0, audio.speech[1].start, 1e-9);
  ASSERT_EQ(2u, audio.silences.size());
  EXPECT_NEAR(2.0, audio.silences[0].start, 1e-9);
  EXPECT_NEAR(6.0, audio.silences[0].seconds, 1e-9);
  EXPECT_TRUE(audio.silences[0].digital);
  EXPECT_NEAR(10.0, audio.silences[1].start, 1e-9);
  EXPECT_NEAR(3.0, audio.silences[1].seconds, 1e-9);
  EXPECT_FALSE(audio.silences[1].digital);
  EXPECT_NEAR(4.0, audio.activeSeconds, 1e-9);
  EXPECT_NEAR(-20.0, audio.activeLevelDb, 0.05);
  EXPECT_TRUE(audio.clipping.empty());
  EXPECT_TRUE(audio.digits.empty());
}

TEST(LegMonitor, ShortPausesStayInsideATalkSpurt) {
  std::vector<std::int16_t> samples = Sine(1.0, -25.0);
  Append(&samples, Zeros(0.2));
  Append(&samples, Sine(1.0, -25.0));
  Append(&samples, Zeros(0.5));
  Append(&samples, Sine(1.0, -25.0));
  const MonitoredAudio audio = MonitorLinear(samples);
  ASSERT_EQ(2u, audio.speech.size());
  EXPECT_NEAR(2.2, audio.speech[0].seconds, 1e-9);
  EXPECT_NEAR(2.7, audio.speech[1].start, 1e-9);
  EXPECT_TRUE(audio.silences.empty());  // none of a second
}

TEST(LegMonitor, ClippingRunsWithTheirTimes) {
  // Loud speech clipped at full scale from 1 s to 1.5 s, then a lone
  // full-scale sample (no run), then clipping again at 4 s.
  std::vector<std::int16_t> samples = Sine(1.0, -20.0);
  const auto clipped = [](int count) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const double x = 50000.0 * std::sin(2 * M_PI * 100.0 * i / kRate);
      v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::clamp(x, -32768.0, 32767.0));
    }
    return v;
  };
  Append(&samples, clipped(4000));
  Append(&samples, Sine(1.0, -20.0));
  samples[2 * kRate] = 32767;
  Append(&samples, Sine(1.5, -20.0));
  Append(&samples, clipped(800));
  const MonitoredAudio audio = MonitorLinear(samples);
  ASSERT_EQ(2u, audio.clipping.size());
  // Each half period of 100 Hz holds one run at +32767 or -32768.
  EXPECT_NEAR(1.0, audio.clipping[0].start, 0.003);
  EXPECT_NEAR(0.5, audio.clipping[0].seconds, 0.005);
  EXPECT_EQ(100u, audio.clipping[0].runs);
  EXPECT_NEAR(4.0, audio.clipping[1].start, 0.003);
  EXPECT_EQ(20u, audio.clipping[1].runs);
  EXPECT_EQ(120u, audio.clipRuns);
  EXPECT_EQ(audio.clipping[0].samples + audio.clipping[1].samples, audio.clippedSamples);
}

TEST(LegMonitor, CompandedBytesAtTheLawsLargestMagnitude) {
  // 0x80 and 0x00 expand to +32256 and -32256, the largest the analyzer's
  // companded form reaches: five of each, two runs.
  std::vector<std::uint8_t> bytes(24000, 0xFF);
  for (int i = 4000; i < 4010; ++i) {
    bytes[static_cast<std::size_t>(i)] = i < 4005 ? 0x80 : 0x00;
  }
  LegMonitor monitor(true, kRate, 32256);
  monitor.Add(bytes.data(), bytes.size());
  monitor.Finish();
  const MonitoredAudio& audio = monitor.audio();
  ASSERT_EQ(1u, audio.clipping.size());
  EXPECT_DOUBLE_EQ(0.5, audio.clipping[0].start);
  EXPECT_EQ(2u, audio.clipping[0].runs);
  EXPECT_EQ(10u, audio.clippedSamples);
  // 0xFF is digital silence; the window of the clipped samples (0.5 s to
  // 0.52 s) is speech, leaving too little silence before it to count.
  ASSERT_EQ(1u, audio.silences.size());
  EXPECT_TRUE(audio.silences[0].digital);
  EXPECT_DOUBLE_EQ(0.52, audio.silences[0].start);
  EXPECT_NEAR(2.48, audio.silences[0].seconds, 1e-12);
}

TEST(LegMonitor, InBandDigitsInCompandedAudio) {
  std::vector<std::uint8_t> bytes(4000, 0xFF);
  for (int i = 0; i < 800; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double x = 6000.0 * (std::sin(2 * M_PI * 852.0 * t) + std::sin(2 * M_PI * 1477.0 * t));
    bytes[static_cast<std::size_t>(1600 + i)] = CompandSample(static_cast<std::int16_t>(std::lround(x)));
  }
  LegMonitor monitor(true, kRate, 32256);
  monitor.Add(bytes.data(), 1001);
  monitor.Add(bytes.data() + 1001, bytes.size() - 1001);
  monitor.Finish();
  ASSERT_EQ(1u, monitor.audio().digits.size());
  EXPECT_EQ('9', monitor.audio().digits[0].digit);
  EXPECT_NEAR(0.2, monitor.audio().digits[0].start, 0.005);
  EXPECT_NEAR(0.1, monitor.audio().digits[0].seconds, 0.010);
}

MonitoredAudio MonitorCompanded(const std::vector<std::int16_t>& samples, std::size_t block = 160) {
  std::vector<std::uint8_t> bytes;
  for (std::int16_t s : samples) {
    bytes.push_back(CompandSample(s));
  }
  LegMonitor monitor(true, kRate, 32256);
  for (std::size_t i = 0; i < bytes.size(); i += block) {
    monitor.Add(bytes.data() + i, std::min(block, bytes.size() - i));
  }
  monitor.Finish();
  return monitor.audio();
}

TEST(LegMonitor, TonesAndRejectedDigitsInCompandedAudio) {
  // Dial tone, a key pressed too briefly and one with its low tone 3.5 %
  // off, ringback, then an answer tone with phase reversals.
  testing_support::Signal signal(22.0);
  signal.Tone({350, 440}, 0.3, 2.0, -15.0)
      .Tone({852, 1336}, 2.6, 0.025, -12.0)
      .Tone({697 * 1.035, 1209}, 3.0, 0.080, -12.0)
      .Cadence({440, 480}, 3.5, {2, 4}, 2, -15.0)
      .Tone({2100}, 15.0, 3.3, -12.0, 0.0, 0.45)
      .Noise(-55.0);
  const MonitoredAudio audio = MonitorCompanded(signal.Samples());
  ASSERT_EQ(3u, audio.tones.size());
  EXPECT_EQ(ToneKind::DialTone, audio.tones[0].kind);
  EXPECT_NEAR(0.3, audio.tones[0].start, 0.05);
  EXPECT_NEAR(2.0, audio.tones[0].seconds, 0.05);
  EXPECT_EQ(ToneKind::Ringback, audio.tones[1].kind);
  EXPECT_NEAR(3.5, audio.tones[1].start, 0.05);
  EXPECT_NEAR(8.0, audio.tones[1].seconds, 0.05);
  EXPECT_EQ(ToneKind::AnswerReversed, audio.tones[2].kind);
  EXPECT_NEAR(15.0, audio.tones[2].start, 0.05);
  ASSERT_EQ(2u, audio.rejectedDigits.size());
  EXPECT_EQ('8', audio.rejectedDigits[0].digit);
  EXPECT_NEAR(2.6, audio.rejectedDigits[0].start, 0.01);
  EXPECT_EQ(0u, audio.rejectedDigits[0].why.find("too short")) << audio.rejectedDigits[0].why;
  EXPECT_EQ('1', audio.rejectedDigits[1].digit);
  EXPECT_NEAR(3.0, audio.rejectedDigits[1].start, 0.01);
  EXPECT_EQ(0u, audio.rejectedDigits[1].why.find("off frequency")) << audio.rejectedDigits[1].why;
  EXPECT_TRUE(audio.digits.empty());
}

// Minutes of what is neither a tone nor a key, in both forms: speech at
// gains from faint to clipped, chords of sines, line noise and silence.
TEST(LegMonitor, NoTonesOrRejectedDigitsInSpeechMusicNoiseOrSilence) {
  const std::vector<std::int16_t> speech = testing_support::Speech();
  ASSERT_FALSE(speech.empty());
  std::vector<std::int16_t> talk;
  constexpr double kGains[] = {1.0, 0.05, 2.0, 0.3, 4.0, 0.15, 1.4, 0.7, 8.0, 0.5};
  for (int i = 0; talk.size() < 180u * kRate; ++i) {
    for (std::int16_t s : speech) {
      talk.push_back(static_cast<std::int16_t>(std::clamp(std::lround(s * kGains[i % 10]), -32768L, 32767L)));
    }
  }
  struct Input {
    const char* name;
    std::vector<std::int16_t> samples;
  };
  const std::vector<Input> inputs = {
      {"speech", talk},
      {"chords", testing_support::Signal(60.0).Chords(0.0, 60.0, 0.4, -18.0, 4).Noise(-55.0).Samples()},
      {"slow chords", testing_support::Signal(60.0).Chords(0.0, 60.0, 2.0, -25.0, 6).Noise(-55.0).Samples()},
      {"line noise", testing_support::Signal(60.0).Noise(-45.0).Samples()},
      {"silence", Zeros(60.0)},
  };
  for (const Input& input : inputs) {
    for (const bool companded : {false, true}) {
      const MonitoredAudio audio = companded ? MonitorCompanded(input.samples) : MonitorLinear(input.samples, 320);
      const std::string where = std::string(input.name) + (companded ? ", companded" : "");
      EXPECT_TRUE(audio.tones.empty()) << where << ": " << ToneKindName(audio.tones.front().kind) << " at "
                                       << audio.tones.front().start;
      EXPECT_TRUE(audio.rejectedDigits.empty()) << where << ": " << audio.rejectedDigits.front().why << " at "
                                                << audio.rejectedDigits.front().start;
    }
  }
}

TEST(LegMonitor, EverySampleOfTheTailCounts) {
  // 1.5 s of zeros, then 7 loud samples and a run of 3 clipped ones: less
  // than a window at the end.
  std::vector<std::int16_t> samples = Zeros(1.5);
  for (int i = 0; i < 7; ++i) {
    samples.push_back(i % 2 == 0 ? 20000 : -20000);
  }
  for (int i = 0; i < 3; ++i) {
    samples.push_back(32767);
  }
  const MonitoredAudio audio = MonitorLinear(samples, 3);
  EXPECT_DOUBLE_EQ(1.5 + 10.0 / kRate, audio.seconds);
  ASSERT_EQ(1u, audio.speech.size());
  EXPECT_DOUBLE_EQ(1.5, audio.speech[0].start);
  EXPECT_NEAR(10.0 / kRate, audio.speech[0].seconds, 1e-12);
  ASSERT_EQ(1u, audio.clipping.size());
  EXPECT_EQ(3u, audio.clippedSamples);
  ASSERT_EQ(1u, audio.silences.size());
  EXPECT_DOUBLE_EQ(1.5, audio.silences[0].seconds);
}

// Each setting at its exact value, on windows of 1/64 s so that every
// time is exact: a window at the speech level is speech, a pause as long
// as the hangover ends a spurt, a silence as long as the shortest counts,
// samples at the digital magnitude are digital silence, two clipped
// samples make a run, and runs the merging time apart are two episodes.
TEST(LegMonitor, EachSettingHoldsAtItsExactValue) {
  LegMonitorSettings settings;
  settings.windowSeconds = 1.0 / 64;
  settings.hangoverSeconds = 0.25;
  settings.activeDb = 10.0 * std::log10(1024.0 * 1024.0 / (32768.0 * 32768.0));
  const auto square = [](double seconds, std::int16_t amplitude) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(std::lround(seconds * kRate)));
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = static_cast<std::int16_t>(i % 2 == 0 ? amplitude : -amplitude);
    }
    return v;
  };
  const auto monitor = [&settings](const std::vector<std::int16_t>& samples) {
    const std::vector<std::uint8_t> bytes = LittleEndianBytes(samples);
    LegMonitor leg(false, kRate, 32767, settings);
    leg.Add(bytes.data(), bytes.size());
    leg.Finish();
    return leg.audio();
  };
  // Speech at the level, a pause of the hangover, speech again; then a
  // silence of a second at the digital magnitude, and speech.
  std::vector<std::int16_t> samples = square(1.0, 1024);
  Append(&samples, Zeros(0.25));
  Append(&samples, square(1.0, 1024));
  Append(&samples, square(1.0, 8));
  Append(&samples, square(0.5, 1024));
  MonitoredAudio audio = monitor(samples);
  ASSERT_EQ(3u, audio.speech.size());
  EXPECT_EQ(1.25, audio.speech[1].start);
  ASSERT_EQ(1u, audio.silences.size());
  EXPECT_EQ(1.0, audio.silences[0].seconds);
  EXPECT_TRUE(audio.silences[0].digital);
  // A silence near-silent, then digital, is a stretch of each.
  samples = square(1.0, 9);
  Append(&samples, Zeros(1.0));
  audio = monitor(samples);
  ASSERT_EQ(2u, audio.silences.size());
  EXPECT_FALSE(audio.silences[0].digital);
  EXPECT_TRUE(audio.silences[1].digital);
  EXPECT_EQ(1.0, audio.silences[1].start);
  // Runs of two clipped samples ending at 1 s and starting at 2 s.
  samples = Zeros(3.0);
  samples[7998] = samples[7999] = 32767;
  samples[16000] = samples[16001] = -32767;
  audio = monitor(samples);
  ASSERT_EQ(2u, audio.clipping.size());
  EXPECT_EQ(2u, audio.clipping[0].samples);
  EXPECT_EQ(2.0, audio.clipping[1].start);
}

TEST(LegMonitor, BlocksOfAnySizeGiveTheSameFindings) {
  std::vector<std::int16_t> samples = testing_support::Speech();
  Append(&samples, Zeros(1.2));
  Append(&samples, testing_support::Speech());
  const MonitoredAudio whole = MonitorLinear(samples);
  ASSERT_FALSE(whole.speech.empty());
  for (const std::size_t block : {1u, 3u, 161u, 4095u}) {
    const MonitoredAudio split = MonitorLinear(samples, block);
    EXPECT_EQ(whole.seconds, split.seconds) << block;
    EXPECT_EQ(whole.activeLevelDb, split.activeLevelDb) << block;
    ASSERT_EQ(whole.speech.size(), split.speech.size()) << block;
    for (std::size_t i = 0; i < whole.speech.size(); ++i) {
      EXPECT_EQ(whole.speech[i].start, split.speech[i].start) << block;
      EXPECT_EQ(whole.speech[i].seconds, split.speech[i].seconds) << block;
    }
    ASSERT_EQ(whole.silences.size(), split.silences.size()) << block;
  }
}

}  // namespace
