// In-band DTMF: every key found at its time, the frequency and twist
// limits, the minimum duration and gap, and nothing found in speech or
// noise, whatever the blocks the samples come in; the quick measurement
// against the full one; the key-like tones not taken, each with its
// reason, and none in keys taken, speech, chords or noise.
#include "media/audio/dtmf_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/signals.h"
#include "support/tone_signals.h"

namespace {

constexpr int kRate = 8000;
constexpr double kLow[4] = {697.0, 770.0, 852.0, 941.0};
constexpr double kHigh[4] = {1209.0, 1336.0, 1477.0, 1633.0};
const std::string kKeys = "123A456B789C*0#D";

// The tone pair of a key, each tone at `lowDb` and `highDb` relative to a
// full-scale sine, its frequencies scaled by (1 + lowShift) and
// (1 + highShift).
struct Key {
  char key;
  double lowDb = -10.0;
  double highDb = -10.0;
  double lowShift = 0.0;
  double highShift = 0.0;
};

// Appends `seconds` of the key's tones to *samples.
void AppendKey(const Key& k, double seconds, std::vector<std::int16_t>* samples, int rate = kRate) {
  const std::size_t at = kKeys.find(k.key);
  const double low = kLow[at / 4] * (1.0 + k.lowShift);
  const double high = kHigh[at % 4] * (1.0 + k.highShift);
  const double a = 32767.0 * std::pow(10.0, k.lowDb / 20.0);
  const double b = 32767.0 * std::pow(10.0, k.highDb / 20.0);
  const auto count = static_cast<int>(std::lround(seconds * rate));
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    samples->push_back(static_cast<std::int16_t>(std::lround(a * std::sin(2 * M_PI * low * t) + b * std::sin(2 * M_PI * high * t))));
  }
}

void AppendSilence(double seconds, std::vector<std::int16_t>* samples, int rate = kRate) {
  samples->resize(samples->size() + static_cast<std::size_t>(std::lround(seconds * rate)), 0);
}

std::vector<InBandDigit> Detect(const std::vector<std::int16_t>& samples, int rate = kRate, std::size_t block = 0,
                                const DtmfSettings& settings = DtmfSettings()) {
  DtmfDetector detector(rate, settings);
  if (block == 0) {
    detector.Add(samples.data(), samples.size());
  } else {
    for (std::size_t i = 0; i < samples.size(); i += block) {
      detector.Add(samples.data() + i, std::min(block, samples.size() - i));
    }
  }
  detector.Finish();
  return detector.digits();
}

// The digits taken and the rejected ones.
struct Heard {
  std::vector<InBandDigit> digits;
  std::vector<RejectedDigit> rejected;
};

Heard HeardIn(const std::vector<std::int16_t>& samples, std::size_t block = 160) {
  DtmfDetector detector(kRate);
  for (std::size_t i = 0; i < samples.size(); i += block) {
    detector.Add(samples.data() + i, std::min(block, samples.size() - i));
  }
  detector.Finish();
  return Heard{detector.digits(), detector.rejected()};
}

std::string Describe(const std::vector<RejectedDigit>& rejected) {
  std::string text;
  for (const RejectedDigit& r : rejected) {
    text += std::string(1, r.digit) + " at " + std::to_string(r.start) + " for " + std::to_string(r.seconds) + ": " + r.why + "; ";
  }
  return text.empty() ? "none" : text;
}

// White noise `db` below a full-scale sine added to the samples.
std::vector<std::int16_t> WithNoise(std::vector<std::int16_t> samples, double db, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 32767.0 * std::pow(10.0, db / 20.0) / std::sqrt(2.0));
  for (std::int16_t& s : samples) {
    s = static_cast<std::int16_t>(std::clamp(std::lround(s + noise(random)), -32768L, 32767L));
  }
  return samples;
}

std::string KeysOf(const std::vector<InBandDigit>& digits) {
  std::string keys;
  for (const InBandDigit& d : digits) {
    keys += d.digit;
  }
  return keys;
}

// The samples times `gain`, clipped to 16 bits.
std::vector<std::int16_t> Scaled(const std::vector<std::int16_t>& samples, double gain) {
  std::vector<std::int16_t> scaled;
  for (std::int16_t s : samples) {
    scaled.push_back(static_cast<std::int16_t>(std::clamp(std::lround(s * gain), -32768L, 32767L)));
  }
  return scaled;
}

// Every key for 60 ms, a 60 ms pause between, from 0.1 s.
std::vector<std::int16_t> AllKeys(int rate = kRate) {
  std::vector<std::int16_t> samples;
  AppendSilence(0.1, &samples, rate);
  for (char key : kKeys) {
    AppendKey(Key{key}, 0.060, &samples, rate);
    AppendSilence(0.060, &samples, rate);
  }
  return samples;
}

TEST(DtmfDetector, FindsEveryKeyWithItsTime) {
  for (const int rate : {8000, 16000}) {
    const std::vector<InBandDigit> digits = Detect(AllKeys(rate), rate);
    ASSERT_EQ(kKeys, KeysOf(digits)) << rate;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      EXPECT_NEAR(0.1 + 0.120 * static_cast<double>(i), digits[i].start, 0.005) << rate << " " << digits[i].digit;
      EXPECT_NEAR(0.060, digits[i].seconds, 0.010) << rate << " " << digits[i].digit;
    }
  }
}

TEST(DtmfDetector, TakesTonesWithinOnePointFivePerCentAndRefusesThreePointFive) {
  struct Case {
    double lowShift;
    double highShift;
    bool found;
  };
  for (const Case c : {Case{0.015, 0.015, true}, Case{-0.015, -0.015, true}, Case{0.015, -0.015, true},
                       Case{0.035, 0.0, false}, Case{0.0, -0.035, false}, Case{-0.035, -0.035, false},
                       Case{0.035, 0.035, false}}) {
    for (char key : kKeys) {
      std::vector<std::int16_t> samples;
      AppendSilence(0.05, &samples);
      AppendKey(Key{key, -10.0, -10.0, c.lowShift, c.highShift}, 0.060, &samples);
      AppendSilence(0.05, &samples);
      EXPECT_EQ(c.found ? std::string(1, key) : "", KeysOf(Detect(samples)))
          << key << " shifted " << c.lowShift << " / " << c.highShift;
    }
  }
}

TEST(DtmfDetector, TwistAndLevelLimits) {
  struct Case {
    double lowDb;
    double highDb;
    bool found;
  };
  // Normal twist (the high tone louder) up to 8 dB, reverse up to 4 dB;
  // each tone at least -33 dB.
  for (const Case c : {Case{-16.0, -10.0, true}, Case{-20.0, -10.0, false}, Case{-10.0, -13.0, true},
                       Case{-10.0, -16.0, false}, Case{-30.0, -30.0, true}, Case{-38.0, -38.0, false}}) {
    for (char key : {'1', '5', '#', 'D'}) {
      std::vector<std::int16_t> samples;
      AppendKey(Key{key, c.lowDb, c.highDb}, 0.080, &samples);
      EXPECT_EQ(c.found ? std::string(1, key) : "", KeysOf(Detect(samples)))
          << key << " low " << c.lowDb << " dB, high " << c.highDb << " dB";
    }
  }
}

TEST(DtmfDetector, MinimumDurationAndGap) {
  // 40 ms presses are kept whatever their phase against the steps; 20 ms
  // ones are not.
  for (int offset = 0; offset < 40; offset += 3) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(400 + offset), 0);
    AppendKey(Key{'8'}, 0.040, &samples);
    AppendSilence(0.1, &samples);
    AppendKey(Key{'9'}, 0.020, &samples);
    AppendSilence(0.1, &samples);
    EXPECT_EQ("8", KeysOf(Detect(samples))) << offset;
  }
  // A 50 ms pause parts two presses of one key; a 15 ms break (a lost
  // packet's silence) does not.
  std::vector<std::int16_t> samples;
  AppendKey(Key{'3'}, 0.060, &samples);
  AppendSilence(0.050, &samples);
  AppendKey(Key{'3'}, 0.060, &samples);
  AppendSilence(0.100, &samples);
  AppendKey(Key{'7'}, 0.060, &samples);
  AppendSilence(0.015, &samples);
  AppendKey(Key{'7'}, 0.060, &samples);
  const std::vector<InBandDigit> digits = Detect(samples);
  ASSERT_EQ("337", KeysOf(digits));
  EXPECT_NEAR(0.135, digits[2].seconds, 0.010);
}

TEST(DtmfDetector, NothingInSpeechOrNoise) {
  const std::vector<std::int16_t> speech = testing_support::Speech();
  ASSERT_GT(speech.size(), 40000u);
  for (const double gain : {0.25, 1.0, 3.0}) {
    EXPECT_EQ("", KeysOf(Detect(Scaled(speech, gain)))) << "speech at gain " << gain;
    EXPECT_EQ("none", Describe(HeardIn(Scaled(speech, gain)).rejected)) << "speech at gain " << gain;
  }
  for (const double scale : {0.01, 0.1, 1.0}) {
    std::vector<std::int16_t> noise = testing_support::Noise(8 * kRate, 7);
    for (std::int16_t& s : noise) {
      s = static_cast<std::int16_t>(std::lround(s * scale));
    }
    EXPECT_EQ("", KeysOf(Detect(noise))) << "noise at " << scale;
    EXPECT_EQ("none", Describe(HeardIn(noise).rejected)) << "noise at " << scale;
  }
}

TEST(DtmfDetector, FindsKeysInNoise) {
  // Each key's tones at -10 dB over white noise 12 dB below their power.
  std::vector<std::int16_t> samples = AllKeys();
  std::mt19937 random(5);
  const double tone = 32767.0 * std::pow(10.0, -10.0 / 20.0);
  std::normal_distribution<double> noise(0.0, tone * std::pow(10.0, -12.0 / 20.0));
  for (std::int16_t& s : samples) {
    s = static_cast<std::int16_t>(std::clamp(std::lround(s + noise(random)), -32768L, 32767L));
  }
  const Heard heard = HeardIn(samples);
  EXPECT_EQ(kKeys, KeysOf(heard.digits));
  EXPECT_EQ("none", Describe(heard.rejected));
}

TEST(DtmfDetector, FindsAKeyOverSpeech) {
  std::vector<std::int16_t> samples = testing_support::Speech();
  std::vector<std::int16_t> tone;
  AppendKey(Key{'6', -6.0, -6.0}, 0.100, &tone);
  const std::size_t at = 2 * kRate;
  for (std::size_t i = 0; i < tone.size(); ++i) {
    samples[at + i] = static_cast<std::int16_t>(std::clamp(samples[at + i] / 8 + tone[i], -32768, 32767));
  }
  const std::vector<InBandDigit> digits = Detect(samples);
  ASSERT_EQ("6", KeysOf(digits));
  EXPECT_NEAR(2.0, digits[0].start, 0.005);
}

// A key-like press that fails exactly one test, over faint noise: one
// rejected digit of its key, at the press's time, with its reason and
// value, and no digit.
TEST(DtmfDetector, RejectedDigitsWithTheirReasons) {
  struct Case {
    Key key;
    double seconds;
    std::string why;  // up to the value
    double value;
    double tolerance;
    std::string rest;  // after the value
  };
  const Case cases[] = {
      {Key{'5'}, 0.025, "too short (", 25.0, 5.0, " ms)"},
      {Key{'#'}, 0.020, "too short (", 20.0, 5.0, " ms)"},
      {Key{'1', -20.0, -10.0}, 0.080, "normal twist ", 10.0, 0.7, " dB"},
      {Key{'9', -10.0, -16.0}, 0.080, "reverse twist ", 6.0, 0.7, " dB"},
      {Key{'2', -10.0, -10.0, 0.0, 0.035}, 0.080, "off frequency (", 3.5, 0.3, " % at 1336 Hz)"},
      {Key{'D', -10.0, -10.0, -0.04, 0.0}, 0.080, "off frequency (", 4.0, 0.3, " % at 941 Hz)"},
      {Key{'0', -38.0, -38.0}, 0.080, "too weak (", -38.0, 1.0, " dB)"},
      {Key{'A', -42.0, -41.0}, 0.080, "too weak (", -42.0, 1.0, " dB)"},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> samples;
    AppendSilence(0.1, &samples);
    AppendKey(c.key, c.seconds, &samples);
    AppendSilence(0.2, &samples);
    const Heard heard = HeardIn(WithNoise(samples, -60.0));
    const std::string where = c.why + std::to_string(c.value) + ": " + Describe(heard.rejected);
    EXPECT_EQ("", KeysOf(heard.digits)) << where;
    ASSERT_EQ(1u, heard.rejected.size()) << where;
    const RejectedDigit& r = heard.rejected[0];
    EXPECT_EQ(c.key.key, r.digit) << where;
    EXPECT_NEAR(0.1, r.start, 0.010) << where;
    EXPECT_NEAR(c.seconds, r.seconds, 0.015) << where;
    ASSERT_EQ(0u, r.why.find(c.why)) << where;
    std::size_t used = 0;
    const double value = std::stod(r.why.substr(c.why.size()), &used);
    EXPECT_NEAR(c.value, value, c.tolerance) << where;
    EXPECT_EQ(c.rest, r.why.substr(c.why.size() + used)) << where;
  }
}

// No rejected digit for what fails two tests (too weak and off frequency,
// twisted and off), nor for a key within every limit (a digit only, its
// edges, where the windows fill, not rejected).
TEST(DtmfDetector, NoRejectedDigitForTwoFaultsOrForAKeyTaken) {
  struct Case {
    const char* name;
    Key key;
    double seconds;
    const char* keys;
  };
  const Case cases[] = {
      {"weak and off", Key{'5', -38.0, -38.0, 0.035, 0.0}, 0.080, ""},
      {"twisted and off", Key{'5', -22.0, -10.0, 0.0, 0.035}, 0.080, ""},
      {"within the limits", Key{'5', -16.0, -10.0, 0.015, -0.015}, 0.080, "5"},
      {"at the reverse twist limit", Key{'8', -10.0, -13.5}, 0.080, "8"},
      {"long", Key{'3'}, 1.0, "3"},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> samples;
    AppendSilence(0.1, &samples);
    AppendKey(c.key, c.seconds, &samples);
    AppendSilence(0.2, &samples);
    const Heard heard = HeardIn(WithNoise(samples, -60.0));
    EXPECT_EQ(c.keys, KeysOf(heard.digits)) << c.name;
    EXPECT_EQ("none", Describe(heard.rejected)) << c.name;
  }
}

// Chords of three sines, some notes near the keys' tones (A5 at 880 Hz
// is 3.3 % above 852 Hz, D#6 2.9 % above 1209 Hz): the pair near a key
// leaves the third note's power out, and gives no rejected digit at any
// level. (The digits a chord's beating can make are the detector's
// limits, not looked at here.)
TEST(DtmfDetector, NoRejectedDigitsInChords) {
  for (const double dbm0 : {-40.0, -20.0}) {
    for (const double noteSeconds : {0.05, 0.3, 1.0}) {
      testing_support::Signal chords(60.0);
      chords.Chords(0.0, 60.0, noteSeconds, dbm0, 3).Noise(-60.0);
      EXPECT_EQ("none", Describe(HeardIn(chords.Samples()).rejected)) << dbm0 << " dBm0, notes of " << noteSeconds << " s";
    }
  }
}

TEST(DtmfDetector, BlocksOfAnySizeGiveTheSameDigits) {
  const std::vector<std::int16_t> samples = AllKeys();
  const std::vector<InBandDigit> whole = Detect(samples);
  ASSERT_EQ(16u, whole.size());
  for (const std::size_t block : {1u, 7u, 113u, 160u, 997u}) {
    const std::vector<InBandDigit> split = Detect(samples, kRate, block);
    ASSERT_EQ(whole.size(), split.size()) << block;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(whole[i].digit, split[i].digit) << block;
      EXPECT_EQ(whole[i].start, split[i].start) << block;
      EXPECT_EQ(whole[i].seconds, split[i].seconds) << block;
    }
  }
}

TEST(DtmfDetector, ADigitSoundingAtTheEndEndsWithTheInput) {
  std::vector<std::int16_t> samples;
  AppendSilence(0.2, &samples);
  AppendKey(Key{'0'}, 0.070, &samples);
  const std::vector<InBandDigit> digits = Detect(samples);
  ASSERT_EQ("0", KeysOf(digits));
  EXPECT_NEAR(0.2, digits[0].start, 0.005);
  EXPECT_NEAR(0.070, digits[0].seconds, 0.010);
}

// The quick measurement skips tones, groups and harmonics that cannot
// change a step's key, and sums what it does measure in the full
// measurement's order: the digits, their starts and lengths are the same
// to the bit, on keys at every level, twist and shift, over noise and
// speech, in blocks of any size, at the default limits and at limits so
// loose that speech passes for keys in many steps (each step a digit of
// its own, so that every step's key is compared).
TEST(DtmfDetector, QuickMeasurementFindsWhatTheFullOneFinds) {
  struct Input {
    std::string name;
    std::vector<std::int16_t> samples;
    int rate = kRate;
  };
  std::vector<Input> inputs;
  inputs.push_back({"every key", AllKeys()});
  inputs.push_back({"every key at 16 kHz", AllKeys(16000), 16000});
  inputs.push_back({"every key at 4 kHz", AllKeys(4000), 4000});
  for (const double shift : {-0.035, -0.025, -0.015, 0.015, 0.025, 0.035}) {
    std::vector<std::int16_t> samples;
    for (char key : kKeys) {
      AppendKey(Key{key, -10.0, -10.0, shift, -shift}, 0.060, &samples);
      AppendSilence(0.030, &samples);
    }
    inputs.push_back({"shifted " + std::to_string(shift), samples});
  }
  for (const double twist : {-9.0, -8.0, -6.0, -4.0, -3.0, 0.0, 3.0, 4.0, 5.0}) {
    for (const double level : {-10.0, -32.8, -33.2, -49.8, -50.2}) {
      std::vector<std::int16_t> samples;
      for (char key : {'1', '5', '#', 'D'}) {
        AppendKey(Key{key, level + std::max(0.0, twist), level - std::min(0.0, twist)}, 0.060, &samples);
        AppendSilence(0.030, &samples);
      }
      inputs.push_back({"twist " + std::to_string(twist) + " at " + std::to_string(level), samples});
    }
  }
  std::vector<std::int16_t> noisy = AllKeys();
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 3000.0);
  for (std::int16_t& s : noisy) {
    s = static_cast<std::int16_t>(std::clamp(std::lround(s + noise(random)), -32768L, 32767L));
  }
  inputs.push_back({"keys in noise", noisy});
  for (const double scale : {0.01, 0.1, 1.0}) {
    inputs.push_back({"noise at " + std::to_string(scale), Scaled(testing_support::Noise(4 * kRate, 3), scale)});
  }
  const std::vector<std::int16_t> speech = testing_support::Speech();
  for (const double gain : {0.02, 0.1, 0.25, 1.0, 3.0, 10.0}) {
    inputs.push_back({"speech at " + std::to_string(gain), Scaled(speech, gain)});
  }
  std::vector<std::int16_t> overSpeech = Scaled(speech, 0.125);
  std::vector<std::int16_t> tone;
  AppendKey(Key{'6', -6.0, -6.0}, 0.100, &tone);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    overSpeech[2 * kRate + i] = static_cast<std::int16_t>(std::clamp(overSpeech[2 * kRate + i] + tone[i], -32768, 32767));
  }
  inputs.push_back({"a key over speech", overSpeech});

  DtmfSettings loose;
  loose.minimumToneDb = -50.0;
  loose.normalTwistDb = 20.0;
  loose.reverseTwistDb = 20.0;
  loose.peakMarginDb = 1.0;
  loose.frequencyTolerance = 0.2;
  loose.toneShare = 0.0;
  loose.harmonicMarginDb = 0.0;
  loose.minimumSeconds = 0.0;
  loose.minimumGapSeconds = 0.0;
  DtmfSettings noMargin = loose;
  noMargin.peakMarginDb = -3.0;
  struct Limits {
    const char* name;
    DtmfSettings settings;
  };
  std::size_t looseSpeechDigits = 0;
  for (const Limits& limits : {Limits{"default", DtmfSettings()}, Limits{"loose", loose}, Limits{"no margin", noMargin}}) {
    DtmfSettings full = limits.settings;
    full.measureInFull = true;
    for (const Input& input : inputs) {
      for (const std::size_t block : {0u, 1u, 997u}) {
        const std::vector<InBandDigit> quick = Detect(input.samples, input.rate, block, limits.settings);
        const std::vector<InBandDigit> reference = Detect(input.samples, input.rate, block, full);
        const std::string where = input.name + ", " + limits.name + " limits, blocks of " + std::to_string(block);
        ASSERT_EQ(reference.size(), quick.size()) << where;
        for (std::size_t i = 0; i < quick.size(); ++i) {
          EXPECT_EQ(reference[i].digit, quick[i].digit) << where << ", digit " << i;
          EXPECT_EQ(reference[i].start, quick[i].start) << where << ", digit " << i;
          EXPECT_EQ(reference[i].seconds, quick[i].seconds) << where << ", digit " << i;
        }
        if (limits.name == std::string("loose") && input.name == "speech at 1.000000" && block == 0) {
          looseSpeechDigits = quick.size();
        }
      }
    }
  }
  // The loose limits do let speech through: its steps are compared.
  EXPECT_GT(looseSpeechDigits, 100u);
}

}  // namespace
