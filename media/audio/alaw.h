// A-law, the companding law of telephone networks outside North America
// and Japan: the 8-bit byte's expansion to a 16-bit linear sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The standard G.711 expansion: the even bits inverted, a sign bit, a
// three-bit segment and a four-bit step, each segment twice the span of
// the one below, scaled to 16 bits (so the largest magnitude is 32256).
std::int16_t ExpandALaw(std::uint8_t byte);

// Appends the expansions of count A-law bytes to *linear as 16-bit
// little-endian samples, the analyzer's linear form.
void AppendALawAsLinear(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>* linear);
