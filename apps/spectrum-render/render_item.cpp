#include "apps/spectrum-render/render_item.h"

#include "apps/spectrum-render/call_list.h"
#include "apps/spectrum-render/render_options.h"
#include "apps/spectrum-render/render_session.h"
#include "media/capture/packet_parser.h"

RecordRtp RecordOfLeg(const Leg& leg) {
  const CaptureStream& stream = *leg.stream;
  const RtpStatistics& s = stream.statistics;
  RecordRtp rtp;
  rtp.source = EndpointName(stream.key.source);
  rtp.destination = EndpointName(stream.key.destination);
  rtp.ssrc = stream.key.ssrc;
  rtp.payloadTypes = leg.codec;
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
  record.kind = item.demo ? "demo" : item.callNumber != 0 ? "call" : item.capture ? "stream" : "file";
  record.name = item.name;
  record.input = item.path;
  record.label = item.label;
  record.stream = item.streamNumber;
  if (item.capture && item.callNumber == 0 && item.call) {
    record.rtp = RecordOfLeg(item.call->legs.front());
  }
  return record;
}

RenderRecord ItemRecord(const RenderItem& item, const RenderOptions& options) {
  RenderRecord record = ItemIdentity(item);
  record.settings = RenderedSettings(options);
  if (item.callNumber != 0) {
    const Call& call = *item.call;
    record.sip = RecordSip{call.signalled() ? call.dialog->callId : "", call.from, call.to,
                           CaptureTime(call.start, TimeForm::Iso), call.state};
    for (const Leg& leg : call.legs) {
      RecordLeg recorded;
      if (leg.stream) {
        recorded.from = EndpointName(leg.stream->key.source);
        recorded.to = EndpointName(leg.stream->key.destination);
        recorded.rtp = RecordOfLeg(leg);
      }
      record.legs.push_back(recorded);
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
