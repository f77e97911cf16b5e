// Call-progress, fax and modem tones: each found with its kind, start and
// length at the levels and frequency errors a line gives them, over line
// noise and through mu-law; cadences that do not fit found as nothing;
// the same tones whatever the blocks and the rate.
#include "media/audio/tone_detector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tone_signals.h"

namespace {

using testing_support::FlagsThenFrame;
using testing_support::Signal;
using testing_support::ThroughMuLaw;

// Runs a whole signal through a new detector and returns what it found. The blocks stand for the
// pieces audio arrives in, and the last one is cut to the samples left. A block of zero would keep
// the loop from ever advancing, so it must be at least one.
std::vector<HeardTone> Detect(const std::vector<std::int16_t>& samples, int rate = 8000, std::size_t block = 160) {
  ToneDetector detector(rate);
  for (std::size_t i = 0; i < samples.size(); i += block) {
    detector.Add(samples.data() + i, std::min(block, samples.size() - i));
  }
  // Finish comes before the list is read, because a tone may still be sounding at the last sample,
  // as in TonesSoundingAtTheEndEndWithTheInput.
  detector.Finish();
  return detector.tones();
}

// Gives the findings as one line for failure messages. The word for an empty list is also the
// value NothingForWhatNoPlanHas compares with, so the two must change together.
std::string Describe(const std::vector<HeardTone>& tones) {
  std::string text;
  for (const HeardTone& t : tones) {
    text += std::string(ToneKindName(t.kind)) + " at " + std::to_string(t.start) + " for " + std::to_string(t.seconds) +
            " (" + t.detail + "); ";
  }
  return text.empty() ? "nothing" : text;
}

// A tone put into a signal from 0.5 s at a level (dBm0, each frequency)
// and a frequency error.
using Put = std::function<void(Signal*, double dbm0, double shift)>;

struct Case {
  const char* name;
  double seconds;  // of the signal
  Put put;
  ToneKind kind;
  double start;
  // Runs from the first on period to the end of the last, without the off period that follows.
  // Ringback of 2 s on and 4 s off put twice gives 2 + 4 + 2 = 8 s, and busy tone of 0.5 s on and
  // off put four times gives 3.5 s.
  double length;
  const char* detail;  // a part of the detail, whatever the level and error
};

// The table is built on the first call and lives to the program's end, so the reference stays
// valid. A cadence lists its on and off periods in turn, then how often the whole list is
// repeated. The V.21 case expects the length of the flags alone: 37 flags of 8 bits at 300 bit/s
// last 0.987 s.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"dial tone 350+440", 5.0, [](Signal* s, double db, double f) { s->Tone({350, 440}, 0.5, 3.0, db, f); },
       ToneKind::DialTone, 0.5, 3.0, "350+440 Hz, continuous"},
      {"dial tone 425", 5.0, [](Signal* s, double db, double f) { s->Tone({425}, 0.5, 3.0, db, f); }, ToneKind::DialTone,
       0.5, 3.0, "425 Hz, continuous"},
      {"ringback 440+480", 16.0, [](Signal* s, double db, double f) { s->Cadence({440, 480}, 0.5, {2, 4}, 2, db, f); },
       ToneKind::Ringback, 0.5, 8.0, "440+480 Hz, 2.0 s on, 4.0 s off"},
      {"ringback 425", 16.0, [](Signal* s, double db, double f) { s->Cadence({425}, 0.5, {1, 4}, 3, db, f); },
       ToneKind::Ringback, 0.5, 11.0, "425 Hz, 1.0 s on, 4.0 s off"},
      {"ringback 400+450", 8.0,
       [](Signal* s, double db, double f) { s->Cadence({400, 450}, 0.5, {0.4, 0.2, 0.4, 2.0}, 2, db, f); },
       ToneKind::Ringback, 0.5, 4.0, "400+450 Hz, 0.4 s on, 0.2 s off, 0.4 s on, 2.0 s off"},
      {"busy 480+620", 5.0, [](Signal* s, double db, double f) { s->Cadence({480, 620}, 0.5, {0.5, 0.5}, 4, db, f); },
       ToneKind::Busy, 0.5, 3.5, "480+620 Hz, 0.5 s on, 0.5 s off"},
      {"busy 425", 5.0, [](Signal* s, double db, double f) { s->Cadence({425}, 0.5, {0.5, 0.5}, 4, db, f); },
       ToneKind::Busy, 0.5, 3.5, "425 Hz, 0.5 s on, 0.5 s off"},
      {"busy 425 at 0.35 s", 5.0, [](Signal* s, double db, double f) { s->Cadence({425}, 0.5, {0.35, 0.35}, 4, db, f); },
       ToneKind::Busy, 0.5, 2.45, "425 Hz, 0.35 s on, 0.35 s off"},
      {"congestion 480+620", 5.0,
       [](Signal* s, double db, double f) { s->Cadence({480, 620}, 0.5, {0.25, 0.25}, 6, db, f); },
       ToneKind::Congestion, 0.5, 2.75, "480+620 Hz, 0.25 s on, 0.25 s off"},
      {"congestion 425", 5.0, [](Signal* s, double db, double f) { s->Cadence({425}, 0.5, {0.2, 0.2}, 6, db, f); },
       ToneKind::Congestion, 0.5, 2.2, "425 Hz, 0.2 s on, 0.2 s off"},
      {"special information tone", 3.0,
       [](Signal* s, double db, double f) {
         // The segments start 0.36 s apart and last 0.33 s, leaving gaps of 0.03 s, and the whole
         // runs from 0.5 s to 1.55 s. The detail names the frequencies heard, which move with the
         // error, so only the text after them is expected here.
         s->Tone({950}, 0.5, 0.33, db, f).Tone({1400}, 0.86, 0.33, db, f).Tone({1800}, 1.22, 0.33, db, f);
       },
       ToneKind::SpecialInformation, 0.5, 1.05, " Hz; "},
      {"fax calling tone", 9.0, [](Signal* s, double db, double f) { s->Cadence({1100}, 0.5, {0.5, 3.0}, 2, db, f); },
       ToneKind::FaxCalling, 0.5, 4.0, "1100 Hz, 0.5 s on, 3.0 s off"},
      {"ANS", 5.0, [](Signal* s, double db, double f) { s->Tone({2100}, 0.5, 3.3, db, f); }, ToneKind::Answer, 0.5, 3.3,
       "2100 Hz"},
      {"/ANS", 5.0, [](Signal* s, double db, double f) { s->Tone({2100}, 0.5, 3.3, db, f, 0.45); },
       ToneKind::AnswerReversed, 0.5, 3.3, "phase reversals every 450 ms"},
      {"ANSam", 5.0, [](Signal* s, double db, double f) { s->Tone({2100}, 0.5, 3.3, db, f, 0.0, 0.2); },
       ToneKind::AnswerAm, 0.5, 3.3, "15 Hz AM 20 %"},
      {"/ANSam", 5.0, [](Signal* s, double db, double f) { s->Tone({2100}, 0.5, 3.3, db, f, 0.45, 0.2); },
       ToneKind::AnswerAmReversed, 0.5, 3.3, "phase reversals every 450 ms, 15 Hz AM 20 %"},
      {"V.21 flags", 3.0, [](Signal* s, double db, double f) { s->Fsk(FlagsThenFrame(37, 120), 0.5, db, f); },
       ToneKind::V21Flags, 0.5, 37 * 8 / 300.0, "37 flags"},
  };
  return cases;
}

// Each tone at -30, -20 and -10 dBm0 and 1.5 % low, on frequency and
// 1.5 % high, over line noise at -50 dBm0, as 16-bit samples and through
// mu-law: one tone of its kind, within 50 ms of its start and length.
TEST(ToneDetector, FindsEachToneWithItsTimes) {
  // The shift is a fraction of the frequency: -0.015 puts 2100 Hz at 2068.5 Hz.
  struct Variant {
    double dbm0;
    double shift;
  };
  for (const Case& c : Cases()) {
    // Level and error change together, so these are three variants and not all nine pairings: the
    // weakest tone is the low one and the strongest the high one.
    for (const Variant v : {Variant{-30.0, -0.015}, Variant{-20.0, 0.0}, Variant{-10.0, 0.015}}) {
      Signal signal(c.seconds);
      c.put(&signal, v.dbm0, v.shift);
      // The samples are made once for both passes, so the mu-law pass differs from the plain one
      // by the companding alone.
      const std::vector<std::int16_t> samples = signal.Noise(-50.0, 7).Samples();
      for (const bool companded : {false, true}) {
        const std::vector<HeardTone> tones = Detect(companded ? ThroughMuLaw(samples) : samples);
        const std::string where = std::string(c.name) + " at " + std::to_string(v.dbm0) + " dBm0, shifted " +
                                  std::to_string(v.shift) + (companded ? ", mu-law" : "") + ": " + Describe(tones);
        // Stops the test here, since the checks below read the first finding and would run past an
        // empty list.
        ASSERT_EQ(1u, tones.size()) << where;
        EXPECT_EQ(c.kind, tones[0].kind) << where;
        EXPECT_NEAR(c.start, tones[0].start, 0.05) << where;
        EXPECT_NEAR(c.length, tones[0].seconds, 0.05) << where;
        EXPECT_NE(std::string::npos, tones[0].detail.find(c.detail)) << where;
      }
    }
  }
}

TEST(ToneDetector, TheSpecialInformationToneGivesTheFrequenciesHeard) {
  // The frequencies of a North American sequence, 40 to 36 Hz from the
  // nominal ones, and its segments' lengths.
  Signal signal(3.0);
  // Each segment starts where the one before ends, 0.5 + 0.276 = 0.776 and 0.776 + 0.276 = 1.052,
  // so the sequence must be found without any silence between its parts.
  signal.Tone({913.8}, 0.5, 0.276, -20.0).Tone({1370.6}, 0.776, 0.276, -20.0).Tone({1776.7}, 1.052, 0.380, -20.0);
  const std::vector<HeardTone> tones = Detect(signal.Noise(-50.0).Samples());
  ASSERT_EQ(1u, tones.size()) << Describe(tones);
  EXPECT_EQ(ToneKind::SpecialInformation, tones[0].kind);
  // Position 0 asks that the detail begin with the three frequencies, rounded to whole hertz:
  // 913.8 reads as 914.
  EXPECT_EQ(0u, tones[0].detail.find("914, 1371, 1777 Hz; ")) << tones[0].detail;
}

// What is not a tone: a cadence with one on period only, an answer tone
// too short, a rhythm no plan has, a frequency between the plans', a
// special information tone out of order, a tone with its partner missing
// or far weaker.
TEST(ToneDetector, NothingForWhatNoPlanHas) {
  struct Near {
    const char* name;
    double seconds;
    std::function<void(Signal*)> put;
  };
  // Most of these miss a tone that is found by one property. The long gap is 0.95 - 0.83 = 0.12 s
  // where the table's sequence has 0.03 s, the answer tone lasts 0.6 s instead of 3.3 s, and the
  // weak dial tone is at the level of the noise added below.
  const std::vector<Near> nears = {
      {"one ring 440+480", 8.0, [](Signal* s) { s->Tone({440, 480}, 0.5, 2.0, -20.0); }},
      {"one ring 425", 8.0, [](Signal* s) { s->Tone({425}, 0.5, 1.0, -20.0); }},
      {"one busy burst", 3.0, [](Signal* s) { s->Tone({480, 620}, 0.5, 0.5, -20.0); }},
      {"one fax calling tone", 6.0, [](Signal* s) { s->Tone({1100}, 0.5, 0.5, -20.0); }},
      {"2100 Hz for 0.6 s", 3.0, [](Signal* s) { s->Tone({2100}, 0.5, 0.6, -20.0); }},
      {"480+620 at 1 s on, 1 s off", 8.0, [](Signal* s) { s->Cadence({480, 620}, 0.5, {1.0, 1.0}, 3, -20.0); }},
      {"425 at 0.5 s on, 2 s off", 9.0, [](Signal* s) { s->Cadence({425}, 0.5, {0.5, 2.0}, 3, -20.0); }},
      {"440 Hz alone", 5.0, [](Signal* s) { s->Tone({440}, 0.5, 3.0, -20.0); }},
      {"410 Hz (3.5 % below 425)", 5.0, [](Signal* s) { s->Tone({410}, 0.5, 3.0, -20.0); }},
      {"350+440 with 440 15 dB down", 5.0, [](Signal* s) { s->Tone({350}, 0.5, 3.0, -15.0).Tone({440}, 0.5, 3.0, -30.0); }},
      {"dial tone at -50 dBm0", 5.0, [](Signal* s) { s->Tone({350, 440}, 0.5, 3.0, -50.0); }},
      {"special information tone falling", 3.0,
       [](Signal* s) { s->Tone({1800}, 0.5, 0.33, -20).Tone({1400}, 0.86, 0.33, -20).Tone({950}, 1.22, 0.33, -20); }},
      {"special information tone with a long gap", 3.0,
       [](Signal* s) { s->Tone({950}, 0.5, 0.33, -20).Tone({1400}, 0.95, 0.33, -20).Tone({1800}, 1.4, 0.33, -20); }},
      {"V.21 bits without flags", 3.0, [](Signal* s) { s->Fsk(FlagsThenFrame(0, 600), 0.5, -20.0); }},
      {"V.21 flags too few", 3.0, [](Signal* s) { s->Fsk(FlagsThenFrame(10, 300), 0.5, -20.0); }},
  };
  for (const Near& near : nears) {
    Signal signal(near.seconds);
    near.put(&signal);
    // Comparing the description instead of a count makes a failure show which tone was wrongly
    // found.
    EXPECT_EQ("nothing", Describe(Detect(signal.Noise(-50.0).Samples()))) << near.name;
  }
}

TEST(ToneDetector, TonesOneAfterAnotherComeInOrder) {
  // Dial tone, a busy tone, then ringback and an answer tone with phase
  // reversals: each its own finding, in order of start.
  Signal signal(24.0);
  // The busy tone's last on period ends at 5.5 s and the ringback's at 15 s. The answer tone
  // starts at 19 s, just as the ringback's second off period runs out. The 0.0 is the frequency
  // error, given only to reach the phase reversal interval after it.
  signal.Tone({350, 440}, 0.2, 2.0, -15.0)
      .Cadence({480, 620}, 3.0, {0.5, 0.5}, 3, -15.0)
      .Cadence({440, 480}, 7.0, {2, 4}, 2, -15.0)
      .Tone({2100}, 19.0, 3.3, -12.0, 0.0, 0.45);
  const std::vector<HeardTone> tones = Detect(signal.Noise(-50.0).Samples());
  ASSERT_EQ(4u, tones.size()) << Describe(tones);
  const ToneKind kinds[] = {ToneKind::DialTone, ToneKind::Busy, ToneKind::Ringback, ToneKind::AnswerReversed};
  const double starts[] = {0.2, 3.0, 7.0, 19.0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(kinds[i], tones[i].kind) << Describe(tones);
    EXPECT_NEAR(starts[i], tones[i].start, 0.05) << Describe(tones);
  }
}

TEST(ToneDetector, TonesSoundingAtTheEndEndWithTheInput) {
  // Busy tone cut off in its fourth on period; an answer tone cut off.
  Signal busy(3.7);
  // The on periods start at 0.5, 1.5, 2.5 and 3.5 s, so the input ends 0.2 s into the fourth. The
  // length expected runs to the end of the third, 3.0 - 0.5 = 2.5 s.
  busy.Cadence({480, 620}, 0.5, {0.5, 0.5}, 4, -20.0);
  // Blocks of 7 do not divide the 29600 samples, so the input also ends on a short block.
  std::vector<HeardTone> tones = Detect(busy.Samples(), 8000, 7);
  ASSERT_EQ(1u, tones.size()) << Describe(tones);
  EXPECT_EQ(ToneKind::Busy, tones[0].kind);
  EXPECT_NEAR(2.5, tones[0].seconds, 0.05);  // its three whole on periods
  Signal answer(2.0);
  // The tone is asked for until 3.5 s but the signal holds only 2 s, which leaves 1.5 s of it to
  // be heard.
  answer.Tone({2100}, 0.5, 3.0, -20.0);
  tones = Detect(answer.Samples(), 8000, 7);
  ASSERT_EQ(1u, tones.size()) << Describe(tones);
  EXPECT_EQ(ToneKind::Answer, tones[0].kind);
  EXPECT_NEAR(0.5, tones[0].start, 0.01);
  // The tolerances around it would let the end fall slightly past the input; this does not.
  EXPECT_LE(tones[0].start + tones[0].seconds, 2.0);
  EXPECT_NEAR(1.5, tones[0].seconds, 0.01);
}

TEST(ToneDetector, BlocksOfAnySizeGiveTheSameTones) {
  Signal signal(14.0);
  signal.Cadence({425}, 0.3, {0.25, 0.25}, 5, -20.0)
      .Tone({950}, 3.0, 0.33, -20.0)
      .Tone({1400}, 3.36, 0.33, -20.0)
      .Tone({1800}, 3.72, 0.33, -20.0)
      .Tone({2100}, 5.0, 3.0, -15.0, 0.0, 0.45, 0.2)
      .Fsk(FlagsThenFrame(40, 50), 9.0, -15.0)
      .Noise(-50.0);
  const std::vector<std::int16_t> samples = signal.Samples();
  const std::vector<HeardTone> whole = Detect(samples, 8000, samples.size());
  // The three rising segments count as one special information tone, beside the congestion
  // cadence, the answer tone and the flags.
  ASSERT_EQ(4u, whole.size()) << Describe(whole);
  for (const std::size_t block : {1u, 37u, 160u, 4095u}) {
    const std::vector<HeardTone> split = Detect(samples, 8000, block);
    ASSERT_EQ(whole.size(), split.size()) << block;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(whole[i].kind, split[i].kind) << block;
      // Times are compared exactly, not within a tolerance: where the input is split may not
      // change even the rounding of a result.
      EXPECT_EQ(whole[i].start, split[i].start) << block;
      EXPECT_EQ(whole[i].seconds, split[i].seconds) << block;
      EXPECT_EQ(whole[i].detail, split[i].detail) << block;
    }
  }
}

TEST(ToneDetector, AtOtherRates) {
  for (const int rate : {11025, 16000, 48000}) {
    // The signal and the detector must be given the same rate. Samples made at 16000 Hz and read
    // as 8000 Hz would turn 425 Hz into 212.5 Hz.
    Signal signal(16.0, rate);
    // The answer tone begins 0.5 s after the last ring ends, inside that ring's off period, so the
    // ringback has to be found without its last silence being complete.
    signal.Cadence({425}, 0.5, {1, 4}, 3, -20.0).Tone({2100}, 12.0, 3.3, -15.0, 0.0, 0.45).Noise(-50.0);
    const std::vector<HeardTone> tones = Detect(signal.Samples(), rate);
    ASSERT_EQ(2u, tones.size()) << rate << ": " << Describe(tones);
    EXPECT_EQ(ToneKind::Ringback, tones[0].kind) << rate;
    EXPECT_NEAR(11.0, tones[0].seconds, 0.05) << rate;
    EXPECT_EQ(ToneKind::AnswerReversed, tones[1].kind) << rate;
    EXPECT_NEAR(12.0, tones[1].start, 0.05) << rate;
  }
  // Below 8000 Hz nothing is looked for.
  Signal low(5.0, 4000);
  // At 8000 Hz this same tone is a dial tone, and 425 Hz is well within what 4000 Hz can carry, so
  // the empty result comes from the rate alone.
  low.Tone({425}, 0.5, 3.0, -20.0);
  EXPECT_TRUE(Detect(low.Samples(), 4000).empty());
}

TEST(ToneDetector, ALongDialToneIsOneTone) {
  Signal signal(600.0);
  // The tone fills the input from the first sample to the last, with no silence to mark either
  // edge. The length may be off by 0.05 s in 600 s, so an error that grew with time would show.
  signal.Tone({350, 440}, 0.0, 600.0, -20.0).Noise(-50.0);
  const std::vector<HeardTone> tones = Detect(signal.Samples(), 8000, 4000);
  ASSERT_EQ(1u, tones.size()) << Describe(tones);
  EXPECT_EQ(ToneKind::DialTone, tones[0].kind);
  EXPECT_NEAR(600.0, tones[0].seconds, 0.05);
}

}  // namespace
