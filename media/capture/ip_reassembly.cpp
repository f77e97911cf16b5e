/*
 * Collects IP fragments by datagram until every byte is there, then rebuilds one unfragmented
 * packet in whole_. Add parses a fragment, finds or makes its table entry, lets Place check and
 * copy it, and asks Complete whether that was the missing piece. A refused datagram keeps its
 * entry, emptied, so that its later fragments are dropped until it expires or is evicted. Callers
 * run Expire as capture time moves on and Finish at the end, so that leftovers are counted.
 */
#include "media/capture/ip_reassembly.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "media/capture/byte_order.h"

namespace {

constexpr std::uint16_t kMoreFragments = 0x2000;
constexpr std::uint8_t kFragmentHeader = 44;

void WriteBig16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

void AddPart(std::string* text, std::uint64_t count, const char* what) {
  if (count != 0) {
    *text += ", " + std::to_string(count) + " " + what;
  }
}

}  // namespace

// One fragment as its IP header tells it.
struct IpReassembly::Fragment {
  Key key;
  const std::uint8_t* header = nullptr;  // up to the fragment header
  std::size_t headerSize = 0;
  // Stays 0 for IPv4 and is at least 6 for IPv6, which is how Complete tells the two apart.
  std::size_t nextAt = 0;
  std::uint8_t next = 0;
  bool more = false;
  std::size_t offset = 0;
  const std::uint8_t* payload = nullptr;
  std::size_t size = 0;
};

bool IpReassembly::Key::operator<(const Key& other) const {
  if (std::tie(ipv6, protocol, identification) != std::tie(other.ipv6, other.protocol, other.identification)) {
    return std::tie(ipv6, protocol, identification) < std::tie(other.ipv6, other.protocol, other.identification);
  }
  // An IPv4 address fills the first four bytes and the rest stay zero, so comparing all sixteen
  // works for both versions.
  const int order = std::memcmp(source, other.source, sizeof source);
  return order != 0 ? order < 0 : std::memcmp(destination, other.destination, sizeof destination) < 0;
}

namespace {

// A template because Fragment is a private nested type that a free function cannot name; the type
// is deduced from the argument. The caller has already made sure of 20 bytes.
template <typename Fragment>
bool ParseIpv4Fragment(const std::uint8_t* bytes, std::size_t size, Fragment* fragment) {
  // The low four bits count 4-byte words: 0x45 gives 5 * 4 = 20. A total beyond the captured size
  // means the payload was cut, and the fragment is turned away.
  const std::size_t header = static_cast<std::size_t>(bytes[0] & 0x0F) * 4;
  const std::size_t total = ReadBig16(bytes + 2);
  if (header < 20 || header > total || total > size) {
    return false;
  }
  const std::uint16_t field = ReadBig16(bytes + 6);
  fragment->key.protocol = bytes[9];
  fragment->key.identification = ReadBig16(bytes + 4);
  std::memcpy(fragment->key.source, bytes + 12, 4);
  std::memcpy(fragment->key.destination, bytes + 16, 4);
  fragment->header = bytes;
  fragment->headerSize = header;
  fragment->more = (field & kMoreFragments) != 0;
  // The field counts in units of eight bytes: 0x20B9 has the more flag set and an offset of 185 *
  // 8 = 1480.
  fragment->offset = static_cast<std::size_t>(field & 0x1FFF) * 8;
  fragment->payload = bytes + header;
  fragment->size = total - header;
  return true;
}

template <typename Fragment>
bool ParseIpv6Fragment(const std::uint8_t* bytes, std::size_t size, Fragment* fragment) {
  if (size < 40) {
    return false;
  }
  const std::size_t end = 40 + static_cast<std::size_t>(ReadBig16(bytes + 4));
  if (end > size) {
    return false;
  }
  std::size_t nextAt = 6;
  std::size_t at = 40;
  // Hop-by-hop, routing and destination options come before it.
  while (bytes[nextAt] == 0 || bytes[nextAt] == 43 || bytes[nextAt] == 60) {
    if (at + 8 > end) {
      return false;
    }
    // The first byte of each extension header names the one after it, so nextAt follows the chain
    // while at steps over it. A length byte of 0 means 8 bytes and 1 means 16. A step past the end
    // is caught by the next bounds check before anything is read there.
    nextAt = at;
    at += (static_cast<std::size_t>(bytes[at + 1]) + 1) * 8;
  }
  if (bytes[nextAt] != kFragmentHeader || at + 8 > end) {
    return false;
  }
  const std::uint16_t field = ReadBig16(bytes + at + 2);
  fragment->key.ipv6 = true;
  fragment->key.identification = ReadBig32(bytes + at + 4);
  std::memcpy(fragment->key.source, bytes + 8, 16);
  std::memcpy(fragment->key.destination, bytes + 24, 16);
  fragment->header = bytes;
  fragment->headerSize = at;
  fragment->nextAt = nextAt;
  fragment->next = bytes[at];
  fragment->more = (field & 1) != 0;
  // The upper 13 bits count units of eight, so masking the low three leaves the offset in bytes:
  // 0x05A9 gives 1448, with the more flag set.
  fragment->offset = field & 0xFFF8;
  fragment->payload = bytes + at + 8;
  fragment->size = end - at - 8;
  return true;
}

}  // namespace

std::string FragmentCountsText(const FragmentCounts& counts) {
  if (counts.frames == 0) {
    return "";
  }
  std::string text = std::to_string(counts.frames) + (counts.frames == 1 ? " IP fragment: " : " IP fragments: ") +
                     std::to_string(counts.reassembled) +
                     (counts.reassembled == 1 ? " datagram put together" : " datagrams put together");
  AddPart(&text, counts.timedOut, "timed out");
  AddPart(&text, counts.overlapping, "refused for overlapping fragments");
  AddPart(&text, counts.tooMany, "dropped with too many in reassembly");
  AddPart(&text, counts.tooLarge, "refused as too large");
  AddPart(&text, counts.unfinished, "unfinished at the end");
  AddPart(&text, counts.unreadable, "fragments unreadable");
  AddPart(&text, counts.duplicates, "fragments repeated");
  return text;
}

bool IpReassembly::Add(const std::uint8_t* packet, std::size_t size, double seconds) {
  ++counts_.frames;
  Fragment fragment;
  const bool parsed = size >= 20 && ((packet[0] >> 4) == 4   ? ParseIpv4Fragment(packet, size, &fragment)
                                     : (packet[0] >> 4) == 6 ? ParseIpv6Fragment(packet, size, &fragment)
                                                             : false);
  // All but the last carry a multiple of eight bytes.
  if (!parsed || (fragment.more && (fragment.size == 0 || fragment.size % 8 != 0))) {
    ++counts_.unreadable;
    return false;
  }
  const auto at = datagrams_.find(fragment.key);
  Datagram& datagram = at != datagrams_.end() ? at->second : Entry(fragment.key, seconds);
  if (datagram.refused || !Place(datagram, fragment) || !Complete(datagram)) {
    return false;
  }
  // whole_ is a copy, so it outlives the entry. A fragment repeated after this starts a new
  // datagram.
  datagrams_.erase(fragment.key);
  return true;
}

// Makes room by evicting the datagram begun earliest, found by walking the table. A refused one
// was counted when refused and is not counted again.
IpReassembly::Datagram& IpReassembly::Entry(const Key& key, double seconds) {
  if (datagrams_.size() >= maxDatagrams_ && !datagrams_.empty()) {
    auto oldest = datagrams_.begin();
    for (auto at = datagrams_.begin(); at != datagrams_.end(); ++at) {
      oldest = at->second.first < oldest->second.first ? at : oldest;
    }
    counts_.tooMany += oldest->second.refused ? 0 : 1;
    datagrams_.erase(oldest);
  }
  // Only a lower bound: erasing an entry does not raise it, which costs Expire a needless walk at
  // worst.
  oldest_ = datagrams_.empty() ? seconds : std::min(oldest_, seconds);
  Datagram& datagram = datagrams_[key];
  datagram.first = seconds;
  return datagram;
}

bool IpReassembly::Place(Datagram& datagram, const Fragment& fragment) {
  const std::size_t end = fragment.offset + fragment.size;
  if (end > kMaxBytes) {
    Refuse(datagram, &counts_.tooLarge);
    return false;
  }
  // With a total of 3000 known, a middle fragment ending at 3008 or a last one ending at 2992
  // disagrees. So does a last fragment ending before bytes already received.
  const bool disagrees = fragment.more ? datagram.last && end > datagram.total
                                       : (datagram.last && end != datagram.total) || datagram.end > end;
  if (disagrees) {
    Refuse(datagram, &counts_.overlapping);
    return false;
  }
  if (fragment.size > 0) {
    const std::size_t first = fragment.offset / 8;
    // A last fragment of 20 bytes at 1480 ends at 1500 and takes blocks 185 to 187. Only a last
    // fragment can fill a block in part, so whole blocks are enough to detect overlap.
    const std::size_t last = (end - 1) / 8;
    bool held = false;
    bool starts = false;
    bool ends = false;
    for (std::size_t block = first; block <= last; ++block) {
      held = held || datagram.received[block];
      // Notes boundaries of earlier fragments inside this one. A 16-byte fragment covering two
      // earlier 8-byte ones is thus refused even when the bytes match.
      starts = starts || (block > first && datagram.starts[block]);
      ends = ends || (block < last && datagram.ends[block]);
    }
    if (held) {
      // Only the very same fragment again, byte for byte, is let by.
      const bool same = datagram.starts[first] && datagram.ends[last] && !starts && !ends && datagram.data.size() >= end &&
                        std::memcmp(datagram.data.data() + fragment.offset, fragment.payload, fragment.size) == 0;
      if (!same) {
        Refuse(datagram, &counts_.overlapping);
        return false;
      }
      ++counts_.duplicates;
      return false;
    }
    for (std::size_t block = first; block <= last; ++block) {
      datagram.received[block] = true;
    }
    datagram.starts[first] = true;
    datagram.ends[last] = true;
    if (datagram.data.size() < end) {
      datagram.data.resize(end);
    }
    std::memcpy(datagram.data.data() + fragment.offset, fragment.payload, fragment.size);
    // Reached only for blocks not held before, so no byte is counted twice.
    datagram.bytes += fragment.size;
    datagram.end = std::max(datagram.end, end);
  }
  if (!fragment.more) {
    datagram.last = true;
    datagram.total = end;
  }
  if (fragment.offset == 0 && !datagram.headed) {
    datagram.headed = true;
    datagram.header.assign(fragment.header, fragment.header + fragment.headerSize);
    datagram.nextAt = fragment.nextAt;
    datagram.next = fragment.next;
  }
  return true;
}

// Frees the buffers by swapping, since clear() would keep their capacity, but leaves the entry in
// the table to mark the key as refused.
void IpReassembly::Refuse(Datagram& datagram, std::uint64_t* reason) {
  ++*reason;
  datagram.refused = true;
  std::vector<std::uint8_t>().swap(datagram.data);
  std::vector<std::uint8_t>().swap(datagram.header);
}

bool IpReassembly::Complete(Datagram& datagram) {
  // As accepted fragments never overlap, a byte count equal to the total means there are no gaps.
  if (!datagram.last || !datagram.headed || datagram.bytes != datagram.total) {
    return false;
  }
  // Place bounds the payload alone; the header can still push it over, as 20 + 65520 = 65540 does.
  const std::size_t size = datagram.header.size() + datagram.total;
  if (size > kMaxBytes) {
    Refuse(datagram, &counts_.tooLarge);
    return false;
  }
  whole_ = datagram.header;
  whole_.insert(whole_.end(), datagram.data.begin(), datagram.data.begin() + static_cast<long>(datagram.total));
  if (datagram.nextAt == 0) {
    // IPv4: the whole length, no more fragments and no offset, and the
    // header's checksum over again.
    WriteBig16(whole_.data() + 2, static_cast<std::uint16_t>(size));
    // Keeps the top two flag bits and clears the more flag with the high offset bits: 0x60 becomes
    // 0x40.
    whole_[6] &= 0xC0;
    whole_[7] = 0;
    // The checksum field must be zero while the header is summed.
    whole_[10] = whole_[11] = 0;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < datagram.header.size(); i += 2) {
      sum += ReadBig16(whole_.data() + i);
    }
    // Carries are added back into the low 16 bits: 0x2A3F1 becomes 0xA3F1 + 2 = 0xA3F3.
    while (sum > 0xFFFF) {
      sum = (sum & 0xFFFF) + (sum >> 16);
    }
    WriteBig16(whole_.data() + 10, static_cast<std::uint16_t>(~sum));
  } else {
    // IPv6: the fragment header left out.
    WriteBig16(whole_.data() + 4, static_cast<std::uint16_t>(size - 40));
    // The byte that named the fragment header now names what followed it, so the chain stays
    // unbroken.
    whole_[datagram.nextAt] = datagram.next;
  }
  ++counts_.reassembled;
  return true;
}

void IpReassembly::Expire(double seconds) {
  if (datagrams_.empty() || seconds - oldest_ <= maxSeconds_) {
    return;
  }
  // Starts from the present and is lowered by each survivor, giving an exact bound again. With a
  // limit of 30, a datagram begun at 10.0 is kept at 40.0 and dropped after that.
  oldest_ = seconds;
  for (auto at = datagrams_.begin(); at != datagrams_.end();) {
    if (seconds - at->second.first > maxSeconds_) {
      counts_.timedOut += at->second.refused ? 0 : 1;
      at = datagrams_.erase(at);
    } else {
      oldest_ = std::min(oldest_, at->second.first);
      ++at;
    }
  }
}

void IpReassembly::Finish() {
  for (const auto& [key, datagram] : datagrams_) {
    // Refused datagrams already stand under their own reason.
    counts_.unfinished += datagram.refused ? 0 : 1;
  }
  datagrams_.clear();
}
