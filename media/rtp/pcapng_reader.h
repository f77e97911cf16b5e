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

 private:
  struct Interface {
    int linkType;
    std::uint32_t snapLength;
    double unit;    // seconds per timestamp step
    double offset;  // seconds added to every timestamp
  };
  bool ReadBlock(std::uint32_t* type);
  bool Section();
  bool AddInterface();
  bool Enhanced(PcapngPacket* packet);
  bool Simple(PcapngPacket* packet);
  bool Fail(const std::string& error, bool truncated = false);
  std::uint16_t Order16(const std::uint8_t* p) const;
  std::uint32_t Order32(const std::uint8_t* p) const;
  std::uint16_t Get16(std::size_t at) const { return Order16(body_.data() + at); }  // of body_
  std::uint32_t Get32(std::size_t at) const { return Order32(body_.data() + at); }

  std::FILE* file_;
  bool started_ = false;
  bool bigEndian_ = false;
  std::vector<std::uint8_t> body_;  // the block read last, after its type and length
  std::vector<Interface> interfaces_;
  double lastSeconds_ = 0.0;  // simple packet blocks carry no time: they take the last one's
  std::string error_;
  bool truncated_ = false;
};
