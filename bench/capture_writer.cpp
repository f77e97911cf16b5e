// capture_writer: writes a pcap capture of many G.711 calls at once, for
// the capture benchmark. Each stream is 20 ms packets of mu-law (every
// fifth stream A-law) from the speech fixture, each starting at a place of
// its own in it, over Ethernet, IPv4 and UDP, on ports and an SSRC of its
// own. The streams send in turn within each 20 ms, each packet up to 2 ms
// late, with a packet in 200 lost and one in 500 overtaken by the next of
// its stream, as a busy network delivers them.
//   capture_writer FIXTURE OUT.pcap STREAMS SECONDS
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/audio/g711.h"

namespace {

constexpr std::size_t kPacketSamples = 160;
constexpr double kPacketSeconds = 0.02;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value >> 16);
  Put16(out, value & 0xFFFF);
}

void PutLittle32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

struct Stream {
  std::uint32_t ssrc;
  std::uint8_t host;  // 10.1.H.L, with L the low byte of the index
  std::uint8_t low;
  std::uint16_t port;
  bool alaw;
  std::size_t at;  // where in the speech its audio begins
  std::uint16_t sequence;
  std::uint32_t timestamp;
};

struct Packet {
  double time;
  std::size_t stream;
  std::uint16_t sequence;
  std::uint32_t timestamp;
  std::size_t at;  // the first sample of its audio
};

// The G.711 byte of every 16-bit sample, in one law.
std::vector<std::uint8_t> LawTable(bool alaw) {
  std::vector<std::uint8_t> table(65536);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(i));
    if (!alaw) {
      table[i] = CompandSample(sample);
      continue;
    }
    int best = 0;
    for (int byte = 1; byte < 256; ++byte) {
      if (std::abs(ExpandALaw(static_cast<std::uint8_t>(byte)) - sample) <
          std::abs(ExpandALaw(static_cast<std::uint8_t>(best)) - sample)) {
        best = byte;
      }
    }
    table[i] = static_cast<std::uint8_t>(best);
  }
  return table;
}

// One Ethernet frame of the packet's RTP in UDP in IPv4.
void Frame(const Stream& s, const Packet& p, const std::vector<std::uint8_t>& speech, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), {0x02, 0, 0, 0, 0, 2, 0x02, 0, 0, 0, 0, 1});
  Put16(out, 0x0800);
  const std::size_t udp = 8 + 12 + kPacketSamples;
  out.push_back(0x45);
  out.push_back(0xB8);
  Put16(out, static_cast<std::uint32_t>(20 + udp));
  Put32(out, 0x00004000);
  out.push_back(64);
  out.push_back(17);
  Put16(out, 0);
  out.insert(out.end(), {10, 1, s.host, s.low});
  out.insert(out.end(), {10, 2, s.host, s.low});
  Put16(out, s.port);
  Put16(out, s.port);
  Put16(out, static_cast<std::uint32_t>(udp));
  Put16(out, 0);
  out.push_back(0x80);
  out.push_back(s.alaw ? 8 : 0);
  Put16(out, p.sequence);
  Put32(out, p.timestamp);
  Put32(out, s.ssrc);
  for (std::size_t i = 0; i < kPacketSamples; ++i) {
    out.push_back(speech[(p.at + i) % speech.size()]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: capture_writer FIXTURE OUT.pcap STREAMS SECONDS\n");
    return 2;
  }
  std::ifstream fixture(argv[1], std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> speech;
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    speech.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) | (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
  }
  const long count = std::strtol(argv[3], nullptr, 10);
  const double seconds = std::strtod(argv[4], nullptr);
  if (speech.size() < kPacketSamples || count < 1 || count > 60000 || !(seconds > 0.0)) {
    std::fprintf(stderr, "capture_writer: a fixture of speech, 1 to 60000 streams and a length in seconds\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::mt19937 random(20240601);
  std::vector<Stream> streams;
  for (long i = 0; i < count; ++i) {
    streams.push_back(Stream{static_cast<std::uint32_t>(random()), static_cast<std::uint8_t>(i >> 8),
                             static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(10000 + 2 * (i % 20000)),
                             i % 5 == 4, static_cast<std::size_t>(random()) % speech.size(),
                             static_cast<std::uint16_t>(random()), static_cast<std::uint32_t>(random())});
  }
  std::vector<std::uint8_t> mu;
  std::vector<std::uint8_t> a;
  const std::vector<std::uint8_t> muTable = LawTable(false);
  const std::vector<std::uint8_t> aTable = LawTable(true);
  for (const std::int16_t sample : speech) {
    mu.push_back(muTable[static_cast<std::uint16_t>(sample)]);
    a.push_back(aTable[static_cast<std::uint16_t>(sample)]);
  }
  std::vector<std::uint8_t> bytes;
  PutLittle32(bytes, 0xA1B2C3D4);
  bytes.insert(bytes.end(), {2, 0, 4, 0});
  PutLittle32(bytes, 0);
  PutLittle32(bytes, 0);
  PutLittle32(bytes, 65535);
  PutLittle32(bytes, 1);  // Ethernet
  std::uniform_real_distribution<double> late(0.0, 0.002);
  const auto ticks = static_cast<long>(seconds / kPacketSeconds);
  const double start = 1700000000.0;
  std::vector<Packet> due;      // this tick's packets, in the order they arrive
  std::vector<Packet> delayed;  // overtaken: they come after the next one of their stream
  std::vector<std::uint8_t> frame;
  for (long k = 0; k < ticks; ++k) {
    due.clear();
    const double end = start + (k + 1) * kPacketSeconds;
    for (std::size_t s = 0; s < streams.size(); ++s) {
      Stream& stream = streams[s];
      Packet packet{start + k * kPacketSeconds + kPacketSeconds * 0.9 * static_cast<double>(s) / streams.size() +
                        late(random),
                    s, stream.sequence++, stream.timestamp, stream.at};
      stream.timestamp += kPacketSamples;
      stream.at += kPacketSamples;
      const std::uint32_t fate = random() % 1000;
      if (fate < 5) {
        continue;  // lost
      }
      if (fate < 7 && k + 1 < ticks) {
        packet.time += 0.025;
        delayed.push_back(packet);
        continue;
      }
      due.push_back(packet);
    }
    for (std::size_t i = 0; i < delayed.size();) {
      if (delayed[i].time < end) {
        due.push_back(delayed[i]);
        delayed.erase(delayed.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    std::sort(due.begin(), due.end(), [](const Packet& x, const Packet& y) { return x.time < y.time; });
    for (const Packet& packet : due) {
      frame.clear();
      const Stream& stream = streams[packet.stream];
      Frame(stream, packet, stream.alaw ? a : mu, frame);
      const auto whole = static_cast<std::uint32_t>(packet.time);
      PutLittle32(bytes, whole);
      PutLittle32(bytes, static_cast<std::uint32_t>((packet.time - whole) * 1e6));
      PutLittle32(bytes, static_cast<std::uint32_t>(frame.size()));
      PutLittle32(bytes, static_cast<std::uint32_t>(frame.size()));
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    if (bytes.size() > (1u << 22) || k + 1 == ticks) {
      if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::perror(argv[2]);
        return 1;
      }
      bytes.clear();
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
