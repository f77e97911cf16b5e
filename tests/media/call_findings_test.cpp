// The findings of a call from its legs' monitors and RTP figures: one-way
// audio, silence, clipping, loss and late bursts, jitter, level, both
// kinds of DTMF and the quality estimate, on the call's one time axis.
#include "media/quality/call_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/capture/display_text.h"
#include "media/quality/leg_monitor.h"
#include "media/rtp/capture_stream.h"
#include "support/signals.h"

namespace {

const std::vector<std::string> kNames = {"caller → callee", "callee → caller"};

// A leg as a table row: its name, its offset on the call's axis, and what
// its monitor and its RTP figures gave (null: none).
struct TestLeg {
  std::string name;
  double offset = 0.0;
  const MonitoredAudio* audio = nullptr;
  const ReceiveFigures* rtp = nullptr;
};

Call CallOf(const std::vector<TestLeg>& legs) {
  Call call;
  for (const TestLeg& row : legs) {
    Leg leg;
    leg.name = row.name;
    leg.offset = row.offset;
    if (row.audio != nullptr) {
      leg.heard = *row.audio;
    }
    if (row.rtp != nullptr) {
      leg.receive = *row.rtp;
    }
    call.legs.push_back(leg);
  }
  return call;
}

std::vector<Finding> FindingsOf(const std::vector<TestLeg>& legs,
                                const FindingThresholds& thresholds = FindingThresholds()) {
  return CallFindings(CallOf(legs), thresholds);
}

// A finding's line in a call of legs named `names`.
std::string FindingLine(const Finding& finding, const std::vector<std::string>& names) {
  std::vector<TestLeg> legs;
  for (const std::string& name : names) {
    legs.push_back(TestLeg{name});
  }
  return FindingLine(finding, CallOf(legs));
}

std::vector<std::string> Lines(const std::vector<Finding>& findings, FindingKind kind) {
  std::vector<std::string> lines;
  for (const Finding& f : findings) {
    if (f.kind == kind) {
      lines.push_back(FindingLine(f, kNames));
    }
  }
  return lines;
}

// A leg that spoke in spurts over `seconds`, every other second.
MonitoredAudio Talking(double seconds) {
  MonitoredAudio audio;
  audio.seconds = seconds;
  audio.activeDb = -45.0;
  for (double t = 0.0; t + 1.0 <= seconds; t += 2.0) {
    audio.speech.push_back(TalkSpurt{t, 1.0});
  }
  audio.activeSeconds = static_cast<double>(audio.speech.size());
  audio.activeLevelDb = -24.0;
  return audio;
}

MonitoredAudio Silent(double seconds, bool digital) {
  MonitoredAudio audio;
  audio.seconds = seconds;
  audio.activeDb = -45.0;
  audio.silences.push_back(SilenceStretch{0.0, seconds, digital});
  return audio;
}

ReceiveFigures Packets(std::uint64_t count) {
  ReceiveFigures rtp;
  rtp.packets = count;
  rtp.expected = count;
  rtp.timeline.seconds = static_cast<double>(count) * 0.02;
  return rtp;
}

TEST(CallFindings, ACalleeThatNeverSendsIsOneWayForTheCall) {
  const MonitoredAudio caller = Talking(30.0);
  const ReceiveFigures callerRtp = Packets(1500);
  const ReceiveFigures calleeRtp;  // no packets
  std::vector<TestLeg> legs = {{kNames[0], 2.0, &caller, &callerRtp}, {kNames[1], 0.0, nullptr, &calleeRtp}};
  const std::vector<Finding> findings = FindingsOf(legs);
  const std::vector<std::string> lines = Lines(findings, FindingKind::OneWayAudio);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ("0:02.0 one-way audio: callee → caller sent no packets while caller → callee sent 1500 packets", lines[0]);
  const auto oneWay = std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.kind == FindingKind::OneWayAudio; });
  EXPECT_EQ(1, oneWay->leg);
  EXPECT_DOUBLE_EQ(30.0, oneWay->seconds);
  // The caller's two streams (its media moved): still one finding of the callee.
  legs.insert(legs.begin() + 1, TestLeg{kNames[0], 20.0, nullptr, &callerRtp});
  const std::vector<Finding> moved = FindingsOf(legs);
  ASSERT_EQ(1, std::count_if(moved.begin(), moved.end(), [](const Finding& f) { return f.kind == FindingKind::OneWayAudio; }));
  EXPECT_EQ(2, std::find_if(moved.begin(), moved.end(), [](const Finding& f) { return f.kind == FindingKind::OneWayAudio; })->leg);
  // Neither sending is the call's finding.
  const ReceiveFigures none;
  const std::vector<Finding> nothing = FindingsOf({{kNames[0], 0.0, nullptr, &none}, {kNames[1], 0.0, nullptr, &none}});
  ASSERT_EQ(1u, nothing.size());
  EXPECT_EQ(-1, nothing[0].leg);
  EXPECT_EQ("0:00.0 one-way audio: neither direction carried audio", FindingLine(nothing[0], kNames));
}

TEST(CallFindings, ALegSilentWhileTheOtherSpeaks) {
  struct Case {
    double talking;  // the caller's speech: a spurt every other second of this long
    double silence;
    bool digital;
    double offset;  // of the silent leg
    const char* line;
  };
  for (const Case c : {
           Case{80.0, 41.0, true, 0.0, "0:00.0 one-way audio: callee → caller silent for 41.0 s (digital silence) while caller → callee speaks (21.0 s of speech)"},
           Case{80.0, 41.0, false, 12.3, "0:12.3 one-way audio: callee → caller silent for 41.0 s while caller → callee speaks (20.7 s of speech)"},
           Case{80.0, 10.0, true, 0.0, "0:00.0 one-way audio: callee → caller silent for 10.0 s (digital silence) while caller → callee speaks (5.0 s of speech)"},
           Case{80.0, 8.0, true, 0.0, nullptr},  // shorter than the threshold
           // The other leg speaking a quarter of the silence, and less.
           Case{9.0, 20.0, false, 0.0, "0:00.0 one-way audio: callee → caller silent for 20.0 s while caller → callee speaks (5.0 s of speech)"},
           Case{7.0, 20.0, false, 0.0, nullptr},
       }) {
    const MonitoredAudio caller = Talking(c.talking);
    const MonitoredAudio callee = Silent(c.silence, c.digital);
    std::vector<TestLeg> legs = {{kNames[0], 0.0, &caller, nullptr}, {kNames[1], c.offset, &callee, nullptr}};
    const std::vector<std::string> lines = Lines(FindingsOf(legs), FindingKind::OneWayAudio);
    if (c.line == nullptr) {
      EXPECT_TRUE(lines.empty()) << c.talking << " " << c.silence;
    } else {
      ASSERT_EQ(1u, lines.size());
      EXPECT_EQ(c.line, lines[0]);
    }
  }
  // Both silent together is no one-way audio.
  const MonitoredAudio a = Silent(30.0, false);
  const MonitoredAudio b = Silent(30.0, true);
  EXPECT_TRUE(Lines(FindingsOf({{kNames[0], 0.0, &a, nullptr}, {kNames[1], 0.0, &b, nullptr}}), FindingKind::OneWayAudio).empty());
}

TEST(CallFindings, FromTheMonitorsOfACallWithASilentCallee) {
  // The caller speaks (the speech fixture three times over, 16-bit); the
  // callee's mu-law bytes are all 0xFF, digital silence.
  const std::vector<std::int16_t> speech = testing_support::Speech();
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 3; ++i) {
    samples.insert(samples.end(), speech.begin(), speech.end());
  }
  const std::vector<std::uint8_t> bytes = testing_support::LittleEndianBytes(samples);
  LegMonitor caller(false, 8000, 32767);
  for (std::size_t i = 0; i < bytes.size(); i += 321) {
    caller.Add(bytes.data() + i, std::min<std::size_t>(321, bytes.size() - i));
  }
  caller.Finish();
  const std::vector<std::uint8_t> idle(samples.size(), 0xFF);
  LegMonitor callee(true, 8000, 32256);
  callee.Add(idle.data(), idle.size());
  callee.Finish();
  const double seconds = static_cast<double>(samples.size()) / 8000.0;
  const std::vector<Finding> findings =
      FindingsOf({{kNames[0], 0.0, &caller.audio(), nullptr}, {kNames[1], 0.5, &callee.audio(), nullptr}});
  const auto oneWay = std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.kind == FindingKind::OneWayAudio; });
  ASSERT_NE(findings.end(), oneWay);
  EXPECT_EQ(1, oneWay->leg);
  EXPECT_DOUBLE_EQ(0.5, oneWay->at);
  EXPECT_DOUBLE_EQ(seconds, oneWay->seconds);
  EXPECT_NE(std::string::npos, FindingLine(*oneWay, kNames).find("0:00.5 one-way audio: callee → caller silent for 17.1 s (digital silence) while caller → callee speaks"));
  EXPECT_EQ(1u, Lines(findings, FindingKind::DeadAir).size());
  EXPECT_TRUE(Lines(findings, FindingKind::LowLevel).empty());
  EXPECT_TRUE(Lines(findings, FindingKind::Clipping).empty());
  EXPECT_TRUE(Lines(findings, FindingKind::Dtmf).empty());
}

TEST(CallFindings, SilencesAtOrAboveTheThreshold) {
  MonitoredAudio leg = Talking(60.0);
  leg.silences = {{10.0, 4.9, true}, {20.0, 6.0, true}, {30.0, 5.0, true}, {40.5, 12.25, false}};
  const std::vector<std::string> lines = Lines(FindingsOf({{kNames[0], 1.0, &leg, nullptr}}), FindingKind::DeadAir);
  EXPECT_EQ((std::vector<std::string>{"0:21.0 silence: caller → callee digital silence for 6.0 s",
                                      "0:31.0 silence: caller → callee digital silence for 5.0 s",
                                      "0:41.5 silence: caller → callee near-silence for 12.2 s (below -45 dBov)"}),
            lines);
}

TEST(CallFindings, ClippingWithItsTime) {
  MonitoredAudio leg = Talking(20.0);
  leg.clipping = {{7.25, 0.5, 100, 1400}};
  const std::vector<std::string> lines = Lines(FindingsOf({{kNames[0], 0.0, &leg, nullptr}}), FindingKind::Clipping);
  EXPECT_EQ((std::vector<std::string>{"0:07.3 clipping: caller → callee 100 clipped runs (1400 samples at full scale) over 0.50 s"}),
            lines);
}

TEST(CallFindings, LossAndLateBurstsFromTheTimeline) {
  ReceiveFigures rtp = Packets(1000);
  rtp.lost = 4;
  rtp.late = 3;
  rtp.timeline.dropouts = {{1.0, 0.06, 3}, {2.0, 0.02, 1}, {5.0, 0.04, 2}, {9.5, 0.0, 3}};
  rtp.timeline.latePerSecond = {0, 2, 1, 0, 1, 0, 2, 0};
  std::vector<TestLeg> legs = {{kNames[0], 0.0, nullptr, &rtp}};
  const std::vector<Finding> findings = FindingsOf(legs);
  EXPECT_EQ((std::vector<std::string>{"0:01.0 loss: caller → callee 3 packets missing in a row (60 ms of audio)",
                                      "0:05.0 loss: caller → callee 2 packets missing in a row (40 ms of audio)",
                                      "0:09.5 loss: caller → callee 3 packets missing in a row (0 ms of audio)"}),
            Lines(findings, FindingKind::Loss));
  EXPECT_EQ((std::vector<std::string>{"0:01.0 late packets: caller → callee 3 packets came too late to be played, within 2.0 s",
                                      "0:06.0 late packets: caller → callee 2 packets came too late to be played, within 1.0 s"}),
            Lines(findings, FindingKind::Late));
}

TEST(CallFindings, HighJitterStretches) {
  ReceiveFigures rtp = Packets(500);
  rtp.jitterMeanMs = 12.0;
  rtp.jitterMaxMs = 48.2;
  rtp.timeline.jitter = {{0.0, 2.0}, {1.0, 31.0}, {2.0, 48.2}, {3.0, 10.0}, {5.0, 30.0}, {6.0, 29.9}, {8.0, 35.0}};
  std::vector<TestLeg> legs = {{kNames[0], 0.0, nullptr, &rtp}};
  const std::vector<Finding> findings = FindingsOf(legs);
  EXPECT_EQ((std::vector<std::string>{"0:01.0 high jitter: caller → callee jitter up to 48.2 ms (threshold 30 ms, mean 12.0 ms)",
                                      "0:05.0 high jitter: caller → callee jitter up to 30.0 ms (threshold 30 ms, mean 12.0 ms)",
                                      "0:08.0 high jitter: caller → callee jitter up to 35.0 ms (threshold 30 ms, mean 12.0 ms)"}),
            Lines(findings, FindingKind::HighJitter));
  const auto first = std::find_if(findings.begin(), findings.end(), [](const Finding& f) { return f.kind == FindingKind::HighJitter; });
  EXPECT_DOUBLE_EQ(2.0, first->seconds);
  // Without a timeline's points, the stream's largest estimate.
  rtp.timeline.jitter.clear();
  EXPECT_EQ(1u, Lines(FindingsOf(legs), FindingKind::HighJitter).size());
  rtp.jitterMaxMs = 30.0;
  EXPECT_EQ(1u, Lines(FindingsOf(legs), FindingKind::HighJitter).size());
  rtp.jitterMaxMs = 29.9;
  EXPECT_TRUE(Lines(FindingsOf(legs), FindingKind::HighJitter).empty());
}

TEST(CallFindings, LowLevelSpeech) {
  struct Case {
    double activeSeconds;
    double levelDb;
    const char* line;  // null: none
  };
  for (const Case c : {
           Case{10.0, -41.26, "0:00.0 low level: caller → callee speech at -41.3 dBov (below -35 dBov) over 10.0 s of speech"},
           Case{2.0, -41.26, "0:00.0 low level: caller → callee speech at -41.3 dBov (below -35 dBov) over 2.0 s of speech"},
           Case{1.0, -41.26, nullptr},  // too little speech to judge
           Case{10.0, -35.0, nullptr},  // at the threshold is not below it
           Case{10.0, -24.0, nullptr},
       }) {
    MonitoredAudio leg = Talking(20.0);
    leg.activeSeconds = c.activeSeconds;
    leg.activeLevelDb = c.levelDb;
    const std::vector<std::string> lines = Lines(FindingsOf({{kNames[0], 0.0, &leg, nullptr}}), FindingKind::LowLevel);
    EXPECT_EQ(c.line == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.line}, lines)
        << c.activeSeconds << " s at " << c.levelDb;
  }
}

TEST(CallFindings, BothKindsOfDtmfListedInTimeOrder) {
  MonitoredAudio caller = Talking(10.0);
  caller.digits = {{'5', 3.0, 0.09}};
  ReceiveFigures rtp = Packets(500);
  rtp.timeline.digits = {{2.5, '7'}, {4.0, '#'}};
  std::vector<TestLeg> legs = {{kNames[0], 0.0, &caller, &rtp}};
  EXPECT_EQ((std::vector<std::string>{"0:02.5 DTMF: caller → callee '7' as an RFC 4733 event",
                                      "0:03.0 DTMF: caller → callee '5' as an in-band tone (90 ms)",
                                      "0:04.0 DTMF: caller → callee '#' as an RFC 4733 event"}),
            Lines(FindingsOf(legs), FindingKind::Dtmf));
}

TEST(CallFindings, QualityPerLegIsTheEModels) {
  // 10 of 1000 packets missing one at a time (random; 6 lost and 4 late),
  // and 10 in two runs of 5 (bursty); jitter at most 20 ms, so a 40 ms
  // buffer and Ta = 60 ms.
  ReceiveFigures random = Packets(1000);
  random.lost = 6;
  random.late = 4;
  random.jitterMaxMs = 20.0;
  for (int i = 0; i < 10; ++i) {
    random.timeline.dropouts.push_back({1.0 + i, 0.02, 1});
  }
  ReceiveFigures bursty = random;
  bursty.timeline.dropouts = {{3.0, 0.1, 5}, {12.0, 0.1, 5}};
  std::vector<TestLeg> legs = {{kNames[0], 0.0, nullptr, &random}, {kNames[1], 0.0, nullptr, &bursty}};
  const std::vector<Finding> findings = FindingsOf(legs);
  const std::vector<std::string> lines = Lines(findings, FindingKind::Quality);
  ASSERT_EQ(2u, lines.size());
  // BurstR 1 / (10 / 990 + 10 / 10) = 0.99 and 1 / (2 / 990 + 2 / 10) =
  // 4.95; Ie,eff = 95 / (1 / BurstR + 25.1): 3.638 and 3.755; with Id of
  // 60 ms, R 87.89 and 87.77.
  const QualityEstimate r = EstimateQuality(G711WithConcealment(), 1.0, BurstRatio(1000, 10, 10), 60.0);
  const QualityEstimate b = EstimateQuality(G711WithConcealment(), 1.0, BurstRatio(1000, 10, 2), 60.0);
  EXPECT_NEAR(0.99, r.burstRatio, 1e-9);
  EXPECT_NEAR(4.95, b.burstRatio, 0.001);
  EXPECT_NEAR(87.89, r.r, 0.01);
  EXPECT_NEAR(87.77, b.r, 0.01);
  EXPECT_EQ(b.randomR, r.randomR);
  const auto line = [](const QualityEstimate& q, const char* leg) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "0:00.0 quality: %s R %.1f, MOS-CQE %.2f (G.711 with concealment; 1.0 %% lost or late, "
                  "BurstR %.2f; one-way delay 60 ms); as random loss: R %.1f, MOS-CQE %.2f",
                  leg, q.r, q.mos, q.burstRatio, q.randomR, q.randomMos);
    return std::string(text);
  };
  EXPECT_EQ(line(r, "caller → callee"), lines[0]);
  EXPECT_EQ(line(b, "callee → caller"), lines[1]);
  // A loss-free leg says no "random" rating; a given jitter buffer is taken.
  FindingThresholds thresholds;
  thresholds.jitterBufferMs = 100.0;
  const ReceiveFigures clean = Packets(1000);
  const std::vector<std::string> alone = Lines(FindingsOf({{kNames[0], 0.0, nullptr, &clean}}, thresholds), FindingKind::Quality);
  ASSERT_EQ(1u, alone.size());
  EXPECT_EQ(line(EstimateQuality(G711WithConcealment(), 0.0, 1.0, 120.0), "caller → callee").substr(0, 28), alone[0].substr(0, 28));
  EXPECT_NE(std::string::npos, alone[0].find("0.0 % lost or late, BurstR 1.00; one-way delay 120 ms)"));
  EXPECT_EQ(std::string::npos, alone[0].find("random"));
}

TEST(CallFindings, FiguresOfACaptureStream) {
  // Ten packets sent 20 ms apart, the fifth lost and one sent twice.
  CaptureStream stream;
  for (const int sequence : {1, 2, 3, 4, 6, 7, 7, 8, 9, 10}) {
    stream.statistics.Arrived(static_cast<std::uint16_t>(sequence), static_cast<std::uint32_t>(sequence * 160),
                              sequence * 0.02);
  }
  stream.late = 1;
  RtpTimeline timeline;
  timeline.seconds = 0.2;
  timeline.dropouts = {{0.08, 0.02, 1}};
  const ReceiveFigures figures = FiguresOf(stream, timeline);
  EXPECT_EQ(10u, figures.packets);
  EXPECT_EQ(10u, figures.expected);
  EXPECT_EQ(1u, figures.lost);
  EXPECT_EQ(1u, figures.late);
  EXPECT_EQ(1u, figures.duplicated);
  EXPECT_EQ(1u, figures.timeline.dropouts.size());
  EXPECT_DOUBLE_EQ(stream.statistics.jitterMaxMs(), figures.jitterMaxMs);
}

TEST(CallFindings, OrderedByTimeOnTheCallsAxis) {
  MonitoredAudio caller = Talking(30.0);
  caller.clipping = {{20.0, 0.1, 3, 9}};
  MonitoredAudio callee = Talking(30.0);
  callee.clipping = {{2.0, 0.1, 3, 9}};  // 12 s on the call's axis
  callee.digits = {{'1', 1.0, 0.05}};    // 11 s
  std::vector<TestLeg> legs = {{kNames[0], 0.0, &caller, nullptr}, {kNames[1], 10.0, &callee, nullptr}};
  const std::vector<Finding> findings = FindingsOf(legs);
  ASSERT_EQ(3u, findings.size());
  EXPECT_EQ("0:11.0 DTMF: callee → caller '1' as an in-band tone (50 ms)", FindingLine(findings[0], kNames));
  EXPECT_DOUBLE_EQ(12.0, findings[1].at);
  EXPECT_EQ(1, findings[1].leg);
  EXPECT_DOUBLE_EQ(20.0, findings[2].at);
  EXPECT_EQ(0, findings[2].leg);
}

TEST(CallFindings, ClockTimes) {
  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case c : {Case{0.0, "0:00.0"}, Case{12.34, "0:12.3"}, Case{59.96, "1:00.0"}, Case{754.0, "12:34.0"},
                       Case{3725.25, "1:02:05.3"}, Case{-1.0, "0:00.0"}}) {
    EXPECT_EQ(c.text, ClockTime(c.seconds)) << c.seconds;
  }
}

}  // namespace
