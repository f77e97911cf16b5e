#include "apps/spectrum-render/records/record_json.h"

#include <cmath>
#include <fstream>

namespace {

using json = nlohmann::ordered_json;

RecordResult ResultNamed(const std::string& name) {
  return name == "rendered" ? RecordResult::Rendered : name == "skipped" ? RecordResult::Skipped : RecordResult::Failed;
}

// A level in dBFS, null for silence (JSON has no infinity).
json Level(double dbfs) { return std::isfinite(dbfs) ? json(dbfs) : json(nullptr); }
double LevelOf(const json& value) { return value.is_null() ? -INFINITY : value.get<double>(); }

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
              {"jitter_ms", rtp.jitterMs},
              {"seconds", rtp.seconds},
              {"dtmf", rtp.dtmf},
              {"audio_captured", rtp.audioCaptured},
              // Where each figure is defined, for a reader comparing tools.
              {"definitions",
               {{"lost", "RFC 3550 A.3: expected less received, each sequence number once"},
                {"late", "received after its place was played out (16-packet reorder window)"},
                {"jitter_ms", "RFC 3550 A.8: interarrival jitter estimate at the last packet"},
                {"seconds", "first to last arrival"}}}};
}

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
  rtp.jitterMs = j.at("jitter_ms").get<double>();
  rtp.seconds = j.at("seconds").get<double>();
  rtp.dtmf = j.at("dtmf").get<std::string>();
  rtp.audioCaptured = j.at("audio_captured").get<bool>();
  return rtp;
}

json QualityToJson(const RecordQuality& quality) { return json{{"r", quality.r}, {"mos", quality.mos}}; }

RecordQuality QualityFromJson(const json& j) { return RecordQuality{j.at("r").get<double>(), j.at("mos").get<double>()}; }

json LegToJson(const RecordLeg& leg) {
  json j{{"name", leg.name},         {"from", leg.from}, {"to", leg.to}, {"spectrum", leg.spectrum},
          {"level", leg.level},       {"rtp", nullptr},   {"quality", nullptr}};
  if (leg.rtp) {
    j["rtp"] = RtpToJson(*leg.rtp);
  }
  if (leg.quality) {
    j["quality"] = QualityToJson(*leg.quality);
  }
  return j;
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
  return leg;
}

json FindingToJson(const RecordFinding& finding) {
  return json{{"kind", finding.kind}, {"leg", finding.leg}, {"at", finding.at}, {"seconds", finding.seconds},
              {"text", finding.text}};
}

RecordFinding FindingFromJson(const json& j) {
  return RecordFinding{j.at("kind").get<std::string>(), j.at("leg").get<std::string>(), j.at("at").get<double>(),
                       j.at("seconds").get<double>(), j.at("text").get<std::string>()};
}

json SipToJson(const RecordSip& sip) {
  return json{{"call_id", sip.callId}, {"from", sip.from}, {"to", sip.to}, {"start", sip.start}, {"ending", sip.ending}};
}

RecordSip SipFromJson(const json& j) {
  return RecordSip{j.at("call_id").get<std::string>(), j.at("from").get<std::string>(), j.at("to").get<std::string>(),
                   j.at("start").get<std::string>(), j.at("ending").get<std::string>()};
}

json PicturesToJson(const RecordPictures& p) {
  return json{{"report", p.report},   {"spectrum", p.spectrum},   {"level", p.level},
              {"contact", p.contact}, {"thumbnail", p.thumbnail}, {"record", p.record}};
}

RecordPictures PicturesFromJson(const json& j) {
  return RecordPictures{j.at("report").get<std::string>(),  j.at("spectrum").get<std::string>(),
                        j.at("level").get<std::string>(),   j.at("contact").get<std::string>(),
                        j.at("thumbnail").get<std::string>(), j.at("record").get<std::string>()};
}

template <typename T, typename F>
json ListToJson(const std::vector<T>& items, F each) {
  json list = json::array();
  for (const T& item : items) {
    list.push_back(each(item));
  }
  return list;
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
  j["peak_dbfs"] = Level(r.peakDbfs);
  j["rms_dbfs"] = Level(r.rmsDbfs);
  j["clipped_frames"] = r.clippedFrames;
  j["dominant_hz"] = r.dominantHz ? json(*r.dominantHz) : json(nullptr);
  j["warning"] = r.warning;
  j["rtp"] = r.rtp ? RtpToJson(*r.rtp) : json(nullptr);
  j["sip"] = r.sip ? SipToJson(*r.sip) : json(nullptr);
  j["legs"] = ListToJson(r.legs, LegToJson);
  j["findings"] = ListToJson(r.findings, FindingToJson);
  j["quality"] = r.quality ? QualityToJson(*r.quality) : json(nullptr);
  j["summary"] = r.summary;
  j["settings"] = r.settings;
  return j;
}

bool RecordFromJson(const nlohmann::ordered_json& j, RenderRecord* record, std::string* error) {
  try {
    if (!j.is_object() || j.value("schema", 0) != kRenderRecordSchema) {
      *error = "not a record of schema " + std::to_string(kRenderRecordSchema);
      return false;
    }
    RenderRecord r;
    r.kind = j.at("kind").get<std::string>();
    r.name = j.at("name").get<std::string>();
    r.input = j.at("input").get<std::string>();
    r.label = j.at("label").get<std::string>();
    r.stream = j.at("stream").get<int>();
    r.result = ResultNamed(j.at("result").get<std::string>());
    r.failure = j.at("failure").get<std::string>();
    r.reason = j.at("reason").get<std::string>();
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
    for (const json& leg : j.at("legs")) {
      r.legs.push_back(LegFromJson(leg));
    }
    for (const json& finding : j.at("findings")) {
      r.findings.push_back(FindingFromJson(finding));
    }
    if (!j.at("quality").is_null()) {
      r.quality = QualityFromJson(j.at("quality"));
    }
    r.summary = j.at("summary").get<std::string>();
    r.settings = j.value("settings", std::string());
    *record = r;
    return true;
  } catch (const json::exception& caught) {
    *error = caught.what();
    return false;
  }
}

bool ReadRecordFile(const std::string& path, RenderRecord* record, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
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
