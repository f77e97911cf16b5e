#include "media/quality/call_findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "media/capture/display_text.h"
#include "media/rtp/capture_stream.h"

namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Seconds(double seconds) { return Format("%.1f s", seconds); }

std::string Count(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The codec's figures for the quality estimate: G.711's as a phone plays
// it (with packet-loss concealment), for a leg of a G.711 stream or of
// figures alone; none for another codec.
CodecImpairment ImpairmentOf(const Leg& leg) {
  return leg.stream && !leg.stream->g711() ? CodecImpairment{} : G711WithConcealment();
}

// Where a leg's audio lies on the call's axis.
struct Span {
  double start = 0.0;
  double end = 0.0;
};

double LegSeconds(const Leg& leg) {
  if (leg.heard) {
    return leg.heard->seconds;
  }
  return leg.receive ? leg.receive->timeline.seconds : 0.0;
}

Span SpanOf(const Leg& leg) { return Span{leg.offset, leg.offset + LegSeconds(leg)}; }

bool SentNothing(const Leg& leg) {
  if (leg.receive) {
    return leg.receive->packets == 0;
  }
  return !leg.heard || leg.heard->seconds <= 0.0;
}

// Seconds of a leg's speech within [start, end) on the call's axis.
double SpeechWithin(const Leg& leg, double start, double end) {
  double total = 0.0;
  if (!leg.heard) {
    return total;
  }
  for (const TalkSpurt& spurt : leg.heard->speech) {
    const double from = std::max(start, leg.offset + spurt.start);
    const double to = std::min(end, leg.offset + spurt.start + spurt.seconds);
    total += std::max(0.0, to - from);
  }
  return total;
}

class Collector {
 public:
  Collector(const std::vector<Leg>& legs, const FindingThresholds& thresholds)
      : legs_(legs), thresholds_(thresholds) {}

  std::vector<Finding> Collect() {
    NoPackets();
    for (int i = 0; i < static_cast<int>(legs_.size()); ++i) {
      const Leg& leg = legs_[static_cast<std::size_t>(i)];
      if (leg.heard) {
        OneWay(i);
        Silences(i);
        Clipping(i);
        LowLevel(i);
        for (const InBandDigit& digit : leg.heard->digits) {
          Add(FindingKind::Dtmf, i, leg.offset + digit.start, digit.seconds,
              std::string("'") + digit.digit + "' as an in-band tone (" + Format("%.0f ms", digit.seconds * 1000.0) + ")");
        }
      }
      if (leg.receive && leg.receive->packets != 0) {
        Loss(i);
        Late(i);
        Jitter(i);
        for (const RtpDigit& digit : leg.receive->timeline.digits) {
          Add(FindingKind::Dtmf, i, leg.offset + digit.at, 0.0, std::string("'") + digit.digit + "' as an RFC 4733 event");
        }
        Quality(i);
      }
    }
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      if (a.at != b.at) {
        return a.at < b.at;
      }
      if (a.leg != b.leg) {
        return a.leg < b.leg;
      }
      return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    return findings_;
  }

 private:
  void Add(FindingKind kind, int leg, double at, double seconds, std::string text) {
    Finding finding;
    finding.kind = kind;
    finding.leg = leg;
    finding.at = at;
    finding.seconds = seconds;
    finding.text = std::move(text);
    findings_.push_back(std::move(finding));
  }
  const Leg& LegAt(int i) const { return legs_[static_cast<std::size_t>(i)]; }

  // A leg that sent nothing while another did: one-way for as long as the
  // other lasted.
  void NoPackets() {
    int sending = 0;
    for (const Leg& leg : legs_) {
      sending += SentNothing(leg) ? 0 : 1;
    }
    if (sending == 0) {
      if (!legs_.empty()) {
        Add(FindingKind::OneWayAudio, -1, 0.0, 0.0, "neither direction carried audio");
      }
      return;
    }
    for (int i = 0; i < static_cast<int>(legs_.size()); ++i) {
      if (!SentNothing(LegAt(i))) {
        continue;
      }
      for (int j = 0; j < static_cast<int>(legs_.size()); ++j) {
        if (SentNothing(LegAt(j))) {
          continue;
        }
        const Span span = SpanOf(LegAt(j));
        const std::string what = LegAt(j).receive
                                     ? Count(LegAt(j).receive->packets, "packet", "packets")
                                     : Seconds(span.end - span.start) + " of audio";
        Add(FindingKind::OneWayAudio, i, span.start, span.end - span.start,
            std::string(LegAt(i).receive ? "sent no packets" : "sent no audio") + " while " + LegAt(j).Subject() +
                " sent " + what);
        break;
      }
    }
  }

  // Each long silence of a leg while another leg spoke through enough of it.
  void OneWay(int i) {
    const Leg& leg = LegAt(i);
    for (const SilenceStretch& silence : leg.heard->silences) {
      if (silence.seconds < thresholds_.oneWaySeconds) {
        continue;
      }
      const double start = leg.offset + silence.start;
      const double end = start + silence.seconds;
      int speaker = -1;
      double most = 0.0;
      for (int j = 0; j < static_cast<int>(legs_.size()); ++j) {
        const double speech = j == i ? 0.0 : SpeechWithin(LegAt(j), start, end);
        if (speech > most) {
          most = speech;
          speaker = j;
        }
      }
      if (speaker < 0 || most < thresholds_.oneWaySpeechShare * silence.seconds) {
        continue;
      }
      Add(FindingKind::OneWayAudio, i, start, silence.seconds,
          "silent for " + Seconds(silence.seconds) + (silence.digital ? " (digital silence)" : "") + " while " +
              LegAt(speaker).Subject() + " speaks (" + Seconds(most) + " of speech)");
    }
  }

  void Silences(int i) {
    const Leg& leg = LegAt(i);
    for (const SilenceStretch& silence : leg.heard->silences) {
      if (silence.seconds < thresholds_.silenceSeconds) {
        continue;
      }
      Add(FindingKind::DeadAir, i, leg.offset + silence.start, silence.seconds,
          silence.digital ? "digital silence for " + Seconds(silence.seconds)
                          : "near-silence for " + Seconds(silence.seconds) + " (below " +
                                Format("%.0f dBov", leg.heard->activeDb) + ")");
    }
  }

  void Clipping(int i) {
    const Leg& leg = LegAt(i);
    for (const ClippingEpisode& episode : leg.heard->clipping) {
      Add(FindingKind::Clipping, i, leg.offset + episode.start, episode.seconds,
          Count(episode.runs, "clipped run", "clipped runs") + " (" + Count(episode.samples, "sample", "samples") +
              " at full scale) over " + Format("%.2f s", episode.seconds));
    }
  }

  void LowLevel(int i) {
    const Leg& leg = LegAt(i);
    const MonitoredAudio& audio = *leg.heard;
    if (audio.activeSeconds < thresholds_.lowLevelSpeechSeconds || !(audio.activeLevelDb < thresholds_.lowLevelDb) ||
        audio.speech.empty()) {
      return;
    }
    const double start = audio.speech.front().start;
    Add(FindingKind::LowLevel, i, leg.offset + start, audio.seconds - start,
        "speech at " + Format("%.1f dBov", audio.activeLevelDb) + " (below " + Format("%.0f dBov", thresholds_.lowLevelDb) +
            ") over " + Seconds(audio.activeSeconds) + " of speech");
  }

  void Loss(int i) {
    const Leg& leg = LegAt(i);
    for (const RtpDropout& dropout : leg.receive->timeline.dropouts) {
      if (dropout.packets < thresholds_.lossBurstPackets) {
        continue;
      }
      Add(FindingKind::Loss, i, leg.offset + dropout.start, dropout.seconds,
          Count(dropout.packets, "packet", "packets") + " missing in a row (" +
              Format("%.0f ms", dropout.seconds * 1000.0) + " of audio)");
    }
  }

  // Runs of seconds with late packets.
  void Late(int i) {
    const Leg& leg = LegAt(i);
    const std::vector<std::uint32_t>& perSecond = leg.receive->timeline.latePerSecond;
    std::size_t k = 0;
    while (k < perSecond.size()) {
      if (perSecond[k] == 0) {
        ++k;
        continue;
      }
      const std::size_t first = k;
      std::uint64_t late = 0;
      for (; k < perSecond.size() && perSecond[k] != 0; ++k) {
        late += perSecond[k];
      }
      if (late >= thresholds_.lateBurstPackets) {
        const auto seconds = static_cast<double>(k - first);
        Add(FindingKind::Late, i, leg.offset + static_cast<double>(first), seconds,
            Count(late, "packet", "packets") + " came too late to be played, within " + Seconds(seconds));
      }
    }
  }

  // Stretches of the jitter estimate at or above the threshold; from the
  // stream's largest estimate when the timeline has no points.
  void Jitter(int i) {
    const Leg& leg = LegAt(i);
    const std::vector<RtpJitterPoint>& points = leg.receive->timeline.jitter;
    const double threshold = thresholds_.highJitterMs;
    const auto text = [&](double peak) {
      return "jitter up to " + Format("%.1f ms", peak) + " (threshold " + Format("%.0f ms", threshold) + ", mean " +
             Format("%.1f ms", leg.receive->jitterMeanMs) + ")";
    };
    if (points.empty()) {
      if (leg.receive->jitterMaxMs >= threshold) {
        Add(FindingKind::HighJitter, i, leg.offset, LegSeconds(leg), text(leg.receive->jitterMaxMs));
      }
      return;
    }
    std::size_t k = 0;
    while (k < points.size()) {
      if (points[k].ms < threshold) {
        ++k;
        continue;
      }
      const std::size_t first = k;
      double peak = 0.0;
      for (; k < points.size() && points[k].ms >= threshold; ++k) {
        peak = std::max(peak, points[k].ms);
      }
      const double end = k < points.size() ? points[k].at : std::max(points[k - 1].at, leg.receive->timeline.seconds);
      Add(FindingKind::HighJitter, i, leg.offset + points[first].at, end - points[first].at, text(peak));
    }
  }

  void Quality(int i) {
    const Leg& leg = LegAt(i);
    const CodecImpairment codec = ImpairmentOf(leg);
    if (codec.name.empty()) {
      return;  // a codec the model has no figures for
    }
    const ReceiveFigures& rtp = *leg.receive;
    const std::uint64_t missing = std::min(rtp.expected, rtp.lost + rtp.late);
    std::uint64_t bursts = 0;
    for (const RtpDropout& dropout : rtp.timeline.dropouts) {
      bursts += dropout.packets != 0 ? 1 : 0;
    }
    const double loss = rtp.expected == 0 ? 0.0 : 100.0 * static_cast<double>(missing) / static_cast<double>(rtp.expected);
    const double buffer = thresholds_.jitterBufferMs >= 0.0 ? thresholds_.jitterBufferMs
                                                            : std::max(rtp.packetMs, 2.0 * rtp.jitterMaxMs);
    const double delay = OneWayDelayMs(rtp.packetMs, buffer, thresholds_.networkDelayMs);
    const QualityEstimate q = EstimateQuality(codec, loss, BurstRatio(rtp.expected, missing, bursts), delay);
    std::string text = "R " + Format("%.1f", q.r) + ", MOS-CQE " + Format("%.2f", q.mos) + " (" + codec.name + "; " +
                       Format("%.1f %%", q.lossPercent) + " lost or late, BurstR " + Format("%.2f", q.burstRatio) +
                       "; one-way delay " + Format("%.0f ms", q.delayMs) + ")";
    if (missing != 0) {
      text += "; as random loss: R " + Format("%.1f", q.randomR) + ", MOS-CQE " + Format("%.2f", q.randomMos);
    }
    Add(FindingKind::Quality, i, leg.offset, LegSeconds(leg), text);
    findings_.back().quality = q;
  }

  const std::vector<Leg>& legs_;
  const FindingThresholds& thresholds_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CallFindings(const Call& call, const FindingThresholds& thresholds) {
  return Collector(call.legs, thresholds).Collect();
}

std::string FindingLine(const Finding& finding, const Call& call) {
  std::string line = ClockTime(finding.at) + " " + FindingKindName(finding.kind) + ": ";
  if (finding.leg >= 0 && static_cast<std::size_t>(finding.leg) < call.legs.size()) {
    line += call.legs[static_cast<std::size_t>(finding.leg)].Subject() + " ";
  }
  return line + finding.text;
}
