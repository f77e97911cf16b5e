// G.711, the two companding laws of telephone networks: mu-law (North
// America and Japan; the library's own 8-bit form) and A-law (elsewhere),
// each byte's expansion to a 16-bit linear sample, mu-law's companding,
// and the byte each law sends for silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The payload bytes of silence in each law.
constexpr std::uint8_t kMuLawSilence = 0xFF;
constexpr std::uint8_t kALawSilence = 0xD5;

// The library's mu-law expansion of one byte.
std::int16_t ExpandMuLaw(std::uint8_t byte);

// The mu-law byte whose expansion is nearest to the sample (of two equally
// near, the one nearer zero).
std::uint8_t CompandSample(std::int16_t sample);

// The standard A-law expansion: the even bits inverted, a sign bit, a
// three-bit segment and a four-bit step, each segment twice the span of
// the one below, scaled to 16 bits (so the largest magnitude is 32256).
std::int16_t ExpandALaw(std::uint8_t byte);

// Appends the expansions of count A-law bytes to *linear as 16-bit
// little-endian samples, the analyzer's linear form.
void AppendALawAsLinear(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>* linear);
