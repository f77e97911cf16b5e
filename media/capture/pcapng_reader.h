// pcapng captures read block by block: section headers in either byte
// order, interface descriptions (each with its own link type and
// timestamp resolution), enhanced and simple packet blocks; other blocks
// are stepped over. Every length is checked against the block it is in,
// and every block against the file, before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PcapngPacket {
  int linkType = 0;                  // of its interface, libpcap's numbers
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;              // the bytes captured
  std::size_t wire = 0;              // the frame's length before the capture cut it
  double seconds = 0.0;
};

// Whether the four bytes begin a pcapng file (a section header block).
bool IsPcapngMagic(const std::uint8_t* bytes, std::size_t size);

struct PcapngInterface {
  int linkType;
  std::uint32_t snapLength;
  double unit;    // seconds per timestamp step
  double offset;  // seconds added to every timestamp
};

// A section as read: where its header block begins, its byte order, and
// the interfaces it describes (its packets name them by their place).
struct PcapngSection {
  std::uint64_t start = 0;
  bool bigEndian = false;
  std::vector<PcapngInterface> interfaces;
};

class PcapngReader {
 public:
  // Reads from the start of the file, which it then owns.
  explicit PcapngReader(std::FILE* file) : file_(file) {}
  ~PcapngReader();
  PcapngReader(const PcapngReader&) = delete;
  PcapngReader& operator=(const PcapngReader&) = delete;

  // The next packet, valid until the next call; false at the end of the
  // file, or at a fault, which error() names: truncated() when the file
  // breaks off inside a block.
  bool Next(PcapngPacket* packet);

  const std::string& error() const { return error_; }
  bool truncated() const { return truncated_; }

  // The file offset of the block of the packet Next gave last, and
  // whether it was a simple packet block (whose time is the last one's).
  std::uint64_t blockOffset() const { return blockOffset_; }
  bool simple() const { return simple_; }
  // Every section read so far, in file order, with its interfaces.
  const std::vector<PcapngSection>& sections() const { return sections_; }

 private:
  bool ReadBlock(std::uint32_t* type);
  bool Section();
  bool AddInterface();
  bool Fail(const std::string& error, bool truncated = false);
  std::uint16_t Get16(std::size_t at) const;  // of body_, in the section's order
  std::uint32_t Get32(std::size_t at) const;
  bool Packet(std::uint32_t type, PcapngPacket* packet);

  std::FILE* file_;
  bool started_ = false;
  bool bigEndian_ = false;
  std::vector<std::uint8_t> body_;  // the block read last, after its type and length
  std::vector<PcapngSection> sections_;
  std::uint64_t position_ = 0;     // the file offset of the next block
  std::uint64_t blockStart_ = 0;   // of the block read last
  std::uint64_t blockOffset_ = 0;
  bool simple_ = false;
  double lastSeconds_ = 0.0;  // simple packet blocks carry no time: they take the last one's
  std::string error_;
  bool truncated_ = false;
};

// The packet of the enhanced or simple packet block at `offset` of the
// file, of one of the sections (those that PcapngReader read), into
// *buffer, which it points into; a simple packet's time is 0, the caller
// knowing the one before it. False with the reason when the block is not
// there whole or is no packet's.
bool ReadPcapngPacketAt(int fd, const std::vector<PcapngSection>& sections, std::uint64_t offset,
                        std::vector<std::uint8_t>* buffer, PcapngPacket* packet, std::string* error);
