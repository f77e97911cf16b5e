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
// The step's answer is reached cheaply: each window's power (a sum of
// integers, exact in any order) bounds its tone's, so a tone that cannot
// reach the minimum level, nor stand within the peak margin of one that
// does, is never correlated; the low group is decided before the high one
// is measured; the phase turns are taken for the two tones chosen only, and
// the second harmonic for the high one only. The sums that are taken are
// taken in the same order as a full measurement of every tone takes them,
// so the answer is the same to the bit (`measureInFull` selects the full
// measurement, which tests hold the quick one against).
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
};

// One digit found: its key ("0123456789*#ABCD"), when it began and how
// long it sounded, in seconds from the first sample given.
struct InBandDigit {
  char digit = '?';
  double start = 0.0;
  double seconds = 0.0;
};

// A key-like tone pair that was not taken as a digit, and why: "too short
// (25 ms)", "twist 10.2 dB", "off frequency (1.9 % at 1336 Hz)", "too weak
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
  // The same key, measuring only what the answer depends on.
  char Heard() const;
  // The strongest tone of a group (0 low, 4 high), `*measure` its tone,
  // signal and turn, when it is at least the minimum level, the peak
  // margin above the group's others and within the frequency tolerance;
  // -1 when not.
  int Strongest(int group, Measure* measure) const;
  // Keeps one more sample, and its square in the running sums.
  void Insert(double sample);
  void Step(char key, std::uint64_t step);
  void Close();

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
  double maximumTurn_ = 0.0;   // radians
  std::uint64_t minimumSteps_ = 1;
  std::uint64_t gapSteps_ = 1;
  // The digit being heard: its key, its first and its last step (a step
  // is counted by the samples given when it was taken).
  char key_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
  std::vector<InBandDigit> digits_;
};
