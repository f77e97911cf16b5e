#include "media/audio/tone_detector.h"

#include <algorithm>
#include <cmath>

#include "media/audio/answer_tone.h"
#include "media/audio/special_information_tone.h"
#include "media/audio/tone_cadence.h"
#include "media/audio/tone_meter.h"
#include "media/audio/tone_runs.h"
#include "media/audio/v21_flags.h"

namespace {

constexpr double kTickSeconds = 0.005;
constexpr double kFullScale = 32767.0;
// Gaps in a run bridged: a lost packet, an answer tone's phase reversal.
constexpr std::size_t kBridgeTicks = 3;
// The ticks after one holding the V.21 tones that are still demodulated.
constexpr std::uint64_t kListenTicks = 8;
// The share of a tick's power at 1650 and 1850 Hz that V.21 holds (its
// tones change within a tick, each then filling part of it).
constexpr double kFskShare = 0.3;

// The meter's frequencies.
enum Frequency { k350, k400, k425, k440, k450, k480, k620, k950, k1100, k1400, k1800, k2100, k1650, k1850, kFrequencies };
constexpr double kHz[kFrequencies] = {350, 400, 425, 440, 450, 480, 620, 950, 1100, 1400, 1800, 2100, 1650, 1850};

// The tones looked for, each a frequency or a pair.
enum Tone { kDialPair, kRingPair, kBusyPair, kSingle425, kRingUk, kSit1, kSit2, kSit3, kCalling, kAnswer, kTones };

struct ToneShape {
  const char* name;
  Frequency frequencies[2];
  int count;
  std::size_t ticks;         // of its window
  double tolerance;          // a fraction of the frequency,
  double toleranceHz;        // or Hz when this is not 0
};

constexpr ToneShape kShapes[kTones] = {
    {"350+440", {k350, k440}, 2, 8, 0.025, 0.0},
    {"440+480", {k440, k480}, 2, 8, 0.025, 0.0},
    {"480+620", {k480, k620}, 2, 8, 0.025, 0.0},
    {"425", {k425, k425}, 1, 8, 0.025, 0.0},
    {"400+450", {k400, k450}, 2, 8, 0.025, 0.0},
    // The special information tone's segments are 950, 1400 and 1800 Hz
    // within 50 Hz (and the North American 914 or 985, 1371 or 1429, and
    // 1777 Hz fall within); the calling tone's 1100 Hz within 38 Hz.
    {"950", {k950, k950}, 1, 2, 0.0, 50.0},
    {"1400", {k1400, k1400}, 1, 2, 0.0, 50.0},
    {"1800", {k1800, k1800}, 1, 2, 0.0, 50.0},
    {"1100", {k1100, k1100}, 1, 2, 0.0, 38.0},
    {"2100", {k2100, k2100}, 1, 2, 0.025, 0.0},
};

constexpr std::size_t kLongestWindow = 8;

struct Cadence {
  Tone tone;
  CadencePlan plan;
};

// The cadences, each range wide enough for the plans' tolerances and the
// runs' edges, and apart from the next plan's of the same tone.
const Cadence kCadences[] = {
    // North America: ringback 2 s on, 4 s off; busy 0.5 s on and off;
    // reorder 0.25 s on and off (some 0.3 on, 0.2 off).
    {kRingPair, {ToneKind::Ringback, {1.5, 2.5}, {{3.0, 5.0}, {}}, 1, 2}},
    {kBusyPair, {ToneKind::Busy, {0.38, 0.65}, {{0.38, 0.65}, {}}, 1, 2}},
    {kBusyPair, {ToneKind::Congestion, {0.18, 0.33}, {{0.17, 0.33}, {}}, 1, 2}},
    // 425 Hz plans: ringing about 1 s on (0.7 to 1.5), 2.5 to 5 s off; busy
    // 0.35 to 0.5 s on and off; congestion 0.2 to 0.25 s.
    {kSingle425, {ToneKind::Ringback, {0.7, 1.6}, {{2.5, 5.0}, {}}, 1, 2}},
    {kSingle425, {ToneKind::Busy, {0.32, 0.65}, {{0.32, 0.65}, {}}, 1, 2}},
    {kSingle425, {ToneKind::Congestion, {0.15, 0.3}, {{0.15, 0.3}, {}}, 1, 2}},
    // The double ring: 0.4 s on, 0.2 s off, 0.4 s on, 2 s off.
    {kRingUk, {ToneKind::Ringback, {0.3, 0.5}, {{0.15, 0.3}, {1.6, 2.4}}, 2, 2}},
    // T.30's calling tone: 0.5 s on, 3 s off, each within 15 %.
    {kCalling, {ToneKind::FaxCalling, {0.38, 0.7}, {{2.5, 3.6}, {}}, 1, 2}},
};

double FromDb(double db) { return std::pow(10.0, db / 10.0); }

// The levels a window is held to, as powers.
struct Limits {
  double minimum = 0.0;  // each frequency's
  double twist = 1.0;
  double share = 0.0;
};

// The response of a window of `seconds` to a tone `hz` off its frequency.
double ResponseAt(double hz, double seconds) {
  const double x = M_PI * hz * seconds;
  return x < 1e-9 ? 1.0 : std::sin(x) / x;
}

}  // namespace

struct ToneDetector::Parts {
  Parts(int rate, std::size_t tickSamples, const ToneSettings& settings)
      : meter(rate, tickSamples, std::vector<double>(kHz, kHz + kFrequencies), kLongestWindow),
        answer(meter.tickSeconds()),
        v21(rate, settings.minimumFlags) {
    const double tick = meter.tickSeconds();
    for (int t = 0; t < kTones; ++t) {
      const ToneShape& shape = kShapes[t];
      const double window = static_cast<double>(shape.ticks) * tick;
      runs.emplace_back(tick, window, settings.toneShare, kBridgeTicks);
      for (int i = 0; i < shape.count; ++i) {
        const double hz = kHz[shape.frequencies[i]];
        tolerance[t][i] = shape.toleranceHz != 0.0 ? shape.toleranceHz : shape.tolerance * hz;
        const double response = ResponseAt(tolerance[t][i], window);
        responseSquared[t][i] = response * response;
      }
    }
    for (const Cadence& cadence : kCadences) {
      matchers.emplace_back(cadence.tone, CadenceMatcher(cadence.plan, kShapes[cadence.tone].name));
    }
    limits.minimum = kFullScale * kFullScale / 2.0 * FromDb(settings.minimumToneDb);
    limits.twist = FromDb(settings.twistDb);
    limits.share = settings.toneShare;
  }

  ToneMeter meter;
  std::vector<ToneRuns> runs;
  std::vector<std::pair<Tone, CadenceMatcher>> matchers;
  double tolerance[kTones][2] = {};
  double responseSquared[kTones][2] = {};
  Limits limits;
  SpecialInformationTone information;
  AnswerTone answer;
  V21Flags v21;
  std::uint64_t ticks = 0;
  std::uint64_t lastFsk = 0;
  bool heardFsk = false;
};

ToneDetector::ToneDetector(int rate, const ToneSettings& settings) : rate_(rate), settings_(settings) {
  if (rate_ < 8000) {
    return;
  }
  const auto tickSamples = static_cast<std::size_t>(std::lround(kTickSeconds * rate_));
  parts_ = std::make_unique<Parts>(rate_, tickSamples, settings_);
  tick_.assign(tickSamples, 0);
}

ToneDetector::~ToneDetector() = default;

void ToneDetector::Add(const std::int16_t* samples, std::size_t count) {
  if (!parts_ || finished_) {
    return;
  }
  samples_ += count;
  for (std::size_t i = 0; i < count;) {
    const std::size_t take = std::min(count - i, tick_.size() - filled_);
    std::copy(samples + i, samples + i + take, tick_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += take;
    i += take;
    if (filled_ == tick_.size()) {
      Tick();
      filled_ = 0;
    }
  }
}

namespace {

// Whether the window of `shape` ending with the meter's last tick, whose
// mean square is `signal`, hears it; its (first) frequency as measured in
// *hz.
bool Hears(const ToneMeter& meter, const ToneShape& shape, const double* tolerance, const double* responseSquared,
           const Limits& limits, double signal, double* hz) {
  if (signal < limits.minimum) {
    return false;
  }
  const double twist = limits.twist;
  // Each frequency of a pair holds at least its share over one plus the
  // twist; one alone the whole share. Before the correction for an offset
  // (at most the response at the tolerance), the tones must come near:
  // only then are their phases' turns taken.
  const double floor = std::max(limits.minimum, limits.share * signal / (shape.count == 2 ? 1.0 + twist : 1.0));
  ToneHalves halves[2];
  double bound = 0.0;
  for (int i = 0; i < shape.count; ++i) {
    halves[i] = meter.Halves(shape.frequencies[i], shape.ticks);
    const double most = meter.Uncorrected(halves[i], shape.ticks) / responseSquared[i];
    if (most < floor) {
      return false;
    }
    bound += most;
  }
  if (bound < limits.share * signal) {
    return false;
  }
  double powers[2] = {0.0, 0.0};
  for (int i = 0; i < shape.count; ++i) {
    const ToneMeasure measure = meter.Measure(halves[i], shape.ticks);
    if (measure.power < floor || std::abs(measure.offset) > tolerance[i]) {
      return false;
    }
    powers[i] = measure.power;
    if (i == 0) {
      *hz = kHz[shape.frequencies[0]] + measure.offset;
    }
  }
  if (shape.count == 2 && (powers[0] > powers[1] * twist || powers[1] > powers[0] * twist)) {
    return false;
  }
  return powers[0] + powers[1] >= limits.share * signal;
}

}  // namespace

void ToneDetector::Tick() {
  Parts& p = *parts_;
  const double minimum = p.limits.minimum;
  p.meter.Add(tick_.data(), minimum / 4.0);
  const std::uint64_t tick = p.ticks++;
  // The windows' mean squares, one for each length.
  const double shortSignal = p.meter.WindowSignal(2);
  const double longSignal = p.meter.WindowSignal(kLongestWindow);
  for (int t = 0; t < kTones; ++t) {
    double hz = 0.0;
    const double signal = kShapes[t].ticks == 2 ? shortSignal : longSignal;
    const bool heard = Hears(p.meter, kShapes[t], p.tolerance[t], p.responseSquared[t], p.limits, signal, &hz);
    ToneRuns& runs = p.runs[static_cast<std::size_t>(t)];
    const bool wasActive = runs.active();
    const bool ended = runs.Add(tick, heard, hz);
    if (t == kAnswer) {
      if (ended) {
        AnswerEnded(runs.ended());
      }
      if (!wasActive && runs.active()) {
        p.answer.Start();
      }
      if (runs.active()) {
        p.answer.Add(tick, p.meter.Tick(k2100), p.meter.Tick(k2100, 2));
      }
    } else if (ended) {
      Ran(t, runs.ended());
    }
  }
  // V.21: the tick's power at its two tones.
  const double length = static_cast<double>(tick_.size());
  const double fsk = (std::norm(p.meter.Tick(k1650)) + std::norm(p.meter.Tick(k1850))) * 2.0 / (length * length);
  const double signal = p.meter.Signal();
  if (signal >= minimum && fsk >= kFskShare * signal) {
    p.heardFsk = true;
    p.lastFsk = tick;
  }
  const bool listening = p.heardFsk && tick - p.lastFsk <= kListenTicks;
  p.v21.Add(tick_.data(), tick_.size(), listening);
}

void ToneDetector::Ran(int tone, const ToneRun& run) {
  Parts& p = *parts_;
  HeardTone found;
  bool cadenced = false;
  for (auto& [t, matcher] : p.matchers) {
    if (t != tone) {
      continue;
    }
    cadenced = cadenced || matcher.plan().on.Holds(run.seconds());
    if (matcher.Add(run, &found)) {
      Found(found);
    }
  }
  if ((tone == kDialPair || tone == kSingle425) && !cadenced && run.seconds() >= settings_.dialMinimumSeconds) {
    Found(HeardTone{ToneKind::DialTone, run.start, run.seconds(), std::string(kShapes[tone].name) + " Hz, continuous"});
  }
  if (tone >= kSit1 && tone <= kSit3 && p.information.Add(tone - kSit1, run, &found)) {
    Found(found);
  }
}

void ToneDetector::AnswerEnded(const ToneRun& run) {
  if (run.seconds() >= settings_.answerMinimumSeconds) {
    Found(HeardTone{parts_->answer.Kind(), run.start, run.seconds(), parts_->answer.Detail()});
  }
}

void ToneDetector::Found(const HeardTone& tone) {
  // In order of start, after any that start at the same time.
  const auto at = std::upper_bound(tones_.begin(), tones_.end(), tone.start,
                                   [](double start, const HeardTone& other) { return start < other.start; });
  tones_.insert(at, tone);
}

void ToneDetector::Finish() {
  if (!parts_ || finished_) {
    return;
  }
  Parts& p = *parts_;
  // The part-tick at the end, then silence for every window to pass over
  // the end and every gap to outlast the bridging.
  if (filled_ > 0) {
    std::fill(tick_.begin() + static_cast<std::ptrdiff_t>(filled_), tick_.end(), 0);
    Tick();
    filled_ = 0;
  }
  std::fill(tick_.begin(), tick_.end(), 0);
  for (std::size_t i = 0; i < kLongestWindow + kBridgeTicks + 2; ++i) {
    Tick();
  }
  finished_ = true;
  const double end = static_cast<double>(samples_) / rate_;
  for (int t = 0; t < kTones; ++t) {
    ToneRuns& runs = p.runs[static_cast<std::size_t>(t)];
    if (runs.Finish(end)) {
      if (t == kAnswer) {
        AnswerEnded(runs.ended());
      } else {
        Ran(t, runs.ended());
      }
    }
  }
  HeardTone found;
  for (auto& entry : p.matchers) {
    if (entry.second.Finish(&found)) {
      Found(found);
    }
  }
  p.v21.Finish();
  for (const HeardTone& tone : p.v21.found()) {
    Found(tone);
  }
  for (HeardTone& tone : tones_) {
    tone.start = std::min(tone.start, end);
    tone.seconds = std::min(tone.seconds, end - tone.start);
  }
}
