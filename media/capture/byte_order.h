// Reading 16- and 32-bit fields from bytes in either order: network (big
// endian) order, as IP, UDP, RTP and RTCP carry them, or little endian, as
// a capture file written on such a machine does. The caller has checked
// that the bytes are there.
#pragma once

#include <cstdint>

inline std::uint16_t ReadBig16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

inline std::uint32_t ReadBig32(const std::uint8_t* at) {
  return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
         (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

inline std::uint16_t ReadLittle16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t ReadLittle32(const std::uint8_t* at) {
  return at[0] | (static_cast<std::uint32_t>(at[1]) << 8) | (static_cast<std::uint32_t>(at[2]) << 16) |
         (static_cast<std::uint32_t>(at[3]) << 24);
}

// A field in the order a capture file's header gives: big endian or not.
inline std::uint16_t ReadOrdered16(bool bigEndian, const std::uint8_t* at) {
  return bigEndian ? ReadBig16(at) : ReadLittle16(at);
}

inline std::uint32_t ReadOrdered32(bool bigEndian, const std::uint8_t* at) {
  return bigEndian ? ReadBig32(at) : ReadLittle32(at);
}
