#include "media/rtp/capture_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "media/capture/capture_file.h"
#include "media/capture/capture_index.h"
#include "media/rtp/capture_observer.h"
#include "media/rtp/rtp_timeline.h"
#include "media/audio/g711.h"

namespace {

constexpr std::uint8_t kFirstDynamicPayload = 96;

// The RTP packet a frame carries, or why there is none.
PacketFault RtpOfFrame(const CapturedFrameView& frame, UdpDatagram* datagram, RtpPacket* packet) {
  if (!frame.known) {
    return PacketFault::NotUdp;  // of a link layer that is not read
  }
  const PacketFault fault = ParseFrame(frame.link, frame.bytes, frame.size, datagram, frame.wire);
  if (fault != PacketFault::None) {
    return fault;
  }
  const PacketFault rtp = ParseRtp(datagram->payload, datagram->size, packet, datagram->wireSize);
  // RTCP shares the version bits; its packet types fill the second byte.
  if (rtp == PacketFault::None && datagram->size >= 2 && datagram->payload[1] >= 192 && datagram->payload[1] <= 223) {
    return PacketFault::NotRtp;
  }
  return rtp;
}

class CaptureAudio : public AudioStream {
 public:
  CaptureAudio(const CaptureStream& stream, RtpTimeline* timeline)
      : key_(stream.key),
        dtmf_(stream.dtmf),
        playout_(stream.output(), kReorderWindow),
        recorder_(playout_, stream.telephoneEvents),
        timeline_(timeline) {
    companded_ = stream.output() == RtpOutput::MuLaw;
    codec_ = companded_ ? AudioCodec::MuLaw : stream.output() == RtpOutput::ALaw ? AudioCodec::ALaw : AudioCodec::Mixed;
    const char* const kForms[] = {"PCMU (mu-law)", "PCMA (A-law)", "PCMU and PCMA"};
    description_ = std::string("RTP ") + kForms[static_cast<int>(stream.output())] + ", 8000 Hz";
  }

  // The stream's frames: those the scan noted, or the whole capture
  // read again.
  bool Open(const std::string& path, const CaptureStream& stream, std::string* error) {
    if (stream.index != nullptr) {
      index_ = stream.index;
      frames_ = index_->Frames(stream.frameList, error);
      return frames_ != nullptr;
    }
    auto capture = std::make_unique<CaptureFile>();
    if (!capture->Open(path, error)) {
      return false;
    }
    frames_ = std::move(capture);
    return true;
  }

  // A capture that breaks off is the scan's to warn of; frames that the
  // scan found and that cannot be read again at their places are the
  // stream's fault.
  std::string error() const override { return index_ != nullptr ? frames_->error() : ""; }

  // The timeline of what has been played out, when the audio ends or its
  // reader stops reading before the end.
  void Finish() override {
    if (timeline_ != nullptr) {
      *timeline_ = recorder_.Timeline(dtmf_);
      timeline_ = nullptr;
    }
  }

  bool Read(std::size_t samples, std::vector<std::uint8_t>* bytes) override {
    bytes->clear();
    const std::size_t want = samples * playout_.bytesPerSample();
    while (audio_.size() < want) {
      if (playout_.owing() || (ended_ && playout_.held() > 0)) {
        playout_.Release(ended_, &audio_, 0.0, -1.0, want);
        continue;
      }
      if (ended_) {
        Finish();
        break;
      }
      CapturedFrameView frame;
      if (!frames_->Next(&frame)) {
        // A capture that breaks off ends its streams there; the scan has
        // warned of it once for all of them.
        ended_ = true;
        continue;
      }
      UdpDatagram datagram;
      RtpPacket packet;
      if (RtpOfFrame(frame, &datagram, &packet) != PacketFault::None || packet.ssrc != key_.ssrc ||
          !(datagram.source == key_.source) || !(datagram.destination == key_.destination)) {
        continue;
      }
      const RtpArrival place = statistics_.Arrived(packet.sequence, packet.timestamp, frame.seconds);
      const std::uint64_t late = playout_.late();
      if (packet.captured < packet.size && (packet.payloadType == 0 || packet.payloadType == 8)) {
        // The capture cut the audio off: the packet's time is silence.
        silence_.assign(packet.size, packet.payloadType == 8 ? kALawSilence : kMuLawSilence);
        playout_.Add(place, packet.payloadType, packet.timestamp, silence_.data(), silence_.size(), frame.seconds);
      } else {
        playout_.Add(place, packet.payloadType, packet.timestamp, packet.payload, packet.captured, frame.seconds);
      }
      recorder_.Arrived(place, statistics_.jitterMs(), playout_.late() > late);
      playout_.Release(false, &audio_, 0.0, -1.0, want);
    }
    const std::size_t take = std::min(samples * playout_.bytesPerSample(), audio_.size());
    bytes->assign(audio_.begin(), audio_.begin() + static_cast<long>(take));
    audio_.erase(audio_.begin(), audio_.begin() + static_cast<long>(take));
    return !bytes->empty();
  }

 private:
  std::shared_ptr<const CaptureIndex> index_;  // kept while its frames are read
  std::unique_ptr<CapturedFrames> frames_;
  RtpStreamKey key_;
  std::vector<DtmfEvent> dtmf_;
  RtpStatistics statistics_;
  RtpPlayout playout_;
  RtpTimelineRecorder recorder_;
  RtpTimeline* timeline_;  // filled in when the audio ends, or at Finish
  std::vector<std::uint8_t> audio_;
  std::vector<std::uint8_t> silence_;  // a cut packet's payload
  bool ended_ = false;
};

}  // namespace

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

bool IsCaptureFile(const std::string& path) {
  // Only a regular file is looked into: the bytes of a pipe or a device
  // would be taken away by looking.
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  std::uint8_t magic[4] = {};
  const bool read = std::fread(magic, 1, 4, file) == 4;
  std::fclose(file);
  static const std::uint8_t kMagics[5][4] = {{0xD4, 0xC3, 0xB2, 0xA1}, {0xA1, 0xB2, 0xC3, 0xD4},
                                             {0x4D, 0x3C, 0xB2, 0xA1}, {0xA1, 0xB2, 0x3C, 0x4D},
                                             {0x0A, 0x0D, 0x0D, 0x0A}};
  for (const auto& known : kMagics) {
    if (read && std::memcmp(magic, known, 4) == 0) {
      return true;
    }
  }
  return false;
}

namespace {

// With an index, each stream's frames are noted in it.
bool Scan(CaptureFile& capture, CaptureScan* scan, CaptureObserver* observer,
          const std::shared_ptr<CaptureIndex>& index) {
  std::unordered_map<RtpStreamKey, std::size_t, RtpStreamKeyHash> found;
  std::vector<CaptureStream> all;
  // The playout each stream's audio will have, counted through for the
  // packets that come too late for it.
  std::vector<RtpPlayout> playouts;
  // Each stream's dynamic payload types, decoded as telephone-events in
  // case they are.
  std::vector<std::map<std::uint8_t, TelephoneEventDecoder>> events;
  CapturedFrameView frame;
  while (capture.Next(&frame)) {
    const double seconds = frame.seconds;
    ++scan->frames;
    UdpDatagram datagram;
    RtpPacket packet;
    const PacketFault fault = RtpOfFrame(frame, &datagram, &packet);
    if (observer != nullptr) {
      ObserveFrame(*observer, frame, datagram);
    }
    if (fault == PacketFault::NotUdp || fault == PacketFault::Fragment) {
      ++scan->notUdp;
      continue;
    }
    if (fault == PacketFault::NotRtp) {
      ++scan->notRtp;
      continue;
    }
    if (fault != PacketFault::None) {
      ++scan->malformed;
      continue;
    }
    const RtpStreamKey key{datagram.source, datagram.destination, packet.ssrc};
    auto at = found.find(key);
    if (at == found.end()) {
      at = found.emplace(key, all.size()).first;
      CaptureStream stream;
      stream.key = key;
      if (index != nullptr) {
        stream.index = index;
        stream.frameList = index->places().AddList();
      }
      stream.first = seconds;
      stream.last = seconds;
      all.push_back(stream);
      playouts.emplace_back(RtpOutput::MuLaw, kReorderWindow);
      events.emplace_back();
      if (observer != nullptr) {
        observer->Stream(key, seconds);
      }
    }
    CaptureStream& stream = all[at->second];
    stream.first = std::min(stream.first, seconds);
    stream.last = std::max(stream.last, seconds);
    if (index != nullptr) {
      index->places().Add(stream.frameList, FramePlace{frame.offset, frame.untimed, seconds});
    }
    ++stream.payloadTypes[packet.payloadType];
    stream.cut += packet.captured < packet.size ? 1 : 0;
    const RtpArrival place = stream.statistics.Arrived(packet.sequence, packet.timestamp, seconds);
    // An event the capture cut is left out, so that the others are still
    // recognised and decoded.
    if (packet.payloadType >= kFirstDynamicPayload && !place.duplicate && packet.captured == packet.size) {
      events[at->second][packet.payloadType].Add(packet.timestamp, packet.payload, packet.captured, seconds);
    }
    // Only counted through: the payload is not kept.
    RtpPlayout& playout = playouts[at->second];
    playout.Add(place, packet.payloadType, packet.timestamp, packet.payload, 0, seconds);
    playout.Release(false, nullptr);
    stream.late = playout.late();
  }
  if (!capture.error().empty()) {
    scan->warning = std::string(capture.truncated() ? "the capture breaks off (" : "the capture is damaged (") +
                    capture.error() + "); the packets before were read";
  }
  if (index != nullptr) {
    index->SetLayout(capture.Layout());
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    CaptureStream& stream = all[i];
    for (const auto& [payloadType, decoder] : events[i]) {
      if (decoder.recognised() && stream.telephoneEvents < 0) {
        stream.telephoneEvents = payloadType;
        stream.dtmf = decoder.events();
      }
    }
    if (stream.statistics.packets() >= kMinStreamPackets && stream.statistics.validated()) {
      scan->streams.push_back(std::move(stream));
    } else {
      scan->notRtp += stream.statistics.packets();
    }
  }
  return true;
}

}  // namespace

bool ScanCapture(const std::string& path, CaptureScan* scan, std::string* error, CaptureObserver* observer,
                 CaptureReading reading) {
  *scan = CaptureScan{};
  CaptureFile capture;
  if (!capture.Open(path, error, reading)) {
    return false;
  }
  std::shared_ptr<CaptureIndex> index;
  if (capture.placed()) {
    index = std::make_shared<CaptureIndex>(path);
  }
  return Scan(capture, scan, observer, index);
}

bool ScanCaptureFile(std::FILE* file, CaptureScan* scan, std::string* error, CaptureObserver* observer) {
  *scan = CaptureScan{};
  CaptureFile capture;
  return capture.Open(file, error) && Scan(capture, scan, observer, nullptr);
}

std::unique_ptr<AudioStream> CaptureAudioStream(const std::string& path, const CaptureStream& stream,
                                                std::string* error, RtpTimeline* timeline) {
  auto audio = std::make_unique<CaptureAudio>(stream, timeline);
  if (!audio->Open(path, stream, error)) {
    return nullptr;
  }
  return audio;
}

std::string CaptureStreamFigures(const CaptureStream& stream) {
  const RtpStatistics& s = stream.statistics;
  const double lostShare = s.expected() == 0 ? 0.0 : 100.0 * static_cast<double>(s.lost()) / static_cast<double>(s.expected());
  char text[256];
  std::snprintf(text, sizeof text,
                "%llu packets, %.1f %% lost (%llu), %llu duplicated, %llu reordered, %llu late; jitter mean %.2f ms, "
                "max %.2f ms; max delta %.1f ms; clock skew %+.1f ppm",
                static_cast<unsigned long long>(s.packets()), lostShare, static_cast<unsigned long long>(s.lost()),
                static_cast<unsigned long long>(s.duplicated()), static_cast<unsigned long long>(s.reordered()),
                static_cast<unsigned long long>(stream.late), s.jitterMeanMs(), s.jitterMaxMs(),
                s.maxDeltaSeconds() * 1000.0, s.skewPpm());
  return text;
}
