// spectrum-render's run as records: a folder of recordings and captures
// walked in name order and recognised by content, one JSON line for each
// item with the summary line's figures, the same pictures, lines and index
// whatever -j, a run cut short and resumed with --skip-existing ending as
// an uninterrupted one, and the index page opened in a browser.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/captures.h"
#include "support/child_process.h"
#include "support/run_tool.h"
#include "support/signals.h"
#include "apps/common/png_image.h"
#include "apps/spectrum-render/finding_list.h"
#include "apps/spectrum-render/records/html_index.h"
#include "apps/spectrum-render/input_walk.h"
#include "apps/spectrum-render/records/record_json.h"
#include "apps/spectrum-render/render_item.h"
#include "media/audio/g711.h"

namespace {

namespace fs = std::filesystem;

// The item the capture of WriteCall gives, its two streams one call.
const std::string kCall = "c_call_call1";
using nlohmann::json;
using testing_support::Address;
using testing_support::CapturedFrame;
using testing_support::Framing;
using testing_support::Ipv4;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> records;
  for (const std::string& line : Lines(text)) {
    records.push_back(json::parse(line, nullptr, false));
    EXPECT_FALSE(records.back().is_discarded()) << "not JSON: " << line;
  }
  return records;
}

// Every file under the folder, by its path within it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = Contents(entry.path());
    }
  }
  return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) {
    names.push_back(file.first);
  }
  return names;
}

// A G.711 stream of `packets` 20 ms packets of a tone, every packet whose
// number is in `lost` left out, and a G.729 stream back: the two
// directions of one call, paired without signalling.
void WriteCall(const std::string& path, int packets, const std::vector<int>& lost) {
  std::vector<CapturedFrame> frames;
  const Address caller = Ipv4(10, 0, 0, 1, 5004);
  const Address callee = Ipv4(10, 0, 0, 2, 6004);
  const std::vector<std::int16_t> tone = testing_support::Tone(160 * packets, 440, 8000, 9000);
  for (int i = 0; i < packets; ++i) {
    const double at = 0.02 * i;
    if (std::find(lost.begin(), lost.end(), i) == lost.end()) {
      std::vector<std::uint8_t> payload;
      for (int s = 0; s < 160; ++s) {
        payload.push_back(CompandSample(tone[static_cast<std::size_t>(160 * i + s)]));
      }
      const auto rtp = testing_support::RtpPacketBytes(0, static_cast<std::uint16_t>(100 + i),
                                                       static_cast<std::uint32_t>(160 * i), 0x11223344, payload);
      frames.push_back({at, testing_support::UdpFrame(Framing::Ethernet, caller, callee, rtp)});
    }
    const auto g729 = testing_support::RtpPacketBytes(18, static_cast<std::uint16_t>(7 + i),
                                                      static_cast<std::uint32_t>(160 * i), 0x55667788,
                                                      std::vector<std::uint8_t>(20, 0x5A));
    frames.push_back({at + 0.001, testing_support::UdpFrame(Framing::Ethernet, callee, caller, g729)});
  }
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(testing_support::WriteCapture(path, DLT_EN10MB, frames));
}

class RenderRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "records" / test->name();
    fs::remove_all(directory_);
    fs::create_directories(directory_ / "in");
  }

  std::string In(const std::string& name) const { return (directory_ / "in" / name).string(); }
  // A WAV for standard input, beside the folder of inputs.
  std::string StandardInput() const { return (directory_ / "stdin.wav").string(); }

  void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }

  void WriteWav(const std::string& path, double seconds, double hz) {
    SF_INFO info = {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, file) << sf_strerror(nullptr);
    const std::vector<std::int16_t> tone = testing_support::Tone(static_cast<int>(8000 * seconds), hz, 8000, 12000);
    sf_write_short(file, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(file);
  }

  // The folder of the test's inputs: the speech fixture, a WAV under a
  // name that does not say so, a capture of one G.711 and one G.729
  // stream under a name that does not say so either, an empty recording,
  // and what is not audio: notes, a hidden file, a link back up.
  void WriteFolder() {
    fs::copy_file(std::string(SPECTRUM_TEST_FIXTURES) + "/speech_8k_s16le.raw", In("a_speech.raw"));
    WriteWav(In("b_tone.data"), 1.5, 700);
    WriteCall(In("calls/c_call.bin"), 120, {30, 31, 32, 60});
    WriteBytes(In("calls/d_empty.ul"), {});
    WriteBytes(In("calls/notes.txt"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '\n'});
    WriteBytes(In(".hidden.raw"), std::vector<std::uint8_t>(1600, 0));
    fs::create_directory_symlink("..", In("calls/up"));
  }

  // Runs spectrum-render in `folder` (made first) with the arguments,
  // standard output to out.txt and standard error to err.txt there.
  testing_support::RunResult Run(const std::string& folder, const std::string& arguments,
                                 const std::string& input = "/dev/null") {
    fs::create_directories(directory_ / folder);
    const std::string at = (directory_ / folder).string();
    return testing_support::RunCommand("cd '" + at + "' && '" + SPECTRUM_RENDER_PATH + "' " + arguments + " < '" +
                                       input + "' > out.txt 2> err.txt; status=$?; cat err.txt; exit $status");
  }
  std::string Said(const std::string& folder, const std::string& file = "out.txt") const {
    return Contents(directory_ / folder / file);
  }

  fs::path directory_;
};

TEST(InputWalk, RecognisesRecordingsAndCapturesByContentAndRawByExtension) {
  const fs::path folder = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "records" / "recognition";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (folder / name).string();
  };
  SF_INFO info = {};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_AU | SF_FORMAT_ULAW;
  SNDFILE* au = sf_open((folder / "recording.txt").c_str(), SFM_WRITE, &info);
  ASSERT_NE(nullptr, au);
  const std::vector<short> samples(800, 1000);
  sf_write_short(au, samples.data(), 800);
  sf_close(au);
  const std::vector<std::uint8_t> pcapngMagic{0x0A, 0x0D, 0x0D, 0x0A, 0x1C, 0, 0, 0, 0x4D, 0x3C, 0x2B, 0x1A,
                                              1,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0x1C, 0,    0,    0};
  const struct {
    std::string path;
    bool recognised;
  } cases[] = {
      {(folder / "recording.txt").string(), true},               // an AU header under a text name
      {write("capture.dat", pcapngMagic), true},                 // a pcapng section header
      {write("noise.UL", std::vector<std::uint8_t>(80, 7)), true},  // raw mu-law by its extension
      {write("noise.s16", std::vector<std::uint8_t>(80, 7)), true},
      {write("noise.bin", std::vector<std::uint8_t>(80, 7)), false},
      {write("readme.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'}), false},  // the name alone is not enough
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.recognised, IsRecognisedInput(c.path)) << c.path;
  }
}

TEST(InputWalk, FoldersInNameOrderOnceEachAndFilesAsGiven) {
  const fs::path folder = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "records" / "walk";
  fs::remove_all(folder);
  for (const char* sub : {"b", "b/inner", "a", "empty"}) {
    fs::create_directories(folder / sub);
  }
  for (const char* name : {"b/z.ul", "b/inner/y.raw", "b/a.al", "a/m.sln", "c.ulaw", "B.raw", ".x.raw", "a/skip.png"}) {
    std::ofstream(folder / name) << "12";
  }
  fs::create_directory_symlink("..", folder / "b/inner/loop");
  fs::create_directory_symlink("b", folder / "same-as-b");
  const std::string root = folder.string();
  std::vector<WalkComplaint> complaints;
  const std::vector<std::string> walked =
      WalkInputs({root, root + "/b/z.ul", root + "/empty", "-", root + "/missing.ul"}, &complaints);
  const std::vector<std::string> expected{root + "/B.raw", root + "/a/m.sln", root + "/b/a.al",
                                          root + "/b/inner/y.raw", root + "/b/z.ul", root + "/c.ulaw",
                                          // given again: a file as given
                                          root + "/b/z.ul", "-", root + "/missing.ul"};
  EXPECT_EQ(expected, walked);
  ASSERT_EQ(1u, complaints.size());
  EXPECT_EQ(root + "/empty", complaints[0].path);
  EXPECT_EQ("holds no recording or capture", complaints[0].reason);
}

// A call's record with every part a call fills: it reads back as written,
// silence's levels as null, and the index shows its parties, its worst
// leg's loss and quality and its findings, the text escaped.
TEST(RecordForms, ACallsRecordReadsBackWholeAndItsRowShowsWhatACallHas) {
  RenderRecord call;
  call.kind = "call";
  call.name = "call_1";
  call.input = "calls.pcap";
  call.label = "calls.pcap call 1";
  call.pictures.report = "out/call_1_report.png";
  call.pictures.thumbnail = "out/call_1_thumb.png";
  call.seconds = 12.5;
  call.form = "RTP, 8000 Hz";
  call.sourceRate = 8000;
  call.analysedRate = 8000;
  call.framesAnalysed = 400;
  call.framesPainted = 390;
  call.peakDbfs = -INFINITY;
  call.rmsDbfs = -INFINITY;
  call.clippedFrames = 4;
  call.warning = "the capture breaks off";
  call.summary = "call_1: call";
  call.settings = "--duration 12.5";
  call.sip = RecordSip{"a84b4c76e66710", "<sip:alice@example.com>", "<sip:bob@example.com>", "2026-12-25T01:00:00Z",
                       "BYE", "200 OK", RecordTimings{120.5, 2400.0, std::nullopt, "callee BYE"}};
  RecordRtp good;
  good.packets = 600;
  // Every figure its own value, so that each is seen to go to its field.
  RecordRtp bad;
  bad.source = "10.0.0.2:6004";
  bad.destination = "10.0.0.1:5004";
  bad.ssrc = 0xB0B;
  bad.payloadTypes = "0 (PCMU)";
  bad.packets = 545;
  bad.lost = 60;
  bad.late = 7;
  bad.duplicated = 5;
  bad.reordered = 3;
  bad.restarts = 2;
  bad.jitterPeakMs = 12.25;
  bad.jitterMeanMs = 3.5;
  bad.maxDeltaMs = 415.5;
  bad.seconds = 11.5;
  bad.dtmf = "19#";
  bad.audioCaptured = false;
  RecordRtcp rtcp;
  rtcp.senderReports = 11;
  rtcp.reportBlocks = 9;
  rtcp.fractionLost = 0.125;
  rtcp.cumulativeLost = -4;
  rtcp.jitterMs = 6.5;
  rtcp.jitterMaxMs = 14.75;
  rtcp.roundTripMs = 83.5;
  rtcp.roundTrips = 8;
  RecordVoip voip;
  voip.lossRate = 0.0625;
  voip.discardRate = 0.03125;
  voip.burstDensity = 0.5;
  voip.gapDensity = 0.015625;
  voip.roundTripMs = 80;
  voip.endSystemDelayMs = 45;
  voip.signalDb = -18;
  voip.rFactor = 71;
  voip.mosLq = 3.6;  // the noise level and the MOS-CQ unavailable
  rtcp.voip = voip;
  bad.rtcp = rtcp;
  good.rtcp = RecordRtcp{};  // reports, but no round trip measured and no VoIP metrics
  const RecordHold held{3.5, 20.25, "callee", "sendonly"};
  const RecordHold heldToTheEnd{30.0, std::nullopt, "caller", "inactive"};
  call.legs = {RecordLeg{"caller", "10.0.0.1-5004", "10.0.0.2-6004", "out/call_1_leg1_spectrum.png",
                         "out/call_1_leg1_level.png", good, RecordQuality{90, 4.3}, {heldToTheEnd}},
               RecordLeg{"callee", "10.0.0.2-6004", "10.0.0.1-5004", "out/call_1_leg2_spectrum.png",
                         "out/call_1_leg2_level.png", bad, RecordQuality{62, 3.2}, {held}}};
  call.holds = {held, heldToTheEnd};
  RecordFinding loss;
  loss.kind = "loss";
  loss.leg = "callee";
  loss.at = 4.5;
  loss.seconds = 0.6;
  loss.text = "60 packets lost <in a burst>";
  loss.severity = "fault";
  loss.count = 60;
  loss.peak = 30;
  loss.more = 4;
  RecordFinding quiet = loss;
  quiet.kind = "low level";
  quiet.severity = "warning";
  quiet.at = 1.0;
  quiet.text = "speech at -40 dBov";
  call.findings = {quiet, loss};
  call.verdict = "broken";
  call.verdictBy = 1;
  const nlohmann::ordered_json written = RecordToJson(call);
  EXPECT_TRUE(written["peak_dbfs"].is_null());
  EXPECT_TRUE(written["dominant_hz"].is_null());
  RenderRecord read;
  std::string error;
  ASSERT_TRUE(RecordFromJson(nlohmann::ordered_json::parse(written.dump()), &read, &error)) << error;
  EXPECT_EQ(written.dump(), RecordToJson(read).dump());
  EXPECT_TRUE(std::isinf(read.peakDbfs));
  const nlohmann::ordered_json& figures = written["legs"][1]["rtp"];
  EXPECT_EQ((std::vector<std::uint64_t>{545, 60, 7, 5, 3, 2}),
            (std::vector<std::uint64_t>{figures["packets"], figures["lost"], figures["late"], figures["duplicated"],
                                        figures["reordered"], figures["restarts"]}));
  EXPECT_EQ("19#", figures["dtmf"]);
  EXPECT_EQ(false, figures["audio_captured"]);
  // The jitter as its peak and mean over the stream, and no "jitter_ms".
  EXPECT_EQ(12.25, figures["jitter_peak_ms"]);
  EXPECT_EQ(3.5, figures["jitter_mean_ms"]);
  EXPECT_EQ(415.5, figures["max_delta_ms"]);
  EXPECT_FALSE(figures.contains("jitter_ms"));
  EXPECT_EQ(83.5, figures["rtcp"]["round_trip_ms"]);
  EXPECT_EQ(-4, figures["rtcp"]["cumulative_lost"]);
  EXPECT_EQ(71, figures["rtcp"]["voip"]["r_factor"]);
  EXPECT_TRUE(figures["rtcp"]["voip"]["noise_dbm0"].is_null());
  EXPECT_TRUE(figures["rtcp"]["voip"]["mos_cq"].is_null());
  EXPECT_TRUE(written["legs"][0]["rtp"]["rtcp"]["round_trip_ms"].is_null());
  EXPECT_TRUE(written["legs"][0]["rtp"]["rtcp"]["voip"].is_null());
  EXPECT_TRUE(written["legs"][1]["rtp"].contains("definitions"));
  EXPECT_EQ("broken", written["verdict"]);
  EXPECT_EQ(1, written["verdict_by"]);
  EXPECT_EQ("fault", written["findings"][1]["severity"]);
  EXPECT_EQ((std::vector<double>{60, 30, 4}), (std::vector<double>{written["findings"][1]["count"],
                                                                    written["findings"][1]["peak"],
                                                                    written["findings"][1]["more"]}));
  EXPECT_EQ(20.25, written["holds"][0]["seconds"]);
  EXPECT_TRUE(written["holds"][1]["seconds"].is_null()) << "held to the end";
  EXPECT_EQ("callee", written["legs"][1]["holds"][0]["by"]);
  EXPECT_EQ("inactive", written["legs"][0]["holds"][0]["how"]);
  const nlohmann::ordered_json& timings = written["sip"]["timings"];
  EXPECT_EQ(120.5, timings["srd_ms"]);
  EXPECT_EQ(2400.0, timings["answer_ms"]);
  EXPECT_TRUE(timings["duration_s"].is_null()) << "not measured";
  EXPECT_EQ("callee BYE", timings["ended_by"]);
  EXPECT_EQ("200 OK", written["sip"]["final"]);
  // A record whose verdict or severities are none of the names, or whose
  // verdict is decided by a finding it does not have, is not one.
  const std::vector<std::pair<std::string, nlohmann::ordered_json>> broken{
      {"/verdict", "fine"}, {"/verdict_by", 2}, {"/findings/0/severity", "minor"}};
  for (const auto& [pointer, value] : broken) {
    nlohmann::ordered_json changed = written;
    changed[nlohmann::ordered_json::json_pointer(pointer)] = value;
    EXPECT_FALSE(RecordFromJson(changed, &read, &error)) << pointer;
  }
  // A good call is decided by no finding.
  RenderRecord fine = call;
  fine.verdict = "good";
  fine.verdictBy.reset();
  ASSERT_TRUE(RecordFromJson(RecordToJson(fine), &read, &error)) << error;
  EXPECT_TRUE(RecordToJson(fine)["verdict_by"].is_null());
  EXPECT_FALSE(read.verdictBy.has_value());
  // An item that failed keeps what is known of it: its stream and figures.
  RenderRecord failed;
  failed.kind = "stream";
  failed.name = "calls_stream3";
  failed.stream = 3;
  failed.result = RecordResult::Failed;
  failed.failure = "input";
  failed.reason = "its payload is not G.711";
  failed.rtp = bad;
  const nlohmann::ordered_json failedJson = RecordToJson(failed);
  ASSERT_TRUE(RecordFromJson(failedJson, &read, &error)) << error;
  EXPECT_EQ(failedJson.dump(), RecordToJson(read).dump());
  EXPECT_TRUE(read.rtp.has_value());

  nlohmann::ordered_json other = written;
  other["schema"] = kRenderRecordSchema + 1;
  EXPECT_FALSE(RecordFromJson(other, &read, &error)) << "a record of another schema is refused";

  const std::string page = HtmlIndexPage({call});
  for (const char* shown : {"&lt;sip:alice@example.com&gt;", "&lt;sip:bob@example.com&gt;", "60 (10.0 %)", "12.25 ms",
                            "MOS 3.20<br>(R 62)", "4.5 s callee: 60 packets lost &lt;in a burst&gt;",
                            "href=\"call_1_report.png\"", "src=\"call_1_thumb.png\""}) {
    EXPECT_NE(std::string::npos, page.find(shown)) << shown << " in " << page;
  }
  EXPECT_EQ(std::string::npos, page.find("<in a burst>"));
  // A name with characters a link would take otherwise still leads to
  // its report.
  RenderRecord odd = call;
  odd.pictures.report = "out/call #2 50%_report.png";
  EXPECT_NE(std::string::npos, HtmlIndexPage({odd}).find("href=\"call%20%232%2050%25_report.png\""));
  // Quotes in a name or an input's path stay inside their attributes.
  odd.name = "call \"2\"";
  odd.input = "in/calls \"a\" & <b>.pcap";
  const std::string quoted = HtmlIndexPage({odd});
  for (const char* shown : {"alt=\"report of call &quot;2&quot;\"", "data-key=\"call &quot;2&quot;\"",
                            "title=\"in/calls &quot;a&quot; &amp; &lt;b&gt;.pcap\""}) {
    EXPECT_NE(std::string::npos, quoted.find(shown)) << shown << " in " << quoted;
  }
  EXPECT_EQ(std::string::npos, quoted.find("\"a\"")) << quoted;

  // A stream's row shows its own figures, its loss a share of the packets
  // expected (those received, each once, and those lost), and a finding
  // of the whole item names no leg.
  RenderRecord stream = call;
  stream.kind = "stream";
  stream.legs.clear();
  stream.rtp = bad;  // 545 packets, 5 of them again
  stream.quality = RecordQuality{70, 3.6};
  RecordFinding silent;
  silent.kind = "one-way audio";
  silent.seconds = 12.5;
  silent.text = "silent";
  stream.findings = {silent};
  stream.verdictBy.reset();
  const std::string streamPage = HtmlIndexPage({stream});
  for (const char* shown : {"<p>1 item,", "60 (10.0 %)", "MOS 3.60<br>(R 70)", "<li class=\"info\"><b>info</b> 0.0 s: silent</li>"}) {
    EXPECT_NE(std::string::npos, streamPage.find(shown)) << shown << " in " << streamPage;
  }
}

// A leg's record takes its figures from the leg's receive figures: the
// jitter's peak and mean over the stream, the largest gap, and what RTCP
// said, a VoIP metrics block's unavailable values none. A call's holds
// are on its axis, each leg given those its own side asked for.
TEST(RecordForms, ALegsFiguresAndACallsHoldsComeFromTheCall) {
  Leg leg;
  leg.side = 1;
  leg.codec = "0 (PCMU)";
  leg.stream = CaptureStream{};
  ReceiveFigures figures;
  figures.lost = 7;
  figures.late = 3;
  figures.duplicated = 2;
  figures.jitterMaxMs = 43.0;
  figures.jitterMeanMs = 6.5;
  figures.maxDeltaMs = 410.0;
  RtcpFigures rtcp;
  rtcp.senderReports = 5;
  rtcp.reportBlocks = 4;
  rtcp.cumulativeLost = 6;
  RtcpVoipMetrics voip;
  voip.signalDb = -21;
  voip.rFactor = 127;
  voip.mosCq = 3.9;
  rtcp.voip = voip;
  figures.rtcp = rtcp;
  leg.receive = figures;
  RecordRtp recorded = RecordOfLeg(leg);
  EXPECT_EQ(43.0, recorded.jitterPeakMs);
  EXPECT_EQ(6.5, recorded.jitterMeanMs);
  EXPECT_EQ(410.0, recorded.maxDeltaMs);
  EXPECT_EQ((std::vector<std::uint64_t>{7, 3, 2}), (std::vector<std::uint64_t>{recorded.lost, recorded.late,
                                                                                recorded.duplicated}));
  ASSERT_TRUE(recorded.rtcp.has_value());
  EXPECT_EQ(5u, recorded.rtcp->senderReports);
  EXPECT_EQ(6, recorded.rtcp->cumulativeLost);
  EXPECT_FALSE(recorded.rtcp->roundTripMs.has_value()) << "none measured";
  ASSERT_TRUE(recorded.rtcp->voip.has_value());
  EXPECT_EQ(-21, recorded.rtcp->voip->signalDb);
  EXPECT_FALSE(recorded.rtcp->voip->noiseDb.has_value()) << "127: unavailable";
  EXPECT_FALSE(recorded.rtcp->voip->rFactor.has_value());
  EXPECT_FALSE(recorded.rtcp->voip->mosLq.has_value()) << "0: unavailable";
  EXPECT_EQ(3.9, recorded.rtcp->voip->mosCq);
  leg.receive->rtcp->roundTripMs = 85.0;
  leg.receive->rtcp->roundTrips = 3;
  leg.receive->rtcp->voip.reset();
  recorded = RecordOfLeg(leg);
  EXPECT_EQ(85.0, recorded.rtcp->roundTripMs);
  EXPECT_FALSE(recorded.rtcp->voip.has_value());
  leg.receive->rtcp.reset();
  EXPECT_FALSE(RecordOfLeg(leg).rtcp.has_value()) << "no RTCP captured";

  Call call;
  call.origin = 100.0;
  call.legs.resize(2);
  call.legs[1].side = 1;
  EXPECT_TRUE(RecordHolds(call).empty()) << "no dialog, no holds";
  call.dialog = SipDialog{};
  call.dialog->holds = {HoldSpan{104.0, 110.5, false, "sendonly"}, HoldSpan{120.0, -1.0, true, "inactive"}};
  const std::vector<RecordHold> holds = RecordHolds(call);
  ASSERT_EQ(2u, holds.size());
  EXPECT_EQ(4.0, holds[0].at);
  EXPECT_EQ(6.5, holds[0].seconds);
  EXPECT_EQ("callee", holds[0].by);
  EXPECT_EQ("sendonly", holds[0].how);
  EXPECT_EQ(20.0, holds[1].at);
  EXPECT_FALSE(holds[1].seconds.has_value()) << "held to the end";
  EXPECT_EQ("caller", holds[1].by);
  ASSERT_EQ(1u, RecordHolds(call, 0).size());
  EXPECT_EQ("inactive", RecordHolds(call, 0)[0].how);
  ASSERT_EQ(1u, RecordHolds(call, 1).size());
  EXPECT_EQ("sendonly", RecordHolds(call, 1)[0].how);
}

// A folder of kept records of every verdict, with and without RTP, and
// beside them an item that failed and one passed over: the index's rows
// in every order that matters.
class IndexOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(SPECTRUM_TEST_OUTPUT_DIR) / "records" / test->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Name, verdict, seconds, jitter's peak (below 0: no RTP), R.
    Keep("a_clean", "good", 30.0, 1.0, 90.0);
    Keep("b_broken", "broken", 12.0, 43.0, 85.0);
    Keep("c_degraded", "degraded", 100.0, 5.0, 70.0);
    Keep("d_degraded", "degraded", 50.0, 2.0, 60.0);
    Keep("e_recording", "good", 5.0, -1.0, 0.0);
    RenderRecord failed;
    failed.kind = "file";
    failed.input = "in/f_empty.wav";
    failed.result = RecordResult::Failed;
    failed.failure = "input";
    failed.reason = "is empty";
    RenderRecord skipped = failed;
    skipped.kind = "stream";
    skipped.input = "in/g_calls.pcap";
    skipped.stream = 2;
    skipped.result = RecordResult::Skipped;
    skipped.reason = "payload type 18 (G729) is not G.711; skipped";
    notRendered_ = {skipped, failed};
  }

  void Keep(const std::string& name, const std::string& verdict, double seconds, double jitter, double r) {
    RenderRecord record;
    record.kind = jitter < 0.0 ? "file" : "call";
    record.name = name;
    record.input = "in/" + name;
    record.pictures.report = (folder_ / (name + "_report.png")).string();
    record.pictures.thumbnail = (folder_ / (name + "_thumb.png")).string();
    record.seconds = seconds;
    record.verdict = verdict;
    if (verdict != "good") {
      RecordFinding finding;
      finding.kind = "loss";
      finding.severity = verdict == "broken" ? "fault" : "warning";
      finding.text = "packets lost";
      record.findings = {finding};
      record.verdictBy = 0;
    }
    if (jitter >= 0.0) {
      RecordRtp rtp;
      rtp.packets = 1000;
      rtp.jitterPeakMs = jitter;
      record.legs = {RecordLeg{}};
      record.legs[0].rtp = rtp;
      record.legs[0].quality = RecordQuality{r, 1.0 + r / 25.0};
      record.quality = record.legs[0].quality;
    }
    std::ofstream(folder_ / (name + ".json")) << RecordToJson(record).dump();
    std::ofstream(folder_ / (name + "_report.png")) << "picture";
  }

  std::string Page() const {
    std::vector<RenderRecord> records = KeptRecords(folder_.string());
    records.insert(records.end(), notRendered_.begin(), notRendered_.end());
    return HtmlIndexPage(records);
  }

  fs::path folder_;
  std::vector<RenderRecord> notRendered_;
};

// The rows' names in the page's order.
std::vector<std::string> RowNames(const std::string& page) {
  const std::regex name("<td data-key=\"([^\"]*)\" class=\"name\">");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), name); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

const std::vector<std::string> kWorstFirst{"b_broken", "d_degraded", "c_degraded", "a_clean", "e_recording",
                                           "f_empty.wav", "g_calls.pcap stream 2"};

// Without script the rows come worst first: by verdict, those of one
// verdict by R (the worse first, those without one after), then those
// that failed and those passed over. The jitter shown is its peak, and a
// figure an item does not have is an empty cell with no key.
TEST_F(IndexOrder, RowsComeWorstFirstAndAFigureAnItemLacksHasNoKey) {
  const std::string page = Page();
  EXPECT_EQ(kWorstFirst, RowNames(page));
  EXPECT_NE(std::string::npos, page.find("<th class=\"number first-order\" aria-sort=\"ascending\">Verdict</th>"));
  EXPECT_NE(std::string::npos, page.find("<tr class=\"rendered\" data-place=\"0\">")) << page;
  EXPECT_NE(std::string::npos, page.find("<td class=\"verdict broken\" title=\"loss, 0.0 s: packets lost\">"
                                         "broken</td>")) << page;
  EXPECT_NE(std::string::npos, page.find("<tr class=\"rendered\" data-place=\"3\">")) << page;
  EXPECT_NE(std::string::npos, page.find(">43.00 ms</td>")) << page;
  // The recording's row: its Lost, Jitter and Quality cells empty and
  // keyless, its findings counted as none.
  const std::size_t row = page.find("e_recording</a>");
  ASSERT_NE(std::string::npos, row);
  const std::string recording = page.substr(row, page.find("</tr>", row) - row);
  EXPECT_NE(std::string::npos, recording.find("<td class=\"number\"></td><td class=\"number\"></td>"
                                              "<td class=\"number\"></td><td data-key=\"0\" class=\"findings\">"))
      << recording;
  EXPECT_EQ(std::string::npos, recording.find("-1")) << recording;
}

// The listed findings of a row's cell, their texts in the page's order,
// and its line of how many more (empty without one).
struct ListedCell {
  std::vector<std::string> texts;
  std::string more;
};

ListedCell ListedIn(const std::string& page) {
  ListedCell cell;
  const std::regex item("<li class=\"(fault|warning|info)\"><b>[a-z]+</b> [0-9.]+ s: ([^<]*)</li>");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), item); it != std::sregex_iterator(); ++it) {
    cell.texts.push_back((*it)[2]);
  }
  std::smatch more;
  if (std::regex_search(page, more, std::regex("<li class=\"more\">([^<]*)</li>"))) {
    cell.more = more[1];
  }
  return cell;
}

// A row lists its findings as the report's block does: the most severe
// first, those of one severity by time, as many as the block's lines
// whole, and of more one fewer and a line of how many more.
TEST(IndexFindings, ARowListsAsManyFindingsAsTheReportInItsOrder) {
  RenderRecord record;
  record.kind = "file";
  record.name = "busy";
  record.input = "in/busy.wav";
  record.verdict = "broken";
  for (int i = 0; i < 20; ++i) {
    RecordFinding finding;
    finding.kind = "loss";
    finding.at = 100.0 - i;
    finding.severity = i == 19 ? "fault" : i % 5 == 0 ? "warning" : "info";
    finding.text = "finding " + std::to_string(i);
    record.findings.push_back(finding);
  }
  const ListedCell busy = ListedIn(HtmlIndexPage({record}));
  ASSERT_EQ(kFindingListLines - 1, busy.texts.size());
  const std::vector<std::string> first{"finding 19", "finding 15", "finding 10", "finding 5", "finding 0",
                                       "finding 18"};
  EXPECT_EQ(first, std::vector<std::string>(busy.texts.begin(), busy.texts.begin() + 6));
  EXPECT_EQ("\xE2\x80\xA6 and " + std::to_string(20 - busy.texts.size()) + " more (see the record)", busy.more);

  record.findings.resize(kFindingListLines);
  const ListedCell full = ListedIn(HtmlIndexPage({record}));
  EXPECT_EQ(kFindingListLines, full.texts.size());
  EXPECT_EQ("", full.more);
}

// The figures a summary line gives, as numbers, to hold the JSON to.
struct SummaryFigures {
  double seconds, peak, rms, dominant;
  long clipped;
};

SummaryFigures FiguresOf(const std::string& line) {
  std::smatch m;
  const std::regex pattern(R"(, ([0-9.]+) s: .* peak (-?[0-9.]+|-inf) dBFS, RMS (-?[0-9.]+|-inf) dBFS, )"
                           R"(([0-9]+) clipped frames, dominant ([0-9]+) Hz)");
  if (!std::regex_search(line, m, pattern)) {
    ADD_FAILURE() << "no figures in: " << line;
    return {};
  }
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[5]), std::stol(m[4])};
}

TEST_F(RenderRecords, AFolderGivesAJsonLineForEveryItemWithTheSummarysFigures) {
  WriteFolder();
  const testing_support::RunResult run = Run("run", "-o out --json items.jsonl '" + In("") + "'");
  EXPECT_EQ(1, run.status) << "the empty recording fails: " << run.output;
  const std::vector<std::string> summaries = Lines(Said("run"));
  const std::vector<json> records = JsonLines(Said("run", "items.jsonl"));
  // In name order: the speech, the WAV, the capture's call, the empty
  // recording; nothing else.
  ASSERT_EQ(4u, records.size()) << Said("run", "items.jsonl");
  const std::vector<std::pair<std::string, std::string>> expected{
      {"a_speech", "rendered"}, {"b_tone", "rendered"}, {kCall, "rendered"}, {"d_empty", "failed"}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const json& r = records[i];
    EXPECT_EQ(kRenderRecordSchema, r.value("schema", 0));
    EXPECT_EQ(expected[i].second, r.value("result", "")) << r.dump();
    EXPECT_EQ(expected[i].first, r.value("name", "")) << r.dump();
    RenderRecord parsed;
    std::string error;
    EXPECT_TRUE(RecordFromJson(nlohmann::ordered_json::parse(r.dump()), &parsed, &error)) << error;
  }
  EXPECT_EQ("is empty", records[3].value("reason", ""));
  EXPECT_EQ(In("calls/d_empty.ul"), records[3].value("input", ""));
  EXPECT_NE(std::string::npos, run.output.find("d_empty.ul: is empty")) << run.output;

  // Each rendered item's line holds its summary line and the same figures.
  ASSERT_EQ(3u, summaries.size()) << Said("run");
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const json& r = records[i];
    EXPECT_EQ(summaries[i], r.value("summary", ""));
    const SummaryFigures figures = FiguresOf(summaries[i]);
    EXPECT_NEAR(figures.seconds, r["seconds"].get<double>(), 0.05);
    EXPECT_NEAR(figures.peak, r["peak_dbfs"].get<double>(), 0.05);
    EXPECT_NEAR(figures.rms, r["rms_dbfs"].get<double>(), 0.05);
    EXPECT_NEAR(figures.dominant, r["dominant_hz"].get<double>(), 0.5);
    EXPECT_EQ(figures.clipped, r["clipped_frames"].get<long>());
    EXPECT_EQ(8000, r["analysed_rate_hz"].get<int>());
    for (const char* picture : {"report", "contact"}) {
      EXPECT_TRUE(fs::exists(directory_ / "run" / r["pictures"][picture].get<std::string>())) << picture;
    }
  }
  EXPECT_EQ("file", records[1].value("kind", ""));
  EXPECT_EQ("WAV (Microsoft), 16-bit, 8000 Hz, 1 channel", records[1].value("form", "")) << "read by its header";
  EXPECT_TRUE(fs::exists(directory_ / "run" / records[1]["pictures"]["spectrum"].get<std::string>()));

  // The call: its two legs, each with its figures and views, and what was
  // found in it, each finding on its leg.
  const json& call = records[2];
  EXPECT_EQ("call", call.value("kind", ""));
  EXPECT_EQ("", call["pictures"]["spectrum"].get<std::string>()) << "each leg has its own views";
  ASSERT_EQ(2u, call["legs"].size()) << call.dump();
  const json& sent = call["legs"][0];
  EXPECT_EQ("10.0.0.1-5004", sent["from"].get<std::string>());
  EXPECT_EQ(116u, sent["rtp"]["packets"].get<unsigned>());
  EXPECT_EQ(4u, sent["rtp"]["lost"].get<unsigned>());
  EXPECT_EQ(0x11223344u, sent["rtp"]["ssrc"].get<unsigned>());
  EXPECT_TRUE(sent["rtp"]["definitions"].contains("jitter_peak_ms"));
  EXPECT_EQ("18 (G729)", call["legs"][1]["rtp"]["payload_types"].get<std::string>());
  for (const json& leg : call["legs"]) {
    EXPECT_TRUE(fs::exists(directory_ / "run" / leg["spectrum"].get<std::string>())) << leg.dump();
    EXPECT_TRUE(fs::exists(directory_ / "run" / leg["level"].get<std::string>())) << leg.dump();
  }
  EXPECT_FALSE(call["sip"].is_null());
  bool loss = false;
  for (const json& finding : call["findings"]) {
    if (finding["kind"] == "loss") {
      loss = true;
      EXPECT_EQ(sent["name"], finding["leg"]);
      EXPECT_NEAR(0.6, finding["at"].get<double>(), 0.05) << "packets 30 to 32 of 20 ms";
      EXPECT_NE(std::string::npos, summaries[2].find("loss at 0:00.6")) << summaries[2];
    }
  }
  EXPECT_TRUE(loss) << call.dump();
  // The G.711 leg's listening quality, which is also the call's (its worst
  // leg's): its four lost packets take R below the lossless 92.
  ASSERT_TRUE(sent["quality"].is_object()) << call.dump();
  EXPECT_LT(sent["quality"]["r"].get<double>(), 92.0);
  EXPECT_GT(sent["quality"]["mos"].get<double>(), 1.0);
  EXPECT_EQ(sent["quality"], call["quality"]) << call.dump();
  EXPECT_FALSE(fs::exists(directory_ / "run" / "out" / "a_speech.json")) << "records are kept with --html only";

  // Its streams one by one: the G.729 one passed over, with its reason.
  const testing_support::RunResult byStream = Run("streams", "-o out --by-stream --json items.jsonl '" +
                                                                 In("calls/c_call.bin") + "'");
  EXPECT_EQ(0, byStream.status) << byStream.output;
  const std::vector<json> streams = JsonLines(Said("streams", "items.jsonl"));
  ASSERT_EQ(2u, streams.size());
  EXPECT_EQ("stream", streams[0].value("kind", ""));
  EXPECT_EQ(1, streams[0].value("stream", 0));
  EXPECT_EQ(4u, streams[0]["rtp"]["lost"].get<unsigned>());
  EXPECT_NE(std::string::npos, Said("streams").find("; RTP 116 packets, 4 lost, 0 late")) << Said("streams");
  EXPECT_EQ("skipped", streams[1].value("result", ""));
  EXPECT_EQ(2, streams[1].value("stream", 0));
  EXPECT_NE(std::string::npos, streams[1].value("reason", "").find("18 (G729)")) << streams[1].dump();
}

TEST_F(RenderRecords, JsonOnStandardOutputLeavesItToTheJsonAlone) {
  WriteFolder();
  const testing_support::RunResult run = Run("run", "-o out --json - '" + In("a_speech.raw") + "' '" +
                                                        In("b_tone.data") + "'");
  EXPECT_EQ(0, run.status) << run.output;
  const std::vector<json> records = JsonLines(Said("run"));
  ASSERT_EQ(2u, records.size());
  const std::vector<std::string> said = Lines(Said("run", "err.txt"));
  ASSERT_EQ(2u, said.size()) << "the summary lines, on standard error";
  EXPECT_EQ(said[0], records[0].value("summary", ""));
  EXPECT_EQ(said[1], records[1].value("summary", ""));
}

// A name that is not UTF-8 (a Latin-1 file name, as an old recorder
// writes them) still gives a line a JSON reader takes, its byte replaced,
// and the run goes on to the next input.
TEST_F(RenderRecords, ANameThatIsNotUtf8StillGivesAJsonLine) {
  WriteFolder();
  fs::copy_file(In("b_tone.data"), In("caf\xe9.wav"));
  const testing_support::RunResult run =
      Run("latin", "-o out --json - '" + In("caf\xe9.wav") + "' '" + In("a_speech.raw") + "'");
  EXPECT_EQ(0, run.status) << run.output;
  const std::vector<json> records = JsonLines(Said("latin"));
  ASSERT_EQ(2u, records.size()) << Said("latin");
  EXPECT_NE(std::string::npos, records[0].value("name", "").find("caf\xef\xbf\xbd")) << records[0].dump();
  EXPECT_EQ("a_speech", records[1].value("name", ""));
}

// A resumed run keeps only what the same options made: other settings
// render the item again.
TEST_F(RenderRecords, SkipExistingRendersAgainWhatOtherOptionsWouldMake) {
  WriteFolder();
  const std::string tone = " '" + In("b_tone.data") + "'";
  ASSERT_EQ(0, Run("again", "-o out --skip-existing" + tone).status);
  EXPECT_NE(std::string::npos, Said("again").find(", 1.5 s: ")) << Said("again");
  ASSERT_EQ(0, Run("again", "-o out --skip-existing --duration 0.5" + tone).status);
  EXPECT_NE(std::string::npos, Said("again").find(", 0.5 s: ")) << Said("again");
  ASSERT_EQ(0, Run("again", "-o out --skip-existing --duration 0.5 --json items.jsonl" + tone).status);
  const std::vector<json> kept = JsonLines(Said("again", "items.jsonl"));
  ASSERT_EQ(1u, kept.size());
  EXPECT_EQ("--duration 0.5", kept[0].value("settings", "")) << kept[0].dump();
}

TEST_F(RenderRecords, AJsonFileThatCannotBeMadeEndsTheRunBeforeAnyPicture) {
  WriteFolder();
  const testing_support::RunResult run = Run("run", "-o out --json missing/items.jsonl '" + In("a_speech.raw") + "'");
  EXPECT_EQ(3, run.status) << run.output;
  EXPECT_EQ("spectrum-render: missing/items.jsonl: No such file or directory\n", run.output);
  EXPECT_FALSE(fs::exists(directory_ / "run" / "out"));
  // Lines kept in the output folder are written there though it was not made yet.
  const testing_support::RunResult inside = Run("inside", "-o out --json out/items.jsonl '" + In("a_speech.raw") + "'");
  EXPECT_EQ(0, inside.status) << inside.output;
  EXPECT_TRUE(fs::exists(directory_ / "inside" / "out" / "items.jsonl"));
  // So are they when the folder is named with a slash after it.
  const testing_support::RunResult slash =
      Run("slash", "-o out/ --json out/items.jsonl '" + In("a_speech.raw") + "'");
  EXPECT_EQ(0, slash.status) << slash.output;
  EXPECT_TRUE(fs::exists(directory_ / "slash" / "out" / "items.jsonl"));
}

TEST_F(RenderRecords, TheIndexListsTheRecordsWhoseReportsAreStillThere) {
  WriteFolder();
  ASSERT_EQ(0, Run("run", "-o out --html '" + In("a_speech.raw") + "' '" + In("b_tone.data") + "'").status);
  const fs::path out = directory_ / "run" / "out";
  EXPECT_EQ(2u, KeptRecords(out.string()).size());
  std::ofstream(out / "notes.json") << "{\"not\": \"a record\"}";
  // Neither a hidden copy of a record nor the record of an item that failed
  // (as a --json file in the folder holds it) is a row of its own.
  fs::copy_file(out / "b_tone.json", out / ".b_tone.json");
  RenderRecord failed = KeptRecords(out.string()).at(0);
  failed.result = RecordResult::Failed;
  failed.reason = "cannot be read";
  std::ofstream(out / "failed.json") << RecordToJson(failed).dump();
  fs::remove(out / "a_speech_report.png");
  const std::vector<RenderRecord> kept = KeptRecords(out.string());
  ASSERT_EQ(1u, kept.size());
  EXPECT_EQ("b_tone", kept[0].name);
}

// The inputs of the runs below: the folder and, after it, standard input.
std::string FolderAndStandardInput(const std::string& folder) { return "'" + folder + "' -"; }

TEST_F(RenderRecords, OneWorkerOrFourGiveTheSameFilesLinesAndIndex) {
  WriteFolder();
  WriteCall(In("e_second.pcap"), 200, {5, 90, 91});
  WriteWav(In("f_short.wav"), 0.3, 1200);
  WriteWav(StandardInput(), 2.5, 900);
  std::map<std::string, std::string> files[2];
  std::string output[2];
  int index = 0;
  for (const char* jobs : {"1", "4"}) {
    const std::string folder = std::string("j") + jobs;
    // Standard input is read on the main thread whatever -j; the rest on
    // the workers. The count is given attached, as in "-j4".
    const testing_support::RunResult run =
        Run(folder, "-j" + std::string(jobs) + " --html --json items.jsonl -o out " + FolderAndStandardInput(In("")),
            StandardInput());
    EXPECT_EQ(1, run.status) << run.output;
    files[index] = Files(directory_ / folder / "out");
    output[index] = Said(folder) + "\n--\n" + Said(folder, "items.jsonl") + "\n--\n" + run.output;
    ++index;
  }
  EXPECT_EQ(Names(files[0]), Names(files[1]));
  for (const auto& file : files[0]) {
    EXPECT_TRUE(file.second == files[1][file.first]) << file.first << " differs";
  }
  EXPECT_EQ(output[0], output[1]);
  EXPECT_EQ(1u, files[0].count("index.html"));
  EXPECT_EQ(1u, files[0].count("stdin.json"));
  EXPECT_EQ(1u, files[0].count("e_second_call1_thumb.png"));
  EXPECT_EQ(1u, files[0].count("e_second_call1_leg2_spectrum.png"));
  EXPECT_EQ(6u, Lines(Said("j4")).size()) << Said("j4");
}

TEST_F(RenderRecords, ARunCutShortAndResumedEndsAsAnUninterruptedOne) {
  WriteFolder();
  WriteWav(In("e_later.wav"), 2.0, 300);
  WriteWav(StandardInput(), 2.5, 900);
  const std::string speech = StandardInput();
  const std::string arguments = "--skip-existing --html --json items.jsonl -o out";
  // The whole run at once, standard input given the speech.
  const testing_support::RunResult whole = Run("whole", arguments + " " + FolderAndStandardInput(In("")), speech);
  EXPECT_EQ(1, whole.status) << whole.output;

  // The same run with standard input held open and never written: it
  // renders what comes before it and waits there, and is stopped.
  fs::create_directories(directory_ / "cut");
  const std::vector<std::string> argv{SPECTRUM_RENDER_PATH, "--skip-existing", "--html", "--json", "items.jsonl",
                                      "-o", "out", "-j", "2", In(""), "-"};
  {
    testing_support::ChildProcess child(argv, {}, (directory_ / "cut").string(), (directory_ / "cut.txt").string());
    ASSERT_TRUE(child.started());
    const fs::path last = directory_ / "cut" / "out" / (kCall + ".json");
    const bool reached = testing_support::WaitUntil([&] { return fs::exists(last); }, std::chrono::seconds(120), &child);
    child.Signal(SIGTERM);
    ASSERT_TRUE(child.Wait(std::chrono::seconds(120))) << child.output();
    ASSERT_TRUE(reached) << child.output();
    EXPECT_EQ(128 + SIGTERM, child.status()) << child.output();
    EXPECT_FALSE(fs::exists(directory_ / "cut" / "out" / "stdin_report.png"));
    EXPECT_FALSE(fs::exists(directory_ / "cut" / "out" / "index.html")) << "the index is written at the end";
  }
  struct stat before = {};
  ASSERT_EQ(0, stat((directory_ / "cut" / "out" / "a_speech_report.png").c_str(), &before));

  // Resumed: what was done is left, the rest rendered.
  const testing_support::RunResult resumed = Run("cut", arguments + " " + FolderAndStandardInput(In("")), speech);
  EXPECT_EQ(1, resumed.status) << resumed.output;
  struct stat after = {};
  ASSERT_EQ(0, stat((directory_ / "cut" / "out" / "a_speech_report.png").c_str(), &after));
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << "a finished item is not rendered again";

  const std::map<std::string, std::string> wholeFiles = Files(directory_ / "whole" / "out");
  const std::map<std::string, std::string> cutFiles = Files(directory_ / "cut" / "out");
  EXPECT_EQ(Names(wholeFiles), Names(cutFiles));
  for (const auto& file : wholeFiles) {
    EXPECT_TRUE(file.second == cutFiles.at(file.first)) << file.first << " differs";
  }
  EXPECT_EQ(Said("whole"), Said("cut"));
  EXPECT_EQ(Said("whole", "items.jsonl"), Said("cut", "items.jsonl"));
  EXPECT_EQ(whole.output, resumed.output);
  EXPECT_EQ(5u, Lines(Said("cut")).size()) << Said("cut");

  // An input newer than its pictures is rendered again.
  const fs::path tone = In("b_tone.data");
  fs::last_write_time(tone, fs::file_time_type::clock::now() + std::chrono::hours(1));
  const testing_support::RunResult again = Run("cut", arguments + " " + FolderAndStandardInput(In("")), speech);
  EXPECT_EQ(1, again.status) << again.output;
  EXPECT_GT(fs::last_write_time(directory_ / "cut" / "out" / "b_tone_report.png"),
            fs::last_write_time(directory_ / "cut" / "out" / "a_speech_report.png"));
}

// The folder to run the browser in, where it is installed.
std::string Browser() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    const std::string found = testing_support::RunCommand(std::string("command -v ") + name + " 2>/dev/null").output;
    if (!found.empty()) {
      return found.substr(0, found.find('\n'));
    }
  }
  return "";
}

TEST_F(RenderRecords, TheIndexOpensInABrowserWithARowAnItemAndSortsByAHeader) {
  const std::string browser = Browser();
  if (browser.empty()) {
    GTEST_SKIP() << "no Chromium installed (tools/install-deps.sh installs it)";
  }
  WriteFolder();
  // An earlier run into the same folder: its item is listed too.
  fs::create_directories(directory_ / "earlier");
  WriteWav(In("../earlier/z_earlier.wav"), 3.0, 500);
  ASSERT_EQ(0, Run("run", "-o out --html '" + In("../earlier/z_earlier.wav") + "'").status);
  const testing_support::RunResult run = Run("run", "-o out --html '" + In("") + "'");
  EXPECT_EQ(1, run.status) << run.output;
  const fs::path out = directory_ / "run" / "out";
  const std::string flags = "--headless --no-sandbox --disable-gpu --allow-file-access-from-files "
                            "--virtual-time-budget=10000 --user-data-dir='" + (directory_ / "profile").string() + "' ";

  const std::string dom =
      testing_support::RunCommand("'" + browser + "' " + flags + "--dump-dom 'file://" + (out / "index.html").string() +
                                  "' 2>/dev/null").output;
  const std::regex rowPattern("<tr class=\"(rendered|failed|skipped)\" data-place=\"[0-9]+\">");
  const auto rows = std::distance(std::sregex_iterator(dom.begin(), dom.end(), rowPattern), std::sregex_iterator());
  EXPECT_EQ(5, rows) << "three items of this run, one failed, one of the earlier run: " << dom;
  for (const std::string name : {"a_speech", "b_tone", kCall.c_str(), "z_earlier"}) {
    EXPECT_NE(std::string::npos, dom.find("<a href=\"" + name + "_report.png\">" + name + "</a>")) << name;
    EXPECT_NE(std::string::npos, dom.find("src=\"" + name + "_thumb.png\"")) << name;
    EXPECT_TRUE(fs::exists(out / (name + "_thumb.png"))) << name;
  }
  EXPECT_NE(std::string::npos, dom.find("is empty"));
  EXPECT_NE(std::string::npos, dom.find("loss")) << "the call's findings";
  EXPECT_EQ(std::string::npos, dom.find("http")) << "nothing fetched";

  // A page beside the index that opens it, clicks the Duration header
  // twice and the Lost header once, and writes the names in each order.
  std::ofstream(out / "probe.html") << R"(<!DOCTYPE html><html><body><pre id="result">waiting</pre>
<iframe id="index" src="index.html"></iframe>
<script>
document.getElementById("index").addEventListener("load", function () {
  var page = this.contentDocument;
  var header = function (text) {
    return Array.prototype.find.call(page.querySelectorAll("th"), function (th) { return th.textContent === text; });
  };
  var order = function () {
    return Array.prototype.map.call(page.querySelectorAll("tbody tr.rendered"), function (row) {
      return row.cells[1].textContent;
    }).join(" ");
  };
  var result = [];
  header("Duration").click();
  result.push("up:" + order() + ":" + header("Duration").getAttribute("aria-sort"));
  header("Duration").click();
  result.push("down:" + order() + ":" + header("Duration").getAttribute("aria-sort"));
  header("Lost").click();
  header("Lost").click();
  result.push("lost:" + order().split(" ")[0]);
  document.getElementById("result").textContent = result.join("\n");
});
</script></body></html>)";
  const std::string probed =
      testing_support::RunCommand("'" + browser + "' " + flags + "--dump-dom 'file://" + (out / "probe.html").string() +
                                  "' 2>/dev/null").output;
  const std::string& call = kCall;
  EXPECT_NE(std::string::npos, probed.find("up:b_tone " + call + " z_earlier a_speech:ascending")) << probed;
  EXPECT_NE(std::string::npos, probed.find("down:a_speech z_earlier " + call + " b_tone:descending")) << probed;
  EXPECT_NE(std::string::npos, probed.find("lost:" + call)) << "the most lost first: " << probed;

  // A picture of the page for a person to look at.
  const fs::path shot = directory_ / "index.png";
  testing_support::RunCommand("cd '" + out.string() + "' && '" + browser + "' " + flags +
                              "--window-size=1400,1000 --screenshot='" + shot.string() + "' 'file://" +
                              (out / "index.html").string() + "' 2>/dev/null");
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(ReadPng(shot.string(), &pixels, &width, &height)) << "no screenshot";
  EXPECT_EQ(1400, width);
  const auto dark = std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFF) < 64; });
  EXPECT_GT(dark, static_cast<long>(pixels.size() / 100)) << "the thumbnails and text are drawn";
}

// The page in a browser: each header clicked in turn, once or twice, and
// the rows' names in each order. Items without the figure (a recording
// has no jitter or quality, an item not rendered no duration) come last
// either way, in the first order; rows alike are in the first order too;
// the Verdict column gives back the first order and then turns it round.
TEST_F(IndexOrder, ABrowserSortsItemsWithoutTheFigureLastEitherWay) {
  const std::string browser = Browser();
  if (browser.empty()) {
    GTEST_SKIP() << "no Chromium installed (tools/install-deps.sh installs it)";
  }
  std::ofstream(folder_ / "index.html") << Page();
  std::ofstream(folder_ / "probe.html") << R"(<!DOCTYPE html><html><body><pre id="result">waiting</pre>
<iframe id="index" src="index.html"></iframe>
<script>
document.getElementById("index").addEventListener("load", function () {
  var page = this.contentDocument;
  var header = function (text) {
    return Array.prototype.find.call(page.querySelectorAll("th"), function (th) { return th.textContent === text; });
  };
  var order = function () {
    return Array.prototype.map.call(page.querySelectorAll("tbody tr"), function (row) {
      return row.cells[1].textContent;
    }).join(",");
  };
  var result = ["first:" + order()];
  ["Jitter", "Jitter", "Quality", "Quality", "Duration", "Duration", "Findings", "Verdict", "Verdict"].forEach(
    function (text) {
      header(text).click();
      result.push(text + " " + header(text).getAttribute("aria-sort") + ":" + order());
    });
  document.getElementById("result").textContent = result.join("\n");
});
</script></body></html>)";
  const std::string flags = "--headless --no-sandbox --disable-gpu --allow-file-access-from-files "
                            "--virtual-time-budget=10000 --user-data-dir='" + (folder_ / "profile").string() + "' ";
  const std::string probed =
      testing_support::RunCommand("'" + browser + "' " + flags + "--dump-dom 'file://" +
                                  (folder_ / "probe.html").string() + "' 2>/dev/null").output;
  const std::size_t from = probed.find("<pre id=\"result\">");
  const std::size_t to = probed.find("</pre>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << probed;
  std::vector<std::string> lines;
  std::istringstream shown(probed.substr(from + 17, to - from - 17));
  for (std::string line; std::getline(shown, line);) {
    lines.push_back(line);
  }
  const std::string rest = "e_recording,f_empty.wav,g_calls.pcap stream 2";
  const std::string notRendered = "f_empty.wav,g_calls.pcap stream 2";
  EXPECT_EQ((std::vector<std::string>{
                "first:b_broken,d_degraded,c_degraded,a_clean," + rest,
                "Jitter ascending:a_clean,d_degraded,c_degraded,b_broken," + rest,
                "Jitter descending:b_broken,c_degraded,d_degraded,a_clean," + rest,
                "Quality ascending:d_degraded,c_degraded,b_broken,a_clean," + rest,
                "Quality descending:a_clean,b_broken,c_degraded,d_degraded," + rest,
                "Duration ascending:e_recording,b_broken,a_clean,d_degraded,c_degraded," + notRendered,
                "Duration descending:c_degraded,d_degraded,a_clean,b_broken,e_recording," + notRendered,
                // One finding or none: those of one count in the first order.
                "Findings ascending:a_clean,e_recording,b_broken,d_degraded,c_degraded," + notRendered,
                "Verdict ascending:b_broken,d_degraded,c_degraded,a_clean," + rest,
                "Verdict descending:g_calls.pcap stream 2,f_empty.wav,e_recording,a_clean,c_degraded,d_degraded,b_broken"}),
            lines);
}

}  // namespace
