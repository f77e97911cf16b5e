// Stretches of a call's time axis as a set: a leg's audio, the time the
// call was up, the spans it was held, the talk of a side. Kept sorted and
// apart (stretches that meet are one), so that what is left of one set
// after another, and how long it lasts, are plain to take.
#pragma once

#include <vector>

struct TimeSpan {
  double start = 0.0;
  double end = 0.0;
  double seconds() const { return end - start; }
};

class TimeSpans {
 public:
  TimeSpans() = default;
  // Of one stretch; none when it is empty.
  TimeSpans(double start, double end);

  // Adds a stretch, joining those it meets or overlaps.
  void Add(double start, double end);
  void Add(const TimeSpans& other);

  // What lies in both.
  TimeSpans Within(const TimeSpans& other) const;
  // What lies here and not in `other`.
  TimeSpans Without(const TimeSpans& other) const;
  // The stretches between this set's, within [start, end).
  TimeSpans GapsWithin(double start, double end) const;

  double Seconds() const;
  bool empty() const { return spans_.empty(); }
  const std::vector<TimeSpan>& spans() const { return spans_; }

 private:
  std::vector<TimeSpan> spans_;  // sorted, apart, none empty
};
