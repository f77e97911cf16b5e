// pcap captures read record by record without libpcap, so that each
// record's place in the file is known and a record can be read again at
// its place: the 24-byte file header and 16-byte record headers in either
// byte order, with micro- or nanosecond timestamps. Every field is checked
// against the bytes there are before it is used. libpcap reads the same
// files as the plain path beside this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the file header says of every record after it.
struct PcapFormat {
  bool bigEndian = false;
  bool nanoseconds = false;
  // Versions before 2.3 wrote the two lengths the other way round; 2.3
  // did or did not, which a captured length beyond the wire's gives away.
  enum class Lengths { InOrder, MaybeSwapped, Swapped } lengths = Lengths::InOrder;
  std::uint32_t snapLength = 0;  // no record keeps more than this
  int linkType = 0;              // libpcap's numbers
};

constexpr std::size_t kPcapFileHeader = 24;
constexpr std::size_t kPcapRecordHeader = 16;

// The file header in the first `size` bytes; false with the reason when
// they are none that is read.
bool ParsePcapHeader(const std::uint8_t* bytes, std::size_t size, PcapFormat* format, std::string* error);

struct PcapRecord {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;    // the bytes captured (and kept: at most the snap length)
  std::size_t wire = 0;    // the frame's length before the capture cut it
  std::size_t stored = 0;  // the bytes the record takes in the file, its header too
  double seconds = 0.0;
};

// Why a record was not read.
enum class PcapRecordFault { None, Truncated, Damaged };

// The record whose header starts `bytes`, of which `size` are there.
// Truncated when the record runs past them (its `stored` then says how
// far it reaches, once its header is there); Damaged (with the reason)
// when its captured length is beyond any a capture keeps.
PcapRecordFault ParsePcapRecord(const PcapFormat& format, const std::uint8_t* bytes, std::size_t size,
                                PcapRecord* record, std::string* error);

// A pcap file read in order through a large buffer from a descriptor it
// does not own; each record's offset is the place of its header.
class PcapReader {
 public:
  explicit PcapReader(int fd) : fd_(fd) {}

  // Reads the file header; false with the reason when it is none.
  bool Open(std::string* error);
  const PcapFormat& format() const { return format_; }

  // The next record, valid until the next call; false at the end, or
  // where the file breaks off or is damaged (error() then says which).
  bool Next(PcapRecord* record, std::uint64_t* offset);

  const std::string& error() const { return error_; }
  bool truncated() const { return truncated_; }

 private:
  // At least `want` bytes from offset_ in the buffer, unless the file
  // ends first; false at a read error.
  bool Fill(std::size_t want);

  int fd_;
  PcapFormat format_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;   // where offset_'s byte is in buffer_
  std::size_t end_ = 0;     // the bytes read into buffer_
  std::uint64_t offset_ = 0;  // the file offset of buffer_[start_]
  bool atEnd_ = false;
  std::string error_;
  bool truncated_ = false;
};

// The record at `offset` of the file, read into *buffer (which it points
// into); false with the reason when it is not there whole.
bool ReadPcapRecordAt(int fd, const PcapFormat& format, std::uint64_t offset, std::vector<std::uint8_t>* buffer,
                      PcapRecord* record, std::string* error);
