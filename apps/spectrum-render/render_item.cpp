#include "apps/spectrum-render/render_item.h"

#include "apps/spectrum-render/call_list.h"
#include "apps/spectrum-render/render_options.h"
#include "apps/spectrum-render/render_session.h"
#include "media/capture/packet_parser.h"

RecordRtp RecordOfStream(const CaptureStream& stream) {
  const RtpStatistics& s = stream.statistics;
  RecordRtp rtp;
  rtp.source = EndpointName(stream.key.source);
  rtp.destination = EndpointName(stream.key.destination);
  rtp.ssrc = stream.key.ssrc;
  rtp.payloadTypes = stream.payloadTypeNames();
  rtp.packets = s.packets();
  rtp.lost = s.lost();
  rtp.late = stream.late;
  rtp.duplicated = s.duplicated();
  rtp.reordered = s.reordered();
  rtp.restarts = s.restarts();
  rtp.jitterMs = s.jitterMs();
  rtp.seconds = s.seconds();
  for (const DtmfEvent& event : stream.dtmf) {
    rtp.dtmf += event.digit;
  }
  rtp.audioCaptured = stream.audioCaptured();
  return rtp;
}

RenderRecord ItemIdentity(const RenderItem& item) {
  RenderRecord record;
  record.kind = item.demo ? "demo" : item.call != 0 ? "call" : item.capture ? "stream" : "file";
  record.name = item.name;
  record.input = item.path;
  record.label = item.label;
  record.stream = item.streamNumber;
  if (item.capture && item.call == 0) {
    record.rtp = RecordOfStream(item.stream);
  }
  return record;
}

RenderRecord ItemRecord(const RenderItem& item, const RenderOptions& options) {
  RenderRecord record = ItemIdentity(item);
  record.settings = RenderedSettings(options);
  if (item.call != 0) {
    const CaptureCall& call = item.calls->calls[item.call - 1];
    record.sip = RecordSip{call.callId, call.from, call.to, CaptureTime(call.start, TimeForm::Iso), call.state};
    // The legs in the order the call's report has them: the caller's
    // streams, then the callee's, a side that sent none one leg without.
    for (const CallLegPlace& place : call.LegPlaces()) {
      RecordLeg leg;
      if (place.stream != CallLegPlace::kNoStream) {
        const CaptureStream& stream = item.calls->scan.streams[place.stream];
        leg.from = EndpointName(stream.key.source);
        leg.to = EndpointName(stream.key.destination);
        leg.rtp = RecordOfStream(stream);
      }
      record.legs.push_back(leg);
    }
  }
  const std::string stem = options.outputDirectory + "/" + item.name;
  record.pictures.report = stem + "_report.png";
  record.pictures.spectrum = stem + "_spectrum.png";
  record.pictures.level = stem + "_level.png";
  record.pictures.contact = stem + "_contact.png";
  if (options.keepsRecords()) {
    record.pictures.thumbnail = stem + "_thumb.png";
    record.pictures.record = stem + ".json";
  }
  return record;
}
