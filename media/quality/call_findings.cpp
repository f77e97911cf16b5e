/*
 * Turns a call's signalling, legs and time axis into a list of findings sorted by time, and words
 * one finding as a line. A Collector builds the axis once and runs its checks in a fixed order,
 * each adding to findings_; the check for a mute side reads what earlier ones added, so it must
 * follow them. Loss, lateness, jitter and clipping are first merged into episodes in the leg's own
 * time, and Episodes lists the worst of these, shifted to the call's axis. Quality combines loss,
 * burstiness and delay into one rating for a leg.
 */
#include "media/quality/call_findings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "media/capture/display_text.h"
#include "media/quality/call_axis.h"
#include "media/quality/episodes.h"
#include "media/rtp/capture_stream.h"
#include "media/rtp/telephone_event.h"

namespace {

// The format must take exactly one double. Text beyond 63 characters is cut, so it suits short
// figures and not whole sentences.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Seconds(double seconds) { return Format("%.1f s", seconds); }
std::string Milliseconds(double seconds) { return Format("%.0f ms", seconds * 1000.0); }

std::string Count(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reads leg.receive without asking, so it is for legs that have receive figures.
std::string JitterText(double peakMs, double seconds, const Leg& leg, const FindingThresholds& thresholds) {
  return "jitter up to " + Format("%.1f ms", peakMs) + " for " + Seconds(seconds) + " (threshold " +
         Format("%.0f ms", thresholds.highJitterMs) + ", mean " + Format("%.1f ms", leg.receive->jitterMeanMs) +
         " over the leg)";
}

// A leg without a stream is rated as G.711 too. Any other codec gets an empty CodecImpairment,
// whose empty name makes Quality leave the leg out.
CodecImpairment ImpairmentOf(const Leg& leg) {
  return leg.stream && !leg.stream->g711() ? CodecImpairment{} : G711WithConcealment();
}

// Receive figures decide where there are any, even if no audio was decoded: a leg with packets in
// a codec that can't be heard has still sent. A leg with neither figures nor audio counts as
// having sent nothing.
bool SentNothing(const Leg& leg) {
  if (leg.receive) {
    return leg.receive->packets == 0;
  }
  return !leg.heard || leg.heard->seconds <= 0.0;
}

std::string SideName(const Call& call, int side) {
  const int leg = FirstLegOf(call, side);
  return leg < 0 ? "the other direction" : call.legs[static_cast<std::size_t>(leg)].Subject();
}

// What the round trip between the two ends was, as RTCP measured it, and
// how it was measured; below 0 when it was not.
struct RoundTrip {
  double ms = -1.0;
  std::string how;
};

RoundTrip RoundTripOf(const Call& call, int legIndex) {
  const Leg& leg = call.legs[static_cast<std::size_t>(legIndex)];
  const RtcpFigures* own = leg.receive && leg.receive->rtcp ? &*leg.receive->rtcp : nullptr;
  // The XR report is preferred because it needs no adding up. It must be above 0, while the plain
  // RTCP figures below accept 0 and use a negative value for none.
  if (own != nullptr && own->voip && own->voip->roundTripMs > 0.0) {
    return RoundTrip{own->voip->roundTripMs, "RTCP XR round trip of " + Format("%.0f ms", own->voip->roundTripMs)};
  }
  // Each direction's reports measure the round trip from the capture to
  // that direction's receiver: the two together are the whole of it.
  double other = -1.0;
  for (const Leg& back : call.legs) {
    if (back.side != leg.side && back.receive && back.receive->rtcp && back.receive->rtcp->roundTripMs >= 0.0) {
      other = back.receive->rtcp->roundTripMs;
      break;
    }
  }
  const double mine = own != nullptr ? own->roundTripMs : -1.0;
  if (mine >= 0.0 && other >= 0.0) {
    // With 40 ms on one side of the capture and 60 ms on the other, the round trip is 100 ms.
    return RoundTrip{mine + other, "RTCP round trip of " + Format("%.0f ms", mine + other)};
  }
  if (mine >= 0.0 || other >= 0.0) {
    // One of the two is negative here, so the larger is the one that was measured. The text says
    // that it covers one side only.
    const double half = std::max(mine, other);
    return RoundTrip{half, "RTCP round trip of " + Format("%.0f ms", half) + " on one side of the capture"};
  }
  return RoundTrip{};
}

class Collector {
 public:
  // Keeps references to the call and thresholds, so both must outlive it; CallFindings uses it
  // within a single expression.
  Collector(const Call& call, const FindingThresholds& thresholds)
      : call_(call), thresholds_(thresholds), axis_(AxisOf(call)) {}

  std::vector<Finding> Collect() {
    Signalling();
    Holds();
    Unsent();
    // These run before NoSpeech, which stays quiet about a side that already has a one-way
    // finding. After it, a side sending idle codes would be reported twice.
    for (int i = 0; i < static_cast<int>(call_.legs.size()); ++i) {
      if (LegAt(i).heard) {
        IdleCodes(i);
      }
    }
    for (int side = 0; side < 2; ++side) {
      NoSpeech(side);
    }
    DeadAir();
    for (int i = 0; i < static_cast<int>(call_.legs.size()); ++i) {
      const Leg& leg = LegAt(i);
      Nat(i);
      if (leg.heard) {
        Clipping(i);
        LowLevel(i);
        HeardTones(i);
      }
      // The five checks below read leg.receive freely and rely on this test.
      if (leg.receive && leg.receive->packets != 0) {
        Loss(i);
        Late(i);
        Jitter(i);
        Events(i);
        Quality(i);
      }
    }
    // Sorted only once all are in, as Episodes keeps an index into findings_ while it adds. At the
    // same moment, findings of the whole call (leg -1) come before those of a leg, and remaining
    // ties keep the order they were added in.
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
  // The reference returned is good only until the next Add, which may move the vector's contents.
  // Callers set their extra fields on it at once.
  Finding& Add(FindingKind kind, Severity severity, int leg, double at, double seconds, std::string text) {
    Finding finding;
    finding.kind = kind;
    finding.severity = severity;
    finding.leg = leg;
    finding.at = at;
    finding.seconds = seconds;
    finding.text = std::move(text);
    findings_.push_back(std::move(finding));
    return findings_.back();
  }
  const Leg& LegAt(int i) const { return call_.legs[static_cast<std::size_t>(i)]; }
  int SideOf(int i) const { return SideOfLeg(LegAt(i)); }
  bool HasOneWay(int side) const {
    return std::any_of(findings_.begin(), findings_.end(), [&](const Finding& f) {
      // The leg is tested first because a finding for neither direction has leg -1, which SideOf
      // can't look up.
      return f.kind == FindingKind::OneWayAudio && f.leg >= 0 && SideOf(f.leg) == side;
    });
  }

  // How the INVITE and any re-INVITE were answered, when not simply: a
  // final failure, a cancel, no response at all, an authentication
  // challenge before the answer, a re-INVITE refused.
  void Signalling() {
    if (!call_.dialog) {
      return;
    }
    const SipDialog& dialog = *call_.dialog;
    const double end = std::max(0.0, call_.AxisTime(dialog.end));
    // Takes the number that starts the response text, so "486 Busy Here" gives 486; an empty text
    // gives 0 and falls through to the test for no response.
    const int status = std::atoi(dialog.final.c_str());
    // Comes before the status tests, because a cancelled INVITE normally ends with a 487, which
    // would otherwise be told as a rejection. In the same way 408 and 480 are picked out before
    // the general test for 300 and above.
    if (dialog.state == "cancelled") {
      Add(FindingKind::Signalling, Severity::Info, -1, end, 0.0,
          "cancelled" + (dialog.final.empty() ? std::string() : " (" + dialog.final + ")"));
    } else if (status == 408 || status == 480) {
      Add(FindingKind::Signalling, Severity::Info, -1, end, 0.0, "no answer " + dialog.final);
    } else if (status >= 300) {
      Add(FindingKind::Signalling, Severity::Warning, -1, end, 0.0, "rejected: " + dialog.final);
    } else if (dialog.state == "no response") {
      Add(FindingKind::Signalling, Severity::Fault, -1, end, 0.0, "no response to the INVITE");
    }
    if (!dialog.challenge.empty() && dialog.answer >= 0.0) {
      Add(FindingKind::Signalling, Severity::Info, -1, std::max(0.0, call_.AxisTime(dialog.answer)), 0.0,
          "challenged " + dialog.challenge + ", then answered");
    }
    for (const SipRefusal& refusal : dialog.refusals) {
      Add(FindingKind::Signalling, Severity::Warning, -1, std::max(0.0, call_.AxisTime(refusal.seconds)), 0.0,
          "re-INVITE refused: " + refusal.response);
    }
  }

  void Holds() {
    if (!call_.dialog) {
      return;
    }
    for (const HoldSpan& hold : call_.dialog->holds) {
      // Early media sent one way (an announcement's sendonly answer) holds
      // nothing: a hold is of a call that is up.
      const TimeSpan whole = HoldOnAxis(call_, hold);
      const TimeSpans up = TimeSpans(whole.start, whole.end).Within(axis_.up);
      if (up.empty()) {
        continue;
      }
      // Runs from the first moment the call was up to the last, so a hold from 5 s to 20 s in a
      // call answered at 8 s is told as 12 s from 8 s.
      const TimeSpan span{up.spans().front().start, up.spans().back().end};
      const int side = hold.byCaller ? 0 : 1;
      Add(FindingKind::Hold, Severity::Info, FirstLegOf(call_, side), span.start, span.seconds(),
          "held the call (" + hold.how + ") " + (hold.end < 0.0 ? "to its end, " : "for ") + Seconds(span.seconds()));
    }
  }

  // A direction with no packets while the other sent, while the call was
  // up and not held: for the whole call, or from a moment on, or until one.
  void Unsent() {
    bool anySent = false;
    for (const Leg& leg : call_.legs) {
      anySent = anySent || !SentNothing(leg);
    }
    if (!anySent) {
      // Nothing sent is a fault only if media was due: a call with a dialog that was never up,
      // such as a refused one, gets no finding here.
      if (!call_.legs.empty() && (!call_.dialog || !axis_.up.empty())) {
        const double at = axis_.up.empty() ? 0.0 : axis_.up.spans().front().start;
        Add(FindingKind::OneWayAudio, Severity::Fault, -1, at, axis_.up.Seconds(), "neither direction carried audio");
      }
      return;
    }
    for (int side = 0; side < 2; ++side) {
      const int other = 1 - side;
      // One-way audio needs two sides to compare, so a capture with legs of one side only is not
      // judged.
      if (!axis_.hasSide[side] || !axis_.hasSide[other]) {
        continue;
      }
      const int leg = FirstLegOf(call_, side);
      const bool none = std::all_of(call_.legs.begin(), call_.legs.end(),
                                    [&](const Leg& l) { return SideOfLeg(l) != side || SentNothing(l); });
      TimeSpans sent = axis_.sending[side];
      // The legs' spans may cover time even though nothing was counted as sent, and would hide the
      // gap if they were kept.
      if (none) {
        sent = TimeSpans();
      }
      // With a call up from 0 to 60 s and held from 30 to 40, the other side sending throughout
      // and this one until 20, what is missing is 20 to 30 and 40 to 60: two stretches, each held
      // against the threshold by itself.
      const TimeSpans missing = axis_.sending[other].Within(axis_.judged).Without(sent);
      // No least length applies here, unlike the stretches below. The duration is the sum of the
      // stretches, so it can be shorter than the time from the first to the last.
      if (none && !missing.empty()) {
        // The whole call: one finding, over every stretch the other sent.
        Add(FindingKind::OneWayAudio, Severity::Fault, leg, missing.spans().front().start, missing.Seconds(),
            std::string(LegAt(leg).receive || LegAt(leg).stream ? "sent no packets" : "sent no audio") + " while " +
                SideName(call_, other) + " sent " + OtherSent(other));
        continue;
      }
      for (const TimeSpan& span : missing.spans()) {
        if (span.seconds() >= thresholds_.oneWaySeconds) {
          Add(FindingKind::OneWayAudio, Severity::Fault, leg, span.start, span.seconds(),
              "sent no packets for " + Seconds(span.seconds()) + " while " + SideName(call_, other) + " was sending");
        }
      }
    }
  }

  std::string OtherSent(int side) const {
    std::uint64_t packets = 0;
    bool rtp = false;
    double seconds = 0.0;
    for (const Leg& leg : call_.legs) {
      if (SideOfLeg(leg) == side) {
        rtp = rtp || leg.receive.has_value();
        packets += leg.receive ? leg.receive->packets : 0;
        seconds += LegSpan(call_, leg).seconds();
      }
    }
    // Packets are named as soon as one leg of the side has receive figures; seconds of audio are
    // for sides that have none, such as recordings.
    return rtp ? Count(packets, "packet", "packets") : Seconds(seconds) + " of audio";
  }

  // Stretches of a leg's idle codes (digital silence) while the other
  // direction spoke through a share of them.
  void IdleCodes(int i) {
    const Leg& leg = LegAt(i);
    const int other = 1 - SideOf(i);
    const TimeSpans filled = FilledByPlayout(leg);
    for (const SilenceStretch& silence : leg.heard->silences) {
      if (!silence.digital) {
        continue;
      }
      const double start = leg.offset + silence.start;
      // Cutting out holds and playout fills can split one silence into several stretches, and each
      // must then reach the threshold alone.
      const TimeSpans stretch = TimeSpans(start, start + silence.seconds).Within(axis_.judged).Without(filled);
      for (const TimeSpan& span : stretch.spans()) {
        const double speech = axis_.speech[other].Within(TimeSpans(span.start, span.end)).Seconds();
        // With a share of 0.25, a stretch of 12 s needs at least 3 s of the other side's speech
        // within it; if both were quiet, the idle codes prove nothing.
        if (span.seconds() < thresholds_.oneWaySeconds || speech < thresholds_.oneWaySpeechShare * span.seconds()) {
          continue;
        }
        Add(FindingKind::OneWayAudio, Severity::Fault, i, span.start, span.seconds(),
            "digital silence for " + Seconds(span.seconds()) + " while " + SideName(call_, other) + " speaks (" +
                Seconds(speech) + " of speech)");
      }
    }
  }

  // What a leg's playout filled with silence itself, on the call's axis:
  // its sender's comfort noise and pauses, and the packets missing (told
  // as loss). Idle codes there are not the far end's.
  static TimeSpans FilledByPlayout(const Leg& leg) {
    // The timeline counts from the leg's own start, so each stretch is shifted by the leg's
    // offset. A leg without receive figures has no playout and yields nothing.
    TimeSpans filled;
    if (leg.receive) {
      for (const RtpFill& fill : leg.receive->timeline.fills) {
        filled.Add(leg.offset + fill.start, leg.offset + fill.start + fill.seconds);
      }
      for (const RtpDropout& dropout : leg.receive->timeline.dropouts) {
        filled.Add(leg.offset + dropout.start, leg.offset + dropout.start + dropout.seconds);
      }
    }
    return filled;
  }

  // A direction that said nothing the whole call while the other spoke for
  // a fair share of it: its line's noise alone, or its microphone muted.
  void NoSpeech(int side) {
    const int other = 1 - side;
    const int leg = FirstLegOf(call_, side);
    if (leg < 0 || !axis_.hasSide[other] || axis_.judged.empty()) {
      return;
    }
    // Judged over the side's audio that was heard, not its undecoded legs.
    const TimeSpans covered = axis_.heard[side].Within(axis_.judged);
    if (covered.Seconds() < thresholds_.oneWaySeconds) {
      return;
    }
    const double own = axis_.speech[side].Within(axis_.judged).Seconds();
    // Counted only where this side was heard: speech of the other while this side was undecoded
    // says nothing about a mute line. With 60 s covered and a share of 0.2, the other must have
    // spoken for 12 s.
    const double others = axis_.speech[other].Within(covered).Seconds();
    if (own >= thresholds_.mutedSpeechSeconds || others < thresholds_.oneWaySeconds ||
        others < thresholds_.mutedOtherShare * covered.Seconds()) {
      return;
    }
    if (HasOneWay(side)) {
      return;
    }
    Add(FindingKind::OneWayAudio, Severity::Fault, leg, covered.spans().front().start, covered.Seconds(),
        "no speech in the call while " + SideName(call_, other) + " spoke for " + Seconds(others));
  }

  // Neither direction speaking, while both sent and the call was up and
  // not held.
  void DeadAir() {
    if (!axis_.hasSide[0] || !axis_.hasSide[1]) {
      return;
    }
    // The time when both sides were heard and silent. If one is quiet from 10 to 25 s and the
    // other from 18 to 40, the dead air is 18 to 25, or 7 s.
    const TimeSpans quiet = axis_.silentSide[0].Within(axis_.silentSide[1]).Within(axis_.judged);
    for (const TimeSpan& span : quiet.spans()) {
      if (span.seconds() >= thresholds_.deadAirSeconds) {
        Add(FindingKind::DeadAir, Severity::Warning, -1, span.start, span.seconds(),
            "neither direction spoke for " + Seconds(span.seconds()));
      }
    }
  }

  // Media from or to an address other than the one the signalling gave
  // for it: a side behind NAT, its media latched on to where it came from.
  void Nat(int i) {
    const Leg& leg = LegAt(i);
    if (!call_.dialog || !leg.stream) {
      return;
    }
    // A leg carries what its own side sends, so its source is compared with that side's media
    // addresses and its destination with the other side's.
    const CallSide& sender = SideOf(i) == 0 ? call_.dialog->caller : call_.dialog->callee;
    const CallSide& receiver = SideOf(i) == 0 ? call_.dialog->callee : call_.dialog->caller;
    std::string text;
    const Endpoint& source = leg.stream->key.source;
    // Any address the side ever gave will do, so a change of address by a later description is no
    // finding; the text then names the last one given. A side that gave none is not compared.
    if (!sender.media.empty() &&
        std::none_of(sender.media.begin(), sender.media.end(), [&](const Endpoint& e) { return SameAddress(e, source); })) {
      text = "media from " + EndpointText(source) + ", SDP said " + EndpointText(sender.media.back());
    }
    const Endpoint& destination = leg.stream->key.destination;
    if (!receiver.media.empty() &&
        std::none_of(receiver.media.begin(), receiver.media.end(), [&](const Endpoint& e) { return e == destination; })) {
      text += (text.empty() ? "" : "; ") + std::string("media to ") + EndpointText(destination) + ", SDP said " +
              EndpointText(receiver.media.back());
    }
    if (!text.empty()) {
      Add(FindingKind::Nat, Severity::Info, i, LegSpan(call_, leg).start, 0.0, text);
    }
  }

  // Lists a leg's worst episodes of a kind, the others counted on the worst.
  void Episodes(int i, FindingKind kind, const std::vector<Episode>& all, double (*badness)(const Episode&),
                Severity (*severity)(const Episode&, const FindingThresholds&),
                std::string (*text)(const Episode&, const Leg&, const FindingThresholds&)) {
    // Times in the episodes are the leg's own; the offset is added only here, so callers must not
    // add it themselves. The function pointers take lambdas without captures, which is why the leg
    // and thresholds are passed to them.
    const std::vector<Episode> shown = WorstEpisodes(all, thresholds_.worstEpisodes, badness);
    // An index and not a reference, because each Add may move the findings.
    std::size_t worst = findings_.size();
    double worstBadness = -1.0;
    for (const Episode& episode : shown) {
      Finding& f = Add(kind, severity(episode, thresholds_), i, LegAt(i).offset + episode.start,
                       episode.end - episode.start, text(episode, LegAt(i), thresholds_));
      f.count = episode.count;
      f.peak = episode.peak;
      if (badness(episode) > worstBadness) {
        worst = findings_.size() - 1;
        worstBadness = badness(episode);
      }
    }
    // With 9 episodes and 3 shown, the worst of the three gets more = 6 and says that it is the
    // worst of 9. If none is shown, worst points past the end and must not be used.
    if (shown.size() < all.size() && !shown.empty()) {
      Finding& f = findings_[worst];
      f.more = all.size() - shown.size();
      f.text += "; the worst of " + std::to_string(all.size()) + " episodes on this leg";
    }
  }

  void Loss(int i) {
    EpisodeMerger merger(thresholds_.episodeGapSeconds);
    // Places whose packets came, but late, are the late packets' episode.
    for (const RtpDropout& dropout : LegAt(i).receive->timeline.dropouts) {
      // The min keeps the unsigned subtraction from wrapping. A gap of 5 packets of which 2 came
      // late counts as 3 lost; one whose packets all came late is left to Late.
      const std::uint64_t lost = dropout.packets - std::min(dropout.packets, dropout.cameLate);
      if (lost != 0) {
        merger.Add(dropout.start, dropout.start + dropout.seconds, lost, static_cast<double>(lost));
      }
    }
    std::vector<Episode> listed;
    for (const Episode& episode : merger.episodes()) {
      // The least count is asked of the merged episode and not of each run, so three runs of 2
      // that lie close together count as 6.
      if (episode.count >= thresholds_.lossBurstPackets) {
        listed.push_back(episode);
      }
    }
    Episodes(
        i, FindingKind::Loss, listed, [](const Episode& e) { return static_cast<double>(e.count); },
        [](const Episode& e, const FindingThresholds& t) {
          // The longest run decides and not the total: many short gaps stay a warning, however
          // many packets they add up to.
          return e.peakSeconds >= t.lossFaultSeconds ? Severity::Fault : Severity::Warning;
        },
        [](const Episode& e, const Leg&, const FindingThresholds&) {
          if (e.events == 1) {
            return Count(e.count, "packet", "packets") + " missing in a row (" + Milliseconds(e.end - e.start) +
                   " of audio)";
          }
          return Count(e.count, "packet", "packets") + " missing in " + std::to_string(e.events) + " runs over " +
                 Seconds(e.end - e.start) + ", the longest " + Format("%.0f", e.peak) + " in a row (" +
                 Milliseconds(e.peakSeconds) + ")";
        });
  }

  void Late(int i) {
    EpisodeMerger merger(thresholds_.episodeGapSeconds);
    const std::vector<std::uint32_t>& perSecond = LegAt(i).receive->timeline.latePerSecond;
    for (std::size_t k = 0; k < perSecond.size(); ++k) {
      if (perSecond[k] != 0) {
        // Lateness is known only by the second, so 4 late packets at index 12 make an episode from
        // 12 to 13 s. The peak is the worst second's count.
        merger.Add(static_cast<double>(k), static_cast<double>(k + 1), perSecond[k], perSecond[k]);
      }
    }
    std::vector<Episode> listed;
    for (const Episode& episode : merger.episodes()) {
      if (episode.count >= thresholds_.lateBurstPackets) {
        listed.push_back(episode);
      }
    }
    Episodes(
        i, FindingKind::Late, listed, [](const Episode& e) { return static_cast<double>(e.count); },
        [](const Episode&, const FindingThresholds&) { return Severity::Warning; },
        [](const Episode& e, const Leg&, const FindingThresholds&) {
          return Count(e.count, "packet", "packets") + " came too late to be played, within " +
                 Seconds(e.end - e.start);
        });
  }

  // Stretches of the jitter estimate at or above the threshold; from the
  // stream's largest estimate when the timeline has no points.
  void Jitter(int i) {
    const Leg& leg = LegAt(i);
    const std::vector<RtpJitterPoint>& points = leg.receive->timeline.jitter;
    const double threshold = thresholds_.highJitterMs;
    if (points.empty()) {
      // Without points there is no telling when the jitter was high, so the finding spans the
      // whole leg.
      if (leg.receive->jitterMaxMs >= threshold) {
        const double seconds = LegSpan(call_, leg).seconds();
        Finding& f = Add(FindingKind::HighJitter, Severity::Warning, i, leg.offset, seconds,
                         JitterText(leg.receive->jitterMaxMs, seconds, leg, thresholds_));
        f.peak = leg.receive->jitterMaxMs;
      }
      return;
    }
    EpisodeMerger merger(thresholds_.episodeGapSeconds);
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
      // It ends at the reading that fell below, or a packet after the last.
      const double end = k < points.size() ? points[k].at : points[k - 1].at + leg.receive->packetMs / 1000.0;
      merger.Add(points[first].at, end, k - first, peak);
    }
    Episodes(
        i, FindingKind::HighJitter, merger.episodes(), [](const Episode& e) { return e.peak; },
        [](const Episode&, const FindingThresholds&) { return Severity::Warning; },
        [](const Episode& e, const Leg& l, const FindingThresholds& t) {
          return JitterText(e.peak, e.end - e.start, l, t);
        });
  }

  void Clipping(int i) {
    EpisodeMerger merger(thresholds_.episodeGapSeconds);
    for (const ClippingEpisode& episode : LegAt(i).heard->clipping) {
      // No peak is passed, as the samples go in as the sum to be added up over merged runs. The
      // loop below copies that total to the peak, which is what the finding carries.
      merger.Add(episode.start, episode.start + episode.seconds, episode.runs, 0.0, static_cast<double>(episode.samples));
    }
    std::vector<Episode> merged = merger.episodes();
    for (Episode& episode : merged) {
      episode.peak = episode.sum;  // the clipped samples
    }
    Episodes(
        i, FindingKind::Clipping, merged, [](const Episode& e) { return e.sum; },
        [](const Episode&, const FindingThresholds&) { return Severity::Warning; },
        [](const Episode& e, const Leg&, const FindingThresholds&) {
          return Count(e.count, "clipped run", "clipped runs") + " (" +
                 Count(static_cast<std::uint64_t>(e.sum), "sample", "samples") + " at full scale) over " +
                 Format("%.2f s", e.end - e.start);
        });
  }

  void LowLevel(int i) {
    const Leg& leg = LegAt(i);
    const MonitoredAudio& audio = *leg.heard;
    // Written as a negated "less than" so that a level that is not a number also returns here. The
    // test for no speech must come before front() below.
    if (audio.activeSeconds < thresholds_.lowLevelSpeechSeconds || !(audio.activeLevelDb < thresholds_.lowLevelDb) ||
        audio.speech.empty()) {
      return;
    }
    const double start = audio.speech.front().start;
    // Lasts from the first speech to the end of the audio, pauses included; the seconds of actual
    // speech are in the text only.
    Add(FindingKind::LowLevel, Severity::Warning, i, leg.offset + start, audio.seconds - start,
        "speech at " + Format("%.1f dBov", audio.activeLevelDb) + " (below " + Format("%.0f dBov", thresholds_.lowLevelDb) +
            ") over " + Seconds(audio.activeSeconds) + " of speech");
  }

  void HeardTones(int i) {
    const Leg& leg = LegAt(i);
    // Starts are counted within the leg's audio, hence the offset on each. Digits refused by the
    // detector are listed with the reason, so that a key missing from the list can be explained.
    for (const InBandDigit& digit : leg.heard->digits) {
      Add(FindingKind::Dtmf, Severity::Info, i, leg.offset + digit.start, digit.seconds,
          std::string("'") + digit.digit + "' as an in-band tone (" + Milliseconds(digit.seconds) + ")");
    }
    for (const RejectedDigit& digit : leg.heard->rejectedDigits) {
      Add(FindingKind::DtmfRejected, Severity::Info, i, leg.offset + digit.start, digit.seconds,
          std::string("a tone pair like '") + digit.digit + "' not taken as a digit: " + digit.why);
    }
    for (const HeardTone& tone : leg.heard->tones) {
      Add(FindingKind::Tone, Severity::Info, i, leg.offset + tone.start, tone.seconds,
          std::string(ToneKindName(tone.kind)) + (tone.detail.empty() ? "" : " (" + tone.detail + ")") + " for " +
              Seconds(tone.seconds));
    }
  }

  void Events(int i) {
    const Leg& leg = LegAt(i);
    // Taken from the packets and not the audio, so a leg that could not be decoded still shows its
    // keys. The digits get no length here, the tone events do.
    for (const RtpDigit& digit : leg.receive->timeline.digits) {
      Add(FindingKind::Dtmf, Severity::Info, i, leg.offset + digit.at, 0.0,
          std::string("'") + digit.digit + "' as an RFC 4733 event");
    }
    for (const RtpToneEvent& event : leg.receive->timeline.toneEvents) {
      Add(FindingKind::Tone, Severity::Info, i, leg.offset + event.at, event.seconds,
          std::string(TelephoneEventName(event.event)) + " as an RFC 4733 event (" + Seconds(event.seconds) + ")");
    }
  }

  void Quality(int i) {
    const Leg& leg = LegAt(i);
    const CodecImpairment codec = ImpairmentOf(leg);
    if (codec.name.empty()) {
      return;  // a codec the model has no figures for
    }
    const ReceiveFigures& rtp = *leg.receive;
    // Capped at the packets expected, so the loss can't pass 100 percent. With 1000 expected, 15
    // lost and 5 late, 20 are missing, or 2 percent.
    const std::uint64_t missing = std::min(rtp.expected, rtp.lost + rtp.late);
    std::uint64_t bursts = 0;
    for (const RtpDropout& dropout : rtp.timeline.dropouts) {
      bursts += dropout.packets > dropout.cameLate ? 1 : 0;  // a run of late packets alone is lost none
    }
    const double loss = rtp.expected == 0 ? 0.0 : 100.0 * static_cast<double>(missing) / static_cast<double>(rtp.expected);
    // A setting of 0 or more is used as it is; a negative one asks for an estimate of twice the
    // mean jitter, but at least one packet. With 20 ms packets, a mean of 3 ms gives 20 ms, and a
    // mean of 35 ms gives 70 if the largest buffer allows it. The inner max keeps the upper bound
    // from falling below the lower, which std::clamp requires.
    const double buffer = thresholds_.jitterBufferMs >= 0.0 ? thresholds_.jitterBufferMs
                                                            : std::clamp(2.0 * rtp.jitterMeanMs, rtp.packetMs,
                                                                         std::max(rtp.packetMs, thresholds_.largestBufferMs));
    const RoundTrip trip = RoundTripOf(call_, i);
    // Half a measured round trip stands for one direction: 100 ms gives 50. Otherwise the assumed
    // network delay is used, and the text says that it is assumed.
    const double network = trip.ms >= 0.0 ? trip.ms / 2.0 : thresholds_.networkDelayMs;
    const double delay = OneWayDelayMs(rtp.packetMs, buffer, network);
    const QualityEstimate q = EstimateQuality(codec, loss, BurstRatio(rtp.expected, missing, bursts), delay);
    const std::string parts = Format("%.0f ms packet + ", rtp.packetMs) + Format("%.0f ms buffer", buffer);
    const std::string delayAccount =
        trip.ms >= 0.0
            ? "one-way delay " + Format("%.0f ms", q.delayMs) + " (half the " + trip.how + " + " + parts + ")"
            : "one-way delay " + Format("%.0f ms", q.delayMs) + " assumed, no RTCP (" + parts +
                  (network > 0.0 ? Format(" + %.0f ms network", network) : "") + ")";
    std::string text = "R " + Format("%.1f", q.r) + ", MOS-CQE " + Format("%.2f", q.mos) + " (" + codec.name + "; " +
                       Format("%.1f %%", q.lossPercent) + " lost or late, BurstR " + Format("%.2f", q.burstRatio) +
                       "; " + delayAccount + ")";
    // The same loss spread at random is given for comparison, which shows how much of the rating
    // is due to bursts. Without loss there is nothing to compare.
    if (missing != 0) {
      text += "; as random loss: R " + Format("%.1f", q.randomR) + ", MOS-CQE " + Format("%.2f", q.randomMos);
    }
    // The fault limit is tested first, so it has to be the lower of the two; otherwise no leg
    // would get a warning.
    const Severity severity = q.r < thresholds_.faultR ? Severity::Fault
                              : q.r < thresholds_.warningR ? Severity::Warning
                                                           : Severity::Info;
    Finding& f = Add(FindingKind::Quality, severity, i, leg.offset, LegSpan(call_, leg).seconds(), text);
    f.quality = q;
  }

  const Call& call_;
  const FindingThresholds& thresholds_;
  const CallAxis axis_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CallFindings(const Call& call, const FindingThresholds& thresholds) {
  return Collector(call, thresholds).Collect();
}

// Finding texts are worded to follow a leg's name, as in "sent no packets for 5.0 s". A finding of
// the whole call, or one whose leg this call does not have, is written without a name.
std::string FindingLine(const Finding& finding, const Call& call) {
  std::string line = ClockTime(finding.at) + " " + FindingKindName(finding.kind) + ": ";
  if (finding.leg >= 0 && static_cast<std::size_t>(finding.leg) < call.legs.size()) {
    line += call.legs[static_cast<std::size_t>(finding.leg)].Subject() + " ";
  }
  return line + finding.text;
}
