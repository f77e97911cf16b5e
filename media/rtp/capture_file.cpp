#include "media/rtp/capture_file.h"

#include <pcap/pcap.h>

#include <cerrno>
#include <cstring>

namespace {

// The link layers that are read, by libpcap's numbers.
bool KnownLink(int number, LinkLayer* link) {
  switch (number) {
    case DLT_EN10MB: *link = LinkLayer::Ethernet; return true;
    case DLT_RAW:
    case 101:  // raw IP as the capture file stores it
    case DLT_IPV4:
    case DLT_IPV6: *link = LinkLayer::RawIp; return true;
    case DLT_LINUX_SLL: *link = LinkLayer::LinuxCooked; return true;
    case 276: *link = LinkLayer::LinuxCooked2; return true;
    default: return false;
  }
}

// A link layer's name, or its number where libpcap has no name for it.
std::string LinkName(int link) {
  const char* name = pcap_datalink_val_to_name(link);
  return name != nullptr ? name : "number " + std::to_string(link);
}

}  // namespace

CaptureFile::~CaptureFile() {
  if (handle_ != nullptr) {
    pcap_close(handle_);
  }
}

bool CaptureFile::Open(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  return Open(file, error);
}

bool CaptureFile::Open(std::FILE* file, std::string* error) {
  std::uint8_t magic[4] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    *error = "a capture that cannot be read from its start";
    std::fclose(file);
    return false;
  }
  if (IsPcapngMagic(magic, got)) {
    pcapng_ = std::make_unique<PcapngReader>(file);
    return true;
  }
  return OpenPcap(file, error);
}

bool CaptureFile::OpenPcap(std::FILE* file, std::string* error) {
  char reason[PCAP_ERRBUF_SIZE] = "";
  handle_ = pcap_fopen_offline(file, reason);
  if (handle_ == nullptr) {
    std::fclose(file);
    *error = reason;
    return false;
  }
  if (!KnownLink(pcap_datalink(handle_), &link_)) {
    *error = "a capture of link layer " + LinkName(pcap_datalink(handle_)) +
             ", which is not read (Ethernet, Linux cooked and raw IP are)";
    return false;
  }
  return true;
}

bool CaptureFile::Next(CapturedFrameView* frame) {
  if (pcapng_ != nullptr) {
    PcapngPacket packet;
    if (!pcapng_->Next(&packet)) {
      error_ = pcapng_->error();
      truncated_ = pcapng_->truncated();
      return false;
    }
    frame->bytes = packet.bytes;
    frame->size = packet.size;
    frame->wire = packet.wire;
    frame->seconds = packet.seconds;
    frame->known = KnownLink(packet.linkType, &frame->link);
    return true;
  }
  pcap_pkthdr* header = nullptr;
  const std::uint8_t* data = nullptr;
  const int got = pcap_next_ex(handle_, &header, &data);
  if (got == -1) {
    error_ = pcap_geterr(handle_);
    truncated_ = error_.find("truncated") != std::string::npos;
  }
  if (got != 1) {
    return false;
  }
  frame->bytes = data;
  frame->size = header->caplen;
  frame->wire = header->len;
  frame->seconds = static_cast<double>(header->ts.tv_sec) + header->ts.tv_usec / 1e6;
  frame->known = true;
  frame->link = link_;
  return true;
}
