#include "media/audio/tone_cadence.h"

#include <cmath>
#include <cstdio>

CadenceMatcher::CadenceMatcher(const CadencePlan& plan, const std::string& frequencies)
    : plan_(plan), frequencies_(frequencies) {}

bool CadenceMatcher::Add(const ToneRun& run, HeardTone* tone) {
  const bool on = plan_.on.Holds(run.seconds());
  if (active_ && on) {
    const double gap = run.start - end_;
    for (int i = 0; i < plan_.offCount; ++i) {
      if (plan_.offs[i].Holds(gap)) {
        ++ons_;
        onSeconds_ += run.seconds();
        offSeconds_[i] += gap;
        ++offs_[i];
        end_ = run.end;
        return false;
      }
    }
  }
  const bool ended = End(tone);
  if (on) {
    active_ = true;
    start_ = run.start;
    end_ = run.end;
    ons_ = 1;
    onSeconds_ = run.seconds();
    offSeconds_[0] = offSeconds_[1] = 0.0;
    offs_[0] = offs_[1] = 0;
  }
  return ended;
}

bool CadenceMatcher::Finish(HeardTone* tone) { return End(tone); }

bool CadenceMatcher::End(HeardTone* tone) {
  if (!active_) {
    return false;
  }
  active_ = false;
  if (ons_ < plan_.minimumOn) {
    return false;
  }
  tone->kind = plan_.kind;
  tone->start = start_;
  tone->seconds = end_ - start_;
  const std::string on = DetailSeconds(onSeconds_ / ons_) + " s on";
  tone->detail = frequencies_ + " Hz";
  for (int i = 0; i < plan_.offCount; ++i) {
    if (offs_[i] > 0) {
      tone->detail += ", " + on + ", " + DetailSeconds(offSeconds_[i] / offs_[i]) + " s off";
    }
  }
  return true;
}

std::string DetailSeconds(double seconds) {
  // To the nearest 0.05 s below a second (the runs' edges are good to
  // about 10 ms), to the nearest 0.1 s from there on.
  char text[32];
  if (seconds >= 0.975) {
    std::snprintf(text, sizeof text, "%.1f", seconds);
  } else {
    const long twentieths = std::lround(seconds * 20.0);
    std::snprintf(text, sizeof text, twentieths % 2 == 0 ? "%.1f" : "%.2f", static_cast<double>(twentieths) / 20.0);
  }
  return text;
}
