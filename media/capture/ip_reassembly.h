// IP datagrams put together again from their fragments: IPv4's (RFC 791)
// and IPv6's fragment header (RFC 8200). Bounded in memory and time: at
// most a set number of datagrams are in reassembly at once, each of at
// most 65535 bytes, and one not complete within a set span of capture
// time is dropped. Fragments that overlap refuse their whole datagram
// (and its later fragments); an exact, byte-identical repeat of a
// fragment is dropped on its own. Every outcome is counted.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FragmentCounts {
  std::uint64_t frames = 0;       // frames that are IP fragments
  std::uint64_t unreadable = 0;   // of them: cut by the capture, or of fields that do not add up
  std::uint64_t duplicates = 0;   // of them: exact repeats of a fragment already held
  // Datagrams:
  std::uint64_t reassembled = 0;  // put together whole
  std::uint64_t timedOut = 0;     // not complete within the time limit
  std::uint64_t overlapping = 0;  // refused: fragments overlapping, or disagreeing on the end
  std::uint64_t tooMany = 0;      // dropped for a newer one while the table was full
  std::uint64_t tooLarge = 0;     // refused: longer than 65535 bytes
  std::uint64_t unfinished = 0;   // not complete when the capture ended
};

// "12 IP fragments: 3 datagrams put together, 1 timed out", naming only
// the outcomes there were; empty when there were no fragments.
std::string FragmentCountsText(const FragmentCounts& counts);

class IpReassembly {
 public:
  static constexpr std::size_t kMaxDatagrams = 256;
  static constexpr double kMaxSeconds = 30.0;

  explicit IpReassembly(std::size_t maxDatagrams = kMaxDatagrams, double maxSeconds = kMaxSeconds)
      : maxDatagrams_(maxDatagrams), maxSeconds_(maxSeconds) {}

  // Takes one fragment: `packet` the IP packet from its header on, with
  // `size` bytes captured, at capture time `seconds`. True when it
  // completes its datagram, which whole() then holds as one IP packet
  // with no fragment fields, until the next call.
  bool Add(const std::uint8_t* packet, std::size_t size, double seconds);
  const std::vector<std::uint8_t>& whole() const { return whole_; }

  // Drops the datagrams begun more than the time limit before `seconds`;
  // cheap when there are none.
  void Expire(double seconds);
  // Counts the datagrams still in reassembly as unfinished, and forgets
  // them.
  void Finish();

  const FragmentCounts& counts() const { return counts_; }
  std::size_t pending() const { return datagrams_.size(); }

 private:
  static constexpr std::size_t kMaxBytes = 65535;
  static constexpr std::size_t kBlocks = (kMaxBytes + 8) / 8;

  struct Fragment;
  struct Key {
    bool ipv6 = false;
    std::uint8_t protocol = 0;  // IPv4's; IPv6 keys on addresses and identification alone
    std::uint32_t identification = 0;
    std::uint8_t source[16] = {};
    std::uint8_t destination[16] = {};
    bool operator<(const Key& other) const;
  };
  struct Datagram {
    double first = 0.0;
    bool refused = false;              // its fragments are dropped until it expires
    std::vector<std::uint8_t> header;  // the first fragment's, up to its fragment header
    std::size_t nextAt = 0;            // IPv6: where the header's last next-header byte is
    std::uint8_t next = 0;             // IPv6: the protocol the fragments carry
    bool headed = false;               // whether the first fragment has come
    std::vector<std::uint8_t> data;
    std::bitset<kBlocks> received, starts, ends;  // by 8-byte block
    bool last = false;                 // whether the last fragment, and so the length, is known
    std::size_t total = 0;
    std::size_t bytes = 0;             // received
    std::size_t end = 0;               // the furthest byte received
  };

  Datagram& Entry(const Key& key, double seconds);
  // False when the fragment is refused or a repeat.
  bool Place(Datagram& datagram, const Fragment& fragment);
  void Refuse(Datagram& datagram, std::uint64_t* reason);
  bool Complete(Datagram& datagram);

  std::size_t maxDatagrams_;
  double maxSeconds_;
  std::map<Key, Datagram> datagrams_;
  double oldest_ = 0.0;  // no later than the first time of any datagram held
  std::vector<std::uint8_t> whole_;
  FragmentCounts counts_;
};
