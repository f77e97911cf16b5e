#include "media/rtp/pcapng_reader.h"

#include <cmath>
#include <cstring>

#include "media/rtp/byte_order.h"

namespace {

constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 1;
constexpr std::uint32_t kSimplePacket = 3;
constexpr std::uint32_t kEnhancedPacket = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint32_t kSwappedByteOrderMagic = 0x4D3C2B1A;
constexpr std::size_t kBlockFrame = 12;  // type, length, and the length again at the end
// Larger blocks are taken for damage rather than read.
constexpr std::uint32_t kLargestBlock = 16 * 1024 * 1024;
constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kTimestampResolution = 9;
constexpr std::uint16_t kTimestampOffset = 14;


}  // namespace

bool IsPcapngMagic(const std::uint8_t* bytes, std::size_t size) {
  return size >= 4 && ReadLittle32(bytes) == kSectionHeader;
}

PcapngReader::~PcapngReader() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

bool PcapngReader::Fail(const std::string& error, bool truncated) {
  error_ = error;
  truncated_ = truncated;
  return false;
}

std::uint16_t PcapngReader::Order16(const std::uint8_t* p) const {
  return bigEndian_ ? ReadBig16(p) : ReadLittle16(p);
}

std::uint32_t PcapngReader::Order32(const std::uint8_t* p) const {
  return bigEndian_ ? ReadBig32(p) : ReadLittle32(p);
}

// The next block's type and, in body_, what lies between its length and
// the trailing length, which must repeat it. A section header's
// byte-order magic sets the order its length and all after it are read in.
bool PcapngReader::ReadBlock(std::uint32_t* type) {
  std::uint8_t head[8];
  const std::size_t got = std::fread(head, 1, sizeof head, file_);
  if (got == 0 && std::feof(file_)) {
    return false;  // the end, between blocks
  }
  if (got < sizeof head) {
    return Fail("truncated pcapng file: a block header cut off", true);
  }
  const bool section = ReadLittle32(head) == kSectionHeader;  // the same in either order
  std::uint8_t magic[4] = {};
  if (section) {
    if (std::fread(magic, 1, sizeof magic, file_) != sizeof magic) {
      return Fail("truncated pcapng file: a section header cut off", true);
    }
    const std::uint32_t order = ReadLittle32(magic);
    if (order != kByteOrderMagic && order != kSwappedByteOrderMagic) {
      return Fail("a pcapng section of no known byte order");
    }
    bigEndian_ = order == kSwappedByteOrderMagic;
  } else if (!started_) {
    return Fail("a pcapng file that does not begin with a section header");
  }
  *type = section ? kSectionHeader : Order32(head);
  const std::uint32_t length = Order32(head + 4);
  const std::size_t already = section ? sizeof magic : 0;
  if (length < kBlockFrame + already || length % 4 != 0 || length > kLargestBlock) {
    return Fail("a pcapng block of length " + std::to_string(length));
  }
  body_.resize(length - 8);
  std::memcpy(body_.data(), magic, already);
  const std::size_t rest = body_.size() - already;
  if (std::fread(body_.data() + already, 1, rest, file_) != rest) {
    return Fail("truncated pcapng file: a block of " + std::to_string(length) + " bytes cut off", true);
  }
  if (Order32(body_.data() + body_.size() - 4) != length) {
    return Fail("a pcapng block whose two lengths differ");
  }
  body_.resize(body_.size() - 4);
  started_ = true;
  return true;
}

bool PcapngReader::Next(PcapngPacket* packet) {
  std::uint32_t type = 0;
  while (error_.empty() && ReadBlock(&type)) {
    const bool ok = type == kSectionHeader         ? Section()
                    : type == kInterfaceDescription ? AddInterface()
                    : type == kEnhancedPacket       ? Enhanced(packet)
                    : type == kSimplePacket         ? Simple(packet)
                                                    : true;
    if (!ok) {
      return false;
    }
    if (type == kEnhancedPacket || type == kSimplePacket) {
      return true;
    }
  }
  return false;
}

// A new section: its interfaces are its own.
bool PcapngReader::Section() {
  // Byte-order magic, major and minor version, section length.
  if (body_.size() < 16) {
    return Fail("a pcapng section header too short");
  }
  if (Get16(4) != 1) {
    return Fail("a pcapng section of version " + std::to_string(Get16(4)));
  }
  interfaces_.clear();
  return true;
}

bool PcapngReader::AddInterface() {
  // Link type, reserved, snap length, then options.
  if (body_.size() < 8) {
    return Fail("a pcapng interface description too short");
  }
  Interface interface{Get16(0), Get32(4), 1e-6, 0.0};
  for (std::size_t at = 8; at + 4 <= body_.size();) {
    const std::uint16_t code = Get16(at);
    const std::size_t length = Get16(at + 2);
    if (code == kEndOfOptions) {
      break;
    }
    if (at + 4 + length > body_.size()) {
      return Fail("a pcapng interface option past its block");
    }
    if (code == kTimestampResolution && length >= 1) {
      const std::uint8_t resolution = body_[at + 4];
      const int power = resolution & 0x7F;
      if (power > 63) {
        return Fail("a pcapng timestamp resolution of " + std::to_string(resolution));
      }
      interface.unit = (resolution & 0x80) != 0 ? std::ldexp(1.0, -power) : std::pow(10.0, -power);
    } else if (code == kTimestampOffset && length >= 8) {
      // A 64-bit count in the section's order.
      const std::uint64_t first = Get32(at + 4);
      const std::uint64_t second = Get32(at + 8);
      const std::uint64_t seconds = bigEndian_ ? (first << 32) | second : (second << 32) | first;
      interface.offset = static_cast<double>(static_cast<std::int64_t>(seconds));
    }
    at += 4 + (length + 3) / 4 * 4;
  }
  interfaces_.push_back(interface);
  return true;
}

bool PcapngReader::Enhanced(PcapngPacket* packet) {
  // Interface, timestamp high and low, captured and original length, data.
  if (body_.size() < 20) {
    return Fail("a pcapng packet block too short");
  }
  const std::uint32_t id = Get32(0);
  if (id >= interfaces_.size()) {
    return Fail("a pcapng packet of interface " + std::to_string(id) + ", which is not described");
  }
  const std::size_t captured = Get32(12);
  if (captured > body_.size() - 20) {
    return Fail("a pcapng packet longer than its block");
  }
  const Interface& interface = interfaces_[id];
  const std::uint64_t stamp = (static_cast<std::uint64_t>(Get32(4)) << 32) | Get32(8);
  packet->linkType = interface.linkType;
  packet->bytes = body_.data() + 20;
  packet->size = captured;
  packet->wire = Get32(16);
  packet->seconds = static_cast<double>(stamp) * interface.unit + interface.offset;
  lastSeconds_ = packet->seconds;
  return true;
}

bool PcapngReader::Simple(PcapngPacket* packet) {
  // Original length, then the data, cut to the first interface's snap
  // length.
  if (body_.size() < 4) {
    return Fail("a pcapng simple packet block too short");
  }
  if (interfaces_.empty()) {
    return Fail("a pcapng simple packet before any interface is described");
  }
  const Interface& interface = interfaces_[0];
  std::size_t captured = body_.size() - 4;
  const std::size_t wire = Get32(0);
  if (wire < captured) {
    captured = wire;  // the rest is padding
  }
  if (interface.snapLength != 0 && interface.snapLength < captured) {
    captured = interface.snapLength;
  }
  packet->linkType = interface.linkType;
  packet->bytes = body_.data() + 4;
  packet->size = captured;
  packet->wire = wire;
  packet->seconds = lastSeconds_;
  return true;
}
