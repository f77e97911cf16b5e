#include "media/quality/time_spans.h"

#include <algorithm>
#include <cstddef>

TimeSpans::TimeSpans(double start, double end) { Add(start, end); }

void TimeSpans::Add(double start, double end) {
  if (!(end > start)) {
    return;
  }
  if (spans_.empty() || start > spans_.back().end) {
    spans_.push_back(TimeSpan{start, end});  // in order, as a leg's stretches come
    return;
  }
  if (start >= spans_.back().start) {
    spans_.back().end = std::max(spans_.back().end, end);
    return;
  }
  std::vector<TimeSpan> joined;
  joined.reserve(spans_.size() + 1);
  TimeSpan fresh{start, end};
  bool placed = false;
  for (const TimeSpan& span : spans_) {
    if (span.end < fresh.start) {
      joined.push_back(span);
    } else if (span.start > fresh.end) {
      if (!placed) {
        joined.push_back(fresh);
        placed = true;
      }
      joined.push_back(span);
    } else {
      fresh.start = std::min(fresh.start, span.start);
      fresh.end = std::max(fresh.end, span.end);
    }
  }
  if (!placed) {
    joined.push_back(fresh);
  }
  spans_ = std::move(joined);
}

void TimeSpans::Add(const TimeSpans& other) {
  for (const TimeSpan& span : other.spans_) {
    Add(span.start, span.end);
  }
}

TimeSpans TimeSpans::Within(const TimeSpans& other) const {
  TimeSpans both;
  std::size_t j = 0;
  for (const TimeSpan& span : spans_) {
    while (j < other.spans_.size() && other.spans_[j].end <= span.start) {
      ++j;
    }
    for (std::size_t k = j; k < other.spans_.size() && other.spans_[k].start < span.end; ++k) {
      both.Add(std::max(span.start, other.spans_[k].start), std::min(span.end, other.spans_[k].end));
    }
  }
  return both;
}

TimeSpans TimeSpans::Without(const TimeSpans& other) const {
  TimeSpans left;
  for (const TimeSpan& span : spans_) {
    left.Add(TimeSpans(span.start, span.end).Within(other.GapsWithin(span.start, span.end)));
  }
  return left;
}

TimeSpans TimeSpans::GapsWithin(double start, double end) const {
  TimeSpans gaps;
  double from = start;
  for (const TimeSpan& span : spans_) {
    if (span.end <= from) {
      continue;
    }
    if (span.start >= end) {
      break;
    }
    gaps.Add(from, std::min(span.start, end));
    from = std::max(from, span.end);
  }
  gaps.Add(from, end);
  return gaps;
}

double TimeSpans::Seconds() const {
  double total = 0.0;
  for (const TimeSpan& span : spans_) {
    total += span.seconds();
  }
  return total;
}
