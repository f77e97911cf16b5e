#include "media/rtp/capture_reader.h"

#include <pcap/pcap.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>


namespace {

constexpr std::uint8_t kFirstDynamicPayload = 96;

// A link layer's name, or its number where libpcap has no name for it.
std::string LinkName(int link) {
  const char* name = pcap_datalink_val_to_name(link);
  return name != nullptr ? name : "number " + std::to_string(link);
}

// An open capture, closed with its owner.
class Capture {
 public:
  bool Open(const std::string& path, std::string* error) {
    char reason[PCAP_ERRBUF_SIZE] = "";
    handle_ = pcap_open_offline(path.c_str(), reason);
    return Opened(reason, error);
  }
  // A capture in an open file, which the capture then owns.
  bool Open(std::FILE* file, std::string* error) {
    char reason[PCAP_ERRBUF_SIZE] = "";
    handle_ = pcap_fopen_offline(file, reason);
    if (handle_ == nullptr) {
      std::fclose(file);
    }
    return Opened(reason, error);
  }
  bool Opened(const char* reason, std::string* error) {
    if (handle_ == nullptr) {
      *error = reason;
      return false;
    }
    switch (pcap_datalink(handle_)) {
      case DLT_EN10MB: link_ = LinkLayer::Ethernet; break;
      case DLT_RAW:
      case 101:  // raw IP as the capture file stores it
      case DLT_IPV4:
      case DLT_IPV6: link_ = LinkLayer::RawIp; break;
      case DLT_LINUX_SLL: link_ = LinkLayer::LinuxCooked; break;
      case 276: link_ = LinkLayer::LinuxCooked2; break;
      default:
        *error = "a capture of link layer " + LinkName(pcap_datalink(handle_)) +
                 ", which is not read (Ethernet, Linux cooked and raw IP are)";
        return false;
    }
    return true;
  }
  ~Capture() {
    if (handle_ != nullptr) {
      pcap_close(handle_);
    }
  }

  // The next frame; false at the end, with truncated() when the file
  // broke off inside a frame.
  // *wire: the frame's length before the capture's snap length cut it.
  bool Next(const std::uint8_t** bytes, std::size_t* size, double* seconds, std::size_t* wire) {
    pcap_pkthdr* header = nullptr;
    const std::uint8_t* data = nullptr;
    const int got = pcap_next_ex(handle_, &header, &data);
    if (got == -1) {
      error_ = pcap_geterr(handle_);
    }
    if (got != 1) {
      return false;
    }
    *bytes = data;
    *size = header->caplen;
    *wire = header->len;
    *seconds = static_cast<double>(header->ts.tv_sec) + header->ts.tv_usec / 1e6;
    return true;
  }

  LinkLayer link() const { return link_; }
  const std::string& error() const { return error_; }

 private:
  pcap_t* handle_ = nullptr;
  LinkLayer link_ = LinkLayer::Ethernet;
  std::string error_;
};

// The RTP packet a frame carries, or why there is none.
PacketFault RtpOfFrame(const Capture& capture, const std::uint8_t* bytes, std::size_t size, std::size_t wire,
                       UdpDatagram* datagram, RtpPacket* packet) {
  const PacketFault frame = ParseFrame(capture.link(), bytes, size, datagram, wire);
  if (frame != PacketFault::None) {
    return frame;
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
  explicit CaptureAudio(const CaptureStream& stream)
      : key_(stream.key), playout_(stream.output(), kReorderWindow) {
    companded_ = stream.output() == RtpOutput::MuLaw;
    const char* const kForms[] = {"PCMU (mu-law)", "PCMA (A-law)", "PCMU and PCMA"};
    description_ = std::string("RTP ") + kForms[static_cast<int>(stream.output())] + ", 8000 Hz";
  }

  bool Open(const std::string& path, std::string* error) { return capture_.Open(path, error); }

  bool Read(std::size_t samples, std::vector<std::uint8_t>* bytes) override {
    bytes->clear();
    const std::size_t want = samples * playout_.bytesPerSample();
    while (audio_.size() < want) {
      if (playout_.owing() || (ended_ && playout_.held() > 0)) {
        playout_.Release(ended_, &audio_, 0.0, -1.0, want);
        continue;
      }
      if (ended_) {
        break;
      }
      const std::uint8_t* frame = nullptr;
      std::size_t size = 0;
      double seconds = 0.0;
      std::size_t wire = 0;
      if (!capture_.Next(&frame, &size, &seconds, &wire)) {
        // A capture that breaks off ends its streams there; the scan has
        // warned of it once for all of them.
        ended_ = true;
        continue;
      }
      UdpDatagram datagram;
      RtpPacket packet;
      if (RtpOfFrame(capture_, frame, size, wire, &datagram, &packet) != PacketFault::None || packet.ssrc != key_.ssrc ||
          !(datagram.source == key_.source) || !(datagram.destination == key_.destination)) {
        continue;
      }
      const RtpArrival place = statistics_.Arrived(packet.sequence, packet.timestamp, seconds);
      playout_.Add(place, packet.payloadType, packet.timestamp, packet.payload, packet.captured, seconds);
      playout_.Release(false, &audio_, 0.0, -1.0, want);
    }
    const std::size_t take = std::min(samples * playout_.bytesPerSample(), audio_.size());
    bytes->assign(audio_.begin(), audio_.begin() + static_cast<long>(take));
    audio_.erase(audio_.begin(), audio_.begin() + static_cast<long>(take));
    return !bytes->empty();
  }

 private:
  Capture capture_;
  RtpStreamKey key_;
  RtpStatistics statistics_;
  RtpPlayout playout_;
  std::vector<std::uint8_t> audio_;
  bool ended_ = false;
};

}  // namespace

RtpOutput CaptureStream::output() const {
  const bool mu = payloadTypes.count(kPayloadPcmu) != 0;
  const bool a = payloadTypes.count(kPayloadPcma) != 0;
  return mu && a ? RtpOutput::Mixed : a ? RtpOutput::ALaw : RtpOutput::MuLaw;
}

std::string CaptureStream::payloadTypeNames() const {
  std::string names;
  for (const auto& [payloadType, packets] : payloadTypes) {
    names += (names.empty() ? "" : ", ") + std::to_string(payloadType) + " (" +
             (payloadType == telephoneEvents ? std::string("telephone-event") : PayloadTypeName(payloadType)) + ")";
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

bool Scan(Capture& capture, CaptureScan* scan) {
  std::map<RtpStreamKey, std::size_t> found;
  std::vector<CaptureStream> all;
  // The playout each stream's audio will have, counted through for the
  // packets that come too late for it.
  std::vector<RtpPlayout> playouts;
  // Each stream's dynamic payload types, decoded as telephone-events in
  // case they are.
  std::vector<std::map<std::uint8_t, TelephoneEventDecoder>> events;
  const std::uint8_t* frame = nullptr;
  std::size_t size = 0;
  double seconds = 0.0;
  std::size_t wire = 0;
  while (capture.Next(&frame, &size, &seconds, &wire)) {
    ++scan->frames;
    UdpDatagram datagram;
    RtpPacket packet;
    const PacketFault fault = RtpOfFrame(capture, frame, size, wire, &datagram, &packet);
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
    const auto [at, added] = found.emplace(key, all.size());
    if (added) {
      CaptureStream stream;
      stream.key = key;
      all.push_back(stream);
      playouts.emplace_back(RtpOutput::MuLaw, kReorderWindow);
      events.emplace_back();
    }
    CaptureStream& stream = all[at->second];
    ++stream.payloadTypes[packet.payloadType];
    stream.cut += packet.captured < packet.size ? 1 : 0;
    const RtpArrival place = stream.statistics.Arrived(packet.sequence, packet.timestamp, seconds);
    if (packet.payloadType >= kFirstDynamicPayload && !place.duplicate) {
      events[at->second][packet.payloadType].Add(packet.timestamp, packet.payload, packet.size, seconds);
    }
    RtpPlayout& playout = playouts[at->second];
    playout.Add(place, packet.payloadType, packet.timestamp, packet.payload, packet.captured, seconds);
    playout.Release(false, nullptr);
    stream.late = playout.late();
  }
  if (!capture.error().empty()) {
    scan->warning = "the capture breaks off (" + capture.error() + "); the packets before were read";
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
      scan->streams.push_back(stream);
    } else {
      scan->notRtp += stream.statistics.packets();
    }
  }
  return true;
}

}  // namespace

bool ScanCapture(const std::string& path, CaptureScan* scan, std::string* error) {
  *scan = CaptureScan{};
  Capture capture;
  return capture.Open(path, error) && Scan(capture, scan);
}

bool ScanCaptureFile(std::FILE* file, CaptureScan* scan, std::string* error) {
  *scan = CaptureScan{};
  Capture capture;
  return capture.Open(file, error) && Scan(capture, scan);
}

std::unique_ptr<AudioStream> CaptureAudioStream(const std::string& path, const CaptureStream& stream,
                                                std::string* error) {
  auto audio = std::make_unique<CaptureAudio>(stream);
  if (!audio->Open(path, error)) {
    return nullptr;
  }
  return audio;
}
