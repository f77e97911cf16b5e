// In-band DTMF: the key tones of a telephone found in its audio. Each key
// is one tone of the low group (697, 770, 852, 941 Hz) and one of the high
// group (1209, 1336, 1477, 1633 Hz) sounding together.
//
// Every few milliseconds each of the eight frequencies is measured (the
// window's correlation with it, as a Goertzel filter gives) over a window
// of 16 of its own periods. The windows share one centre, so that a tone's
// start and end are seen alike by the short and the long ones. A key is
// heard in a step when:
//  - the strongest tone of each group is above the minimum level;
//  - the high tone is at most `normalTwistDb` above the low one, and the
//    low tone at most `reverseTwistDb` above the high one;
//  - each is `peakMarginDb` above every other tone of its group;
//  - each is within `frequencyTolerance` of its frequency: a tone off by a
//    fraction d turns the phase of its window's second half against the
//    first by 2 pi d times the periods of a half (with 0.025, tones 1.5 %
//    off pass and tones 3.5 % off do not, whatever their level and twist);
//  - the two hold at least `toneShare` of the signal's power (speech and
//    noise spread theirs over the band);
//  - the high tone's second harmonic is not within `harmonicMarginDb` of
//    it (voiced speech has harmonics, a generated tone barely any; the low
//    tones' harmonics fall among the high tones and are not looked at).
// A key heard in successive steps is one digit; gaps in it shorter than
// `minimumGapSeconds` are bridged; a digit heard for less than
// `minimumSeconds` (to within one step) is dropped.
//
// A key-like tone pair that was not taken is a rejected digit, with the
// reason, when it failed exactly one of these tests:
//  - the level: a tone below the minimum, but at least
//    `weakestRejectedDb` ("too weak (-38 dB)", the weaker tone's level);
//  - the frequency: a tone's phase turning by more than the tolerance
//    allows ("off frequency (3.1 % at 1336 Hz)", the worse tone);
//  - the twist ("normal twist 9.3 dB", "reverse twist 6.1 dB");
//  - the duration: a press passing every other test, heard for less than
//    `minimumSeconds` but at least `shortestRejectedSeconds` ("too short
//    (25 ms)").
// Every other test must hold (the peak margin, the share, the harmonic),
// and the two tones must hold `rejectedToneShare` of the power (a tone off
// its frequency counted at the level it would have at it: the window's
// response to it is known from its turn);
// a candidate failing one of the first three must fail it for as long as
// a digit must last, in all but two of those steps (gaps bridged as in a
// digit); a candidate next to a digit taken of the same key (its edges,
// where the windows fill) is none; and a short press must pass every
// test in every step it is heard. Speech, music and noise then give
// none. Each value is the mean over the
// steps; the start and length are those of the steps, as a digit's.
//
// The step's answer is reached cheaply: each window's power (a sum of
// integers, exact in any order) bounds its tone's, so a tone that cannot
// reach the minimum level (or the weakest a rejected digit is looked for
// at), nor stand within the peak margin of one that does, is never
// correlated; the low group is decided before the high one is measured
// (which, for a rejected digit, happens too when the low group failed
// only its level or only its frequency); the phase turns are taken for
// the two tones chosen only, and the second harmonic for the high one
// only. The sums that are taken are taken in the same order as a full
// measurement of every tone takes them, so the answer is the same to the
// bit (`measureInFull` selects the full measurement, which tests hold the
// quick one against).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DtmfSettings {
  double minimumToneDb = -33.0;  // each tone's level, dB relative to a full-scale sine
  double normalTwistDb = 8.0;    // the high tone above the low one
  double reverseTwistDb = 4.0;   // the low tone above the high one
  double peakMarginDb = 8.0;
  double frequencyTolerance = 0.025;  // a fraction of the tone's frequency
  double toneShare = 0.55;
  double harmonicMarginDb = 10.0;
  double minimumSeconds = 0.040;
  double minimumGapSeconds = 0.030;
  // Every tone measured in full at every step: the same digits, slower.
  bool measureInFull = false;
  // Rejected digits: reported or not, the weakest level looked at, the
  // shortest press, and the share of the power a candidate's two tones
  // hold (more than a digit's: a chord's two notes near a key's tones
  // leave the third's power out).
  bool reportRejected = true;
  double weakestRejectedDb = -45.0;
  double shortestRejectedSeconds = 0.015;
  double rejectedToneShare = 0.8;
};

// One digit found: its key ("0123456789*#ABCD"), when it began and how
// long it sounded, in seconds from the first sample given.
struct InBandDigit {
  char digit = '?';
  double start = 0.0;
  double seconds = 0.0;
};

// A key-like tone pair that was not taken as a digit, and why: "too short
// (25 ms)", "normal twist 10.2 dB", "off frequency (1.9 % at 1336 Hz)", "too weak
// (-38 dB)".
struct RejectedDigit {
  char digit = '?';  // the key its tones were nearest
  double start = 0.0;
  double seconds = 0.0;
  std::string why;
};

class DtmfDetector {
 public:
  // For 16-bit samples at `rate` Hz; below 4000 Hz the high tones have no
  // room and nothing is found.
  explicit DtmfDetector(int rate, const DtmfSettings& settings = DtmfSettings());

  // The next samples, in blocks of any size.
  void Add(const std::int16_t* samples, std::size_t count);
  // The input has ended: a digit still sounding ends with it.
  void Finish();

  // The digits ended so far, in order.
  const std::vector<InBandDigit>& digits() const { return digits_; }
  // The key-like tone pairs not taken, in order of start.
  const std::vector<RejectedDigit>& rejected() const { return rejectedDigits_; }

  // The time between two measurements, in seconds.
  double stepSeconds() const;

 private:
  struct Filter {
    std::size_t length = 0;  // the window, in samples
    std::size_t offset = 0;  // of its window from the oldest sample kept
    double scale = 0.0;      // of a correlation's power, as a sine's a^2 / 2
    bool harmonic = false;   // its second harmonic is measured
    std::vector<double> cosine, sine;    // of its frequency at each sample of the window
    std::vector<double> cosine2, sine2;  // of twice it
  };
  // A filter's tone power and the signal's power over its window, the
  // power of its second harmonic there, and the turn of the tone's phase
  // from the window's first half to its second, in radians.
  struct Measure {
    double tone = 0.0;
    double signal = 0.0;
    double harmonic = 0.0;
    double turn = 0.0;
  };
  // The first sample of a filter's window.
  const double* Window(const Filter& filter) const;
  // Every tone measured in full, then the key they make.
  Measure Measured(const Filter& filter) const;
  char HeardInFull() const;
  char KeyOf(const Measure* low, const Measure* high) const;
  // The tests on a group's tone and the other's together: the twist and
  // the share of the signal; then the second harmonics, which the quick
  // measurement measures only for a pair that passed the first.
  bool TonesHold(const Measure& low, const Measure& high) const;
  bool HarmonicsHold(const Measure& low, const Measure& high) const;
  bool SharesHold(const Measure& low, const Measure& high) const;
  // A candidate's two tones hold the stricter share a key and nothing
  // else does.
  bool AloneHold(const Measure& low, const Measure& high) const;
  // Why a candidate for a rejected digit was not taken.
  enum class Why { TooWeak, NormalTwist, ReverseTwist, OffLow, OffHigh };
  struct Candidate {
    char key = 0;  // 0: none
    Why why = Why::TooWeak;
    double value = 0.0;  // dB, or per cent off
    int hz = 0;          // the tone off frequency
  };
  // A step's key (0: none) and, without one, a candidate.
  struct Hearing {
    char key = 0;
    Candidate candidate;
  };
  // A group's strongest tone (-1: none at least the floor) and the tests
  // on it: at least the minimum level, the peak margin above the group's
  // others, within the frequency tolerance (its measure taken only when
  // the margin holds).
  struct Group {
    int best = -1;
    bool level = false;
    bool margin = true;
    bool frequency = false;
    Measure measure;
    bool passes() const { return best >= 0 && level && margin && frequency; }
  };
  // The same key, measuring only what the answer depends on (and, for a
  // candidate, what the reason does).
  Hearing Heard() const;
  Group Strongest(int group) const;
  // The high tone's second harmonic, as power.
  double SecondHarmonic(int column) const;
  double LevelDb(double tone) const;
  // Keeps one more sample, and its square in the running sums.
  void Insert(double sample);
  void Step(char key, std::uint64_t step);
  void Close();
  // The rejected digits: the step's key taken and candidate, counted in
  // the press of their key; the press ended (after any digit of it was
  // taken); a rejection kept.
  void Track(char key, const Candidate& candidate, std::uint64_t step);
  void Count(bool taken, const Candidate& candidate, std::uint64_t step);
  void ClosePress();
  void Reject(char key, std::uint64_t first, std::uint64_t last, const char* why);
  double StepLoudness() const;

  const int rate_;
  const DtmfSettings settings_;
  bool usable_ = false;
  Filter filters_[8];
  // The last `kept_` samples are buffer_[end_ - kept_] to buffer_[end_ - 1],
  // in order (moved to the front when the buffer is full), so that every
  // window lies in one piece. energies_[k] is the sum of the squares of
  // every sample before buffer_[k], modulo 2^64: a window's power is the
  // difference of two, exact.
  std::size_t kept_ = 0;
  std::vector<double> buffer_;
  std::vector<std::uint64_t> energies_;
  std::size_t end_ = 0;
  std::size_t step_ = 1;       // samples between measurements
  std::size_t untilStep_ = 1;  // samples to be given before the next one
  std::uint64_t samples_ = 0;  // given so far
  // The peak margin, the twist limits and the harmonic margin, as power
  // ratios.
  double margin_ = 1.0;
  double normalTwist_ = 1.0;
  double reverseTwist_ = 1.0;
  double harmonicMargin_ = 1.0;
  double minimumTone_ = 0.0;   // as power
  double floor_ = 0.0;         // the weakest tone looked at, as power
  double maximumTurn_ = 0.0;   // radians
  std::uint64_t minimumSteps_ = 1;
  std::uint64_t gapSteps_ = 1;
  std::uint64_t shortestSteps_ = 1;
  bool rejecting_ = false;
  // The digit being heard: its key, its first and its last step (a step
  // is counted by the samples given when it was taken).
  char key_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
  std::vector<InBandDigit> digits_;
  // The last digit taken: its key, first and last steps.
  struct Taken {
    char key = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };
  Taken taken_;
  // A press: the steps in which one key was taken or a candidate (gaps
  // bridged as in a digit), those taken, and the candidates' steps,
  // values and tones for each reason.
  static constexpr std::size_t kWhys = 5;
  struct Press {
    char key = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t taken = 0;
    std::uint64_t firstTaken = 0;
    std::uint64_t lastTaken = 0;
    std::uint64_t steps[kWhys] = {};
    double values[kWhys] = {};
    int hz[kWhys] = {};
  };
  Press press_;
  // The longest window's power at each of the last steps.
  static constexpr std::uint64_t kLoudness = 64;
  double loudness_[kLoudness] = {};
  std::uint64_t lastStep_ = 0;
  std::vector<RejectedDigit> rejectedDigits_;
};
