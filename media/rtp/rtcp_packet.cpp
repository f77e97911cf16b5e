#include "media/rtp/rtcp_packet.h"

#include "media/capture/byte_order.h"

namespace {

constexpr std::uint8_t kBye = 203;

}  // namespace

bool IsRtcp(const std::uint8_t* bytes, std::size_t size) {
  return size >= 2 && (bytes[0] >> 6) == 2 && bytes[1] >= 192 && bytes[1] <= 223;
}

bool RtcpByeSources(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>* ssrcs) {
  ssrcs->clear();
  std::size_t at = 0;
  // Each packet of the compound: a 4-byte header whose length counts the
  // 32-bit words after it.
  while (at < size) {
    if (size - at < 4 || (bytes[at] >> 6) != 2) {
      ssrcs->clear();
      return false;
    }
    const std::size_t length = 4 + 4 * (static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3]);
    if (length > size - at) {
      ssrcs->clear();
      return false;
    }
    if (bytes[at + 1] == kBye) {
      const std::size_t count = bytes[at] & 0x1F;
      if (4 + 4 * count > length) {
        ssrcs->clear();
        return false;
      }
      for (std::size_t i = 0; i < count; ++i) {
        ssrcs->push_back(ReadBig32(bytes + at + 4 + 4 * i));
      }
    }
    at += length;
  }
  return true;
}
