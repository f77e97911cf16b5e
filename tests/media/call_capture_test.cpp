// Calls in captures the test writes itself: SIP over UDP and TCP with
// its session descriptions beside the RTP streams, read into calls with
// their timelines and legs, listed and chosen by spectrum-render.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "apps/spectrum-render/call_list.h"
#include "media/audio/g711.h"
#include "media/call/capture_calls.h"
#include "media/quality/call_findings.h"
#include "support/captures.h"
#include "support/run_tool.h"
#include "support/sip_captures.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Each phone has one host with a port for signalling and another for media. The RTP of a call is
// therefore tied to it by the media addresses in the session descriptions, not by the SIP ports.
const Address kAliceSip = Ipv4(10, 0, 0, 1, 5060);
const Address kBobSip = Ipv4(10, 0, 0, 2, 5060);
const Address kAliceMedia = Ipv4(10, 0, 0, 1, 4000);
const Address kBobMedia = Ipv4(10, 0, 0, 2, 6000);

// The folder is emptied first, so a picture or capture left by an earlier run cannot satisfy a
// check that a file exists. Calling it again with the same name deletes what the first call's user
// wrote, so each name belongs to one test, and a loop over cases calls it once before the loop.
std::string Folder(const std::string& name) {
  const std::string folder = std::string(SPECTRUM_TEST_OUTPUT_DIR) + "/calls_" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Standard error is joined to the output, so the tests can look for messages on either stream. The
// arguments go to the shell as they are: a caller puts its own quotes round paths.
RunResult RunRender(const std::string& arguments) {
  return RunCommand(std::string("'") + SPECTRUM_RENDER_PATH + "' 2>&1 " + arguments);
}

// Alice calls Bob: INVITE with her offer, 100, 180, 200 with his answer,
// ACK, RTP both ways (Bob's only when `bobSends`), then Bob hangs up.
void AddCall(CaptureBuilder& capture, const Dialog& dialog, double t, bool bobSends, std::uint32_t ssrc) {
  SipCallWriter call(capture, dialog, kAliceSip, kBobSip);
  // Setup spreads the messages over a second: INVITE at t, 100 at t + 0.01, 180 at t + 0.2, 200 at
  // t + 1.0 and ACK at t + 1.01. Many expected times in the tests below come from these offsets.
  call.Setup(t, Sdp(kAliceMedia), Sdp(kBobMedia));
  // 50 packets 20 ms apart run from t + 1.05 to t + 2.03, inside the answered part of the call.
  // Bob's stream takes the next SSRC, so callers must space theirs by at least two.
  capture.Rtp(kAliceMedia, kBobMedia, ssrc, t + 1.05, 50);
  if (bobSends) {
    capture.Rtp(kBobMedia, kAliceMedia, ssrc + 1, t + 1.06, 50);
  }
  // The false makes the callee the one who hangs up. The BYE comes a second after the last packet,
  // so a call's end can be told from its media's end.
  call.Bye(t + 3.0, false);
}

void ExpectHolds(const SipDialog& call, const std::vector<HoldSpan>& expected) {
  // The sizes are compared first because the loop indexes both lists. A failed ASSERT leaves this
  // helper alone, not the test that called it. An end of -1 stands for a hold that was never
  // lifted.
  ASSERT_EQ(expected.size(), call.holds.size()) << call.callId;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i].start, call.holds[i].start, 1e-6) << i;
    EXPECT_NEAR(expected[i].end, call.holds[i].end, 1e-6) << i;
    EXPECT_EQ(expected[i].byCaller, call.holds[i].byCaller) << i;
    EXPECT_EQ(expected[i].how, call.holds[i].how) << i;
  }
}

CaptureCalls Read(const std::string& path) {
  CaptureCalls calls;
  std::string error;
  // A failed read is recorded but does not stop the test, which gets whatever calls there are.
  // That is why callers assert the number of calls before they index into them.
  EXPECT_TRUE(ReadCaptureCalls(path, &calls, &error)) << error;
  return calls;
}

// Despite its name, `leg` is an index into the scan's streams, as Streams() gives it, and not a
// position in call.legs. An index out of range throws, which GoogleTest reports as a failure.
std::uint32_t Ssrc(const CaptureCalls& calls, std::size_t leg) { return calls.scan.streams.at(leg).key.ssrc; }

// The call's streams in its legs' order, by their index in the scan.
std::vector<std::size_t> Streams(const Call& call) {
  std::vector<std::size_t> streams;
  for (const Leg& leg : call.legs) {
    if (leg.stream) {
      // Stream numbers count from 1 as the listing prints them, and a leg without a stream has 0.
      // The check before this keeps the subtraction from wrapping round to a huge index.
      streams.push_back(leg.streamNumber - 1);
    }
  }
  return streams;
}

// How many of the call's streams are the caller's.
std::size_t CallerStreams(const Call& call) {
  // Side 0 is the caller and side 1 the callee. A leg without a stream is left out, so a silent
  // caller counts as zero although the call still has a leg for that side.
  return static_cast<std::size_t>(
      std::count_if(call.legs.begin(), call.legs.end(), [](const Leg& leg) { return leg.stream && leg.side == 0; }));
}

// One expected line of a call's timeline. The seconds are on the capture's clock, not counted from
// the INVITE: a call set up at 10.0 is answered at 11.0.
struct Expected {
  double seconds;
  const char* what;
  bool fromCaller;
};

void ExpectTimeline(const SipDialog& call, const std::vector<Expected>& expected) {
  // The lengths must agree before the loop indexes both lists; a missing or extra message
  // therefore shows as a count, with the Call-ID to tell which call it was.
  ASSERT_EQ(expected.size(), call.events.size()) << call.callId;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i].seconds, call.events[i].seconds, 1e-6) << i;
    EXPECT_EQ(expected[i].what, call.events[i].what) << i;
    EXPECT_EQ(expected[i].fromCaller, call.events[i].fromCaller) << i << " " << expected[i].what;
  }
}

TEST(CaptureCalls, ACallItsTimelineAndBothLegs) {
  CaptureBuilder capture;
  AddCall(capture, Dialog{"call-1@example.com"}, 10.0, true, 0x1111);
  // Keep-alives (a ping, its pong, a run of spaces): no messages, no errors.
  capture.Udp(12.0, kAliceSip, kBobSip, "\r\n\r\n");
  capture.Udp(12.01, kBobSip, kAliceSip, "\r\n");
  capture.Udp(12.02, kAliceSip, kBobSip, "    ");
  capture.Udp(12.03, kAliceSip, kBobSip, " \tx");  // not one: a message that does not parse
  // A digit in an INFO: its body is no session description.
  std::string info = Request(Dialog{"call-1@example.com"}, "INFO", 2, true, "Signal=5\r\nDuration=160\r\n");
  // Request labels its body as a session description, so the type is changed afterwards; 15 is the
  // length of "application/sdp". The body keeps its length, so a length stated in the headers
  // stays true. Were this body read as a description, it could upset the call's media.
  info.replace(info.find("application/sdp"), 15, "application/dtmf-relay");
  capture.Udp(12.5, kAliceSip, kBobSip, info);
  capture.Udp(12.51, kBobSip, kAliceSip, Response(Dialog{"call-1@example.com"}, "200 OK", 2, "INFO"));
  const CaptureCalls calls = Read(capture.Write(Folder("basic") + "/call.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  ASSERT_TRUE(calls.calls[0].signalled());
  const SipDialog& call = *calls.calls[0].dialog;
  EXPECT_EQ("call-1@example.com", call.callId);
  EXPECT_EQ("Alice <sip:alice@example.com>", call.from);
  EXPECT_EQ("sip:bob@example.com", call.to);
  EXPECT_EQ("answered", call.state);
  EXPECT_DOUBLE_EQ(10.0, call.start);
  EXPECT_DOUBLE_EQ(11.0, call.answer);
  // The end is the BYE itself at 13.0, not the 200 that answers it at 13.01, and the duration here
  // runs from the INVITE: 13.0 - 10.0 = 3.0.
  EXPECT_DOUBLE_EQ(13.0, call.end);
  EXPECT_DOUBLE_EQ(3.0, call.duration());
  ExpectTimeline(call, {{10.0, "INVITE", true},
                        {10.01, "100 Trying", false},
                        {10.2, "180 Ringing", false},
                        {11.0, "200 OK", false},
                        {11.01, "ACK", true},
                        {12.5, "INFO", true},
                        {12.51, "200 OK (INFO)", false},
                        {13.0, "BYE", false},
                        {13.01, "200 OK (BYE)", true}});
  const Call& model = calls.calls[0];
  EXPECT_EQ(call.from, model.from);
  EXPECT_EQ("answered", model.state);
  ASSERT_EQ(2u, model.legs.size());
  EXPECT_EQ(1u, CallerStreams(model));
  EXPECT_EQ(0x1111u, Ssrc(calls, Streams(model)[0]));  // Alice's, to Bob's address
  EXPECT_EQ(0x1112u, Ssrc(calls, Streams(model)[1]));
  // A party is named by the display name where there is one, as for Alice, and otherwise by the
  // user part of the URI, as for bob.
  EXPECT_EQ("Alice → bob", model.legs[0].name);
  EXPECT_EQ("bob → Alice", model.legs[1].name);
  EXPECT_EQ("0 (PCMU)", model.legs[0].codec);
  ASSERT_EQ(1u, call.caller.media.size());
  EXPECT_EQ("10.0.0.1-4000", EndpointName(call.caller.media[0]));
  EXPECT_EQ("10.0.0.2-6000", EndpointName(call.callee.media.at(0)));
  EXPECT_EQ(std::vector<std::string>({"PCMU", "telephone-event"}), call.callee.encodings);
  // Seven messages of the call, plus the INFO and its answer. The three keep-alives and the one
  // text that does not parse are counted in fields of their own and add nothing here.
  EXPECT_EQ(9u, calls.sipMessages);
  EXPECT_EQ(3u, calls.sipKeepAlives);
  EXPECT_EQ(1u, calls.sipErrors) << calls.firstSipError;
  EXPECT_TRUE(calls.Unmatched().empty());
  EXPECT_NEAR(11.05, model.legs[0].stream->first, 1e-6);
  // 50 packets have 49 gaps of 20 ms between them, so the last comes 0.98 s after the first.
  EXPECT_NEAR(11.05 + 0.02 * 49, model.legs[0].stream->last, 1e-6);
  // The axis begins with the INVITE; each leg where its first packet came.
  EXPECT_DOUBLE_EQ(10.0, model.origin);
  EXPECT_NEAR(1.05, model.legs[0].offset, 1e-6);
  EXPECT_NEAR(3.0, model.seconds, 1e-6);  // to the BYE, after the last packet
}

TEST(CaptureCalls, WithoutTagsTheSidesAreToldApartByTheirAddresses) {
  CaptureBuilder capture;
  // Neither From nor To carries a tag here, so the tags cannot say who sent a message within the
  // dialog. The seven events must still be given to the right side, including Bob's BYE and
  // Alice's answer to it.
  AddCall(capture, Dialog{"untagged@example.com", "<sip:alice@example.com>", "<sip:bob@example.com>", ""}, 0.0, true,
          0x1200);
  const CaptureCalls calls = Read(capture.Write(Folder("untagged") + "/untagged.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  std::vector<bool> fromCaller;
  for (const SipEvent& event : calls.calls[0].dialog->events) {
    fromCaller.push_back(event.fromCaller);
  }
  EXPECT_EQ(std::vector<bool>({true, false, false, false, true, false, true}), fromCaller);
  EXPECT_EQ("answered", calls.calls[0].state);
}

TEST(CaptureCalls, HoldResumeAndAnAddressAddedByAReInvite) {
  CaptureBuilder capture;
  const Dialog dialog{"hold@example.com"};
  AddCall(capture, dialog, 0.0, true, 0x2000);
  // Alice holds (sendonly), Bob answers recvonly; then Bob resumes and
  // moves his media to another port, where Alice's audio follows.
  capture.Udp(2.0, kAliceSip, kBobSip, Request(dialog, "INVITE", 2, true, Sdp(kAliceMedia, "sendonly")));
  capture.Udp(2.01, kBobSip, kAliceSip, Response(dialog, "200 OK", 2, "INVITE", true, Sdp(kBobMedia, "recvonly")));
  capture.Udp(2.02, kAliceSip, kBobSip, Request(dialog, "ACK", 2));
  const Address moved = Ipv4(10, 0, 0, 2, 6002);
  // Bob numbers his requests from 1 too: neither they nor Alice's answers
  // to them are retransmissions of hers.
  capture.Udp(2.5, kBobSip, kAliceSip, Request(dialog, "INVITE", 1, false, Sdp(moved)));
  capture.Udp(2.51, kAliceSip, kBobSip, Response(dialog, "200 OK", 1, "INVITE", false, Sdp(kAliceMedia)));
  capture.Udp(2.6, kBobSip, kAliceSip, Request(dialog, "INVITE", 1, false, Sdp(moved)));  // a retransmission
  // The SSRC is that of Alice's first stream, but the destination is new, so this is a stream and
  // a leg of its own, named "(2)" below.
  capture.Rtp(kAliceMedia, moved, 0x2000, 2.55, 10);
  // A hold of the older kind: the connection address all zeros; then one
  // that makes the media inactive.
  capture.Udp(2.8, kAliceSip, kBobSip, Request(dialog, "INVITE", 3, true, Sdp(kAliceMedia, "", "0.0.0.0")));
  capture.Udp(2.9, kAliceSip, kBobSip, Request(dialog, "INVITE", 4, true, Sdp(kAliceMedia, "inactive")));
  capture.Udp(3.5, kBobSip, kAliceSip, Request(dialog, "BYE", 1, false));  // the BYE retransmitted
  const CaptureCalls calls = Read(capture.Write(Folder("hold") + "/hold.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  const SipDialog& call = *calls.calls[0].dialog;
  std::vector<std::string> names;
  // The first five events are the setup: INVITE, 100, 180, 200 and ACK. With fewer events the loop
  // does not run, and the comparison fails on an empty list rather than reading out of range.
  for (std::size_t i = 5; i < call.events.size(); ++i) {
    names.push_back(call.events[i].what);
  }
  EXPECT_EQ(std::vector<std::string>({"re-INVITE (hold)", "200 OK", "ACK", "re-INVITE (resume)", "200 OK",
                                      "re-INVITE (retransmission)", "re-INVITE (hold)", "re-INVITE (hold)", "BYE",
                                      "200 OK (BYE)", "BYE (retransmission)"}),
            names);
  EXPECT_FALSE(call.events[8].fromCaller);  // Bob's re-INVITE
  EXPECT_TRUE(call.events[9].fromCaller);   // and Alice's answer to it
  EXPECT_EQ("answered", call.state);
  EXPECT_DOUBLE_EQ(3.0, call.end);  // the first BYE
  ASSERT_EQ(2u, call.callee.media.size());
  EXPECT_EQ("10.0.0.2-6002", EndpointName(call.callee.media[1]));
  EXPECT_EQ(1u, call.caller.media.size());  // 0.0.0.0 is no address to send to
  const Call& model = calls.calls[0];
  ASSERT_EQ(3u, model.legs.size());
  // The caller's legs stand before the callee's, so Alice's two streams are legs 0 and 1, and
  // Bob's, with SSRC 0x2001, is the third.
  EXPECT_EQ(2u, CallerStreams(model));
  EXPECT_EQ("10.0.0.2-6002", EndpointName(model.legs[1].stream->key.destination));
  EXPECT_EQ("Alice → bob (2)", model.legs[1].name);
  EXPECT_EQ(0x2001u, Ssrc(calls, Streams(model)[2]));
  // Alice's hold ends with her answer to Bob's offer; her next two holds
  // are one span, to the end.
  ExpectHolds(call, {{2.0, 2.51, true, "sendonly"}, {2.8, -1.0, true, "0.0.0.0"}});
}

// One way of holding a call, with what must come of it. The function gets the writer between the
// setup and the BYE, so a case can add any number of re-INVITEs without repeating the rest of the
// call.
struct HoldCase {
  const char* name;
  // The call's offer and answer descriptions after Alice's INVITE at 0 s,
  // answered at 1 s: re-INVITEs from 2 s, before Bob's BYE at 3 s.
  std::string answer;
  std::function<void(SipCallWriter&)> reInvites;
  // Each span holds the start, the end or -1, whether the caller is the holder, and the word for
  // how the hold was made.
  std::vector<HoldSpan> holds;
  std::vector<std::string> names;  // of the re-INVITEs, in order
};

TEST(CaptureCalls, HoldSpansOfEachSideFromItsOffersAndAnswers) {
  // In a session description, port 0 on a media line turns that stream down. The hosts stay the
  // usual ones, so the port alone is what makes the hold.
  const Address alicePortZero = Ipv4(10, 0, 0, 1, 0);
  const Address bobPortZero = Ipv4(10, 0, 0, 2, 0);
  const std::vector<HoldCase> cases{
      {"held by sendonly, then resumed", Sdp(kBobMedia),
       [](SipCallWriter& call) {
         // The arguments are the time, whether the caller offers, the offer and its answer. Bob's
         // recvonly only mirrors Alice's sendonly, so it opens no span of his own: one hold is
         // expected, and it is hers.
         call.ReInvite(2.0, true, Sdp(kAliceMedia, "sendonly"), Sdp(kBobMedia, "recvonly"));
         // A side's state changes when its own description is sent: for the one who offers, at the
         // re-INVITE. The span therefore ends at 2.5, the time of this offer, not at the time of
         // Bob's 200.
         call.ReInvite(2.5, true, Sdp(kAliceMedia, "sendrecv"), Sdp(kBobMedia));
       },
       {{2.0, 2.5, true, "sendonly"}},
       {"re-INVITE (hold)", "re-INVITE (resume)"}},
      {"held by the callee's 0.0.0.0 to the end", Sdp(kBobMedia),
       [](SipCallWriter& call) { call.ReInvite(2.0, false, Sdp(kBobMedia, "", "0.0.0.0"), Sdp(kAliceMedia)); },
       {{2.0, -1.0, false, "0.0.0.0"}},
       {"re-INVITE (hold)"}},
      {"inactive, answered inactive", Sdp(kBobMedia),
       [](SipCallWriter& call) {
         // Both descriptions say inactive, but the hold belongs to the side that offered it; the
         // answer that agrees is not a second hold.
         call.ReInvite(2.0, true, Sdp(kAliceMedia, "inactive"), Sdp(kBobMedia, "inactive"));
         call.ReInvite(2.6, true, Sdp(kAliceMedia), Sdp(kBobMedia));
       },
       {{2.0, 2.6, true, "inactive"}},
       {"re-INVITE (hold)", "re-INVITE (resume)"}},
      {"port 0, answered port 0", Sdp(kBobMedia),
       [&](SipCallWriter& call) { call.ReInvite(2.0, true, Sdp(alicePortZero), Sdp(bobPortZero)); },
       {{2.0, -1.0, true, "port 0"}},
       {"re-INVITE (hold)"}},
      {"the callee offers to receive only", Sdp(kBobMedia),
       [](SipCallWriter& call) {
         // Bob, the callee, makes the offer, so the span is his and named recvonly. Alice's
         // sendonly is the matching answer and is not taken for a hold by her, though the same
         // word in an offer of hers would be one.
         call.ReInvite(2.0, false, Sdp(kBobMedia, "recvonly"), Sdp(kAliceMedia, "sendonly"));
       },
       {{2.0, -1.0, false, "recvonly"}},
       {"re-INVITE (hold)"}},
      {"an answer that holds", Sdp(kBobMedia, "sendonly"), [](SipCallWriter&) {}, {{1.0, -1.0, false, "sendonly"}},
       {}},
      // Bob refreshes the session as Alice's hold leaves it, then holds
      // too; each side's resume ends its own span alone.
      {"both sides", Sdp(kBobMedia),
       [](SipCallWriter& call) {
         call.ReInvite(2.0, true, Sdp(kAliceMedia, "sendonly"), Sdp(kBobMedia, "recvonly"));
         // This offer only repeats the direction that Alice's hold already gave Bob, so no span
         // opens and the event is a plain "re-INVITE" with neither hold nor resume.
         call.ReInvite(2.2, false, Sdp(kBobMedia, "recvonly"), Sdp(kAliceMedia, "sendonly"));
         // Going from recvonly to inactive is a step that Bob takes himself, and his own span
         // starts at 2.4 while Alice's is still open.
         call.ReInvite(2.4, false, Sdp(kBobMedia, "inactive"), Sdp(kAliceMedia, "inactive"));
         // Alice offers both directions again, which ends her span at 2.6 even though Bob's answer
         // is still inactive. His span goes on until his own offer at 2.8.
         call.ReInvite(2.6, true, Sdp(kAliceMedia), Sdp(kBobMedia, "inactive"));
         call.ReInvite(2.8, false, Sdp(kBobMedia), Sdp(kAliceMedia));
       },
       {{2.0, 2.6, true, "sendonly"}, {2.4, 2.8, false, "inactive"}},
       {"re-INVITE (hold)", "re-INVITE", "re-INVITE (hold)", "re-INVITE (resume)", "re-INVITE (resume)"}},
      // The held side asks to resume; the holder's answer keeps the hold.
      {"a resume refused", Sdp(kBobMedia),
       [](SipCallWriter& call) {
         call.ReInvite(2.0, true, Sdp(kAliceMedia, "sendonly"), Sdp(kBobMedia, "recvonly"));
         // The event is named by what Bob's offer asks for, a resume. Whether the hold ends is
         // decided by the holder: Alice answers sendonly, so her span from 2.0 stays open with end
         // -1.
         call.ReInvite(2.4, false, Sdp(kBobMedia), Sdp(kAliceMedia, "sendonly"));
       },
       {{2.0, -1.0, true, "sendonly"}},
       {"re-INVITE (hold)", "re-INVITE (resume)"}},
  };
  // The folder is made once, outside the loop, because Folder empties it; the captures of the
  // cases are told apart by their index.
  const std::string folder = Folder("hold_spans");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const HoldCase& c = cases[i];
    CaptureBuilder capture;
    SipCallWriter call(capture, Dialog{"spans@example.com"}, kAliceSip, kBobSip);
    // The case's answer goes out with the 200 at 1.0 s. For the case of an answer that holds, this
    // alone opens the span, which is why it begins at 1.0 with no re-INVITE at all.
    call.Setup(0.0, Sdp(kAliceMedia), c.answer);
    c.reInvites(call);
    call.Bye(3.0, false);
    const CaptureCalls calls = Read(capture.Write(folder + "/" + std::to_string(i) + ".pcap"));
    ASSERT_EQ(1u, calls.calls.size()) << c.name;
    const SipDialog& dialog = *calls.calls[0].dialog;
    std::vector<std::string> names;
    for (const SipEvent& event : dialog.events) {
      // Nine characters are the length of "re-INVITE", so names with "(hold)" or "(resume)" after
      // it match as well, while the setup, the ACKs, the answers and the BYE are passed over.
      if (event.what.compare(0, 9, "re-INVITE") == 0) {
        names.push_back(event.what);
      }
    }
    EXPECT_EQ(c.names, names) << c.name;
    // ExpectHolds reports only the Call-ID, which is the same in all the cases; the trace adds the
    // case's name to its failures.
    SCOPED_TRACE(c.name);
    ExpectHolds(dialog, c.holds);
  }
}

TEST(CaptureCalls, ACalleeThatNeverSendsIsALegWithoutAStream) {
  CaptureBuilder capture;
  AddCall(capture, Dialog{"quiet@example.com"}, 0.0, false, 0x3000);
  const CaptureCalls calls = Read(capture.Write(Folder("one_leg") + "/one.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  const Call& call = calls.calls[0];
  EXPECT_EQ(std::vector<std::size_t>({0}), Streams(call));
  // Each side of a signalled call has a leg even when nothing of it was captured, so a report can
  // show that the callee was silent. Such a leg keeps its side and its name but has stream number
  // 0, which no real stream has.
  ASSERT_EQ(2u, call.legs.size());
  EXPECT_EQ(0, call.legs[0].side);
  EXPECT_EQ(1, call.legs[1].side);
  EXPECT_FALSE(call.legs[1].stream);
  EXPECT_EQ(0u, call.legs[1].streamNumber);
  EXPECT_EQ("bob → Alice", call.legs[1].name);
  const std::string text = CallListText("one.pcap", calls);
  EXPECT_NE(std::string::npos,
            text.find("call 1: answered, 1 leg; SRD 200 ms, answer 1.00 s, duration 2.0 s, callee BYE\n"))
      << text;
}

TEST(CaptureCalls, InterleavedCallsEachWithItsOwnStateAndStreams) {
  CaptureBuilder capture;
  AddCall(capture, Dialog{"first@example.com"}, 0.0, true, 0x4000);
  // A second call between other phones while the first rings.
  const Address carolSip = Ipv4(10, 0, 1, 1, 5060);
  const Address daveSip = Ipv4(10, 0, 1, 2, 5062);
  const Address carolMedia = Ipv4(10, 0, 1, 1, 8000);
  const Address daveMedia = Ipv4(10, 0, 1, 2, 8002);
  const Dialog second{"second@example.com", "<sip:carol@example.org>;tag=c3", "<sip:dave@example.org>", ";tag=d4"};
  // This dialog's INVITE is numbered 5, not 1, and its responses repeat the 5, since a response
  // belongs to the request with its CSeq. The first number of a dialog is the sender's choice.
  capture.Udp(0.1, carolSip, daveSip, Request(second, "INVITE", 5, true, Sdp(carolMedia), false));
  capture.Udp(0.3, daveSip, carolSip, Response(second, "183 Session Progress", 5, "INVITE", true, Sdp(daveMedia)));
  capture.Rtp(daveMedia, carolMedia, 0x5000, 0.35, 20);  // early media
  capture.Udp(0.9, daveSip, carolSip, Response(second, "200 OK", 5, "INVITE", true, Sdp(daveMedia)));
  capture.Rtp(carolMedia, daveMedia, 0x5001, 0.95, 20);
  // Calls that do not connect, and a registration that is no call.
  const Dialog busy{"busy@example.com"};
  capture.Udp(0.2, kAliceSip, kBobSip, Request(busy, "INVITE", 1, true, Sdp(Ipv4(10, 0, 0, 1, 4100)), false));
  capture.Udp(0.25, kBobSip, kAliceSip, Response(busy, "486 Busy Here", 1, "INVITE"));
  const Dialog gone{"gone@example.com"};
  // An INVITE may come without a session description. It still makes a call, though one with no
  // address that a stream could be matched to.
  capture.Udp(0.4, kAliceSip, kBobSip, Request(gone, "INVITE", 1, true, "", false));
  capture.Udp(0.5, kBobSip, kAliceSip, Response(gone, "180 Ringing", 1, "INVITE"));
  // A CANCEL carries the CSeq number of the INVITE it cancels. Its own 200 names CANCEL as the
  // method, and must not be read as an answer to the INVITE: this call ends up cancelled, not
  // answered.
  capture.Udp(0.7, kAliceSip, kBobSip, Request(gone, "CANCEL", 1, true, "", false));
  capture.Udp(0.71, kBobSip, kAliceSip, Response(gone, "200 OK", 1, "CANCEL"));
  capture.Udp(0.72, kBobSip, kAliceSip, Response(gone, "487 Request Terminated", 1, "INVITE"));
  const Dialog away{"away@example.com"};
  capture.Udp(0.45, kAliceSip, kBobSip, Request(away, "INVITE", 1, true, "", false));
  capture.Udp(0.46, kBobSip, kAliceSip, Response(away, "100 Trying", 1, "INVITE", true, "", false));
  capture.Udp(0.8, kBobSip, kAliceSip, Response(away, "480 Temporarily Unavailable", 1, "INVITE"));
  const Dialog ringing{"ringing@example.com"};
  capture.Udp(0.6, kAliceSip, kBobSip, Request(ringing, "INVITE", 1, true, "", false));
  capture.Udp(0.61, kBobSip, kAliceSip, Response(ringing, "180 Ringing", 1, "INVITE"));
  const Dialog lost{"lost@example.com"};
  capture.Udp(0.65, kAliceSip, kBobSip, Request(lost, "INVITE", 1, true, "", false));
  // The same bytes 10 ms later are far enough apart to be a retransmission and not a second
  // capture of one datagram. Any closer, as with the copy 9 ms later in a test below, the event
  // would be dropped and the check on calls[6] would fail.
  capture.Udp(0.66, kAliceSip, kBobSip, Request(lost, "INVITE", 1, true, "", false));
  // Final responses at the edges of their classes, a 487 whose CANCEL the
  // capture missed, and a call of which only the end was captured.
  const std::vector<std::pair<std::string, std::string>> finals{{"timeout@example.com", "408 Request Timeout"},
                                                                {"choices@example.com", "300 Multiple Choices"},
                                                                {"terminated@example.com", "487 Request Terminated"}};
  for (std::size_t i = 0; i < finals.size(); ++i) {
    const Dialog dialog{finals[i].first};
    // The INVITEs go out at 0.81, 0.82 and 0.83 and the final responses at 0.90, 0.91 and 0.92, so
    // the three calls overlap and yet keep the order of this list in the result.
    capture.Udp(0.81 + 0.01 * i, kAliceSip, kBobSip, Request(dialog, "INVITE", 1, true, "", false));
    capture.Udp(0.9 + 0.01 * i, kBobSip, kAliceSip, Response(dialog, finals[i].second, 1, "INVITE"));
  }
  const Dialog ended{"ended@example.com"};
  // With no INVITE captured, the BYE alone makes the call. It can be said neither to have been
  // answered nor refused, so its state is just "ended".
  capture.Udp(0.95, kBobSip, kAliceSip, Request(ended, "BYE", 7, false));
  capture.Udp(0.96, kAliceSip, kBobSip, Response(ended, "200 OK", 7, "BYE", false));
  const Dialog registration{"register@example.com", "<sip:alice@example.com>;tag=r", "<sip:alice@example.com>", ""};
  capture.Udp(0.05, kAliceSip, kBobSip, Request(registration, "REGISTER", 1, true, "", false));
  const CaptureCalls calls = Read(capture.Write(Folder("interleaved") + "/many.pcap"));
  std::vector<std::string> states;
  for (const Call& call : calls.calls) {
    // The calls stand in the order of their first messages: 0.0, 0.1, 0.2, 0.4 and so on up to the
    // lone BYE at 0.95. The REGISTER at 0.05 came before most of them and is missing here because
    // it begins no call.
    states.push_back(call.dialog->callId + ": " + call.state);
  }
  // The state follows the final response: 486 and 300 are rejections, 480 and 408 mean that nobody
  // answered, and 487 means cancelled even where the CANCEL was not seen. With a provisional
  // response alone the call is in progress, and with none it had no response.
  EXPECT_EQ(std::vector<std::string>({"first@example.com: answered", "second@example.com: answered, no BYE",
                                      "busy@example.com: rejected 486 Busy Here", "gone@example.com: cancelled",
                                      "away@example.com: no answer 480 Temporarily Unavailable",
                                      "ringing@example.com: in progress", "lost@example.com: no response",
                                      "timeout@example.com: no answer 408 Request Timeout",
                                      "choices@example.com: rejected 300 Multiple Choices",
                                      "terminated@example.com: cancelled", "ended@example.com: ended"}),
            states);
  const Call& first = calls.calls[0];
  ASSERT_EQ(2u, Streams(first).size());
  EXPECT_EQ(0x4000u, Ssrc(calls, Streams(first)[0]));
  EXPECT_EQ(0x4001u, Ssrc(calls, Streams(first)[1]));
  const Call& early = calls.calls[1];
  ASSERT_EQ(2u, Streams(early).size());
  EXPECT_EQ(0x5001u, Ssrc(calls, Streams(early)[0]));  // Carol's, though Dave's came first
  EXPECT_EQ(0x5000u, Ssrc(calls, Streams(early)[1]));
  // Dave's early media came before Carol's: the axis begins at the INVITE,
  // and Carol's leg where her first packet came.
  EXPECT_NEAR(0.85, early.legs[0].offset, 1e-6);
  EXPECT_NEAR(0.25, early.legs[1].offset, 1e-6);
  // Not hung up in the capture: as long as its media.
  EXPECT_NEAR(0.95 + 0.02 * 19, early.end, 1e-6);
  EXPECT_NEAR(0.7, calls.calls[3].end, 1e-6);  // the CANCEL, not the 487 after it
  EXPECT_EQ("INVITE (retransmission)", calls.calls[6].dialog->events[1].what);
  EXPECT_TRUE(calls.Unmatched().empty());
}

TEST(CaptureCalls, AChallengedInviteIsOneCallOfItsLastAttempt) {
  CaptureBuilder capture;
  const Dialog dialog{"challenged@example.com"};
  // Asked for credentials, Alice tries again with the next CSeq; the
  // challenge of her first attempt comes again late, and her second
  // attempt is retransmitted after Bob refused it.
  capture.Udp(0.0, kAliceSip, kBobSip, Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(0.1, kBobSip, kAliceSip, Response(dialog, "407 Proxy Authentication Required", 1, "INVITE"));
  capture.Udp(0.11, kAliceSip, kBobSip, Request(dialog, "ACK", 1));
  capture.Udp(0.2, kAliceSip, kBobSip, Request(dialog, "INVITE", 2, true, Sdp(kAliceMedia), false));
  // The late 407 bears CSeq 1, so it belongs to the attempt already given up. Taken for an answer
  // to the second INVITE, it would end the call with the wrong response.
  capture.Udp(0.25, kBobSip, kAliceSip, Response(dialog, "407 Proxy Authentication Required", 1, "INVITE"));
  capture.Udp(0.3, kBobSip, kAliceSip, Response(dialog, "486 Busy Here", 2, "INVITE"));
  capture.Udp(0.35, kAliceSip, kBobSip, Request(dialog, "INVITE", 2, true, Sdp(kAliceMedia), false));
  const CaptureCalls calls = Read(capture.Write(Folder("challenged") + "/challenged.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  const Call& call = calls.calls[0];
  // The state and the end come from the last attempt's 486 at 0.3. Neither the repeated challenge
  // at 0.25 nor the INVITE sent again at 0.35 moves them, while the start stays with the first
  // attempt at 0.0.
  EXPECT_EQ("rejected 486 Busy Here", call.state);
  EXPECT_DOUBLE_EQ(0.0, call.start);
  EXPECT_DOUBLE_EQ(0.3, call.end);
}

// The signalling's findings of a call: its kind's alone, each as its
// severity and text.
std::vector<std::string> SignallingFindings(const Call& call) {
  std::vector<std::string> lines;
  for (const Finding& finding : CallFindings(call)) {
    if (finding.kind == FindingKind::Signalling) {
      // A finding about the signalling belongs to the call as a whole, so it has -1 where the
      // others name a leg. The check is made here for each call that passes through.
      EXPECT_EQ(-1, finding.leg);
      lines.push_back(std::string(SeverityName(finding.severity)) + " " + finding.text);
    }
  }
  return lines;
}

TEST(CaptureCalls, EachOutcomeOfTheSignallingItsTimingsAndFindings) {
  CaptureBuilder capture;
  // The calls of this test lie ten or more seconds apart on one clock, so each expected time below
  // also shows which call it came from. The order in which they begin is the order of the expected
  // outcomes.
  const Dialog busy{"busy@example.com"};
  capture.Udp(0.0, kAliceSip, kBobSip, Request(busy, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(0.1, kBobSip, kAliceSip, Response(busy, "180 Ringing", 1, "INVITE"));
  capture.Udp(0.5, kBobSip, kAliceSip, Response(busy, "486 Busy Here", 1, "INVITE"));
  // Challenged, answered, a re-INVITE refused (its refusal sent twice),
  // hung up by the callee.
  const Dialog challenged{"challenged@example.com"};
  capture.Udp(10.0, kAliceSip, kBobSip, Request(challenged, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(10.1, kBobSip, kAliceSip, Response(challenged, "407 Proxy Authentication Required", 1, "INVITE"));
  capture.Udp(10.2, kAliceSip, kBobSip, Request(challenged, "INVITE", 2, true, Sdp(kAliceMedia), false));
  // A 183 counts as the sign of ringing as a 180 does: it is the 10.3 expected for this call. The
  // 407 at 10.1 is a final response to the first attempt and gives no ringing time.
  capture.Udp(10.3, kBobSip, kAliceSip, Response(challenged, "183 Session Progress", 2, "INVITE"));
  capture.Udp(10.5, kBobSip, kAliceSip, Response(challenged, "200 OK", 2, "INVITE", true, Sdp(kBobMedia)));
  capture.Udp(10.51, kAliceSip, kBobSip, Request(challenged, "ACK", 2));
  capture.Udp(11.0, kAliceSip, kBobSip, Request(challenged, "INVITE", 3, true, Sdp(kAliceMedia)));
  capture.Udp(11.1, kBobSip, kAliceSip, Response(challenged, "488 Not Acceptable Here", 3, "INVITE"));
  // The same refusal 50 ms later is a retransmission. It must not add a second entry to
  // `refusals`, which is checked for size and time at the end of the test.
  capture.Udp(11.15, kBobSip, kAliceSip, Response(challenged, "488 Not Acceptable Here", 3, "INVITE"));
  capture.Udp(12.0, kBobSip, kAliceSip, Request(challenged, "BYE", 1, false));
  const Dialog cancelled{"cancelled@example.com"};
  capture.Udp(20.0, kAliceSip, kBobSip, Request(cancelled, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(20.2, kBobSip, kAliceSip, Response(cancelled, "180 Ringing", 1, "INVITE"));
  capture.Udp(21.0, kAliceSip, kBobSip, Request(cancelled, "CANCEL", 1, true, "", false));
  // The 487 is this call's final response, but what ended the call is the CANCEL a tenth of a
  // second earlier. The expected outcome therefore has the two in different fields.
  capture.Udp(21.1, kBobSip, kAliceSip, Response(cancelled, "487 Request Terminated", 1, "INVITE"));
  const Dialog unanswered{"unanswered@example.com"};
  capture.Udp(30.0, kAliceSip, kBobSip, Request(unanswered, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(30.1, kBobSip, kAliceSip, Response(unanswered, "180 Ringing", 1, "INVITE"));
  capture.Udp(60.0, kBobSip, kAliceSip, Response(unanswered, "480 Temporarily Unavailable", 1, "INVITE"));
  const Dialog silent{"silent@example.com"};
  capture.Udp(70.0, kAliceSip, kBobSip, Request(silent, "INVITE", 1, true, Sdp(kAliceMedia), false));
  // The INVITE sent again half a second later, with nothing from the other side, is still one
  // call. It is the one outcome here whose finding is a fault.
  capture.Udp(70.5, kAliceSip, kBobSip, Request(silent, "INVITE", 1, true, Sdp(kAliceMedia), false));
  AddCall(capture, Dialog{"plain@example.com"}, 80.0, true, 0x1111);
  const CaptureCalls calls = Read(capture.Write(Folder("outcomes") + "/outcomes.pcap"));
  ASSERT_EQ(6u, calls.calls.size());
  // What the reader must work out for one call. The ringing and the answer are times on the
  // capture's clock, with -1 for one that did not happen; `final` is empty when no final response
  // came.
  struct Outcome {
    const char* final;
    double ringing;
    double answer;
    const char* endedBy;
    std::vector<std::string> findings;
  };
  const std::vector<Outcome> expected = {
      {"486 Busy Here", 0.1, -1.0, "486 Busy Here", {"warning rejected: 486 Busy Here"}},
      {"200 OK",
       10.3,
       10.5,
       "callee BYE",
       {"info challenged 407 Proxy Authentication Required, then answered",
        "warning re-INVITE refused: 488 Not Acceptable Here"}},
      {"487 Request Terminated", 20.2, -1.0, "CANCEL", {"info cancelled (487 Request Terminated)"}},
      {"480 Temporarily Unavailable", 30.1, -1.0, "480 Temporarily Unavailable", {"info no answer 480 Temporarily Unavailable"}},
      {"", -1.0, -1.0, "no final response", {"fault no response to the INVITE"}},
      {"200 OK", 80.2, 81.0, "callee BYE", {}},
  };
  // The loop uses one index for both lists: the count of six asserted above is the length of
  // `expected`, so a new call in the capture needs a new row here in the same place.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SipDialog& dialog = *calls.calls[i].dialog;
    EXPECT_EQ(expected[i].final, dialog.final) << i;
    EXPECT_NEAR(expected[i].ringing, dialog.ringing, 1e-6) << i;
    EXPECT_NEAR(expected[i].answer, dialog.answer, 1e-6) << i;
    EXPECT_EQ(expected[i].endedBy, dialog.endedBy) << i;
    EXPECT_EQ(expected[i].findings, SignallingFindings(calls.calls[i])) << i;
  }
  const SipDialog& refused = *calls.calls[1].dialog;
  ASSERT_EQ(1u, refused.refusals.size());
  EXPECT_NEAR(11.1, refused.refusals[0].seconds, 1e-6);
  // A refused re-INVITE leaves the call as it was: it is still answered, and its 488 appears in
  // the refusals and the findings rather than in the state or in `final`.
  EXPECT_EQ("answered", calls.calls[1].state);
}

TEST(CaptureCalls, ACancelledCallEndsAtItsCancelThoughItsEarlyMediaGoesOn) {
  CaptureBuilder capture;
  const Dialog dialog{"announcement@example.com"};
  capture.Udp(0.0, kAliceSip, kBobSip, Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(0.2, kBobSip, kAliceSip, Response(dialog, "183 Session Progress", 1, "INVITE", true, Sdp(kBobMedia)));
  capture.Rtp(kBobMedia, kAliceMedia, 0xA000, 0.25, 100);  // to 2.23 s
  capture.Udp(1.0, kAliceSip, kBobSip, Request(dialog, "CANCEL", 1, true, "", false));
  const CaptureCalls calls = Read(capture.Write(Folder("cancelled_media") + "/cancelled.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  EXPECT_EQ("cancelled", calls.calls[0].state);
  EXPECT_EQ(1u, Streams(calls.calls[0]).size());
  // For a call with no end in its signalling the last packet sets the end, but here the CANCEL
  // does. The announcement goes on to 2.23 s and remains a stream of the call without stretching
  // it.
  EXPECT_DOUBLE_EQ(1.0, calls.calls[0].end);
}

TEST(CaptureCalls, ACaptureOutOfTimeOrderGivesNoAxisOfNegativeLength) {
  // The frames in the file's order, the answer and the BYE stamped before
  // the INVITE: the call ends before it starts, and its axis is empty
  // rather than negative.
  const Dialog dialog{"backwards@example.com"};
  const std::vector<CapturedFrame> frames = {
      {201.0, UdpFrame(Framing::Ethernet, kAliceSip, kBobSip,
                       Bytes(Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false)))},
      {1.5, UdpFrame(Framing::Ethernet, kBobSip, kAliceSip,
                     Bytes(Response(dialog, "200 OK", 1, "INVITE", true, Sdp(kBobMedia))))},
      {1.7, UdpFrame(Framing::Ethernet, kAliceSip, kBobSip, Bytes(Request(dialog, "BYE", 2, true)))}};
  const std::string path = Folder("backwards") + "/backwards.pcap";
  // The frames are written straight from the list so that their stamps can run backwards. The link
  // type given here must agree with the Ethernet framing used to build them.
  ASSERT_TRUE(WriteCapture(path, DLT_EN10MB, frames));
  const CaptureCalls calls = Read(path);
  ASSERT_EQ(1u, calls.calls.size());
  const Call& call = calls.calls[0];
  // This asserts the premise: if the call no longer ended before it began, the checks below would
  // pass without testing anything.
  ASSERT_LT(call.end, call.start) << call.state;
  EXPECT_DOUBLE_EQ(201.0, call.origin);
  // The end less the start would be negative, so the length is held at 0. The origin stays at the
  // INVITE's stamp of 201.0, and the legs, which have no streams, sit at its beginning.
  EXPECT_DOUBLE_EQ(0.0, call.seconds);
  for (const Leg& leg : call.legs) {
    EXPECT_DOUBLE_EQ(0.0, leg.offset) << leg.name;
  }
}

TEST(CaptureCalls, AnAddressOfferedAgainBelongsToTheLaterCall) {
  CaptureBuilder capture;
  AddCall(capture, Dialog{"earlier@example.com"}, 0.0, true, 0x6000);
  // Both calls offer the very same media addresses, so an address alone cannot tell whose a stream
  // is. The second call's streams begin at 6.05 s, after its offer at 5.0 s, and must go to it and
  // not to the call that used the address first.
  AddCall(capture, Dialog{"later@example.com"}, 5.0, true, 0x7000);
  const CaptureCalls calls = Read(capture.Write(Folder("reused") + "/reused.pcap"));
  ASSERT_EQ(2u, calls.calls.size());
  EXPECT_EQ(0x6000u, Ssrc(calls, Streams(calls.calls[0]).at(0)));
  EXPECT_EQ(0x7000u, Ssrc(calls, Streams(calls.calls[1]).at(0)));
  EXPECT_EQ(0x7001u, Ssrc(calls, Streams(calls.calls[1]).at(1)));
}

TEST(CaptureCalls, StreamsSentBeforeTheirAddressWasOfferedJoinTheCall) {
  CaptureBuilder capture;
  const Dialog dialog{"early@example.com"};
  // Alice's audio reaches Bob's address before the 200 OK that offers it;
  // Bob's goes to an address Alice offers only in a re-INVITE after.
  const Address aliceLater = Ipv4(10, 0, 0, 1, 4002);
  capture.Udp(0.0, kAliceSip, kBobSip, Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Rtp(kAliceMedia, kBobMedia, 0x9000, 0.5, 50);
  capture.Udp(1.0, kBobSip, kAliceSip, Response(dialog, "200 OK", 1, "INVITE", true, Sdp(kBobMedia)));
  capture.Udp(1.01, kAliceSip, kBobSip, Request(dialog, "ACK", 1));
  // At 1.05 s no description has named port 4002 yet; the re-INVITE at 1.5 s does. The stream can
  // be matched only by looking at offers that came after its first packet as well as those before.
  capture.Rtp(kBobMedia, aliceLater, 0x9001, 1.05, 50);
  capture.Udp(1.5, kAliceSip, kBobSip, Request(dialog, "INVITE", 2, true, Sdp(aliceLater)));
  const CaptureCalls calls = Read(capture.Write(Folder("offered_later") + "/later.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  const Call& call = calls.calls[0];
  ASSERT_EQ(2u, Streams(call).size());
  EXPECT_EQ(1u, CallerStreams(call));
  EXPECT_EQ(0x9000u, Ssrc(calls, Streams(call)[0]));
  EXPECT_EQ(0x9001u, Ssrc(calls, Streams(call)[1]));
  // Alice's audio came before the INVITE's answer: it begins the axis.
  EXPECT_DOUBLE_EQ(0.0, call.origin);
  // Alice's leg is placed by its first packet at 0.5 s, counted from the INVITE at 0.0 s and so
  // half a second before the 200 that offers the address it was sent to.
  EXPECT_NEAR(0.5, call.legs[0].offset, 1e-9);
  EXPECT_TRUE(calls.Unmatched().empty());
}

// --- media behind NAT ---------------------------------------------------------

// Bob's phone behind NAT: his description names its private address, and
// his RTP comes from the NAT's public one, where Alice's is latched.
const Address kBobPrivate = Ipv4(192, 168, 77, 20, 50000);
// The host differs from the private one, but the port is the same 50000. The case in which only
// Alice's stream was captured relies on that: the port Bob offered is what is left to recognise
// the destination by.
const Address kBobPublic = Ipv4(10, 0, 0, 20, 50000);

// One RTP stream to put into a call. The start counts from the call's INVITE, not from the
// capture's beginning, so the same list can be used for a call at any time.
struct Sent {
  Address from;
  Address to;
  std::uint32_t ssrc;
  double start;
};

// "10.0.0.1-4000", as EndpointName names an endpoint.
std::string NameOf(const Address& address) { return HostOf(address) + "-" + std::to_string(address.port); }

std::vector<std::string> Names(const std::vector<Endpoint>& endpoints) {
  std::vector<std::string> names;
  for (const Endpoint& endpoint : endpoints) {
    names.push_back(EndpointName(endpoint));
  }
  return names;
}

// Each leg of the call by its name and its stream's SSRC, "-" for none.
std::vector<std::string> LegSsrcs(const Call& call) {
  std::vector<std::string> legs;
  for (const Leg& leg : call.legs) {
    // SSRCs print in decimal, so the NAT tests use the small numbers 1 to 4 and can write them
    // plainly in the expected strings: "bob → Alice 2" is Bob's stream with SSRC 2.
    legs.push_back(leg.name + " " + (leg.stream ? std::to_string(leg.stream->key.ssrc) : "-"));
  }
  return legs;
}

// Alice calls Bob with the offers given; the RTP given, 20 packets each;
// Bob hangs up at `start` + 3 s.
void AddNatCall(CaptureBuilder& capture, const std::string& callId, double start, const Address& aliceOffer,
                const Address& bobOffer, const std::vector<Sent>& rtp) {
  SipCallWriter call(capture, Dialog{callId}, kAliceSip, kBobSip);
  call.Setup(start, Sdp(aliceOffer), Sdp(bobOffer));
  for (const Sent& sent : rtp) {
    // 20 packets last 0.38 s, so a stream that starts at 1.05 ends at 1.43, well before the BYE at
    // 3.0. In the test with two calls this decides which calls a stream could have run in.
    capture.Rtp(sent.from, sent.to, sent.ssrc, start + sent.start, 20);
  }
  call.Bye(start + 3.0, false);
}

TEST(CaptureCalls, MediaBehindNatIsPairedToItsCall) {
  // The offers are what the descriptions say and the RTP is what went over the wire; behind NAT
  // the two differ. The legs expected are in the order of the model, the caller's first.
  struct NatCase {
    const char* name;
    Address aliceOffer;
    Address bobOffer;
    std::vector<Sent> rtp;
    std::vector<std::string> legs;
  };
  const Address alicePrivate = Ipv4(192, 168, 1, 10, 4000);
  const Address alicePublic = Ipv4(10, 9, 9, 9, 4000);
  // SSRC 1 is Alice's, 2 and 3 are Bob's. Where her stream moves from the private to the public
  // address, the one SSRC has two destinations and so makes two legs, the second named "(2)". A
  // side of which nothing was captured still has its leg, written with "-".
  const std::vector<NatCase> cases{
      {"the callee behind NAT",
       kAliceMedia,
       kBobPrivate,
       {{kBobPublic, kAliceMedia, 2, 1.05}, {kAliceMedia, kBobPublic, 1, 1.1}},
       {"Alice → bob 1", "bob → Alice 2"}},
      {"the caller behind NAT",
       alicePrivate,
       kBobMedia,
       {{alicePublic, kBobMedia, 1, 1.05}, {kBobMedia, alicePublic, 2, 1.1}},
       {"Alice → bob 1", "bob → Alice 2"}},
      // The callee's audio not captured: the latched stream is Alice's by
      // the port Bob offered and the address she offered.
      {"only the latched direction", kAliceMedia, kBobPrivate, {{kAliceMedia, kBobPublic, 1, 1.1}},
       {"Alice → bob 1", "bob → Alice -"}},
      // Sent to the offered address until Bob's first packet came.
      {"latched after the offered address",
       kAliceMedia,
       kBobPrivate,
       {{kAliceMedia, kBobPrivate, 1, 1.05}, {kBobPublic, kAliceMedia, 2, 1.5}, {kAliceMedia, kBobPublic, 1, 1.5}},
       {"Alice → bob 1", "Alice → bob (2) 1", "bob → Alice 2"}},
      // Bob's second stream from his public address, to Alice's port at
      // an address she never offered.
      {"from where a latched leg reached",
       kAliceMedia,
       kBobPrivate,
       {{kBobPublic, kAliceMedia, 2, 1.05}, {kAliceMedia, kBobPublic, 1, 1.1}, {kBobPublic, Ipv4(10, 0, 0, 9, 4000), 3, 1.5}},
       {"Alice → bob 1", "bob → Alice 2", "bob → Alice (2) 3"}},
  };
  const std::string folder = Folder("nat");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const NatCase& c = cases[i];
    CaptureBuilder capture;
    AddNatCall(capture, "nat@example.com", 0.0, c.aliceOffer, c.bobOffer, c.rtp);
    const CaptureCalls calls = Read(capture.Write(folder + "/" + std::to_string(i) + ".pcap"));
    ASSERT_EQ(1u, calls.calls.size()) << c.name;
    EXPECT_EQ(c.legs, LegSsrcs(calls.calls[0])) << c.name;
    EXPECT_TRUE(calls.Unmatched().empty()) << c.name;
    // The descriptions' addresses stay as they said, for the findings to
    // set beside the legs'.
    const SipDialog& dialog = *calls.calls[0].dialog;
    // The pairing must not write the addresses it found back into the dialog: each side still
    // lists the one address that it offered, private or not.
    EXPECT_EQ(std::vector<std::string>({NameOf(c.aliceOffer)}), Names(dialog.caller.media)) << c.name;
    EXPECT_EQ(std::vector<std::string>({NameOf(c.bobOffer)}), Names(dialog.callee.media)) << c.name;
  }
}

TEST(CaptureCalls, MediaBehindNatThatCouldBeOfTwoCallsStaysUnmatched) {
  // Two calls at once whose descriptions name the same addresses: Bob's
  // stream of each is the call's whose offer came last before it, but
  // Alice's latched stream could answer either.
  CaptureBuilder capture;
  // The first call runs from 0.0 to 3.0 s and the second from 1.5 to 4.5 s. Bob's streams begin at
  // 1.05 s, before the second offer, and at 2.55 s, after it, so each has one latest offer to go
  // by.
  AddNatCall(capture, "one@example.com", 0.0, kAliceMedia, kBobPrivate, {{kBobPublic, kAliceMedia, 2, 1.05}});
  AddNatCall(capture, "two@example.com", 1.5, kAliceMedia, kBobPrivate, {{kBobPublic, kAliceMedia, 4, 1.05}});
  capture.Rtp(kAliceMedia, kBobPublic, 1, 2.6, 20);  // while both go on
  const CaptureCalls calls = Read(capture.Write(Folder("nat_two") + "/two.pcap"));
  ASSERT_EQ(2u, calls.calls.size());
  EXPECT_EQ(std::vector<std::string>({"Alice → bob -", "bob → Alice 2"}), LegSsrcs(calls.calls[0]));
  EXPECT_EQ(std::vector<std::string>({"Alice → bob -", "bob → Alice 4"}), LegSsrcs(calls.calls[1]));
  // A stream that fits two calls equally is given to neither: a wrong leg in a report would
  // mislead more than a stream listed on its own. Unmatched() gives indexes into the scan's
  // streams.
  ASSERT_EQ(1u, calls.Unmatched().size());
  EXPECT_EQ(1u, calls.scan.streams[calls.Unmatched()[0]].key.ssrc);
  // One after the other, the same phones' streams each go to the call
  // they ran in.
  CaptureBuilder later;
  // A fresh builder keeps the overlapping calls out of this capture. These calls run from 0 to 3 s
  // and from 5 to 8 s, and Alice's latched streams at 1.1 and 6.1 s each fall within one call
  // alone, which settles what was open above.
  AddNatCall(later, "first@example.com", 0.0, kAliceMedia, kBobPrivate,
             {{kBobPublic, kAliceMedia, 2, 1.05}, {kAliceMedia, kBobPublic, 1, 1.1}});
  AddNatCall(later, "second@example.com", 5.0, kAliceMedia, kBobPrivate,
             {{kBobPublic, kAliceMedia, 4, 1.05}, {kAliceMedia, kBobPublic, 3, 1.1}});
  const CaptureCalls sequential = Read(later.Write(Folder("nat_sequential") + "/sequential.pcap"));
  ASSERT_EQ(2u, sequential.calls.size());
  EXPECT_EQ(std::vector<std::string>({"Alice → bob 1", "bob → Alice 2"}), LegSsrcs(sequential.calls[0]));
  EXPECT_EQ(std::vector<std::string>({"Alice → bob 3", "bob → Alice 4"}), LegSsrcs(sequential.calls[1]));
  EXPECT_TRUE(sequential.Unmatched().empty());
}

TEST(CaptureCalls, SipOverTcpSplitAcrossSegmentsAndSharingThem) {
  CaptureBuilder capture;
  const Dialog dialog{"tcp@example.com"};
  const Address alice = Ipv4(10, 0, 0, 1, 40000);
  // A SYN takes up one sequence number, so the first byte of data after 100 is 101, and after 900
  // it is 901. The numbers below are all built on these two.
  capture.Tcp(0.0, alice, kBobSip, 100, "", kTcpSyn);
  capture.Tcp(0.0, kBobSip, alice, 900, "", kTcpSyn);
  const std::string invite = Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false);
  // The INVITE in three segments, the middle one arriving last.
  const std::size_t cut1 = 40;
  // The first cut falls 40 bytes in, near the top of the headers, and the second 30 bytes before
  // the end, inside the session description. Neither piece is a message by itself.
  const std::size_t cut2 = invite.size() - 30;
  capture.Tcp(1.0, alice, kBobSip, 101, invite.substr(0, cut1));
  // The last piece arrives while the middle one is missing, so it has to be held back. The INVITE
  // is whole at 1.2 s, when the gap closes, and that is the time its event is expected to have.
  capture.Tcp(1.1, alice, kBobSip, static_cast<std::uint32_t>(101 + cut2), invite.substr(cut2));
  capture.Tcp(1.2, alice, kBobSip, static_cast<std::uint32_t>(101 + cut1), invite.substr(cut1, cut2 - cut1));
  // 100 and 180 in one segment; the 200 with its answer, and the ACK.
  const std::string provisional = Response(dialog, "100 Trying", 1, "INVITE", true, "", false) +
                                  Response(dialog, "180 Ringing", 1, "INVITE");
  // Two messages in one segment: the first must be read to exactly its end so that the second
  // begins in the right place. Both get the segment's time, 1.3 s.
  capture.Tcp(1.3, kBobSip, alice, 901, provisional);
  const std::string ok = Response(dialog, "200 OK", 1, "INVITE", true, Sdp(kBobMedia));
  // Each sequence number goes on from the bytes already sent on that side. A wrong sum would leave
  // a gap, and the 200 would wait for bytes that never come.
  capture.Tcp(2.0, kBobSip, alice, static_cast<std::uint32_t>(901 + provisional.size()), ok);
  capture.Tcp(2.1, alice, kBobSip, static_cast<std::uint32_t>(101 + invite.size()), Request(dialog, "ACK", 1));
  capture.Rtp(kAliceMedia, kBobMedia, 0x8000, 2.2, 10);
  capture.Rtp(kBobMedia, kAliceMedia, 0x8001, 2.2, 10);
  const CaptureCalls calls = Read(capture.Write(Folder("tcp") + "/tcp.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  const SipDialog& call = *calls.calls[0].dialog;
  ExpectTimeline(call, {{1.2, "INVITE", true},
                        {1.3, "100 Trying", false},
                        {1.3, "180 Ringing", false},
                        {2.0, "200 OK", false},
                        {2.1, "ACK", true}});
  EXPECT_EQ("answered, no BYE", call.state);
  EXPECT_EQ(2u, Streams(calls.calls[0]).size());
  EXPECT_EQ(0u, calls.sipErrors);
}

TEST(CaptureCalls, StreamsWithoutSignallingArePairedOnlyWhenThatIsUnambiguous) {
  CaptureBuilder capture;
  const Address a = Ipv4(192, 168, 0, 1, 20000);
  const Address b = Ipv4(192, 168, 0, 2, 30000);
  const Address c = Ipv4(192, 168, 0, 3, 20002);
  const Address d = Ipv4(192, 168, 0, 4, 30002);
  const Address e = Ipv4(192, 168, 0, 5, 20004);
  // Each of these two goes to the source of the other, and no other stream runs between the two
  // addresses, so they make a pair. Bob's side of such a pair needs no overlap of start times: it
  // begins half a second later.
  capture.Rtp(a, b, 0xA, 1.0, 10);
  capture.Rtp(b, a, 0xB, 1.5, 10);
  capture.Rtp(c, d, 0xC1, 2.0, 10);  // two sources one way: which one answers d?
  capture.Rtp(c, d, 0xC2, 2.1, 10);
  capture.Rtp(d, c, 0xD, 2.2, 10);
  capture.Rtp(e, a, 0xE, 3.0, 10);  // alone
  const Address looped = Ipv4(127, 0, 0, 1, 20006);
  capture.Rtp(looped, looped, 0xF, 4.0, 10);  // sent to its own source: no pair of itself
  // A SIP message that does not parse is counted, not taken.
  capture.Udp(0.5, kAliceSip, kBobSip, "INVITE sip:bob@example.com SIP/2.0\r\nCSeq: 1 INVITE\r\n\r\n");
  const CaptureCalls calls = Read(capture.Write(Folder("pairs") + "/pairs.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  const Call& pair = calls.calls[0];
  EXPECT_FALSE(pair.signalled());
  EXPECT_EQ("RTP only", pair.state);
  // With no signalling the parties are named by their endpoints, and the one whose stream began
  // first stands as the caller. The start is likewise its first packet at 1.0 s.
  EXPECT_EQ("192.168.0.1-20000", pair.from);
  EXPECT_EQ("192.168.0.2-30000", pair.to);
  EXPECT_EQ(std::vector<std::size_t>({0, 1}), Streams(pair));
  EXPECT_EQ("192.168.0.1-20000 → 192.168.0.2-30000", pair.legs[0].name);
  EXPECT_NEAR(0.5, pair.legs[1].offset, 1e-6);
  EXPECT_NEAR(1.0, pair.start, 1e-6);
  EXPECT_NEAR(1.5 + 0.02 * 9, pair.end, 1e-6);
  // The indexes follow the order in which the streams first appeared: 0xC1, 0xC2 and 0xD, whose
  // pairing is open, then 0xE, which nobody answers, and 0xF, whose source is its own destination.
  EXPECT_EQ(std::vector<std::size_t>({2, 3, 4, 5, 6}), calls.Unmatched());
  EXPECT_EQ(1u, calls.sipErrors);
  EXPECT_NE(std::string::npos, calls.firstSipError.find("no Call-ID")) << calls.firstSipError;
}

// The same datagram captured twice within 10 ms is read once: no
// retransmission of itself. A message sent again at its timer's interval,
// or one 11 ms after, is a retransmission.
TEST(CaptureCalls, CaptureDuplicatesAreReadOnceRetransmissionsNamed) {
  CaptureBuilder capture;
  const Dialog dialog{"twice@example.com"};
  SipCallWriter call(capture, dialog, kAliceSip, kBobSip);
  call.Setup(10.0, Sdp(kAliceMedia), Sdp(kBobMedia));
  // Built from the same arguments as the INVITE in Setup, so that the bytes come out the same. A
  // copy is known by its content, and any difference would make this another message.
  const std::string invite = Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false);
  capture.Udp(10.0002, kAliceSip, kBobSip, invite);                                         // a copy
  // 9 ms after the 180 at 10.2 s, just inside the limit, while the BYE below comes again after 11
  // ms, just outside it. Between them the two pin the limit down from both sides.
  capture.Udp(10.209, kBobSip, kAliceSip, Response(dialog, "180 Ringing", 1, "INVITE"));  // a copy
  capture.Udp(10.5, kAliceSip, kBobSip, invite);  // retransmitted after 500 ms
  const std::string bye = Request(dialog, "BYE", 2, true);
  capture.Udp(12.0, kAliceSip, kBobSip, bye);
  capture.Udp(12.011, kAliceSip, kBobSip, bye);  // 11 ms on: sent again
  const std::string byeOk = Response(dialog, "200 OK", 2, "BYE");
  capture.Udp(12.02, kBobSip, kAliceSip, byeOk);
  capture.Udp(12.0201, kBobSip, kAliceSip, byeOk);  // a copy
  const CaptureCalls calls = Read(capture.Write(Folder("twice") + "/twice.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  ExpectTimeline(*calls.calls[0].dialog, {{10.0, "INVITE", true},
                                          {10.01, "100 Trying", false},
                                          {10.2, "180 Ringing", false},
                                          {10.5, "INVITE (retransmission)", true},
                                          {11.0, "200 OK", false},
                                          {11.01, "ACK", true},
                                          {12.0, "BYE", true},
                                          {12.011, "BYE (retransmission)", true},
                                          {12.02, "200 OK (BYE)", false}});
  // Twelve datagrams were written, of which three are copies. The copies are counted apart and add
  // neither a message nor an event, whereas retransmissions are among the nine.
  EXPECT_EQ(9u, calls.sipMessages);
  EXPECT_EQ(3u, calls.sipDuplicates);
  EXPECT_EQ(0u, calls.sipErrors) << calls.firstSipError;
  EXPECT_NE(std::string::npos, CallListText("twice.pcap", calls).find("  3 SIP datagrams captured twice, read once\n"));
}

// A message is a retransmission while its sender may still be sending it
// again (32 s over UDP); the identities of older ones are let go, so a
// long call's messages are not all kept.
TEST(CaptureCalls, RetransmissionsAreWithinTheSendersSpan) {
  CaptureBuilder capture;
  const Dialog dialog{"long@example.com"};
  SipCallWriter call(capture, dialog, kAliceSip, kBobSip);
  call.Setup(0.0, Sdp(kAliceMedia), Sdp(kBobMedia));
  for (unsigned i = 0; i < 100; ++i) {
    // The CSeq rises with each INFO, from 2 at 2 s to 101 at 101 s, so none of these repeats
    // another. They give the reader a hundred identities to keep or let go.
    capture.Udp(2.0 + i, kAliceSip, kBobSip, Request(dialog, "INFO", 2 + i, true));
  }
  capture.Udp(2.0 + 31.5, kAliceSip, kBobSip, Request(dialog, "INFO", 2, true));  // still sent again
  // The bytes are those of the first INFO, but 200 s later no sender would still be repeating it.
  // It is listed as an ordinary INFO, since its identity is no longer held.
  capture.Udp(2.0 + 200.0, kAliceSip, kBobSip, Request(dialog, "INFO", 2, true));  // long after
  const CaptureCalls calls = Read(capture.Write(Folder("long") + "/long.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  std::vector<std::string> retransmitted;
  for (const SipEvent& event : calls.calls[0].dialog->events) {
    if (event.what.find("(retransmission)") != std::string::npos) {
      // The cast cuts off the fraction: the one retransmission, at 33.5 s, is written as 33.
      retransmitted.push_back(event.what + " at " + std::to_string(static_cast<int>(event.seconds)));
    }
  }
  EXPECT_EQ(std::vector<std::string>({"INFO (retransmission) at 33"}), retransmitted);
  // Five messages of the setup, a hundred INFOs and the two sent again make 107: a retransmission
  // is named as one but keeps its place in the timeline.
  EXPECT_EQ(107u, calls.calls[0].dialog->events.size());
}

TEST(CallList, TheListingOfACapture) {
  CaptureBuilder capture;
  // 86400 s is one day after the epoch, so the start prints as 1970-01-02 with .250 for the
  // fraction. This checks the date and the milliseconds at once.
  AddCall(capture, Dialog{"list@example.com"}, 86400.25, true, 0x1111);
  // A stream of no call, first to appear: numbered 1, as --stream numbers it.
  capture.Rtp(Ipv4(192, 168, 0, 5, 20004), Ipv4(192, 168, 0, 1, 20000), 0xE, 86401.0, 10, 0, nullptr, {4});
  const CaptureCalls calls = Read(capture.Write(Folder("list") + "/list.pcap"));
  // The whole text is compared, so a change in spacing or wording shows here. The 3.00 s on the
  // start line runs from the INVITE to the BYE, while the duration of 2.0 s runs from the answer.
  EXPECT_EQ("list.pcap: 1 call, 3 RTP streams, 7 SIP messages\n"
            "call 1: answered, 2 legs; SRD 200 ms, answer 1.00 s, duration 2.0 s, callee BYE\n"
            "  start     1970-01-02 00:00:00.250 UTC, 3.00 s\n"
            "  Call-ID   list@example.com\n"
            "  From      Alice <sip:alice@example.com>\n"
            "  To        sip:bob@example.com\n"
            "  stream 2  ssrc 00001111  10.0.0.1-4000 -> 10.0.0.2-6000  0 (PCMU)  50 packets, 0.0 % lost\n"
            "  stream 3  ssrc 00001112  10.0.0.2-6000 -> 10.0.0.1-4000  0 (PCMU)  50 packets, 0.0 % lost\n"
            "streams in no call\n"
            "  stream 1  ssrc 0000000e  192.168.0.5-20004 -> 192.168.0.1-20000  0 (PCMU)  9 packets, 10.0 % lost\n",
            CallListText("list.pcap", calls));
}

TEST(CallList, DynamicPayloadTypesAreNamedByTheReceiversOffer) {
  CaptureBuilder capture;
  const Dialog dialog{"opus@example.com"};
  // The offer is written by hand because it has to give a name to a dynamic payload type. Type 0
  // needs no rtpmap line: RTP's standard profile fixes it as PCMU.
  const std::string offer = "v=0\r\nc=IN IP4 10.0.0.1\r\nm=audio 4000 RTP/AVP 96 0\r\na=rtpmap:96 opus/48000/2\r\n";
  capture.Udp(0.0, kAliceSip, kBobSip, Request(dialog, "INVITE", 1, true, offer, false));
  capture.Udp(0.5, kBobSip, kAliceSip, Response(dialog, "200 OK", 1, "INVITE", true, Sdp(kBobMedia)));
  // Numbers from 96 up have no fixed meaning; the one who receives says in its description what
  // each is. Bob sends type 96 to Alice, so her offer names it, and his answer need not mention
  // it.
  capture.Rtp(kBobMedia, kAliceMedia, 0x96, 0.6, 10, 96);
  capture.Rtp(kAliceMedia, kBobMedia, 0x97, 0.6, 10, 0);
  const std::string folder = Folder("opus");
  const CaptureCalls calls = Read(capture.Write(folder + "/opus.pcap"));
  ASSERT_EQ(1u, calls.calls.size());
  EXPECT_EQ("opus", calls.calls[0].dialog->caller.payloadNames.at(96));
  // The encodings keep the order of the m= line, which is the order of preference: 96 first, then
  // 0.
  EXPECT_EQ(std::vector<std::string>({"opus", "PCMU"}), calls.calls[0].dialog->caller.encodings);
  const std::string text = CallListText("opus.pcap", calls);
  EXPECT_NE(std::string::npos, text.find("10.0.0.2-6000 -> 10.0.0.1-4000  96 (opus)  10 packets")) << text;
  EXPECT_NE(std::string::npos, text.find("10.0.0.1-4000 -> 10.0.0.2-6000  0 (PCMU)  10 packets")) << text;
  // The call's record names its legs' payload types as the listing does.
  const RunResult run = RunRender("--quiet --json '" + folder + "/calls.jsonl' -o '" + folder + "/out' '" +
                                  folder + "/opus.pcap'");
  ASSERT_EQ(0, run.status) << run.output;
  std::ifstream lines(folder + "/calls.jsonl");
  std::string line;
  // The file has one JSON object to a line, and the one call of this capture is one record. The
  // legs in it are ordered as in the model, so leg 0 is Alice's PCMU and leg 1 Bob's opus.
  ASSERT_TRUE(std::getline(lines, line));
  const nlohmann::json record = nlohmann::json::parse(line);
  ASSERT_EQ(2u, record.at("legs").size()) << record.dump();
  EXPECT_EQ("0 (PCMU)", record["legs"][0]["rtp"]["payload_types"]) << record.dump();
  EXPECT_EQ("96 (opus)", record["legs"][1]["rtp"]["payload_types"]) << record.dump();
}

TEST(CallList, TextFromTheNetworkCannotSteerTheTerminal) {
  CaptureCalls calls;
  Call call;
  // The calls are put together by hand, without a capture, so the text reaches the listing just as
  // written here. A dialog must be present for the Call-ID to have a place.
  call.dialog = SipDialog{};
  call.dialog->callId = "evil\x1b]0;title\x07@example.com";
  call.from = "\x1b[2J";
  // The string is split after \x9b because a hexadecimal escape takes all the hex digits that
  // follow: joined up, the 2 would be read as part of the escape.
  call.to = "b\xc2\x9b" "2Job\x1f → \xc2\xa0";  // CSI as UTF-8, a unit separator; an arrow and a no-break space stay
  call.state = "rejected 600 \x7f";
  calls.calls.push_back(call);
  calls.sipErrors = 1;
  calls.firstSipError = "SIP from 10.0.0.1-5060: \x1b[31m";
  // The file's name is given a control as well, since it is printed in the listing's first line
  // along with text from the capture.
  const std::string text = CallListText("x\x1b[1m.pcap", calls);
  for (const char* control : {"\x1b", "\x07", "\x7f", "\x1f", "\xc2\x9b"}) {
    EXPECT_EQ(std::string::npos, text.find(control)) << text;
  }
  EXPECT_NE(std::string::npos, text.find("evil?]0;title?@example.com")) << text;
  // The two-byte control C2 9B becomes a single '?', and so does the unit separator. The arrow and
  // the no-break space are also of several bytes and must come through whole, so the filter has to
  // go by characters and not by bytes.
  EXPECT_NE(std::string::npos, text.find("b?2Job? → \xc2\xa0\n")) << text;
}

TEST(SpectrumRenderCalls, ListRendersNothingAndCallChoosesItsLegs) {
  const std::string folder = Folder("render");
  CaptureBuilder capture;
  AddCall(capture, Dialog{"one@example.com"}, 0.0, true, 0x100);
  AddCall(capture, Dialog{"two@example.com"}, 5.0, true, 0x200);
  const std::string path = capture.Write(folder + "/two.pcap");
  const RunResult list = RunRender("--list -o '" + folder + "/out' '" + path + "'");
  ASSERT_EQ(0, list.status) << list.output;
  // The output has to begin with the path just as it was given. Each call has seven SIP messages
  // and two streams, which makes 14 and 4.
  EXPECT_EQ(0u, list.output.find(path + ": 2 calls, 4 RTP streams, 14 SIP messages\n")) << list.output;
  EXPECT_NE(std::string::npos, list.output.find("call 2: answered, 2 legs; SRD 200 ms, answer 1.00 s, duration 2.0 s, callee BYE\n"
                                   "  start     1970-01-01 00:00:05.000"))
      << list.output;
  // The output folder was named on the command line, yet listing must not even create it.
  EXPECT_FALSE(fs::exists(folder + "/out"));
  // The call is one item of its two legs; with --by-stream its streams
  // are items of their own.
  for (const char* choice : {"--call 2", "--call-id two@example.com"}) {
    // Emptied before each choice, so the pictures found below are from this run and a picture of
    // call 1 cannot be left over from another.
    fs::remove_all(folder + "/out");
    const RunResult run = RunRender(std::string(choice) + " -o '" + folder + "/out' '" + path + "'");
    ASSERT_EQ(0, run.status) << choice << ": " << run.output;
    // The tool prints one line for each item, so counting line ends counts items: one for a call
    // with both its legs, two when the streams are taken separately.
    EXPECT_EQ(1, std::count(run.output.begin(), run.output.end(), '\n')) << choice << ": " << run.output;
    EXPECT_EQ(0u, run.output.find("two_call2: ")) << run.output;
    EXPECT_TRUE(fs::exists(folder + "/out/two_call2_report.png"));
    EXPECT_TRUE(fs::exists(folder + "/out/two_call2_leg2_spectrum.png"));
    EXPECT_FALSE(fs::exists(folder + "/out/two_call1_report.png"));
  }
  const RunResult streams = RunRender("--call 2 --by-stream -o '" + folder + "/out' '" + path + "'");
  ASSERT_EQ(0, streams.status) << streams.output;
  EXPECT_EQ(2, std::count(streams.output.begin(), streams.output.end(), '\n')) << streams.output;
  EXPECT_NE(std::string::npos, streams.output.find("ssrc00000200")) << streams.output;
  EXPECT_NE(std::string::npos, streams.output.find("ssrc00000201")) << streams.output;
  EXPECT_EQ(std::string::npos, streams.output.find("ssrc00000100")) << streams.output;
  // --stream narrows the call further, by the listing's numbers.
  const RunResult both = RunRender("--call 2 --stream 3 -o '" + folder + "/out' '" + path + "'");
  EXPECT_EQ(0, both.status) << both.output;
  EXPECT_EQ(1, std::count(both.output.begin(), both.output.end(), '\n')) << both.output;
  const RunResult none = RunRender("--call 1 --stream 3 -o '" + folder + "/out' '" + path + "'");
  EXPECT_EQ(1, none.status) << none.output;
  const RunResult missing = RunRender("--call 3 -o '" + folder + "/out' '" + path + "'");
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.output.find("no call 3 among its 2 calls")) << missing.output;
  EXPECT_EQ(1, RunRender("--call-id nobody -o '" + folder + "/out' '" + path + "'").status);
  EXPECT_EQ(1, RunRender("--list '" + folder + "/nothing.pcap'").status);
  // Status 2 is for a command line that makes no sense: two ways of choosing a call at once, a
  // listing with no file, or call 0 when calls count from 1. Status 1 is for a sound request that
  // the capture cannot meet.
  EXPECT_EQ(2, RunRender("--call 1 --call-id one@example.com '" + path + "'").status);
  EXPECT_EQ(2, RunRender("--list").status);
  EXPECT_EQ(2, RunRender("--call 0 '" + path + "'").status);
}

// --- TCP in frames ----------------------------------------------------------

// A call rendered as one report of both legs: Alice speaks (a tone) and
// loses ten packets at 8 s of the call; Bob's leg carries only silence.
// The summary names the findings at their times on the call's axis.
TEST(SpectrumRenderCalls, OneReportOfBothLegsWithTheFindingsAtTheirTimes) {
  const std::string folder = Folder("render_call");
  fs::remove_all(folder + "/out");
  CaptureBuilder capture;
  const Dialog dialog{"talk@example.com"};
  capture.Udp(0.0, kAliceSip, kBobSip, Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(1.0, kBobSip, kAliceSip, Response(dialog, "200 OK", 1, "INVITE", true, Sdp(kBobMedia)));
  capture.Udp(1.01, kAliceSip, kBobSip, Request(dialog, "ACK", 1));
  std::vector<std::uint8_t> tone;
  // 1000 packets of 160 samples are 20 s at 8000 Hz, the length of the stream sent below. A steady
  // tone means that Alice's leg plainly has audio beside Bob's silent one.
  for (int i = 0; i < 160 * 1000; ++i) {
    tone.push_back(CompandSample(static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * i / 8000)))));
  }
  std::vector<int> lost;
  for (int i = 350; i < 360; ++i) {
    lost.push_back(i);  // 7.0 s into Alice's stream, which begins at 1.0 s
  }
  capture.Rtp(kAliceMedia, kBobMedia, 0x3000, 1.0, 1000, 0, &tone, lost);
  // Without audio of its own the stream carries silence. Bob's packets do arrive, so what is found
  // is one-way audio and not a missing leg, and his peak is given as -inf.
  capture.Rtp(kBobMedia, kAliceMedia, 0x3001, 1.0, 1000);
  capture.Udp(21.0, kBobSip, kAliceSip, Request(dialog, "BYE", 1, false));
  const std::string path = capture.Write(folder + "/talk.pcap");
  const RunResult run = RunRender("-o '" + folder + "/out' '" + path + "'");
  ASSERT_EQ(0, run.status) << run.output;
  ASSERT_EQ(1, std::count(run.output.begin(), run.output.end(), '\n')) << run.output;
  EXPECT_EQ(0u, run.output.find("talk_call1: call Alice <sip:alice@example.com> → ")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(", 21.0 s: ")) << run.output;
  // Both streams begin with the answer at 1.0 s, and from there on only Alice is heard.
  EXPECT_NE(std::string::npos, run.output.find("one-way audio at 0:01.0")) << run.output;
  // Packet 350 would have come 7.0 s into a stream that begins at 1.0 s, so the loss stands at 8.0
  // s of the call. Counted from the stream's start it would wrongly read 7.0.
  EXPECT_NE(std::string::npos, run.output.find("loss at 0:08.0")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("; bob → Alice: peak -inf dBFS")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("quality Alice → bob R ")) << run.output;
  for (const char* picture : {"talk_call1_report.png", "talk_call1_leg1_spectrum.png", "talk_call1_leg2_level.png",
                              "talk_call1_contact.png"}) {
    EXPECT_TRUE(fs::exists(folder + "/out/" + picture)) << picture;
  }
  // A stretch of the call: its times still count from the call's start,
  // the loss inside it is found from its network figures, and a stretch
  // of one stream alone is as long as asked.
  const RunResult stretch = RunRender("--start 5 --duration 10 -o '" + folder + "/stretch' '" + path + "'");
  ASSERT_EQ(0, stretch.status) << stretch.output;
  EXPECT_NE(std::string::npos, stretch.output.find(", 10.0 s: ")) << stretch.output;
  EXPECT_NE(std::string::npos, stretch.output.find("loss at 0:08.0")) << stretch.output;
  // This stretch runs from 9 to 14 s and begins after the last lost packet, due at 8.18 s. A count
  // of losses taken over the whole stream would still report them.
  const RunResult after = RunRender("--start 9 --duration 5 -o '" + folder + "/after' '" + path + "'");
  ASSERT_EQ(0, after.status) << after.output;
  EXPECT_EQ(std::string::npos, after.output.find("loss at")) << "the loss lies before the stretch: " << after.output;
  const RunResult stream = RunRender("--stream 1 --start 5 --duration 2 -o '" + folder + "/stream' '" + path + "'");
  ASSERT_EQ(0, stream.status) << stream.output;
  EXPECT_NE(std::string::npos, stream.output.find(", 2.0 s: ")) << stream.output;
}

// Parties whose names carry terminal controls: the summary line names
// them, each control a '?', by the display name, or else by the URI's
// user part up to its parameters.
TEST(SpectrumRenderCalls, CallsOfSignallingAloneAreReportedAndTheRunSucceeds) {
  const std::string folder = Folder("render_sip_only");
  CaptureBuilder capture;
  const Dialog busy{"busy@example.com"};
  capture.Udp(0.0, kAliceSip, kBobSip, Request(busy, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(0.1, kBobSip, kAliceSip, Response(busy, "180 Ringing", 1, "INVITE"));
  capture.Udp(0.5, kBobSip, kAliceSip, Response(busy, "486 Busy Here", 1, "INVITE"));
  const Dialog cancelled{"cancelled@example.com"};
  capture.Udp(5.0, kAliceSip, kBobSip, Request(cancelled, "INVITE", 1, true, Sdp(kAliceMedia), false));
  // No 487 follows this CANCEL, so the call has no final response; its record is expected to have
  // an empty `final` and CANCEL as what ended it.
  capture.Udp(6.0, kAliceSip, kBobSip, Request(cancelled, "CANCEL", 1, true, "", false));
  // Answered and hung up, its media not captured: no finding of media.
  SipCallWriter talk(capture, Dialog{"talk@example.com"}, kAliceSip, kBobSip);
  talk.Setup(10.0, Sdp(kAliceMedia), Sdp(kBobMedia));
  // The true makes the caller hang up. The answer was at 11.0 s, which gives the duration of 9.0 s
  // checked below.
  talk.Bye(20.0, true);
  const std::string path = capture.Write(folder + "/sip.pcap");
  const RunResult run = RunRender("--json '" + folder + "/all.jsonl' --html -o '" + folder + "/out' '" + path + "'");
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("sip_call1: call Alice <sip:alice@example.com> → sip:bob@example.com, "
                                               "SIP only: no media captured, rejected 486 Busy Here, 0.5 s; degraded: "
                                               "signalling at "
                                               "0:00.5"))
      << run.output;
  std::ifstream lines(folder + "/all.jsonl");
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(lines, line);) {
    records.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(3u, records.size());
  // Each row holds the ending, the final response, what ended the call and the verdict. A caller
  // who changes their mind is no fault of the network, so the cancelled call stays good, while the
  // busy one is degraded.
  const std::vector<std::vector<std::string>> expected = {
      {"rejected 486 Busy Here", "486 Busy Here", "486 Busy Here", "degraded"},
      {"cancelled", "", "CANCEL", "good"},
      {"answered", "200 OK", "caller BYE", "good"},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const nlohmann::json& r = records[i];
    EXPECT_EQ("rendered", r["result"]) << i;
    EXPECT_EQ("Alice <sip:alice@example.com>", r["sip"]["from"]) << i;
    EXPECT_EQ(expected[i][0], r["sip"]["ending"]) << i;
    EXPECT_EQ(expected[i][1], r["sip"]["final"]) << i;
    EXPECT_EQ(expected[i][2], r["sip"]["timings"]["ended_by"]) << i;
    EXPECT_EQ(expected[i][3], r["verdict"]) << i;
    for (const nlohmann::json& finding : r["findings"]) {
      // With no media captured, no finding may be about media: a call with signalling alone must
      // not be reported as silent or one-way.
      EXPECT_EQ("signalling", finding["kind"]) << i << " " << finding["text"];
    }
    // The report and the thumbnail are drawn even for a call without audio. The contact picture is
    // not, and its place in the record is an empty string rather than absent.
    EXPECT_TRUE(fs::exists(r["pictures"]["report"].get<std::string>())) << i;
    EXPECT_TRUE(fs::exists(r["pictures"]["thumbnail"].get<std::string>())) << i;
    EXPECT_EQ("", r["pictures"]["contact"]) << i;
  }
  EXPECT_EQ(1u, records[0]["findings"].size());
  // The 180 came 0.1 s after the INVITE, giving 100 ms; the third call was answered a second after
  // its own INVITE, giving 1000.
  EXPECT_EQ(100.0, records[0]["sip"]["timings"]["srd_ms"]);
  EXPECT_EQ(1000.0, records[2]["sip"]["timings"]["answer_ms"]);
  EXPECT_EQ(9.0, records[2]["sip"]["timings"]["duration_s"]);
  EXPECT_TRUE(records[2]["findings"].empty());
  std::ifstream index(folder + "/out/index.html");
  const std::string html((std::istreambuf_iterator<char>(index)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, html.find("sip_call3")) << "every call is in the index";
  EXPECT_NE(std::string::npos, html.find("call<br><small>rejected 486 Busy Here</small>")) << "with its state";
  // Without signalling or media a capture is still a failed input.
  CaptureBuilder empty;
  // A datagram between other ports whose text is neither SIP nor RTP. It shows that a run with
  // nothing to report exits with 1, although a run on signalling alone succeeds.
  empty.Udp(0.0, Ipv4(10, 0, 0, 9, 9999), Ipv4(10, 0, 0, 8, 9999), "hello");
  const RunResult none = RunRender("-o '" + folder + "/none' '" + empty.Write(folder + "/none.pcap") + "'");
  EXPECT_EQ(1, none.status) << none.output;
}

TEST(SpectrumRenderCalls, PartiesNamedFromTheNetworkCannotSteerTheTerminal) {
  const std::string folder = Folder("render_controls");
  CaptureBuilder capture;
  // The controls sit both inside the quoted display name and, in the To header, inside the URI's
  // user part, so both ways of naming a party are tried. The message must still parse with them in
  // it.
  const Dialog dialog{"controls@example.com", "\"Ev\x1b[2Jil\x07\" <sip:eve@example.com>;tag=e1",
                      "<sip:b\x1b[1mob;user=phone>"};
  capture.Udp(0.0, kAliceSip, kBobSip, Request(dialog, "INVITE", 1, true, Sdp(kAliceMedia), false));
  capture.Udp(0.5, kBobSip, kAliceSip, Response(dialog, "200 OK", 1, "INVITE", true, Sdp(kBobMedia)));
  capture.Rtp(kAliceMedia, kBobMedia, 0xC000, 0.6, 100);
  capture.Rtp(kBobMedia, kAliceMedia, 0xC001, 0.6, 100);
  const std::string path = capture.Write(folder + "/controls.pcap");
  const RunResult run = RunRender("-o '" + folder + "/out' '" + path + "'");
  ASSERT_EQ(0, run.status) << run.output;
  for (const char control : {'\x1b', '\x07'}) {
    EXPECT_EQ(std::string::npos, run.output.find(control)) << run.output;
  }
  // Each control becomes one '?' and the text round it is kept, so "[2J" stays as harmless
  // letters. The header is shown without its quotes and tag, but the URI keeps its parameter.
  EXPECT_NE(std::string::npos, run.output.find("call Ev?[2Jil? <sip:eve@example.com> → sip:b?[1mob;user=phone, "))
      << run.output;
  // The names of the legs are shorter than the headers: Eve has her display name, and the other
  // party the user part, which stops at the ';' before the parameter.
  EXPECT_NE(std::string::npos, run.output.find("; b?[1mob → Ev?[2Jil?: ")) << run.output;
}

TEST(PacketParser, TcpSegmentsOfEitherIpVersion) {
  for (const bool ipv6 : {false, true}) {
    const Address from = ipv6 ? Ipv6(1, 5060) : Ipv4(10, 0, 0, 1, 5060);
    const Address to = ipv6 ? Ipv6(2, 40000) : Ipv4(10, 0, 0, 2, 40000);
    // The sequence number is close to the top of its 32 bits, so a parser that took it as signed
    // or lost its high bytes would not give it back unchanged.
    const std::vector<std::uint8_t> frame = TcpFrame(from, to, 0xFFFFFFF0u, kTcpFin, "hello");
    TcpSegment segment;
    ASSERT_EQ(PacketFault::None, ParseTcpFrame(LinkLayer::Ethernet, frame.data(), frame.size(), &segment)) << ipv6;
    EXPECT_EQ(0xFFFFFFF0u, segment.sequence);
    EXPECT_TRUE(segment.fin);
    EXPECT_FALSE(segment.syn);
    EXPECT_EQ(5060, segment.source.port);
    EXPECT_EQ(40000, segment.destination.port);
    EXPECT_EQ(ipv6, segment.source.ipv6);
    // The payload is a pointer and a size with no zero at its end, so the string must be built
    // from both.
    EXPECT_EQ("hello", std::string(reinterpret_cast<const char*>(segment.payload), segment.size));
    UdpDatagram datagram;
    // The same frame handed to the UDP parser is refused as being of another protocol, not as
    // damaged; the last check of UDP below does the reverse.
    EXPECT_EQ(PacketFault::NotUdp, ParseFrame(LinkLayer::Ethernet, frame.data(), frame.size(), &datagram));
    // Cut by the snap length: the payload there is, and its length on the wire.
    const std::vector<std::uint8_t> cut(frame.begin(), frame.end() - 3);
    // The frame's full length is passed beside the bytes that were kept. Of "hello", 2 bytes are
    // there and 5 were sent; the two sizes must stay apart, because the sender's next sequence
    // number counts all 5.
    ASSERT_EQ(PacketFault::None, ParseTcpFrame(LinkLayer::Ethernet, cut.data(), cut.size(), &segment, frame.size()));
    EXPECT_EQ(2u, segment.size);
    EXPECT_EQ(5u, segment.wireSize);
    // A header cut, a data offset past the segment, and UDP.
    const std::size_t tcpAt = 14 + (ipv6 ? 40 : 20);
    const std::vector<std::uint8_t> headerCut(frame.begin(), frame.begin() + static_cast<long>(tcpAt + 19));
    EXPECT_EQ(PacketFault::Truncated,
              ParseTcpFrame(LinkLayer::Ethernet, headerCut.data(), headerCut.size(), &segment, frame.size()));
    std::vector<std::uint8_t> offset = frame;
    // The upper four bits of this byte give the header's length in words of four bytes. 15 words
    // are 60 bytes, more than the 25 of this segment.
    offset[tcpAt + 12] = 0xF0;
    EXPECT_EQ(PacketFault::Truncated, ParseTcpFrame(LinkLayer::Ethernet, offset.data(), offset.size(), &segment));
    // 4 words are 16 bytes, below the 20 that a TCP header has at the least. Accepted, it would
    // make the end of the header part of the payload.
    offset[tcpAt + 12] = 0x40;
    EXPECT_EQ(PacketFault::Truncated, ParseTcpFrame(LinkLayer::Ethernet, offset.data(), offset.size(), &segment));
    const std::vector<std::uint8_t> udp = UdpFrame(Framing::Ethernet, from, to, {1, 2, 3});
    EXPECT_EQ(PacketFault::NotTcp, ParseTcpFrame(LinkLayer::Ethernet, udp.data(), udp.size(), &segment));
    // A segment of its header alone, as a SYN is.
    const std::vector<std::uint8_t> syn = TcpFrame(from, to, 41, kTcpSyn, "");
    ASSERT_EQ(PacketFault::None, ParseTcpFrame(LinkLayer::Ethernet, syn.data(), syn.size(), &segment));
    EXPECT_TRUE(segment.syn);
    // An empty payload is no fault: the segment still has to be given back, since its SYN sets
    // where the sequence numbers of the data begin.
    EXPECT_EQ(0u, segment.size);
  }
}

}  // namespace
