#include "media/rtp/rtcp_xr.h"

#include "media/capture/byte_order.h"

namespace {

constexpr std::size_t kBlockHeader = 4;       // block type, a byte of its own, and the length in words after it
constexpr std::size_t kVoipMetricsWords = 8;  // after the block's header
constexpr std::uint8_t kUnavailable = 127;

RtcpVoipMetricsBlock VoipMetricsAt(const std::uint8_t* at) {
  RtcpVoipMetricsBlock block;
  block.ssrc = ReadBig32(at);
  block.lossRate = at[4];
  block.discardRate = at[5];
  block.burstDensity = at[6];
  block.gapDensity = at[7];
  block.burstDuration = ReadBig16(at + 8);
  block.gapDuration = ReadBig16(at + 10);
  block.roundTripDelay = ReadBig16(at + 12);
  block.endSystemDelay = ReadBig16(at + 14);
  block.signalLevel = static_cast<std::int8_t>(at[16]);
  block.noiseLevel = static_cast<std::int8_t>(at[17]);
  block.residualEcho = at[18];
  block.gmin = at[19];
  block.rFactor = at[20];
  block.externalRFactor = at[21];
  block.mosLq = at[22];
  block.mosCq = at[23];
  block.rxConfig = at[24];
  block.jitterBufferNominal = ReadBig16(at + 26);
  block.jitterBufferMaximum = ReadBig16(at + 28);
  block.jitterBufferAbsoluteMaximum = ReadBig16(at + 30);
  return block;
}

double Mos(std::uint8_t tenths) { return tenths == kUnavailable ? 0.0 : tenths / 10.0; }

}  // namespace

bool ParseRtcpExtendedReport(const RtcpPacketView& packet, RtcpExtendedReport* report) {
  if (packet.type != kRtcpExtendedReport || !packet.intact || packet.size < 4) {
    return false;
  }
  *report = RtcpExtendedReport{};
  report->ssrc = ReadBig32(packet.body);
  std::size_t at = 4;
  while (at < packet.size) {
    if (packet.size - at < kBlockHeader) {
      ++report->refused;
      break;
    }
    const std::uint8_t* block = packet.body + at;
    const std::size_t words = ReadBig16(block + 2);
    if (words > (packet.size - at - kBlockHeader) / 4) {
      ++report->refused;
      break;
    }
    if (block[0] == kXrVoipMetrics) {
      if (words == kVoipMetricsWords) {
        report->voip.push_back(VoipMetricsAt(block + kBlockHeader));
      } else {
        ++report->refused;
      }
    }
    at += kBlockHeader + 4 * words;
  }
  return true;
}

RtcpVoipMetrics VoipMetricsOf(const RtcpVoipMetricsBlock& block) {
  RtcpVoipMetrics metrics;
  metrics.lossRate = block.lossRate / 256.0;
  metrics.discardRate = block.discardRate / 256.0;
  metrics.burstDensity = block.burstDensity / 256.0;
  metrics.gapDensity = block.gapDensity / 256.0;
  metrics.roundTripMs = block.roundTripDelay;
  metrics.endSystemDelayMs = block.endSystemDelay;
  metrics.signalDb = block.signalLevel;
  metrics.noiseDb = block.noiseLevel;
  metrics.rFactor = block.rFactor;
  metrics.mosLq = Mos(block.mosLq);
  metrics.mosCq = Mos(block.mosCq);
  return metrics;
}
