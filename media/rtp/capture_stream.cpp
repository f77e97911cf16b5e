#include "media/rtp/capture_stream.h"

#include <cstdio>

#include "media/rtp/rtp_packet.h"

RtpOutput CaptureStream::output() const {
  const bool mu = payloadTypes.count(kPayloadPcmu) != 0;
  const bool a = payloadTypes.count(kPayloadPcma) != 0;
  return mu && a ? RtpOutput::Mixed : a ? RtpOutput::ALaw : RtpOutput::MuLaw;
}

std::string CaptureStream::payloadTypeNames(const std::map<int, std::string>* named) const {
  std::string names;
  for (const auto& [payloadType, packets] : payloadTypes) {
    std::string name = payloadType == telephoneEvents ? "telephone-event" : PayloadTypeName(payloadType);
    if (named != nullptr && payloadType != telephoneEvents) {
      if (const auto given = named->find(payloadType); given != named->end()) {
        name = given->second;
      }
    }
    names += (names.empty() ? "" : ", ") + std::to_string(payloadType) + " (" + name + ")";
  }
  return names;
}

std::string CaptureStreamFigures(const CaptureStream& stream) {
  const RtpStatistics& s = stream.statistics;
  const double lostShare = s.expected() == 0 ? 0.0 : 100.0 * static_cast<double>(s.lost()) / static_cast<double>(s.expected());
  char text[256];
  std::snprintf(text, sizeof text,
                "%llu packets, %.1f %% lost (%llu), %llu duplicated, %llu reordered, %llu late; jitter mean %.2f ms, "
                "max %.2f ms; max delta %.1f ms; clock skew ",
                static_cast<unsigned long long>(s.packets()), lostShare, static_cast<unsigned long long>(s.lost()),
                static_cast<unsigned long long>(s.duplicated()), static_cast<unsigned long long>(s.reordered()),
                static_cast<unsigned long long>(stream.late), s.jitterMeanMs(), s.jitterMaxMs(),
                s.maxDeltaSeconds() * 1000.0);
  char skew[64];
  if (s.skewMeasured()) {
    std::snprintf(skew, sizeof skew, "%+.1f ppm", s.skewPpm());
  } else if (s.skewSeconds() < kRtpSkewMinSeconds) {
    std::snprintf(skew, sizeof skew, "not measured (under %.0f s)", kRtpSkewMinSeconds);
  } else {
    std::snprintf(skew, sizeof skew, "not measured (under %llu packets)",
                  static_cast<unsigned long long>(kRtpSkewMinPackets));
  }
  return std::string(text) + skew;
}
