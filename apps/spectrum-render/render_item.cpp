/*
 * Builds an item's record from what is known before rendering. ItemRecord starts from
 * ItemIdentity, which names the item and attaches a lone stream's RTP figures, then adds the
 * settings, a call's signalling, legs and holds, and the picture paths. RecordOfLeg serves both,
 * since a lone stream is held as a call of one leg, and it passes RTCP and VoIP figures through
 * the two local helpers.
 */
#include "apps/spectrum-render/render_item.h"

#include <algorithm>
#include <optional>

#include "apps/spectrum-render/call_list.h"
#include "apps/spectrum-render/call_timings.h"
#include "apps/spectrum-render/render_options.h"
#include "apps/spectrum-render/render_session.h"
#include "media/capture/packet_parser.h"

namespace {

// What the VoIP metrics block marks unavailable (127, a score of 0) is none.
RecordVoip RecordOfVoip(const RtcpVoipMetrics& v) {
  // An integer of 127 becomes none, so a noise level of 127 is dropped and -60 is kept; scores are
  // instead tested for being above 0.
  constexpr int kUnavailable = 127;
  const auto level = [](int value) { return value == kUnavailable ? std::nullopt : std::optional<int>(value); };
  const auto score = [](double value) { return value > 0.0 ? std::optional<double>(value) : std::nullopt; };
  RecordVoip voip;
  voip.lossRate = v.lossRate;
  voip.discardRate = v.discardRate;
  voip.burstDensity = v.burstDensity;
  voip.gapDensity = v.gapDensity;
  voip.roundTripMs = v.roundTripMs;
  voip.endSystemDelayMs = v.endSystemDelayMs;
  voip.signalDb = level(v.signalDb);
  voip.noiseDb = level(v.noiseDb);
  voip.rFactor = level(v.rFactor);
  voip.mosLq = score(v.mosLq);
  voip.mosCq = score(v.mosCq);
  return voip;
}

RecordRtcp RecordOfRtcp(const RtcpFigures& figures) {
  RecordRtcp rtcp;
  rtcp.senderReports = figures.senderReports;
  rtcp.reportBlocks = figures.reportBlocks;
  rtcp.fractionLost = figures.fractionLost;
  rtcp.cumulativeLost = figures.cumulativeLost;
  rtcp.jitterMs = figures.jitterMs;
  rtcp.jitterMaxMs = figures.jitterMaxMs;
  // Without a measurement the mean stays none, so that it cannot be read as a round trip of 0 ms.
  // A negative mean is dropped too.
  if (figures.roundTrips != 0 && figures.roundTripMs >= 0.0) {
    rtcp.roundTripMs = figures.roundTripMs;
  }
  rtcp.roundTrips = figures.roundTrips;
  if (figures.voip) {
    rtcp.voip = RecordOfVoip(*figures.voip);
  }
  return rtcp;
}

}  // namespace

// The stream is dereferenced unchecked, so the caller must make sure the leg has one, as
// ItemRecord does.
RecordRtp RecordOfLeg(const Leg& leg) {
  const CaptureStream& stream = *leg.stream;
  const RtpStatistics& s = stream.statistics;
  // The receiver's figures of the stream, as the leg was given them.
  const ReceiveFigures figures = leg.receive ? *leg.receive : FiguresOf(stream);
  RecordRtp rtp;
  rtp.source = EndpointName(stream.key.source);
  rtp.destination = EndpointName(stream.key.destination);
  rtp.ssrc = stream.key.ssrc;
  rtp.payloadTypes = leg.codec;
  rtp.packets = s.packets();
  rtp.lost = figures.lost;
  rtp.late = figures.late;
  rtp.duplicated = figures.duplicated;
  rtp.reordered = s.reordered();
  rtp.restarts = s.restarts();
  rtp.jitterPeakMs = figures.jitterMaxMs;
  rtp.jitterMeanMs = figures.jitterMeanMs;
  rtp.maxDeltaMs = figures.maxDeltaMs;
  rtp.seconds = s.seconds();
  for (const DtmfEvent& event : stream.dtmf) {
    rtp.dtmf += event.digit;
  }
  rtp.audioCaptured = stream.audioCaptured();
  if (figures.rtcp) {
    rtp.rtcp = RecordOfRtcp(*figures.rtcp);
  }
  return rtp;
}

std::vector<RecordHold> RecordHolds(const Call& call, int side) {
  std::vector<RecordHold> holds;
  if (!call.signalled()) {
    return holds;
  }
  for (const HoldSpan& span : call.dialog->holds) {
    // Side 0 skips the callee's spans, side 1 the caller's, and a negative side skips none.
    if (side >= 0 && side != (span.byCaller ? 0 : 1)) {
      continue;
    }
    RecordHold hold;
    hold.at = span.start - call.origin;
    // A negative end marks a hold that was never released. With an origin of 100, a span from
    // 112.5 to 120 gives at 12.5 and seconds 7.5.
    if (span.end >= 0.0) {
      hold.seconds = std::max(0.0, span.end - span.start);
    }
    hold.by = span.byCaller ? "caller" : "callee";
    hold.how = span.how;
    holds.push_back(hold);
  }
  return holds;
}

RenderRecord ItemIdentity(const RenderItem& item) {
  RenderRecord record;
  // The call number is tested before the capture flag, because an item with both must be recorded
  // as a call.
  record.kind = item.demo ? "demo" : item.callNumber != 0 ? "call" : item.capture ? "stream" : "file";
  record.name = item.name;
  record.input = item.path;
  record.label = item.label;
  record.stream = item.streamNumber;
  // A call's RTP figures go into its legs instead, so this field is left none for it.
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
    // Fields are filled by position, so a member added in the middle of RecordSip would shift
    // them. The final response and timings stay empty unless TimingsOf yields a value.
    record.sip = RecordSip{call.signalled() ? call.dialog->callId : "", call.from, call.to,
                           CaptureTime(call.start, TimeForm::Iso), call.state, "", std::nullopt};
    if (const std::optional<CallTimings> timings = TimingsOf(call)) {
      record.sip->final = call.dialog->final;
      record.sip->timings =
          RecordTimings{timings->srdMs, timings->answerMs, timings->durationS, timings->endedBy};
    }
    for (const Leg& leg : call.legs) {
      RecordLeg recorded;
      // A leg without a stream still takes its place in the list with its holds, but has empty
      // endpoints and no RTP figures.
      if (leg.stream) {
        recorded.from = EndpointName(leg.stream->key.source);
        recorded.to = EndpointName(leg.stream->key.destination);
        recorded.rtp = RecordOfLeg(leg);
      }
      recorded.holds = RecordHolds(call, leg.side);
      record.legs.push_back(recorded);
    }
    record.holds = RecordHolds(call);
  }
  const std::string stem = options.outputDirectory + "/" + item.name;
  record.pictures.report = stem + "_report.png";
  record.pictures.spectrum = stem + "_spectrum.png";
  record.pictures.level = stem + "_level.png";
  record.pictures.contact = stem + "_contact.png";
  // Otherwise both paths stay empty.
  if (options.keepsRecords()) {
    record.pictures.thumbnail = stem + "_thumb.png";
    record.pictures.record = stem + ".json";
  }
  return record;
}
