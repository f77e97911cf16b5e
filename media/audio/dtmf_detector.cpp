#include "media/audio/dtmf_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kLowGroup[4] = {697.0, 770.0, 852.0, 941.0};
constexpr double kHighGroup[4] = {1209.0, 1336.0, 1477.0, 1633.0};
constexpr char kKeys[4][4] = {{'1', '2', '3', 'A'}, {'4', '5', '6', 'B'}, {'7', '8', '9', 'C'}, {'*', '0', '#', 'D'}};
// Periods of its tone in each filter's window.
constexpr double kWindowPeriods = 16.0;
constexpr double kStepSeconds = 0.005;
constexpr double kFullScale = 32767.0;
// A short press is heard on a quiet line: the longest window's power this
// many steps before its first step and after its last at least 10 dB
// below the press's.
constexpr std::uint64_t kQuietSteps = 4;
constexpr double kQuieter = 10.0;

double FromDb(double db) { return std::pow(10.0, db / 10.0); }

}  // namespace

DtmfDetector::DtmfDetector(int rate, const DtmfSettings& settings) : rate_(rate), settings_(settings) {
  usable_ = rate_ >= 4000;
  if (!usable_) {
    return;
  }
  std::size_t longest = 0;
  for (int i = 0; i < 8; ++i) {
    const double f = i < 4 ? kLowGroup[i] : kHighGroup[i - 4];
    Filter& filter = filters_[i];
    filter.length = static_cast<std::size_t>(std::lround(kWindowPeriods * rate_ / f));
    // The low group's second harmonics (1394 to 1882 Hz) lie among the high
    // tones, whose own key tone would pass for one: only the high group's
    // are measured.
    filter.harmonic = i >= 4 && 2.0 * f < rate_ / 2.0;
    for (std::size_t n = 0; n < filter.length; ++n) {
      const double phase = 2.0 * M_PI * f * static_cast<double>(n) / rate_;
      filter.cosine.push_back(std::cos(phase));
      filter.sine.push_back(std::sin(phase));
      if (filter.harmonic) {
        filter.cosine2.push_back(std::cos(2.0 * phase));
        filter.sine2.push_back(std::sin(2.0 * phase));
      }
    }
    filter.scale = 2.0 / (static_cast<double>(filter.length) * static_cast<double>(filter.length));
    longest = std::max(longest, filter.length);
  }
  for (Filter& filter : filters_) {
    filter.offset = (longest - filter.length) / 2;
  }
  // Silence before the first sample; room for as many again (and at least
  // a few thousand) before the samples kept are moved to the front.
  kept_ = longest;
  buffer_.assign(kept_ + std::max<std::size_t>(kept_, 4096), 0.0);
  energies_.assign(buffer_.size() + 1, 0);
  end_ = kept_;
  margin_ = FromDb(settings_.peakMarginDb);
  normalTwist_ = FromDb(settings_.normalTwistDb);
  reverseTwist_ = FromDb(settings_.reverseTwistDb);
  harmonicMargin_ = FromDb(settings_.harmonicMarginDb);
  step_ = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(kStepSeconds * rate_)));
  untilStep_ = step_;
  minimumTone_ = kFullScale * kFullScale / 2.0 * FromDb(settings_.minimumToneDb);
  const auto steps = [&](double seconds) {
    return static_cast<std::uint64_t>(std::max(1L, std::lround(seconds * rate_ / static_cast<double>(step_))));
  };
  minimumSteps_ = steps(settings_.minimumSeconds);
  gapSteps_ = steps(settings_.minimumGapSeconds);
  rejecting_ = settings_.reportRejected;
  shortestSteps_ = steps(settings_.shortestRejectedSeconds);
  floor_ = minimumTone_;
  if (rejecting_) {
    floor_ = std::min(floor_, kFullScale * kFullScale / 2.0 * FromDb(settings_.weakestRejectedDb));
  }
  // A tone off by the fraction d turns the phase of the window's second
  // half against its first by 2 pi d times the periods in a half. (The
  // turn comes round to 0 again only where d is a multiple of 1/8, where
  // the filter passes nothing.)
  maximumTurn_ = 2.0 * M_PI * settings_.frequencyTolerance * kWindowPeriods / 2.0;
}

double DtmfDetector::stepSeconds() const { return static_cast<double>(step_) / rate_; }

void DtmfDetector::Insert(double sample) {
  if (end_ == buffer_.size()) {
    std::copy(buffer_.end() - static_cast<std::ptrdiff_t>(kept_), buffer_.end(), buffer_.begin());
    std::copy(energies_.end() - static_cast<std::ptrdiff_t>(kept_ + 1), energies_.end(), energies_.begin());
    end_ = kept_;
  }
  buffer_[end_] = sample;
  const auto square = static_cast<std::uint64_t>(static_cast<std::int64_t>(sample) * static_cast<std::int64_t>(sample));
  energies_[end_ + 1] = energies_[end_] + square;
  ++end_;
}

void DtmfDetector::Add(const std::int16_t* samples, std::size_t count) {
  if (!usable_) {
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    Insert(samples[i]);
    ++samples_;
    // The windows are centred half the longest window back, from the
    // first sample on.
    if (--untilStep_ == 0) {
      untilStep_ = step_;
      if (samples_ >= kept_ / 2) {
        Hearing hearing;
        if (settings_.measureInFull) {
          hearing.key = HeardInFull();
          if (hearing.key == 0 && rejecting_) {
            hearing.candidate = Heard().candidate;
          }
        } else {
          hearing = Heard();
        }
        const std::uint64_t step = samples_ / step_;
        Step(hearing.key, step);
        Track(hearing.key, hearing.candidate, step);
      }
    }
  }
}

void DtmfDetector::Finish() {
  if (!usable_) {
    return;
  }
  // Silence after the end, for the windows to pass over it; the samples
  // given stay counted as they were.
  const std::uint64_t given = samples_;
  const std::vector<std::int16_t> silence(kept_ / 2 + step_, 0);
  Add(silence.data(), silence.size());
  samples_ = given;
  untilStep_ = step_ - samples_ % step_;
  Close();
  ClosePress();
}

const double* DtmfDetector::Window(const Filter& filter) const {
  return buffer_.data() + (end_ - kept_ + filter.offset);
}

DtmfDetector::Measure DtmfDetector::Measured(const Filter& filter) const {
  // The window's samples, oldest first: correlated with the filter's
  // frequency, each half on its own, and as a whole with twice the
  // frequency.
  const double* window = Window(filter);
  const std::size_t half = filter.length / 2;
  double re[2] = {0.0, 0.0};
  double im[2] = {0.0, 0.0};
  double re2 = 0.0;
  double im2 = 0.0;
  double energy = 0.0;
  for (std::size_t n = 0; n < filter.length; ++n) {
    const double x = window[n];
    const int part = n < half ? 0 : 1;
    re[part] += x * filter.cosine[n];
    im[part] -= x * filter.sine[n];
    if (filter.harmonic) {
      re2 += x * filter.cosine2[n];
      im2 -= x * filter.sine2[n];
    }
    energy += x * x;
  }
  Measure measure;
  const double reAll = re[0] + re[1];
  const double imAll = im[0] + im[1];
  measure.tone = (reAll * reAll + imAll * imAll) * filter.scale;
  measure.harmonic = (re2 * re2 + im2 * im2) * filter.scale;
  measure.signal = energy / static_cast<double>(filter.length);
  // The turn from the first half's phase to the second's.
  measure.turn = std::abs(std::atan2(re[0] * im[1] - im[0] * re[1], re[0] * re[1] + im[0] * im[1]));
  return measure;
}

char DtmfDetector::HeardInFull() const {
  Measure measures[8];
  for (int i = 0; i < 8; ++i) {
    measures[i] = Measured(filters_[i]);
  }
  return KeyOf(measures, measures + 4);
}

char DtmfDetector::KeyOf(const Measure* low, const Measure* high) const {
  const auto strongest = [](const Measure* group) {
    int best = 0;
    for (int i = 1; i < 4; ++i) {
      if (group[i].tone > group[best].tone) {
        best = i;
      }
    }
    return best;
  };
  const int row = strongest(low);
  const int column = strongest(high);
  const Measure& l = low[row];
  const Measure& h = high[column];
  if (l.tone < minimumTone_ || h.tone < minimumTone_) {
    return 0;
  }
  for (int i = 0; i < 4; ++i) {
    if ((i != row && low[i].tone * margin_ > l.tone) || (i != column && high[i].tone * margin_ > h.tone)) {
      return 0;
    }
  }
  if (l.turn > maximumTurn_ || h.turn > maximumTurn_) {
    return 0;
  }
  return TonesHold(l, h) && HarmonicsHold(l, h) ? kKeys[row][column] : 0;
}

bool DtmfDetector::TonesHold(const Measure& low, const Measure& high) const {
  if (high.tone > low.tone * normalTwist_ || low.tone > high.tone * reverseTwist_) {
    return false;
  }
  return SharesHold(low, high);
}

bool DtmfDetector::SharesHold(const Measure& low, const Measure& high) const {
  return low.tone / low.signal + high.tone / high.signal >= settings_.toneShare;
}

bool DtmfDetector::AloneHold(const Measure& low, const Measure& high) const {
  return low.tone / low.signal + high.tone / high.signal >= settings_.rejectedToneShare;
}

bool DtmfDetector::HarmonicsHold(const Measure& low, const Measure& high) const {
  return !(low.harmonic * harmonicMargin_ > low.tone || high.harmonic * harmonicMargin_ > high.tone);
}

namespace {

// Bounds a window's tone power by its signal power: the correlation with
// a unit phasor is at most the root of the window's energy times its
// length (Cauchy and Schwarz), so the tone is at most twice the signal;
// the factor above 2 covers the rounding of the sums, whose relative error
// is about the window's length times 2^-53 (below 1e-11 for windows of up
// to 10^5 samples).
constexpr double kToneBound = 2.0 * (1.0 + 1e-9);

// A window's correlations with a frequency: the two halves' sums, each
// taken oldest sample first as a full measurement takes them, the halves
// side by side (and two windows side by side, for the processor to work
// on eight independent sums at once).
struct HalfSums {
  double re0 = 0.0, im0 = 0.0, re1 = 0.0, im1 = 0.0;
};

struct Correlation {
  const double* x = nullptr;
  const double* cosine = nullptr;
  const double* sine = nullptr;
  std::size_t half = 0;
  std::size_t length = 0;
  HalfSums sums;

  // Adds the first half's sample n and the second half's.
  void Take(std::size_t n) {
    sums.re0 += x[n] * cosine[n];
    sums.im0 -= x[n] * sine[n];
    sums.re1 += x[half + n] * cosine[half + n];
    sums.im1 -= x[half + n] * sine[half + n];
  }
  // Adds the samples of both halves from n on, and the second half's last
  // one when it has one more.
  void Finish(std::size_t n) {
    for (; n < half; ++n) {
      Take(n);
    }
    if (length % 2 != 0) {
      sums.re1 += x[length - 1] * cosine[length - 1];
      sums.im1 -= x[length - 1] * sine[length - 1];
    }
  }
};

// Both windows' sums, in step as far as the shorter half goes.
// (Worked on in copies, which no store through the pointers can touch,
// for the sums to stay in registers.)
void Correlate(Correlation* a, Correlation* b) {
  Correlation first = *a;
  Correlation second = *b;
  const std::size_t common = std::min(first.half, second.half);
  for (std::size_t n = 0; n < common; ++n) {
    first.Take(n);
    second.Take(n);
  }
  first.Finish(common);
  second.Finish(common);
  *a = first;
  *b = second;
}

}  // namespace

DtmfDetector::Group DtmfDetector::Strongest(int group) const {
  Group result;
  double tones[4] = {0.0, 0.0, 0.0, 0.0};
  double signals[4];
  Correlation correlations[4];
  int measured[4];
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    const Filter& filter = filters_[group + i];
    const std::size_t start = end_ - kept_ + filter.offset;
    // The window's energy: a sum of integers below 2^53, exact in either
    // order.
    const std::uint64_t energy = energies_[start + filter.length] - energies_[start];
    signals[i] = static_cast<double>(energy) / static_cast<double>(filter.length);
    // A tone that is surely below the floor, and below it by the peak
    // margin, is neither the group's tone (it would fail the floor) nor
    // close to one that passes: its tone is left at 0, which decides as
    // its own would. (The floor is the minimum level, or the weakest
    // level a rejected key is looked for at, which only measures more.)
    const double bound = signals[i] * kToneBound;
    if (bound < floor_ && bound * margin_ < floor_) {
      continue;
    }
    Correlation& c = correlations[i];
    c.x = buffer_.data() + start;
    c.cosine = filter.cosine.data();
    c.sine = filter.sine.data();
    c.half = filter.length / 2;
    c.length = filter.length;
    measured[count++] = i;
  }
  if (count == 0) {
    return result;
  }
  for (int k = 0; k + 1 < count; k += 2) {
    Correlate(&correlations[measured[k]], &correlations[measured[k + 1]]);
  }
  if (count % 2 != 0) {
    Correlation last = correlations[measured[count - 1]];
    last.Finish(0);
    correlations[measured[count - 1]] = last;
  }
  for (int k = 0; k < count; ++k) {
    const int i = measured[k];
    const HalfSums& sums = correlations[i].sums;
    const double re = sums.re0 + sums.re1;
    const double im = sums.im0 + sums.im1;
    tones[i] = (re * re + im * im) * filters_[group + i].scale;
  }
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    if (tones[i] > tones[best]) {
      best = i;
    }
  }
  if (tones[best] < floor_) {
    return result;
  }
  result.best = best;
  result.level = tones[best] >= minimumTone_;
  for (int i = 0; i < 4; ++i) {
    if (i != best && tones[i] * margin_ > tones[best]) {
      result.margin = false;
      return result;
    }
  }
  const HalfSums& s = correlations[best].sums;
  result.measure.tone = tones[best];
  result.measure.signal = signals[best];
  result.measure.turn = std::abs(std::atan2(s.re0 * s.im1 - s.im0 * s.re1, s.re0 * s.re1 + s.im0 * s.im1));
  result.frequency = result.measure.turn <= maximumTurn_;
  return result;
}

double DtmfDetector::SecondHarmonic(int column) const {
  // Over the high tone's whole window in order (the low tones' are not
  // measured, and count as none).
  const Filter& filter = filters_[4 + column];
  if (!filter.harmonic) {
    return 0.0;
  }
  const double* x = Window(filter);
  double re2 = 0.0;
  double im2 = 0.0;
  for (std::size_t n = 0; n < filter.length; ++n) {
    re2 += x[n] * filter.cosine2[n];
    im2 -= x[n] * filter.sine2[n];
  }
  return (re2 * re2 + im2 * im2) * filter.scale;
}

DtmfDetector::Hearing DtmfDetector::Heard() const {
  // The tests of a full measurement, each on what it looks at: the low
  // group's alone first, then the high group's, then the two together.
  // A key that fails exactly one of the level, the frequency and the
  // twist (and passes the peak margin, the share and the harmonic) is a
  // candidate for a rejected digit: for it the high group is measured
  // even when the low one failed.
  Hearing hearing;
  Group low = Strongest(0);
  if (low.best < 0 || !low.margin || (!low.passes() && (!rejecting_ || (!low.level && !low.frequency)))) {
    return hearing;
  }
  Group high = Strongest(4);
  if (high.best < 0 || !high.margin) {
    return hearing;
  }
  Measure& l = low.measure;
  Measure& h = high.measure;
  const char key = kKeys[low.best][high.best];
  if (low.passes() && high.passes()) {
    if (!TonesHold(l, h)) {
      // A twist beyond its limit, the two tones alone.
      if (rejecting_ && AloneHold(l, h)) {
        h.harmonic = SecondHarmonic(high.best);
        if (HarmonicsHold(l, h)) {
          const bool normal = h.tone > l.tone * normalTwist_;
          hearing.candidate = {key, normal ? Why::NormalTwist : Why::ReverseTwist,
                               10.0 * std::log10(normal ? h.tone / l.tone : l.tone / h.tone), 0};
        }
      }
      return hearing;
    }
    h.harmonic = SecondHarmonic(high.best);
    hearing.key = HarmonicsHold(l, h) ? key : 0;
    return hearing;
  }
  if (!rejecting_) {
    return hearing;
  }
  // One group or both failed the level, or the frequency; not both tests.
  // A tone off its frequency measures weaker than it is (the window's
  // response falls away from its centre): for the twist and the share it
  // counts at its level, up to 3/4 of a bin off (about 4.7 %).
  const bool weak = !low.level || !high.level;
  const bool off = !low.frequency || !high.frequency;
  if (weak && off) {
    return hearing;
  }
  Measure lc = l;
  Measure hc = h;
  for (Measure* m : {&lc, &hc}) {
    if (m->turn > maximumTurn_) {
      if (m->turn > 0.75 * M_PI) {
        return hearing;
      }
      const double response = std::sin(m->turn) / m->turn;
      m->tone /= response * response;
    }
  }
  if (!TonesHold(lc, hc) || !AloneHold(lc, hc)) {
    return hearing;
  }
  h.harmonic = SecondHarmonic(high.best);
  if (!HarmonicsHold(l, h)) {
    return hearing;
  }
  if (weak) {
    hearing.candidate = {key, Why::TooWeak, LevelDb(std::min(l.tone, h.tone)), 0};
  } else {
    const bool lowWorse = !low.frequency && (high.frequency || l.turn >= h.turn);
    const double turn = lowWorse ? l.turn : h.turn;
    hearing.candidate = {key, lowWorse ? Why::OffLow : Why::OffHigh, 100.0 * turn / (M_PI * kWindowPeriods),
                         static_cast<int>(lowWorse ? kLowGroup[low.best] : kHighGroup[high.best])};
  }
  return hearing;
}

void DtmfDetector::Step(char key, std::uint64_t step) {
  if (key_ != 0 && key == key_) {
    last_ = step;
    return;
  }
  if (key_ != 0 && (key != 0 || step - last_ >= gapSteps_)) {
    Close();
  }
  if (key != 0 && key_ == 0) {
    key_ = key;
    first_ = step;
    last_ = step;
  }
}

void DtmfDetector::Close() {
  if (key_ == 0) {
    return;
  }
  // From half a step before its first step to half a step after its last.
  const std::uint64_t heard = last_ - first_ + 1;
  if (heard + 1 >= minimumSteps_) {
    const double step = stepSeconds();
    const double centre = (static_cast<double>(first_ * step_) - static_cast<double>(kept_) / 2.0) / rate_;
    digits_.push_back(InBandDigit{key_, std::max(0.0, centre - step / 2.0), static_cast<double>(heard) * step});
    taken_ = {key_, first_, last_};
  }
  key_ = 0;
}

double DtmfDetector::LevelDb(double tone) const {
  return 10.0 * std::log10(tone / (kFullScale * kFullScale / 2.0));
}

void DtmfDetector::Track(char key, const Candidate& candidate, std::uint64_t step) {
  if (!rejecting_) {
    return;
  }
  loudness_[step % kLoudness] = StepLoudness();
  lastStep_ = step;
  const char heard = key != 0 ? key : candidate.key;
  if (press_.key != 0) {
    if (heard == press_.key) {
      Count(key != 0, candidate, step);
      return;
    }
    // Another key taken ends the press; another key's candidate within
    // the gap does not (nor start one of its own).
    if (key == 0 && step - press_.last < gapSteps_) {
      return;
    }
    ClosePress();
  }
  if (heard != 0) {
    press_ = Press{};
    press_.key = heard;
    press_.first = step;
    Count(key != 0, candidate, step);
  }
}

void DtmfDetector::Count(bool taken, const Candidate& candidate, std::uint64_t step) {
  press_.last = step;
  if (taken) {
    if (press_.taken == 0) {
      press_.firstTaken = step;
    }
    press_.lastTaken = step;
    ++press_.taken;
    return;
  }
  const auto why = static_cast<std::size_t>(candidate.why);
  ++press_.steps[why];
  press_.values[why] += candidate.value;
  press_.hz[why] = candidate.hz;
}

double DtmfDetector::StepLoudness() const {
  // The longest window's mean square: its power, from the running sums.
  const std::size_t start = end_ - kept_;
  return static_cast<double>(energies_[start + kept_] - energies_[start]) / static_cast<double>(kept_);
}

void DtmfDetector::ClosePress() {
  const Press press = press_;
  press_.key = 0;
  if (press.key == 0 || (taken_.key == press.key && taken_.last >= press.first && taken_.first <= press.last)) {
    return;  // a digit was taken within it
  }
  std::size_t most = 0;
  std::uint64_t candidates = 0;
  for (std::size_t i = 0; i < kWhys; ++i) {
    candidates += press.steps[i];
    if (press.steps[i] > press.steps[most]) {
      most = i;
    }
  }
  // Failing its one test as long as a digit must last, in all but two of
  // those steps.
  const std::uint64_t span = press.last - press.first + 1;
  if (press.steps[most] > 0 && span + 1 >= minimumSteps_ && press.steps[most] + 2 >= minimumSteps_) {
    const double value = press.values[most] / static_cast<double>(press.steps[most]);
    char why[64];
    switch (static_cast<Why>(most)) {
      case Why::TooWeak: std::snprintf(why, sizeof why, "too weak (%.0f dB)", value); break;
      case Why::NormalTwist: std::snprintf(why, sizeof why, "normal twist %.1f dB", value); break;
      case Why::ReverseTwist: std::snprintf(why, sizeof why, "reverse twist %.1f dB", value); break;
      case Why::OffLow:
      case Why::OffHigh: std::snprintf(why, sizeof why, "off frequency (%.1f %% at %d Hz)", value, press.hz[most]); break;
    }
    Reject(press.key, press.first, press.last, why);
    return;
  }
  // A press that passed every test but was too short, on a line quiet
  // before and after it (not a chord or a voice passing for a key a
  // moment).
  const std::uint64_t heard = press.taken == 0 ? 0 : press.lastTaken - press.firstTaken + 1;
  if (press.taken == 0 || candidates > press.taken || heard < shortestSteps_ || heard + 1 >= minimumSteps_) {
    return;
  }
  if (press.lastTaken + kQuietSteps > lastStep_ || lastStep_ - press.firstTaken + kQuietSteps >= kLoudness) {
    return;  // the line after it not yet heard, or before it no longer kept
  }
  const std::uint64_t middle = (press.firstTaken + press.lastTaken) / 2;
  const double loud = loudness_[middle % kLoudness];
  const double before = press.firstTaken >= kQuietSteps ? loudness_[(press.firstTaken - kQuietSteps) % kLoudness] : 0.0;
  const double after = loudness_[(press.lastTaken + kQuietSteps) % kLoudness];
  if (before * kQuieter > loud || after * kQuieter > loud) {
    return;
  }
  char why[32];
  std::snprintf(why, sizeof why, "too short (%.0f ms)", 1000.0 * static_cast<double>(heard) * stepSeconds());
  Reject(press.key, press.firstTaken, press.lastTaken, why);
}

void DtmfDetector::Reject(char key, std::uint64_t first, std::uint64_t last, const char* why) {
  const double step = stepSeconds();
  const double centre = (static_cast<double>(first * step_) - static_cast<double>(kept_) / 2.0) / rate_;
  RejectedDigit digit{key, std::max(0.0, centre - step / 2.0), static_cast<double>(last - first + 1) * step, why};
  // In order of start (a short press ends after a candidate that began
  // later may have).
  auto at = rejectedDigits_.end();
  while (at != rejectedDigits_.begin() && (at - 1)->start > digit.start) {
    --at;
  }
  rejectedDigits_.insert(at, digit);
}
