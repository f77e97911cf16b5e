#include "media/capture/pcap_reader.h"

#include <algorithm>
#include <cstring>

#include "media/capture/byte_order.h"
#include "media/capture/positioned_read.h"

namespace {

constexpr std::uint32_t kMicrosecondMagic = 0xA1B2C3D4;
constexpr std::uint32_t kNanosecondMagic = 0xA1B23C4D;
// The most a record may hold: longer ones are taken for damage. Shorter
// snap lengths than the file header's are cut to it, the rest skipped.
constexpr std::uint32_t kLargestRecord = 262144;
// The link type's number in the header's last field, whose upper bits
// say other things.
constexpr std::uint32_t kLinkTypeMask = 0x03FFFFFF;
constexpr std::size_t kReadAhead = 1 << 20;
// Most frames of a call fit in one read of this many bytes.
constexpr std::size_t kFirstGuess = 512;

}  // namespace

bool ParsePcapHeader(const std::uint8_t* bytes, std::size_t size, PcapFormat* format, std::string* error) {
  if (size < kPcapFileHeader) {
    *error = "truncated pcap file: its header cut off";
    return false;
  }
  const std::uint32_t little = ReadLittle32(bytes);
  const std::uint32_t big = ReadBig32(bytes);
  if (little != kMicrosecondMagic && little != kNanosecondMagic && big != kMicrosecondMagic && big != kNanosecondMagic) {
    *error = "not a pcap file";
    return false;
  }
  PcapFormat read;
  read.bigEndian = big == kMicrosecondMagic || big == kNanosecondMagic;
  read.nanoseconds = (read.bigEndian ? big : little) == kNanosecondMagic;
  const std::uint16_t major = ReadOrdered16(read.bigEndian, bytes + 4);
  const std::uint16_t minor = ReadOrdered16(read.bigEndian, bytes + 6);
  if (major != 2 || minor > 4) {
    *error = "a pcap file of version " + std::to_string(major) + "." + std::to_string(minor);
    return false;
  }
  read.lengths = minor < 3    ? PcapFormat::Lengths::Swapped
                 : minor == 3 ? PcapFormat::Lengths::MaybeSwapped
                              : PcapFormat::Lengths::InOrder;
  const std::uint32_t snap = ReadOrdered32(read.bigEndian, bytes + 16);
  read.snapLength = snap == 0 || snap > kLargestRecord ? kLargestRecord : snap;
  read.linkType = static_cast<int>(ReadOrdered32(read.bigEndian, bytes + 20) & kLinkTypeMask);
  *format = read;
  return true;
}

PcapRecordFault ParsePcapRecord(const PcapFormat& format, const std::uint8_t* bytes, std::size_t size,
                                PcapRecord* record, std::string* error) {
  record->stored = 0;
  if (size < kPcapRecordHeader) {
    *error = "truncated pcap file: a record header cut off";
    return PcapRecordFault::Truncated;
  }
  const bool big = format.bigEndian;
  std::uint32_t captured = ReadOrdered32(big, bytes + 8);
  std::uint32_t wire = ReadOrdered32(big, bytes + 12);
  if (format.lengths == PcapFormat::Lengths::Swapped ||
      (format.lengths == PcapFormat::Lengths::MaybeSwapped && captured > wire)) {
    std::swap(captured, wire);
  }
  if (captured > kLargestRecord) {
    *error = "a pcap record of " + std::to_string(captured) + " bytes";
    return PcapRecordFault::Damaged;
  }
  record->stored = kPcapRecordHeader + captured;
  if (captured > size - kPcapRecordHeader) {
    *error = "truncated pcap file: a record of " + std::to_string(captured) + " bytes cut off";
    return PcapRecordFault::Truncated;
  }
  const std::uint32_t fraction = ReadOrdered32(big, bytes + 4);
  record->bytes = bytes + kPcapRecordHeader;
  record->size = std::min(captured, format.snapLength);
  record->wire = wire;
  record->seconds = static_cast<double>(ReadOrdered32(big, bytes)) + fraction / (format.nanoseconds ? 1e9 : 1e6);
  return PcapRecordFault::None;
}

bool PcapReader::Open(std::string* error) {
  if (!Fill(kPcapFileHeader)) {
    *error = error_;
    return false;
  }
  if (!ParsePcapHeader(buffer_.data() + start_, end_ - start_, &format_, error)) {
    return false;
  }
  start_ += kPcapFileHeader;
  offset_ += kPcapFileHeader;
  return true;
}

bool PcapReader::Fill(std::size_t want) {
  if (end_ - start_ >= want || atEnd_) {
    return true;
  }
  // What is left moves to the front; the buffer grows for a record larger
  // than it.
  if (end_ > start_) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
  }
  end_ -= start_;
  start_ = 0;
  buffer_.resize(std::max({buffer_.size(), want, kReadAhead}));
  while (end_ < want && !atEnd_) {
    const long got = ReadAtOffset(fd_, buffer_.data() + end_, buffer_.size() - end_, offset_ + end_);
    if (got < 0) {
      error_ = ReadErrorText();
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    atEnd_ = end_ < buffer_.size();
  }
  return true;
}

bool PcapReader::Next(PcapRecord* record, std::uint64_t* offset) {
  if (!error_.empty() || !Fill(kPcapRecordHeader)) {
    return false;
  }
  if (start_ == end_) {
    return false;  // the end, between records
  }
  std::string error;
  PcapRecordFault fault = ParsePcapRecord(format_, buffer_.data() + start_, end_ - start_, record, &error);
  if (fault == PcapRecordFault::Truncated && !atEnd_) {
    // The record runs past what was read: read on to its end.
    if (!Fill(kPcapRecordHeader + kLargestRecord)) {
      return false;
    }
    fault = ParsePcapRecord(format_, buffer_.data() + start_, end_ - start_, record, &error);
  }
  if (fault != PcapRecordFault::None) {
    error_ = error;
    truncated_ = fault == PcapRecordFault::Truncated;
    return false;
  }
  *offset = offset_;
  start_ += record->stored;
  offset_ += record->stored;
  return true;
}

bool ReadPcapRecordAt(int fd, const PcapFormat& format, std::uint64_t offset, std::vector<std::uint8_t>* buffer,
                      PcapRecord* record, std::string* error) {
  buffer->resize(std::max(buffer->size(), kFirstGuess));
  long got = ReadAtOffset(fd, buffer->data(), kFirstGuess, offset);
  // Said only when the record cannot be read: the first read of a record
  // longer than it finds it cut off, which the second read mends.
  std::string fault;
  PcapRecordFault read = PcapRecordFault::Truncated;
  if (got >= 0) {
    read = ParsePcapRecord(format, buffer->data(), static_cast<std::size_t>(got), record, &fault);
  }
  if (read == PcapRecordFault::Truncated && got == static_cast<long>(kFirstGuess) && record->stored > kFirstGuess) {
    // Longer than the first read: the rest, as its header says.
    buffer->resize(record->stored);
    got = ReadAtOffset(fd, buffer->data(), record->stored, offset);
    if (got >= 0) {
      read = ParsePcapRecord(format, buffer->data(), static_cast<std::size_t>(got), record, &fault);
    }
  }
  if (got < 0) {
    *error = ReadErrorText();
    return false;
  }
  if (read != PcapRecordFault::None) {
    *error = fault;
    return false;
  }
  return true;
}
