/*
 * Walks a pcapng file block by block and hands out its packets, and can later read one packet
 * again at its offset. Next loops over ReadBlock, which frames a block and leaves its body in
 * body_; section and interface blocks build up sections_, packet blocks are decoded against the
 * newest section, and the rest pass unread. The same two body decoders serve ReadPcapngPacketAt,
 * which needs the sections a PcapngReader collected, since a packet's link type, time unit and
 * byte order are not in its own block. A packet's bytes point into the buffer the block was read
 * to.
 */
#include "media/capture/pcapng_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/capture/byte_order.h"
#include "media/capture/positioned_read.h"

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
// Most packet blocks of a call fit in one read of this many bytes.
constexpr std::size_t kFirstGuess = 512;

// An enhanced packet block's body (after its type and length, before the
// trailing length): interface, timestamp high and low, captured and
// original length, data.
bool EnhancedPacket(const std::uint8_t* body, std::size_t size, const PcapngSection& section, PcapngPacket* packet,
                    std::string* error) {
  const bool big = section.bigEndian;
  // Checked before the subtraction below: with fewer than 20 bytes, size - 20 would wrap to a huge
  // number and let any captured length pass.
  if (size < 20) {
    *error = "a pcapng packet block too short";
    return false;
  }
  const std::uint32_t id = ReadOrdered32(big, body);
  if (id >= section.interfaces.size()) {
    *error = "a pcapng packet of interface " + std::to_string(id) + ", which is not described";
    return false;
  }
  const std::size_t captured = ReadOrdered32(big, body + 12);
  // The data may be shorter than what is left of the block, as blocks are padded to four bytes. A
  // block of 100 bytes has a body of 88, so at most 68 captured.
  if (captured > size - 20) {
    *error = "a pcapng packet longer than its block";
    return false;
  }
  const PcapngInterface& interface = section.interfaces[id];
  const std::uint64_t stamp =
      (static_cast<std::uint64_t>(ReadOrdered32(big, body + 4)) << 32) | ReadOrdered32(big, body + 8);
  packet->linkType = interface.linkType;
  packet->bytes = body + 20;
  packet->size = captured;
  packet->wire = ReadOrdered32(big, body + 16);
  // With the default unit of 1e-6, a stamp of 1500000 gives 1.5 s, to which the interface's offset
  // is added.
  packet->seconds = static_cast<double>(stamp) * interface.unit + interface.offset;
  return true;
}

// A simple packet block's body: original length, then the data, cut to
// the first interface's snap length. It carries no time.
bool SimplePacket(const std::uint8_t* body, std::size_t size, const PcapngSection& section, PcapngPacket* packet,
                  std::string* error) {
  if (size < 4) {
    *error = "a pcapng simple packet block too short";
    return false;
  }
  if (section.interfaces.empty()) {
    *error = "a pcapng simple packet before any interface is described";
    return false;
  }
  const PcapngInterface& interface = section.interfaces[0];
  std::size_t captured = size - 4;
  const std::size_t wire = ReadOrdered32(section.bigEndian, body);
  // The block has no captured length, so it is worked out: a body of 68 leaves 64 bytes, and a
  // wire length of 61 makes the last three padding.
  if (wire < captured) {
    captured = wire;  // the rest is padding
  }
  // A snap length of 0 sets no limit.
  if (interface.snapLength != 0 && interface.snapLength < captured) {
    captured = interface.snapLength;
  }
  packet->linkType = interface.linkType;
  packet->bytes = body + 4;
  packet->size = captured;
  packet->wire = wire;
  packet->seconds = 0.0;
  return true;
}


}  // namespace

bool IsPcapngMagic(const std::uint8_t* bytes, std::size_t size) {
  return size >= 4 && ReadLittle32(bytes) == kSectionHeader;
}

PcapngReader::~PcapngReader() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

// Returns false so that a caller can return it directly. Once error_ is set, Next reads no further
// block, so a fault is final for this reader.
bool PcapngReader::Fail(const std::string& error, bool truncated) {
  error_ = error;
  truncated_ = truncated;
  return false;
}

std::uint16_t PcapngReader::Get16(std::size_t at) const { return ReadOrdered16(bigEndian_, body_.data() + at); }

std::uint32_t PcapngReader::Get32(std::size_t at) const { return ReadOrdered32(bigEndian_, body_.data() + at); }

// The next block's type and, in body_, what lies between its length and
// the trailing length, which must repeat it. A section header's
// byte-order magic sets the order its length and all after it are read in.
bool PcapngReader::ReadBlock(std::uint32_t* type) {
  std::uint8_t head[8];
  const std::size_t got = std::fread(head, 1, sizeof head, file_);
  blockStart_ = position_;
  // The one end that leaves error_ empty, which is how a caller of Next tells a finished file from
  // a broken one.
  if (got == 0 && std::feof(file_)) {
    return false;  // the end, between blocks
  }
  if (got < sizeof head) {
    return Fail("truncated pcapng file: a block header cut off", true);
  }
  const bool section = ReadLittle32(head) == kSectionHeader;  // the same in either order
  std::uint8_t magic[4] = {};
  // The magic lies after the length but is read first, because the length can't be understood
  // until the section's byte order is known. It is put back at the front of body_ below.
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
  *type = section ? kSectionHeader : ReadOrdered32(bigEndian_, head);
  const std::uint32_t length = ReadOrdered32(bigEndian_, head + 4);
  const std::size_t already = section ? sizeof magic : 0;
  // The least is 12 bytes, or 16 for a section header, whose magic is already read; less would
  // make the sizes below wrap. The upper limit comes before the resize, so a damaged length can't
  // ask for gigabytes.
  if (length < kBlockFrame + already || length % 4 != 0 || length > kLargestBlock) {
    return Fail("a pcapng block of length " + std::to_string(length));
  }
  // A block of 100 bytes gives 92 here, the body and the trailing length, and 88 once that length
  // has been compared and dropped.
  body_.resize(length - 8);
  std::memcpy(body_.data(), magic, already);
  const std::size_t rest = body_.size() - already;
  if (std::fread(body_.data() + already, 1, rest, file_) != rest) {
    return Fail("truncated pcapng file: a block of " + std::to_string(length) + " bytes cut off", true);
  }
  if (ReadOrdered32(bigEndian_, body_.data() + body_.size() - 4) != length) {
    return Fail("a pcapng block whose two lengths differ");
  }
  body_.resize(body_.size() - 4);
  started_ = true;
  position_ += length;
  return true;
}

bool PcapngReader::Next(PcapngPacket* packet) {
  std::uint32_t type = 0;
  // A block of a type not named here counts as fine and the loop goes on, so one call may pass
  // many blocks before it meets a packet.
  while (error_.empty() && ReadBlock(&type)) {
    const bool ok = type == kSectionHeader         ? Section()
                    : type == kInterfaceDescription ? AddInterface()
                    : type == kEnhancedPacket || type == kSimplePacket ? Packet(type, packet)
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

bool PcapngReader::Packet(std::uint32_t type, PcapngPacket* packet) {
  std::string error;
  // There is a section to take: ReadBlock refuses a file that starts with anything else, and a
  // section header that Section rejects sets error_, which ends the reading.
  const PcapngSection& section = sections_.back();
  const bool ok = type == kEnhancedPacket
                      ? EnhancedPacket(body_.data(), body_.size(), section, packet, &error)
                      : SimplePacket(body_.data(), body_.size(), section, packet, &error);
  if (!ok) {
    return Fail(error);
  }
  if (type == kSimplePacket) {
    // SimplePacket left 0 here. Blocks timed 2.5 s, simple, 2.6 s therefore come out as 2.5, 2.5
    // and 2.6.
    packet->seconds = lastSeconds_;
  }
  lastSeconds_ = packet->seconds;
  blockOffset_ = blockStart_;
  simple_ = type == kSimplePacket;
  return true;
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
  PcapngSection section;
  section.start = blockStart_;
  section.bigEndian = bigEndian_;
  sections_.push_back(section);
  return true;
}

bool PcapngReader::AddInterface() {
  // Link type, reserved, snap length, then options.
  if (body_.size() < 8) {
    return Fail("a pcapng interface description too short");
  }
  // Microseconds and no offset hold unless an option below says otherwise.
  PcapngInterface interface{Get16(0), Get32(4), 1e-6, 0.0};
  for (std::size_t at = 8; at + 4 <= body_.size();) {
    const std::uint16_t code = Get16(at);
    const std::size_t length = Get16(at + 2);
    if (code == kEndOfOptions) {
      break;
    }
    // Checked before the value is read, so the option code below may index body_ by the option's
    // length alone.
    if (at + 4 + length > body_.size()) {
      return Fail("a pcapng interface option past its block");
    }
    if (code == kTimestampResolution && length >= 1) {
      const std::uint8_t resolution = body_[at + 4];
      const int power = resolution & 0x7F;
      if (power > 63) {
        return Fail("a pcapng timestamp resolution of " + std::to_string(resolution));
      }
      // The top bit picks the base and the other seven the negative power: 9 gives 1e-9 s, 0x8A
      // gives 2 to the -10, about 0.98 ms.
      interface.unit = (resolution & 0x80) != 0 ? std::ldexp(1.0, -power) : std::pow(10.0, -power);
    } else if (code == kTimestampOffset && length >= 8) {
      // A 64-bit count in the section's order.
      const std::uint64_t first = Get32(at + 4);
      const std::uint64_t second = Get32(at + 8);
      // Get32 puts the bytes of each half in order, but which half comes first also depends on the
      // byte order.
      const std::uint64_t seconds = bigEndian_ ? (first << 32) | second : (second << 32) | first;
      interface.offset = static_cast<double>(static_cast<std::int64_t>(seconds));
    }
    // Values are padded to four bytes: a length of 1 moves on by 8, a length of 8 by 12.
    at += 4 + (length + 3) / 4 * 4;
  }
  sections_.back().interfaces.push_back(interface);
  return true;
}

bool ReadPcapngPacketAt(int fd, const std::vector<PcapngSection>& sections, std::uint64_t offset,
                        std::vector<std::uint8_t>* buffer, PcapngPacket* packet, std::string* error) {
  // The section is the last that begins before the block.
  const auto after = std::upper_bound(sections.begin(), sections.end(), offset,
                                      [](std::uint64_t at, const PcapngSection& section) { return at < section.start; });
  if (after == sections.begin()) {
    *error = "a pcapng packet block before any section";
    return false;
  }
  const PcapngSection& section = *(after - 1);
  const bool big = section.bigEndian;
  // Grows but never shrinks below its size, so a buffer kept from call to call is seldom allocated
  // anew. Its size is therefore no measure of the block.
  buffer->resize(std::max(buffer->size(), kFirstGuess));
  long got = ReadAtOffset(fd, buffer->data(), kFirstGuess, offset);
  if (got < 0) {
    *error = ReadErrorText();
    return false;
  }
  if (got < static_cast<long>(kBlockFrame)) {
    *error = "a pcapng packet block cut off";
    return false;
  }
  const std::uint32_t type = ReadOrdered32(big, buffer->data());
  const std::uint32_t length = ReadOrdered32(big, buffer->data() + 4);
  if ((type != kEnhancedPacket && type != kSimplePacket) || length < kBlockFrame || length % 4 != 0 ||
      length > kLargestBlock) {
    *error = "no pcapng packet block at offset " + std::to_string(offset);
    return false;
  }
  // A block of 600 bytes is read again whole from its start. The resize may move the buffer, so no
  // pointer into it is taken before this point.
  if (length > static_cast<std::size_t>(got)) {
    buffer->resize(length);
    got = ReadAtOffset(fd, buffer->data(), length, offset);
    if (got < static_cast<long>(length)) {
      *error = got < 0 ? ReadErrorText() : "a pcapng packet block cut off";
      return false;
    }
  }
  if (ReadOrdered32(big, buffer->data() + length - 4) != length) {
    *error = "a pcapng block whose two lengths differ";
    return false;
  }
  const std::uint8_t* body = buffer->data() + 8;
  const std::size_t size = length - kBlockFrame;
  return type == kEnhancedPacket ? EnhancedPacket(body, size, section, packet, error)
                                 : SimplePacket(body, size, section, packet, error);
}
