// Companding 16-bit samples into the library's 8-bit telephone form.
#pragma once

#include <cstdint>

// The byte whose expansion is nearest to the sample (of two equally near,
// the one nearer zero).
std::uint8_t CompandSample(std::int16_t sample);
