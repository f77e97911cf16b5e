/*
 * Turns a render record into JSON and back, and reads one from a file. Each part of a record has a
 * pair of helpers, one for each direction, which must agree on key names and on which keys may be
 * null or absent. The readers throw on a missing key or a wrong type. RecordFromJson catches that
 * in one place and turns it into a message, and ReadRecordFile puts the path before it. The JSON
 * type keeps insertion order, so the order of the lines in a writer is the order of the keys in
 * the output.
 */
#include "apps/spectrum-render/records/record_json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// The comparison is exact, case included: "Good" is not "good".
bool OneOf(const std::string& value, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (value == name) {
      return true;
    }
  }
  return false;
}

// The inverse of ResultName. A name it does not know counts as failed, so an odd result never
// passes for a rendered item.
RecordResult ResultNamed(const std::string& name) {
  return name == "rendered" ? RecordResult::Rendered : name == "skipped" ? RecordResult::Skipped : RecordResult::Failed;
}

// A level in dBFS, null for silence (JSON has no infinity).
json Level(double dbfs) { return std::isfinite(dbfs) ? json(dbfs) : json(nullptr); }
// The inverse of Level: null comes back as minus infinity. A value that is neither null nor a
// number throws.
double LevelOf(const json& value) { return value.is_null() ? -INFINITY : value.get<double>(); }

// An optional figure, null when there is none.
template <typename T>
json Optional(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}
template <typename T>
std::optional<T> OptionalOf(const json& value) {
  // Only the value may be null, not the key: callers fetch it with at(), which throws when the key
  // is absent.
  return value.is_null() ? std::nullopt : std::optional<T>(value.get<T>());
}

// The names ending in dbm0, and the factor and MOS figures, are written as null when there is
// none; the others are plain numbers. VoipFromJson relies on the same split.
json VoipToJson(const RecordVoip& v) {
  return json{{"loss_rate", v.lossRate},
              {"discard_rate", v.discardRate},
              {"burst_density", v.burstDensity},
              {"gap_density", v.gapDensity},
              {"round_trip_ms", v.roundTripMs},
              {"end_system_delay_ms", v.endSystemDelayMs},
              {"signal_dbm0", Optional(v.signalDb)},
              {"noise_dbm0", Optional(v.noiseDb)},
              {"r_factor", Optional(v.rFactor)},
              {"mos_lq", Optional(v.mosLq)},
              {"mos_cq", Optional(v.mosCq)}};
}

// A null in one of the first six figures throws, and so refuses the whole record.
RecordVoip VoipFromJson(const json& j) {
  RecordVoip v;
  v.lossRate = j.at("loss_rate").get<double>();
  v.discardRate = j.at("discard_rate").get<double>();
  v.burstDensity = j.at("burst_density").get<double>();
  v.gapDensity = j.at("gap_density").get<double>();
  v.roundTripMs = j.at("round_trip_ms").get<double>();
  v.endSystemDelayMs = j.at("end_system_delay_ms").get<double>();
  v.signalDb = OptionalOf<int>(j.at("signal_dbm0"));
  v.noiseDb = OptionalOf<int>(j.at("noise_dbm0"));
  v.rFactor = OptionalOf<int>(j.at("r_factor"));
  v.mosLq = OptionalOf<double>(j.at("mos_lq"));
  v.mosCq = OptionalOf<double>(j.at("mos_cq"));
  return v;
}

json RtcpToJson(const RecordRtcp& r) {
  return json{{"sender_reports", r.senderReports},
              {"report_blocks", r.reportBlocks},
              {"fraction_lost", r.fractionLost},
              {"cumulative_lost", r.cumulativeLost},
              {"jitter_ms", r.jitterMs},
              {"jitter_max_ms", r.jitterMaxMs},
              {"round_trip_ms", Optional(r.roundTripMs)},
              {"round_trips", r.roundTrips},
              {"voip", r.voip ? VoipToJson(*r.voip) : json(nullptr)}};
}

RecordRtcp RtcpFromJson(const json& j) {
  RecordRtcp r;
  r.senderReports = j.at("sender_reports").get<std::uint64_t>();
  r.reportBlocks = j.at("report_blocks").get<std::uint64_t>();
  r.fractionLost = j.at("fraction_lost").get<double>();
  r.cumulativeLost = j.at("cumulative_lost").get<std::int64_t>();
  r.jitterMs = j.at("jitter_ms").get<double>();
  r.jitterMaxMs = j.at("jitter_max_ms").get<double>();
  r.roundTripMs = OptionalOf<double>(j.at("round_trip_ms"));
  r.roundTrips = j.at("round_trips").get<std::uint64_t>();
  // A null "voip" leaves the optional empty, while a missing key throws. The other nested parts
  // written as null are read in the same way, "timings" excepted.
  if (!j.at("voip").is_null()) {
    r.voip = VoipFromJson(j.at("voip"));
  }
  return r;
}

// Writes the stream's figures flat, with the RTCP reports nested under "rtcp", or null without
// them. The "definitions" object is fixed text for readers of the JSON; RtpFromJson does not read
// it, so its wording can change without affecting kept records.
json RtpToJson(const RecordRtp& rtp) {
  return json{{"source", rtp.source},
              {"destination", rtp.destination},
              {"ssrc", rtp.ssrc},
              {"payload_types", rtp.payloadTypes},
              {"packets", rtp.packets},
              {"lost", rtp.lost},
              {"late", rtp.late},
              {"duplicated", rtp.duplicated},
              {"reordered", rtp.reordered},
              {"restarts", rtp.restarts},
              {"jitter_peak_ms", rtp.jitterPeakMs},
              {"jitter_mean_ms", rtp.jitterMeanMs},
              {"max_delta_ms", rtp.maxDeltaMs},
              {"seconds", rtp.seconds},
              {"dtmf", rtp.dtmf},
              {"audio_captured", rtp.audioCaptured},
              {"rtcp", rtp.rtcp ? RtcpToJson(*rtp.rtcp) : json(nullptr)},
              // Where each figure is defined, for a reader comparing tools.
              {"definitions",
               {{"lost", "RFC 3550 A.3: expected less received, each sequence number once"},
                {"late", "received after its place was played out (16-packet reorder window)"},
                {"jitter_peak_ms", "RFC 3550 A.8: the largest interarrival jitter estimate, over every packet"},
                {"jitter_mean_ms", "RFC 3550 A.8: the interarrival jitter estimate's mean over every packet"},
                {"max_delta_ms", "the largest gap between successive arrivals"},
                {"seconds", "first to last arrival"},
                {"rtcp", "RFC 3550 6.4 reports on the stream, RFC 3611 4.7 VoIP metrics"}}}};
}

// Every key read here must be there. Adding a figure to this list without a default makes records
// already on disk unreadable, and KeptRecord then has those items rendered again.
RecordRtp RtpFromJson(const json& j) {
  RecordRtp rtp;
  rtp.source = j.at("source").get<std::string>();
  rtp.destination = j.at("destination").get<std::string>();
  rtp.ssrc = j.at("ssrc").get<std::uint32_t>();
  rtp.payloadTypes = j.at("payload_types").get<std::string>();
  rtp.packets = j.at("packets").get<std::uint64_t>();
  rtp.lost = j.at("lost").get<std::uint64_t>();
  rtp.late = j.at("late").get<std::uint64_t>();
  rtp.duplicated = j.at("duplicated").get<std::uint64_t>();
  rtp.reordered = j.at("reordered").get<std::uint64_t>();
  rtp.restarts = j.at("restarts").get<std::uint64_t>();
  rtp.jitterPeakMs = j.at("jitter_peak_ms").get<double>();
  rtp.jitterMeanMs = j.at("jitter_mean_ms").get<double>();
  rtp.maxDeltaMs = j.at("max_delta_ms").get<double>();
  rtp.seconds = j.at("seconds").get<double>();
  rtp.dtmf = j.at("dtmf").get<std::string>();
  rtp.audioCaptured = j.at("audio_captured").get<bool>();
  if (!j.at("rtcp").is_null()) {
    rtp.rtcp = RtcpFromJson(j.at("rtcp"));
  }
  return rtp;
}

json HoldToJson(const RecordHold& hold) {
  return json{{"at", hold.at}, {"seconds", Optional(hold.seconds)}, {"by", hold.by}, {"how", hold.how}};
}

// The values are given by position, so their order has to follow the fields of RecordHold. "by"
// and "how" are both strings: swapped, they would still compile.
RecordHold HoldFromJson(const json& j) {
  return RecordHold{j.at("at").get<double>(), OptionalOf<double>(j.at("seconds")), j.at("by").get<std::string>(),
                    j.at("how").get<std::string>()};
}

// Applies a part's writer to each item, keeping the order. The order matters for findings, since
// "verdict_by" is an index into that list.
template <typename T, typename F>
json ListToJson(const std::vector<T>& items, F each) {
  // Made an array at once, so that an empty list is written as [] and not as null.
  json list = json::array();
  for (const T& item : items) {
    list.push_back(each(item));
  }
  return list;
}

// The item type appears only in the result, so a caller has to name it, as in
// ListFromJson<RecordHold>; the reader's type is deduced. An exception from one item ends the
// whole list.
template <typename T, typename F>
std::vector<T> ListFromJson(const json& list, F each) {
  std::vector<T> items;
  for (const json& item : list) {
    items.push_back(each(item));
  }
  return items;
}

json QualityToJson(const RecordQuality& quality) { return json{{"r", quality.r}, {"mos", quality.mos}}; }

RecordQuality QualityFromJson(const json& j) { return RecordQuality{j.at("r").get<double>(), j.at("mos").get<double>()}; }

// A leg carries its own pair of view paths. KeptRecord goes by these when the record's own
// "pictures" name no spectrum, so they have to come back exactly as written.
json LegToJson(const RecordLeg& leg) {
  return json{{"name", leg.name},
              {"from", leg.from},
              {"to", leg.to},
              {"spectrum", leg.spectrum},
              {"level", leg.level},
              {"rtp", leg.rtp ? RtpToJson(*leg.rtp) : json(nullptr)},
              {"quality", leg.quality ? QualityToJson(*leg.quality) : json(nullptr)},
              {"holds", ListToJson(leg.holds, HoldToJson)}};
}

RecordLeg LegFromJson(const json& j) {
  RecordLeg leg;
  leg.name = j.at("name").get<std::string>();
  leg.from = j.at("from").get<std::string>();
  leg.to = j.at("to").get<std::string>();
  leg.spectrum = j.at("spectrum").get<std::string>();
  leg.level = j.at("level").get<std::string>();
  if (!j.at("rtp").is_null()) {
    leg.rtp = RtpFromJson(j.at("rtp"));
  }
  if (!j.at("quality").is_null()) {
    leg.quality = QualityFromJson(j.at("quality"));
  }
  leg.holds = ListFromJson<RecordHold>(j.at("holds"), HoldFromJson);
  return leg;
}

json FindingToJson(const RecordFinding& finding) {
  return json{{"kind", finding.kind},   {"severity", finding.severity}, {"leg", finding.leg},
              {"at", finding.at},       {"seconds", finding.seconds},   {"count", finding.count},
              {"peak", finding.peak},   {"more", finding.more},         {"text", finding.text}};
}

RecordFinding FindingFromJson(const json& j) {
  RecordFinding finding;
  finding.kind = j.at("kind").get<std::string>();
  finding.severity = j.at("severity").get<std::string>();
  finding.leg = j.at("leg").get<std::string>();
  finding.at = j.at("at").get<double>();
  finding.seconds = j.at("seconds").get<double>();
  finding.count = j.at("count").get<std::uint64_t>();
  finding.peak = j.at("peak").get<double>();
  finding.more = j.at("more").get<std::uint64_t>();
  finding.text = j.at("text").get<std::string>();
  return finding;
}

json OptionalToJson(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }

// Expects the key to be there, like OptionalOf; only its value may be null.
std::optional<double> OptionalFromJson(const json& j) {
  return j.is_null() ? std::nullopt : std::optional<double>(j.get<double>());
}

json TimingsToJson(const RecordTimings& t) {
  return json{{"srd_ms", OptionalToJson(t.srdMs)},
              {"answer_ms", OptionalToJson(t.answerMs)},
              {"duration_s", OptionalToJson(t.durationS)},
              {"ended_by", t.endedBy}};
}

// Filled by position: the three durations share one type, so the compiler would not notice two of
// them changing places.
RecordTimings TimingsFromJson(const json& j) {
  return RecordTimings{OptionalFromJson(j.at("srd_ms")), OptionalFromJson(j.at("answer_ms")),
                       OptionalFromJson(j.at("duration_s")), j.at("ended_by").get<std::string>()};
}

json SipToJson(const RecordSip& sip) {
  return json{{"call_id", sip.callId}, {"from", sip.from},   {"to", sip.to},
              {"start", sip.start},    {"ending", sip.ending}, {"final", sip.final},
              {"timings", sip.timings ? TimingsToJson(*sip.timings) : json(nullptr)}};
}

RecordSip SipFromJson(const json& j) {
  // The empty string and nullopt stand in for "final" and "timings", which are filled below if the
  // record has them.
  RecordSip sip{j.at("call_id").get<std::string>(), j.at("from").get<std::string>(), j.at("to").get<std::string>(),
                j.at("start").get<std::string>(), j.at("ending").get<std::string>(), "", std::nullopt};
  // A record kept by an earlier version has neither.
  sip.final = j.value("final", std::string());
  // Tested for both absence and null: RecordToJson writes null for a call without timings, and an
  // older record lacks the key.
  if (j.contains("timings") && !j.at("timings").is_null()) {
    sip.timings = TimingsFromJson(j.at("timings"));
  }
  return sip;
}

json PicturesToJson(const RecordPictures& p) {
  return json{{"report", p.report},   {"spectrum", p.spectrum},   {"level", p.level},
              {"contact", p.contact}, {"thumbnail", p.thumbnail}, {"record", p.record}};
}

// Six strings by position, in the order PicturesToJson lists them. A change to the order of the
// fields in RecordPictures must be made here too, or paths would silently swap.
RecordPictures PicturesFromJson(const json& j) {
  return RecordPictures{j.at("report").get<std::string>(),  j.at("spectrum").get<std::string>(),
                        j.at("level").get<std::string>(),   j.at("contact").get<std::string>(),
                        j.at("thumbnail").get<std::string>(), j.at("record").get<std::string>()};
}

}  // namespace

const char* ResultName(RecordResult result) {
  switch (result) {
    case RecordResult::Rendered:
      return "rendered";
    case RecordResult::Failed:
      return "failed";
    case RecordResult::Skipped:
      return "skipped";
  }
  // Reached only by a value outside the enumerators; it gives the same answer as ResultNamed does
  // for an unknown name.
  return "failed";
}

nlohmann::ordered_json RecordToJson(const RenderRecord& r) {
  json j{{"schema", kRenderRecordSchema},
         {"kind", r.kind},
         {"name", r.name},
         {"input", r.input},
         {"label", r.label},
         {"stream", r.stream},
         {"result", ResultName(r.result)},
         {"failure", r.failure},
         {"reason", r.reason}};
  // An item not rendered ends here, with no pictures, verdict or settings. Its "rtp" key is left
  // out when there are no figures, whereas a rendered record writes null, so the reader has to ask
  // contains() in the one case and is_null() in the other.
  if (r.result != RecordResult::Rendered) {
    if (r.rtp) {
      j["rtp"] = RtpToJson(*r.rtp);
    }
    return j;
  }
  j["pictures"] = PicturesToJson(r.pictures);
  j["seconds"] = r.seconds;
  j["form"] = r.form;
  j["source_rate_hz"] = r.sourceRate;
  j["analysed_rate_hz"] = r.analysedRate;
  j["frames_analysed"] = r.framesAnalysed;
  j["frames_painted"] = r.framesPainted;
  // Silence has a level of minus infinity, which Level writes as null.
  j["peak_dbfs"] = Level(r.peakDbfs);
  j["rms_dbfs"] = Level(r.rmsDbfs);
  j["clipped_frames"] = r.clippedFrames;
  j["dominant_hz"] = r.dominantHz ? json(*r.dominantHz) : json(nullptr);
  j["warning"] = r.warning;
  j["rtp"] = r.rtp ? RtpToJson(*r.rtp) : json(nullptr);
  j["sip"] = r.sip ? SipToJson(*r.sip) : json(nullptr);
  j["legs"] = ListToJson(r.legs, LegToJson);
  j["findings"] = ListToJson(r.findings, FindingToJson);
  j["verdict"] = r.verdict;
  j["verdict_by"] = Optional(r.verdictBy);
  j["holds"] = ListToJson(r.holds, HoldToJson);
  j["quality"] = r.quality ? QualityToJson(*r.quality) : json(nullptr);
  j["summary"] = r.summary;
  j["settings"] = r.settings;
  return j;
}

// Succeeds only for a record of the current schema with every required key of the right type and a
// consistent verdict. On failure the caller's record is left untouched and the error says why.
bool RecordFromJson(const nlohmann::ordered_json& j, RenderRecord* record, std::string* error) {
  try {
    // The object test comes first because value() throws on anything else. A missing schema counts
    // as 0.
    if (!j.is_object() || j.value("schema", 0) != kRenderRecordSchema) {
      *error = "not a record of schema " + std::to_string(kRenderRecordSchema);
      return false;
    }
    // Built aside and copied out only at the end, so that a failure half-way does not leave the
    // caller with a part-filled record.
    RenderRecord r;
    r.kind = j.at("kind").get<std::string>();
    r.name = j.at("name").get<std::string>();
    r.input = j.at("input").get<std::string>();
    r.label = j.at("label").get<std::string>();
    r.stream = j.at("stream").get<int>();
    r.result = ResultNamed(j.at("result").get<std::string>());
    r.failure = j.at("failure").get<std::string>();
    r.reason = j.at("reason").get<std::string>();
    // Mirrors the early return in RecordToJson: the keys below are not written for such an item,
    // and reading them would throw.
    if (r.result != RecordResult::Rendered) {
      if (j.contains("rtp")) {
        r.rtp = RtpFromJson(j.at("rtp"));
      }
      *record = r;
      return true;
    }
    r.pictures = PicturesFromJson(j.at("pictures"));
    r.seconds = j.at("seconds").get<double>();
    r.form = j.at("form").get<std::string>();
    r.sourceRate = j.at("source_rate_hz").get<int>();
    r.analysedRate = j.at("analysed_rate_hz").get<int>();
    r.framesAnalysed = j.at("frames_analysed").get<std::uint64_t>();
    r.framesPainted = j.at("frames_painted").get<std::uint64_t>();
    r.peakDbfs = LevelOf(j.at("peak_dbfs"));
    r.rmsDbfs = LevelOf(j.at("rms_dbfs"));
    r.clippedFrames = j.at("clipped_frames").get<std::uint64_t>();
    if (!j.at("dominant_hz").is_null()) {
      r.dominantHz = j.at("dominant_hz").get<double>();
    }
    r.warning = j.at("warning").get<std::string>();
    if (!j.at("rtp").is_null()) {
      r.rtp = RtpFromJson(j.at("rtp"));
    }
    if (!j.at("sip").is_null()) {
      r.sip = SipFromJson(j.at("sip"));
    }
    r.legs = ListFromJson<RecordLeg>(j.at("legs"), LegFromJson);
    r.findings = ListFromJson<RecordFinding>(j.at("findings"), FindingFromJson);
    r.verdict = j.at("verdict").get<std::string>();
    // A negative number turns into a huge index in the conversion, and the range check below
    // refuses it.
    r.verdictBy = OptionalOf<std::size_t>(j.at("verdict_by"));
    // Keeps two promises for the users of a record. The verdict is one of the three known words;
    // the index page would rank any other as good. The deciding finding exists: with two findings,
    // "verdict_by" may be 0, 1 or null, and 2 is refused. With no findings, only null passes.
    if (!OneOf(r.verdict, {"good", "degraded", "broken"}) || (r.verdictBy && *r.verdictBy >= r.findings.size())) {
      *error = "no verdict of its findings";
      return false;
    }
    // The index page ranks severities by name and would take an unknown one for the lowest, so it
    // is refused here.
    for (const RecordFinding& finding : r.findings) {
      if (!OneOf(finding.severity, {"info", "warning", "fault"})) {
        *error = "a finding of no severity";
        return false;
      }
    }
    r.holds = ListFromJson<RecordHold>(j.at("holds"), HoldFromJson);
    if (!j.at("quality").is_null()) {
      r.quality = QualityFromJson(j.at("quality"));
    }
    r.summary = j.at("summary").get<std::string>();
    // May be absent and is then read as empty. KeptRecord compares it with the settings of the
    // present run, so a difference there has the item rendered again.
    r.settings = j.value("settings", std::string());
    *record = r;
    return true;
  } catch (const json::exception& caught) {
    *error = caught.what();
    return false;
  }
}

// Three things can fail, each with its own message after the path: opening the file, parsing it,
// and reading the record from it. A damaged file is therefore an ordinary false, for instance
// "a.json: not JSON", and KeptRecords simply passes over it.
bool ReadRecordFile(const std::string& path, RenderRecord* record, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  // The last argument turns exceptions off: bad text gives a discarded value, tested next. This
  // parse is outside the try block of RecordFromJson, so an exception here would reach the caller.
  const json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    *error = path + ": not JSON";
    return false;
  }
  if (!RecordFromJson(j, record, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}
