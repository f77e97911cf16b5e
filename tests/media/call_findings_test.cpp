// The findings of a call from its legs' monitors, RTP figures and
// signalling: one-way audio only where a direction is broken, dead air,
// holds, NAT, episodes of loss, late packets, jitter and clipping, level,
// tones and DTMF, the quality estimate and its delay, each with its
// severity, and the call's verdict.
#include "media/quality/call_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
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
  int side = -1;  // below 0: the row's place, 0 or 1
};

Call CallOf(const std::vector<TestLeg>& legs) {
  Call call;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const TestLeg& row = legs[i];
    Leg leg;
    leg.name = row.name;
    leg.side = row.side >= 0 ? row.side : static_cast<int>(std::min<std::size_t>(i, 1));
    leg.offset = row.offset;
    if (row.audio != nullptr) {
      leg.heard = *row.audio;
      call.seconds = std::max(call.seconds, row.offset + row.audio->seconds);
    }
    if (row.rtp != nullptr) {
      leg.receive = *row.rtp;
      call.seconds = std::max(call.seconds, row.offset + row.rtp->timeline.seconds);
    }
    call.legs.push_back(leg);
  }
  return call;
}

// The call signalled: answered at `answer` on its axis, ended at `end`.
Call Signalled(Call call, double answer, double end) {
  SipDialog dialog;
  dialog.state = "answered";
  SipEvent invite;
  invite.what = "INVITE";
  dialog.events.push_back(invite);
  dialog.answer = answer;
  call.dialog = dialog;
  call.end = end;
  call.seconds = std::max(call.seconds, end);
  return call;
}

std::vector<Finding> FindingsOf(const std::vector<TestLeg>& legs,
                                const FindingThresholds& thresholds = FindingThresholds()) {
  return CallFindings(CallOf(legs), thresholds);
}

std::string LineOf(const Finding& finding) { return FindingLine(finding, CallOf({{kNames[0]}, {kNames[1]}})); }

std::vector<std::string> Lines(const std::vector<Finding>& findings, FindingKind kind) {
  std::vector<std::string> lines;
  for (const Finding& f : findings) {
    if (f.kind == kind) {
      lines.push_back(LineOf(f));
    }
  }
  return lines;
}

std::vector<Finding> OfKind(const std::vector<Finding>& findings, FindingKind kind) {
  std::vector<Finding> found;
  std::copy_if(findings.begin(), findings.end(), std::back_inserter(found), [&](const Finding& f) { return f.kind == kind; });
  return found;
}

// A leg that spoke in spurts of `spurt` seconds, one every `every`, from
// `from` to `to` of its `seconds`.
MonitoredAudio Talking(double seconds, double from = 0.0, double to = -1.0, double spurt = 1.0, double every = 2.0) {
  MonitoredAudio audio;
  audio.seconds = seconds;
  audio.activeDb = -45.0;
  to = to < 0.0 ? seconds : to;
  for (double t = from; t + spurt <= to; t += every) {
    audio.speech.push_back(TalkSpurt{t, spurt});
    audio.activeSeconds += spurt;
  }
  audio.activeLevelDb = -24.0;
  return audio;
}

// Speech of its own where the other's is silent: the two talk in turns.
MonitoredAudio Answering(double seconds) {
  MonitoredAudio audio = Talking(seconds);
  for (TalkSpurt& spurt : audio.speech) {
    spurt.start += 1.0;
  }
  return audio;
}

MonitoredAudio Silent(double seconds, bool digital, double from = 0.0) {
  MonitoredAudio audio;
  audio.seconds = seconds;
  audio.activeDb = -45.0;
  audio.silences.push_back(SilenceStretch{from, seconds - from, digital});
  return audio;
}

ReceiveFigures Packets(std::uint64_t count) {
  ReceiveFigures rtp;
  rtp.packets = count;
  rtp.expected = count;
  rtp.timeline.seconds = static_cast<double>(count) * 0.02;
  return rtp;
}

Endpoint Address(const char* ip, std::uint16_t port) {
  Endpoint endpoint;
  inet_pton(AF_INET, ip, endpoint.address);
  endpoint.port = port;
  return endpoint;
}

TEST(CallFindings, ADirectionWithoutPacketsWhileTheOtherSends) {
  const MonitoredAudio caller = Talking(30.0);
  const ReceiveFigures callerRtp = Packets(1500);
  const ReceiveFigures none;
  // The whole call: one finding, over the other's span.
  std::vector<TestLeg> legs = {{kNames[0], 2.0, &caller, &callerRtp}, {kNames[1], 0.0, nullptr, &none}};
  std::vector<Finding> oneWay = OfKind(FindingsOf(legs), FindingKind::OneWayAudio);
  ASSERT_EQ(1u, oneWay.size());
  EXPECT_EQ("0:02.0 one-way audio: callee → caller sent no packets while caller → callee sent 1500 packets",
            LineOf(oneWay[0]));
  EXPECT_EQ(1, oneWay[0].leg);
  EXPECT_EQ(Severity::Fault, oneWay[0].severity);
  EXPECT_DOUBLE_EQ(30.0, oneWay[0].seconds);
  // The caller's media moved to a second stream: still one finding.
  legs.insert(legs.begin() + 1, TestLeg{kNames[0], 20.0, nullptr, &callerRtp, 0});
  oneWay = OfKind(FindingsOf(legs), FindingKind::OneWayAudio);
  ASSERT_EQ(1u, oneWay.size());
  EXPECT_EQ(2, oneWay[0].leg);
  // Neither sending is the call's finding.
  const std::vector<Finding> nothing = FindingsOf({{kNames[0], 0.0, nullptr, &none}, {kNames[1], 0.0, nullptr, &none}});
  ASSERT_EQ(1u, nothing.size());
  EXPECT_EQ(-1, nothing[0].leg);
  EXPECT_EQ("0:00.0 one-way audio: neither direction carried audio", LineOf(nothing[0]));
  // Held in the middle: the finding covers what is left on either side.
  Call held = Signalled(CallOf({{kNames[0], 0.0, &caller, &callerRtp}, {kNames[1], 0.0, nullptr, &none}}), 0.0, 30.0);
  held.dialog->holds.push_back(HoldSpan{10.0, 20.0, true, "sendonly"});
  oneWay = OfKind(CallFindings(held), FindingKind::OneWayAudio);
  ASSERT_EQ(1u, oneWay.size());
  EXPECT_DOUBLE_EQ(0.0, oneWay[0].at);
  EXPECT_DOUBLE_EQ(20.0, oneWay[0].seconds);
  // A call never answered carried early media at most: nothing is one-way.
  Call ringing = CallOf({{kNames[0], 0.0, &caller, &callerRtp}, {kNames[1], 0.0, nullptr, &none}});
  ringing = Signalled(ringing, -1.0, 30.0);
  ringing.dialog->state = "cancelled";
  EXPECT_TRUE(OfKind(CallFindings(ringing), FindingKind::OneWayAudio).empty());
}

TEST(CallFindings, ADirectionThatStopsSendingWhileTheCallIsUp) {
  struct Case {
    double calleeSeconds;  // its packets' span, from 0; the caller's is 40 s
    double holdFrom;       // below 0: no hold
    const char* line;      // null: none
  };
  for (const Case c : {
           Case{20.0, -1.0, "0:20.0 one-way audio: callee → caller sent no packets for 20.0 s while caller → callee was sending"},
           Case{32.0, -1.0, nullptr},  // 8 s short of the other: under the threshold
           Case{20.0, 20.0, nullptr},  // held from then on
       }) {
    const MonitoredAudio caller = Talking(40.0);
    const MonitoredAudio callee = Answering(c.calleeSeconds);
    Call call = Signalled(CallOf({{kNames[0], 0.0, &caller}, {kNames[1], 0.0, &callee}}), 0.0, 40.0);
    if (c.holdFrom >= 0.0) {
      call.dialog->holds.push_back(HoldSpan{c.holdFrom, -1.0, true, "sendonly"});
    }
    const std::vector<std::string> lines = Lines(CallFindings(call), FindingKind::OneWayAudio);
    EXPECT_EQ(c.line == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.line}, lines) << c.calleeSeconds;
  }
}

TEST(CallFindings, IdleCodesWhileTheOtherSpeaksAreOneWayAListenersQuietIsNot) {
  struct Case {
    double silence;  // the callee's, from 5 s, of a 50 s leg
    bool digital;
    const char* line;
  };
  for (const Case c : {
           Case{41.0, true, "0:09.0 one-way audio: callee → caller digital silence for 41.0 s while caller → callee speaks (20.0 s of speech)"},
           Case{8.0, true, nullptr},    // shorter than the threshold
           Case{41.0, false, nullptr},  // near-silence: a listener during a monologue
       }) {
    const MonitoredAudio caller = Talking(54.0);
    MonitoredAudio callee = Talking(50.0, 0.0, 5.0);
    callee.silences.push_back(SilenceStretch{5.0, c.silence, c.digital});
    const std::vector<Finding> findings = FindingsOf({{kNames[0], 0.0, &caller}, {kNames[1], 4.0, &callee}});
    const std::vector<std::string> lines = Lines(findings, FindingKind::OneWayAudio);
    EXPECT_EQ(c.line == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.line}, lines) << c.silence;
    EXPECT_TRUE(OfKind(findings, FindingKind::DeadAir).empty());
  }
}

// Idle codes the playout put in itself (a sender's comfort noise or
// pause, packets lost) are not the far end's: no one-way audio.
TEST(CallFindings, IdleCodesOfTheSendersOwnSilenceAreNoOneWayAudio) {
  const MonitoredAudio caller = Talking(54.0);
  MonitoredAudio callee = Talking(50.0, 0.0, 5.0);
  callee.silences.push_back(SilenceStretch{5.0, 41.0, true});
  for (const bool lost : {false, true}) {
    ReceiveFigures rtp = Packets(2500);
    if (lost) {
      rtp.timeline.dropouts = {{5.0, 41.0, 2050}};
    } else {
      rtp.timeline.fills = {{5.0, 41.0}};
    }
    const std::vector<Finding> findings = FindingsOf({{kNames[0], 0.0, &caller}, {kNames[1], 4.0, &callee, &rtp}});
    EXPECT_TRUE(OfKind(findings, FindingKind::OneWayAudio).empty()) << lost;
    EXPECT_EQ(lost ? 1u : 0u, OfKind(findings, FindingKind::Loss).size());
  }
}

TEST(CallFindings, ADirectionThatNeverSpokeWhileTheOtherDid) {
  struct Case {
    double calleeSpeech;  // seconds of its speech in the whole call
    double callerEvery;   // the caller's 1 s spurts, one every so often
    bool oneWay;
  };
  for (const Case c : {
           Case{0.0, 2.0, true},    // nothing, the other half the time
           Case{0.3, 2.0, true},    // a cough
           Case{1.2, 2.0, false},   // a few backchannel sounds: listening
           Case{0.0, 10.0, false},  // the other spoke too little to tell
           Case{0.0, 5.0, false},   // 12 s of 60: less than a fair share
       }) {
    const MonitoredAudio caller = Talking(60.0, 0.0, -1.0, 1.0, c.callerEvery);
    MonitoredAudio callee = Silent(60.0, false);
    if (c.calleeSpeech > 0.0) {
      callee.speech = {{20.0, c.calleeSpeech / 2.0}, {40.0, c.calleeSpeech / 2.0}};
    }
    const std::vector<Finding> oneWay = OfKind(FindingsOf({{kNames[0], 0.0, &caller}, {kNames[1], 0.0, &callee}}),
                                               FindingKind::OneWayAudio);
    ASSERT_EQ(c.oneWay ? 1u : 0u, oneWay.size()) << c.calleeSpeech << " " << c.callerEvery;
    if (c.oneWay) {
      EXPECT_EQ(1, oneWay[0].leg);
      EXPECT_EQ("0:00.0 one-way audio: callee → caller no speech in the call while caller → callee spoke for 30.0 s",
                LineOf(oneWay[0]));
    }
  }
}

TEST(CallFindings, FromTheMonitorsOfACallWithAnIdleCallee) {
  // The caller speaks (the speech fixture three times over, 16-bit); the
  // callee's mu-law bytes are all 0xFF, digital silence: one finding.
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
  const std::vector<Finding> findings =
      FindingsOf({{kNames[0], 0.0, &caller.audio(), nullptr}, {kNames[1], 0.5, &callee.audio(), nullptr}});
  const std::vector<Finding> oneWay = OfKind(findings, FindingKind::OneWayAudio);
  ASSERT_EQ(1u, oneWay.size());
  EXPECT_EQ(1, oneWay[0].leg);
  EXPECT_DOUBLE_EQ(0.5, oneWay[0].at);
  EXPECT_NE(std::string::npos, LineOf(oneWay[0]).find("0:00.5 one-way audio: callee → caller digital silence for 17.1 s while caller → callee speaks"));
  for (const FindingKind kind : {FindingKind::DeadAir, FindingKind::LowLevel, FindingKind::Clipping, FindingKind::Dtmf,
                                 FindingKind::Tone, FindingKind::DtmfRejected}) {
    EXPECT_TRUE(OfKind(findings, kind).empty()) << FindingKindName(kind);
  }
}

TEST(CallFindings, DeadAirWhenNeitherSpeaksWhileUpAndNotHeld) {
  struct Case {
    double quiet;     // both quiet from 20 s for this long
    double holdFrom;  // below 0: no hold
    const char* line;
  };
  for (const Case c : {
           Case{15.0, -1.0, "0:20.0 dead air: neither direction spoke for 15.0 s"},
           Case{8.0, -1.0, nullptr},
           Case{15.0, 19.0, nullptr},
       }) {
    MonitoredAudio caller = Talking(60.0);
    MonitoredAudio callee = Answering(60.0);
    for (MonitoredAudio* audio : {&caller, &callee}) {
      std::vector<TalkSpurt> kept;
      std::copy_if(audio->speech.begin(), audio->speech.end(), std::back_inserter(kept), [&](const TalkSpurt& s) {
        return s.start + s.seconds <= 20.0 || s.start >= 20.0 + c.quiet;
      });
      audio->speech = kept;
    }
    Call call = Signalled(CallOf({{kNames[0], 0.0, &caller}, {kNames[1], 0.0, &callee}}), 0.0, 60.0);
    if (c.holdFrom >= 0.0) {
      call.dialog->holds.push_back(HoldSpan{c.holdFrom, c.holdFrom + 20.0, false, "inactive"});
    }
    const std::vector<Finding> findings = CallFindings(call);
    const std::vector<Finding> dead = OfKind(findings, FindingKind::DeadAir);
    ASSERT_EQ(c.line == nullptr ? 0u : 1u, dead.size()) << c.quiet;
    if (c.line != nullptr) {
      EXPECT_EQ(c.line, LineOf(dead[0]));
      EXPECT_EQ(-1, dead[0].leg);
      EXPECT_EQ(Severity::Warning, dead[0].severity);
    }
    EXPECT_TRUE(OfKind(findings, FindingKind::OneWayAudio).empty());
  }
  // A side of two legs is quiet only where both are: its silent second
  // stream is no dead air while its first speaks.
  const MonitoredAudio caller = Talking(60.0);
  const MonitoredAudio quiet = Silent(60.0, false);
  MonitoredAudio callee = Answering(60.0);  // listening from 20 s to 40 s
  callee.speech.erase(std::remove_if(callee.speech.begin(), callee.speech.end(),
                                     [](const TalkSpurt& s) { return s.start >= 20.0 && s.start < 40.0; }),
                      callee.speech.end());
  EXPECT_TRUE(OfKind(FindingsOf({{kNames[0], 0.0, &caller}, {kNames[0], 0.0, &quiet, nullptr, 0}, {kNames[1], 0.0, &callee}}),
                     FindingKind::DeadAir)
                  .empty());
}

TEST(CallFindings, HoldsAndMediaFromAnotherAddress) {
  const MonitoredAudio caller = Talking(40.0);
  const MonitoredAudio callee = Answering(40.0);
  Call call = Signalled(CallOf({{kNames[0], 0.0, &caller}, {kNames[1], 0.0, &callee}}), 0.0, 40.0);
  // An announcement's early media, answered sendonly, is no hold.
  call.dialog->answer = 2.0;
  call.dialog->holds = {{0.5, 1.5, false, "sendonly"}, {10.0, 25.0, false, "sendonly"}, {30.0, -1.0, true, "0.0.0.0"}};
  call.dialog->caller.media = {Address("10.0.0.1", 40000)};
  call.dialog->callee.media = {Address("192.168.77.20", 50000)};
  for (Leg& leg : call.legs) {
    leg.stream = CaptureStream{};
    leg.stream->last = 40.0;
  }
  // The caller sends from another port than it receives on: no NAT.
  call.legs[0].stream->key = RtpStreamKey{Address("10.0.0.1", 40002), Address("10.0.0.20", 50000), 1};
  call.legs[1].stream->key = RtpStreamKey{Address("10.0.0.20", 50000), Address("10.0.0.1", 40000), 2};
  const std::vector<Finding> findings = CallFindings(call);
  EXPECT_EQ((std::vector<std::string>{"0:10.0 hold: callee → caller held the call (sendonly) for 15.0 s",
                                      "0:30.0 hold: caller → callee held the call (0.0.0.0) to its end, 10.0 s"}),
            Lines(findings, FindingKind::Hold));
  EXPECT_EQ((std::vector<std::string>{
                "0:00.0 NAT: caller → callee media to 10.0.0.20:50000, SDP said 192.168.77.20:50000",
                "0:00.0 NAT: callee → caller media from 10.0.0.20:50000, SDP said 192.168.77.20:50000"}),
            Lines(findings, FindingKind::Nat));
  for (const Finding& f : findings) {
    EXPECT_EQ(Severity::Info, f.severity) << LineOf(f);
  }
  EXPECT_EQ(Verdict::Good, VerdictOf(findings).verdict);
}

TEST(CallFindings, LossIsToldByEpisodes) {
  ReceiveFigures rtp = Packets(5000);
  rtp.lost = 40;
  // Three runs a second apart make one episode; one run 20 s on is another.
  rtp.timeline.dropouts = {{10.0, 0.06, 3}, {11.0, 0.02, 1}, {12.0, 0.1, 5}, {32.0, 0.04, 2}, {60.0, 0.02, 1}};
  const std::vector<Finding> loss = OfKind(FindingsOf({{kNames[0], 1.0, nullptr, &rtp}}), FindingKind::Loss);
  ASSERT_EQ(2u, loss.size());
  EXPECT_EQ("0:11.0 loss: caller → callee 9 packets missing in 3 runs over 2.1 s, the longest 5 in a row (100 ms)",
            LineOf(loss[0]));
  EXPECT_EQ(9u, loss[0].count);
  EXPECT_DOUBLE_EQ(5.0, loss[0].peak);
  EXPECT_EQ("0:33.0 loss: caller → callee 2 packets missing in a row (40 ms of audio)", LineOf(loss[1]));
  EXPECT_EQ(Severity::Warning, loss[0].severity);
  // Places whose packets came late are no loss: they are late packets.
  rtp.timeline.dropouts = {{10.0, 0.06, 3, 3}, {20.0, 0.1, 5, 2}};
  EXPECT_EQ((std::vector<std::string>{"0:21.0 loss: caller → callee 3 packets missing in a row (100 ms of audio)"}),
            Lines(FindingsOf({{kNames[0], 1.0, nullptr, &rtp}}), FindingKind::Loss));
  // A second of audio missing at once breaks the call.
  rtp.timeline.dropouts = {{10.0, 1.0, 50}};
  EXPECT_EQ(Severity::Fault, OfKind(FindingsOf({{kNames[0], 0.0, nullptr, &rtp}}), FindingKind::Loss).at(0).severity);
}

TEST(CallFindings, ALegOfManyEpisodesShowsItsWorst) {
  ReceiveFigures rtp = Packets(90000);  // 30 minutes
  for (int k = 0; k < 60; ++k) {
    const std::uint64_t packets = k == 17 ? 9 : k == 40 ? 7 : k == 5 ? 6 : 2;
    rtp.timeline.dropouts.push_back({30.0 * k, 0.02 * static_cast<double>(packets), packets});
  }
  const std::vector<Finding> loss = OfKind(FindingsOf({{kNames[0], 0.0, nullptr, &rtp}}), FindingKind::Loss);
  ASSERT_EQ(3u, loss.size());
  EXPECT_DOUBLE_EQ(150.0, loss[0].at);
  EXPECT_DOUBLE_EQ(510.0, loss[1].at);
  EXPECT_DOUBLE_EQ(1200.0, loss[2].at);
  EXPECT_EQ(57u, loss[1].more);
  EXPECT_NE(std::string::npos, loss[1].text.find("the worst of 60 episodes on this leg"));
  EXPECT_EQ(0u, loss[0].more + loss[2].more);
  FindingThresholds none;
  none.worstEpisodes = 0;
  EXPECT_TRUE(OfKind(FindingsOf({{kNames[0], 0.0, nullptr, &rtp}}, none), FindingKind::Loss).empty());
}

TEST(CallFindings, LateAndJitterStretchesAreOneEpisodeEach) {
  ReceiveFigures rtp = Packets(3000);
  rtp.jitterMeanMs = 12.0;
  rtp.jitterMaxMs = 61.0;
  // Ten seconds of jitter that keeps dipping under the threshold, then a
  // reading alone a minute on.
  for (int k = 0; k < 500; ++k) {
    rtp.timeline.jitter.push_back({5.0 + 0.02 * k, k % 4 == 0 ? 20.0 : 31.0 + (k % 30)});
  }
  rtp.timeline.jitter.push_back({15.0, 3.0});
  rtp.timeline.jitter.push_back({50.0, 35.0});
  rtp.timeline.jitter.push_back({50.02, 5.0});
  rtp.timeline.latePerSecond = {0, 2, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0};
  const std::vector<Finding> findings = FindingsOf({{kNames[0], 0.0, nullptr, &rtp}});
  EXPECT_EQ((std::vector<std::string>{
                "0:05.0 high jitter: caller → callee jitter up to 60.0 ms for 10.0 s (threshold 30 ms, mean 12.0 ms over the leg)",
                "0:50.0 high jitter: caller → callee jitter up to 35.0 ms for 0.0 s (threshold 30 ms, mean 12.0 ms over the leg)"}),
            Lines(findings, FindingKind::HighJitter));
  EXPECT_EQ((std::vector<std::string>{"0:01.0 late packets: caller → callee 4 packets came too late to be played, within 4.0 s",
                                      "0:12.0 late packets: caller → callee 2 packets came too late to be played, within 1.0 s"}),
            Lines(findings, FindingKind::Late));
  // Without a timeline's points, the stream's largest estimate.
  rtp.timeline.jitter.clear();
  EXPECT_EQ(1u, OfKind(FindingsOf({{kNames[0], 0.0, nullptr, &rtp}}), FindingKind::HighJitter).size());
  rtp.jitterMaxMs = 29.9;
  EXPECT_TRUE(OfKind(FindingsOf({{kNames[0], 0.0, nullptr, &rtp}}), FindingKind::HighJitter).empty());
}

TEST(CallFindings, ClippingEpisodesMerged) {
  MonitoredAudio leg = Talking(40.0);
  leg.clipping = {{7.25, 0.5, 100, 1400}, {9.0, 0.25, 10, 30}, {30.0, 0.1, 2, 4}};
  const std::vector<Finding> clipping = OfKind(FindingsOf({{kNames[0], 0.0, &leg, nullptr}}), FindingKind::Clipping);
  ASSERT_EQ(2u, clipping.size());
  EXPECT_EQ("0:07.3 clipping: caller → callee 110 clipped runs (1430 samples at full scale) over 2.00 s",
            LineOf(clipping[0]));
  EXPECT_EQ(Severity::Warning, clipping[0].severity);
  EXPECT_DOUBLE_EQ(30.0, clipping[1].at);
}

TEST(CallFindings, LowLevelSpeech) {
  struct Case {
    double activeSeconds;
    double levelDb;
    const char* line;  // null: none
  };
  for (const Case c : {
           Case{10.0, -41.26, "0:00.0 low level: caller → callee speech at -41.3 dBov (below -35 dBov) over 10.0 s of speech"},
           Case{1.0, -41.26, nullptr},  // too little speech to judge
           Case{10.0, -35.0, nullptr},  // at the threshold is not below it
       }) {
    MonitoredAudio leg = Talking(20.0);
    leg.activeSeconds = c.activeSeconds;
    leg.activeLevelDb = c.levelDb;
    const std::vector<std::string> lines = Lines(FindingsOf({{kNames[0], 0.0, &leg, nullptr}}), FindingKind::LowLevel);
    EXPECT_EQ(c.line == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.line}, lines)
        << c.activeSeconds << " s at " << c.levelDb;
  }
}

TEST(CallFindings, DigitsTonesAndRejectedDigitsAreInfo) {
  MonitoredAudio caller = Talking(10.0);
  caller.digits = {{'5', 3.0, 0.09}};
  caller.rejectedDigits = {{'6', 5.0, 0.025, "too short (25 ms)"}};
  caller.tones = {{ToneKind::Ringback, 0.5, 6.0, "440+480 Hz, 2.0 s on, 4.0 s off"}};
  ReceiveFigures rtp = Packets(500);
  rtp.timeline.digits = {{2.5, '7'}, {4.0, '#'}};
  const std::vector<Finding> findings = FindingsOf({{kNames[0], 0.0, &caller, &rtp}});
  EXPECT_EQ((std::vector<std::string>{"0:02.5 DTMF: caller → callee '7' as an RFC 4733 event",
                                      "0:03.0 DTMF: caller → callee '5' as an in-band tone (90 ms)",
                                      "0:04.0 DTMF: caller → callee '#' as an RFC 4733 event"}),
            Lines(findings, FindingKind::Dtmf));
  EXPECT_EQ((std::vector<std::string>{"0:05.0 DTMF rejected: caller → callee a tone pair like '6' not taken as a digit: too short (25 ms)"}),
            Lines(findings, FindingKind::DtmfRejected));
  EXPECT_EQ((std::vector<std::string>{"0:00.5 tone: caller → callee ringback (440+480 Hz, 2.0 s on, 4.0 s off) for 6.0 s"}),
            Lines(findings, FindingKind::Tone));
  EXPECT_EQ(Verdict::Good, VerdictOf(findings).verdict);
}

TEST(CallFindings, QualityPerLegIsTheEModels) {
  // 10 of 1000 packets missing one at a time (random; 6 lost and 4 late),
  // and 10 in two runs of 5 (bursty); jitter 20 ms on average, so a 40 ms
  // buffer and Ta = 60 ms.
  ReceiveFigures random = Packets(1000);
  random.lost = 6;
  random.late = 4;
  random.jitterMeanMs = 20.0;
  random.jitterMaxMs = 150.0;  // a spike: the buffer follows the mean
  for (int i = 0; i < 10; ++i) {
    random.timeline.dropouts.push_back({1.0 + i, 0.02, 1});
  }
  ReceiveFigures bursty = random;
  bursty.timeline.dropouts = {{3.0, 0.1, 5}, {12.0, 0.1, 5}};
  const std::vector<Finding> quality =
      OfKind(FindingsOf({{kNames[0], 0.0, nullptr, &random}, {kNames[1], 0.0, nullptr, &bursty}}), FindingKind::Quality);
  ASSERT_EQ(2u, quality.size());
  // BurstR 1 / (10 / 990 + 10 / 10) = 0.99 and 1 / (2 / 990 + 2 / 10) =
  // 4.95; Ie,eff = 95 / (1 / BurstR + 25.1): 3.638 and 3.755; with Id of
  // 60 ms, R 87.89 and 87.77.
  const QualityEstimate r = EstimateQuality(G711WithConcealment(), 1.0, BurstRatio(1000, 10, 10), 60.0);
  const QualityEstimate b = EstimateQuality(G711WithConcealment(), 1.0, BurstRatio(1000, 10, 2), 60.0);
  EXPECT_NEAR(0.99, r.burstRatio, 1e-9);
  EXPECT_NEAR(4.95, b.burstRatio, 0.001);
  EXPECT_NEAR(87.89, r.r, 0.01);
  EXPECT_NEAR(87.77, b.r, 0.01);
  const auto line = [](const QualityEstimate& q, const char* leg) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "0:00.0 quality: %s R %.1f, MOS-CQE %.2f (G.711 with concealment; 1.0 %% lost or late, "
                  "BurstR %.2f; one-way delay 60 ms assumed, no RTCP (20 ms packet + 40 ms buffer)); "
                  "as random loss: R %.1f, MOS-CQE %.2f",
                  leg, q.r, q.mos, q.burstRatio, q.randomR, q.randomMos);
    return std::string(text);
  };
  EXPECT_EQ(line(r, "caller → callee"), LineOf(quality[0]));
  EXPECT_EQ(line(b, "callee → caller"), LineOf(quality[1]));
  EXPECT_EQ(Severity::Info, quality[0].severity);
}

TEST(CallFindings, TheDelayIsHalfTheRoundTripRtcpMeasured) {
  struct Case {
    double ownTrip;    // the leg's reports' round trip; below 0: none
    double otherTrip;  // the other direction's
    double xrTrip;     // the leg's RTCP XR round trip; 0: none
    double delayMs;    // 20 ms packets, 40 ms buffer and half the trip
    const char* how;
  };
  for (const Case c : {
           Case{30.0, 50.0, 0.0, 100.0, "(half the RTCP round trip of 80 ms + 20 ms packet + 40 ms buffer)"},
           Case{30.0, -1.0, 0.0, 75.0, "(half the RTCP round trip of 30 ms on one side of the capture + 20 ms packet"},
           Case{30.0, 50.0, 300.0, 210.0, "(half the RTCP XR round trip of 300 ms + 20"},
       }) {
    ReceiveFigures leg = Packets(1000);
    leg.jitterMeanMs = 20.0;
    leg.rtcp = RtcpFigures{};
    leg.rtcp->roundTripMs = c.ownTrip;
    if (c.xrTrip > 0.0) {
      leg.rtcp->voip = RtcpVoipMetrics{};
      leg.rtcp->voip->roundTripMs = c.xrTrip;
    }
    ReceiveFigures back = Packets(1000);
    back.rtcp = RtcpFigures{};
    back.rtcp->roundTripMs = c.otherTrip;
    const std::vector<Finding> quality =
        OfKind(FindingsOf({{kNames[0], 0.0, nullptr, &leg}, {kNames[1], 0.0, nullptr, &back}}), FindingKind::Quality);
    ASSERT_EQ(2u, quality.size());
    EXPECT_DOUBLE_EQ(c.delayMs, quality[0].quality->delayMs) << c.how;
    EXPECT_NE(std::string::npos, quality[0].text.find(c.how)) << quality[0].text;
  }
}

TEST(CallFindings, SeveritiesMakeTheVerdict) {
  struct Case {
    std::vector<Severity> severities;
    Verdict verdict;
    int by;
  };
  for (const Case& c : {
           Case{{}, Verdict::Good, -1},
           Case{{Severity::Info, Severity::Info}, Verdict::Good, -1},
           Case{{Severity::Info, Severity::Warning, Severity::Warning}, Verdict::Degraded, 1},
           Case{{Severity::Warning, Severity::Fault, Severity::Fault}, Verdict::Broken, 1},
       }) {
    std::vector<Finding> findings;
    for (const Severity severity : c.severities) {
      findings.emplace_back().severity = severity;
    }
    const CallVerdict verdict = VerdictOf(findings);
    EXPECT_EQ(c.verdict, verdict.verdict) << VerdictName(c.verdict);
    EXPECT_EQ(c.by, verdict.finding) << VerdictName(c.verdict);
  }
  EXPECT_STREQ("degraded", VerdictName(Verdict::Degraded));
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
  MonitoredAudio callee = Answering(25.0);
  callee.clipping = {{7.0, 0.1, 3, 9}};  // 12 s on the call's axis
  callee.digits = {{'1', 6.0, 0.05}};    // 11 s
  const std::vector<Finding> findings = FindingsOf({{kNames[0], 0.0, &caller, nullptr}, {kNames[1], 5.0, &callee, nullptr}});
  ASSERT_EQ(3u, findings.size());
  EXPECT_EQ("0:11.0 DTMF: callee → caller '1' as an in-band tone (50 ms)", LineOf(findings[0]));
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
