#include "media/rtp/capture_audio.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/audio/g711.h"
#include "media/capture/capture_file.h"
#include "media/capture/capture_index.h"
#include "media/rtp/rtp_packet.h"
#include "media/rtp/rtp_timeline.h"

namespace {

// The RTP packet a frame carries, or why there is none.
PacketFault RtpOfFrame(const CapturedFrameView& frame, UdpDatagram* datagram, RtpPacket* packet) {
  if (!frame.known) {
    return PacketFault::NotUdp;  // of a link layer that is not read
  }
  const PacketFault fault = ParseFrame(frame.link, frame.bytes, frame.size, datagram, frame.wire);
  return fault != PacketFault::None ? fault : ParseRtpDatagram(*datagram, packet);
}

class CaptureAudio : public RtpAudioStream {
 public:
  explicit CaptureAudio(const CaptureStream& stream)
      : key_(stream.key),
        telephoneEvents_(stream.telephoneEvents),
        events_(stream.dtmf),
        playout_(stream.output(), kReorderWindow),
        recorder_(playout_, stream.telephoneEvents) {
    companded_ = stream.output() == RtpOutput::MuLaw;
    codec_ = companded_ ? AudioCodec::MuLaw : stream.output() == RtpOutput::ALaw ? AudioCodec::ALaw : AudioCodec::Mixed;
    const char* const kForms[] = {"PCMU (mu-law)", "PCMA (A-law)", "PCMU and PCMA"};
    description_ = std::string("RTP ") + kForms[static_cast<int>(stream.output())] + ", 8000 Hz";
    events_.insert(events_.end(), stream.tones.begin(), stream.tones.end());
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
    if (!finished_) {
      timeline_ = recorder_.Timeline(events_);
      finished_ = true;
    }
  }

  const RtpTimeline& timeline() const override { return timeline_; }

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
      const RtpArrival place = statistics_.Arrived(packet.sequence, packet.timestamp, frame.seconds,
                                                   RtpTimed(packet.payloadType, telephoneEvents_));
      const std::uint64_t passed = playout_.passed();
      if (packet.captured < packet.size && (packet.payloadType == 0 || packet.payloadType == 8)) {
        // The capture cut the audio off: the packet's time is silence.
        silence_.assign(packet.size, packet.payloadType == 8 ? kALawSilence : kMuLawSilence);
        playout_.Add(place, packet.payloadType, packet.timestamp, silence_.data(), silence_.size(), frame.seconds);
      } else {
        playout_.Add(place, packet.payloadType, packet.timestamp, packet.payload, packet.captured, frame.seconds);
      }
      recorder_.Arrived(place, statistics_.jitterMs(), playout_.passed() > passed);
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
  int telephoneEvents_;
  std::vector<DtmfEvent> events_;  // its keys' and tones' events
  RtpStatistics statistics_;
  RtpPlayout playout_;
  RtpTimelineRecorder recorder_;
  RtpTimeline timeline_;  // made when the audio ends, or at Finish
  bool finished_ = false;
  std::vector<std::uint8_t> audio_;
  std::vector<std::uint8_t> silence_;  // a cut packet's payload
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<RtpAudioStream> CaptureAudioStream(const std::string& path, const CaptureStream& stream,
                                                   std::string* error) {
  auto audio = std::make_unique<CaptureAudio>(stream);
  if (!audio->Open(path, stream, error)) {
    return nullptr;
  }
  return audio;
}
