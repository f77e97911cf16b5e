/*
 * Recognises capture files and reads their frames through one of three readers. Open looks at the
 * first bytes and rewinds: pcapng goes to the block reader under either reading, anything else to
 * the record reader when placed or to libpcap when plain. Next then takes frames from whichever
 * reader was set up, so it needs an Open that succeeded. Reading errors are copied into error_ and
 * truncated_ when Next returns false.
 */
#include "media/capture/capture_file.h"

#include <pcap/pcap.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// A link layer's name, or its number where libpcap has no name for it.
std::string LinkName(int link) {
  const char* name = pcap_datalink_val_to_name(link);
  return name != nullptr ? name : "number " + std::to_string(link);
}

// Always returns false, so that an opening method can set the reason and fail in one statement.
bool RefuseLink(int link, std::string* error) {
  *error = "a capture of link layer " + LinkName(link) +
           ", which is not read (Ethernet, Linux cooked, raw IP, BSD loopback and PPP are)";
  return false;
}

}  // namespace

bool IsCaptureFile(const std::string& path) {
  // Only a regular file is looked into: the bytes of a pipe or a device
  // would be taken away by looking.
  struct stat status = {};
  // stat follows symbolic links, so a link to a regular file passes.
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
    // A file shorter than four bytes leaves `read` false and matches nothing, whatever part of the
    // array was filled.
    if (read && std::memcmp(magic, known, 4) == 0) {
      return true;
    }
  }
  return false;
}

// An unknown number leaves *link as it was, so it means something only after a true return.
bool KnownLinkType(int number, LinkLayer* link) {
  switch (number) {
    case DLT_NULL: *link = LinkLayer::Null; return true;
    case DLT_EN10MB: *link = LinkLayer::Ethernet; return true;
    case DLT_PPP:
    case DLT_PPP_SERIAL: *link = LinkLayer::Ppp; return true;
#if DLT_LOOP != 108
    // Compiled only where DLT_LOOP differs from 108; otherwise it would repeat the label below,
    // which a switch does not allow.
    case DLT_LOOP:
#endif
    case 108: *link = LinkLayer::Loop; return true;  // BSD loopback as the capture file stores it
    case DLT_RAW:
    case 101:  // raw IP as the capture file stores it
    case DLT_IPV4:
    case DLT_IPV6: *link = LinkLayer::RawIp; return true;
    case DLT_LINUX_SLL: *link = LinkLayer::LinuxCooked; return true;
    case 276: *link = LinkLayer::LinuxCooked2; return true;
    default: return false;
  }
}

void ViewPacket(const PcapngPacket& packet, CapturedFrameView* frame) {
  // Only the pointer is copied: the bytes still belong to the packet's source.
  frame->bytes = packet.bytes;
  frame->size = packet.size;
  frame->wire = packet.wire;
  frame->seconds = packet.seconds;
  // An unread link layer does not end the reading here: the frame is still handed out, with
  // `known` false, since another interface's frames may be readable. A pcap file, with one link
  // type for all, is refused at opening instead.
  frame->known = KnownLinkType(packet.linkType, &frame->link);
}

void ViewRecord(const PcapRecord& record, int linkType, CapturedFrameView* frame) {
  frame->bytes = record.bytes;
  frame->size = record.size;
  frame->wire = record.wire;
  frame->seconds = record.seconds;
  frame->known = KnownLinkType(linkType, &frame->link);
}

CaptureFile::~CaptureFile() {
  if (handle_ != nullptr) {
    // pcap_close also closes the FILE libpcap was given, which is why OpenPcap leaves file_ null.
    pcap_close(handle_);
  }
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

bool CaptureFile::Open(const std::string& path, std::string* error, CaptureReading reading) {
  // The placed reading's descriptor is not handed on to programs started
  // while it is open.
  std::FILE* file = std::fopen(path.c_str(), reading == CaptureReading::Placed ? "rbe" : "rb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  return Open(file, error, reading);
}

CaptureLayout CaptureFile::Layout() const {
  CaptureLayout layout;
  layout.pcapng = pcapng_ != nullptr;
  if (pcapng_ != nullptr) {
    layout.sections = pcapng_->sections();
  } else if (records_ != nullptr) {
    // After a plain reading of pcap neither reader exists, and the layout keeps its defaults.
    layout.pcap = records_->format();
  }
  return layout;
}

bool CaptureFile::Open(std::FILE* file, std::string* error, CaptureReading reading) {
  placed_ = reading == CaptureReading::Placed;
  std::uint8_t magic[4] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  // Each reader must see the file header again, so a stream that cannot seek is closed and
  // refused.
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    *error = "a capture that cannot be read from its start";
    std::fclose(file);
    return false;
  }
  if (IsPcapngMagic(magic, got)) {
    pcapng_ = std::make_unique<PcapngReader>(file);
    return true;
  }
  return placed_ ? OpenRecords(file, error) : OpenPcap(file, error);
}

bool CaptureFile::OpenRecords(std::FILE* file, std::string* error) {
  // Taken over before anything can fail, so the destructor closes the file on every path out.
  file_ = file;
  records_ = std::make_unique<PcapReader>(fileno(file));
  if (!records_->Open(error)) {
    return false;
  }
  if (!KnownLinkType(records_->format().linkType, &link_)) {
    return RefuseLink(records_->format().linkType, error);
  }
  return true;
}

bool CaptureFile::OpenPcap(std::FILE* file, std::string* error) {
  char reason[PCAP_ERRBUF_SIZE] = "";
  // At the file's own precision: nanoseconds where it has them.
  handle_ = pcap_fopen_offline_with_tstamp_precision(file, PCAP_TSTAMP_PRECISION_NANO, reason);
  if (handle_ == nullptr) {
    // libpcap leaves the file open when it fails, so it is closed here; after success it belongs
    // to handle_.
    std::fclose(file);
    *error = reason;
    return false;
  }
  if (!KnownLinkType(pcap_datalink(handle_), &link_)) {
    return RefuseLink(pcap_datalink(handle_), error);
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
    ViewPacket(packet, frame);
    // Asked after the reader's Next, so that it is the place of the block just read.
    frame->offset = pcapng_->blockOffset();
    frame->untimed = pcapng_->simple();
    return true;
  }
  if (records_ != nullptr) {
    PcapRecord record;
    if (!records_->Next(&record, &frame->offset)) {
      error_ = records_->error();
      truncated_ = records_->truncated();
      return false;
    }
    ViewRecord(record, records_->format().linkType, frame);
    frame->untimed = false;
    return true;
  }
  pcap_pkthdr* header = nullptr;
  const std::uint8_t* data = nullptr;
  const int got = pcap_next_ex(handle_, &header, &data);
  // For a file, pcap_next_ex gives 1 for a packet, -1 for an error and -2 at the end. Both of the
  // latter return false, but only -1 sets error_.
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
  // The nanosecond precision asked for at opening puts nanoseconds in tv_usec: 250 ms is 250000000
  // there, and adds 0.25.
  frame->seconds = static_cast<double>(header->ts.tv_sec) + header->ts.tv_usec / 1e9;  // nanoseconds
  frame->known = true;
  frame->link = link_;
  return true;
}
