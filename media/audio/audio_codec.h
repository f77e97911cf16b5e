// What an input's samples were coded in before they reached the analyzer's
// form, and the largest value that coding can give: a G.711 stream clips
// at its codec's largest code, which lies below 16-bit full scale.
#pragma once

#include <cstdint>

enum class AudioCodec {
  Linear16,  // 16-bit linear (or wider, converted): clips at 32767 / -32768
  MuLaw,     // G.711 mu-law
  ALaw,      // G.711 A-law
  Mixed,     // mu-law and A-law in one stream (a call that changed codec)
};

// The largest magnitude, in 16-bit linear units, that the codec gives: a
// sample at or beyond it is clipped. Mu-law's largest code expands to 32124
// (the library's own companded table reaches 32256, above it), A-law's to
// 32256; a mixed stream clips at the smaller of the two.
std::int32_t CodecLargestSample(AudioCodec codec);

// The magnitude the codec's silence decodes to: 0, or 8 for A-law (whose
// quietest codes are +8 and -8) and for a stream that mixes it in.
std::int32_t CodecSilenceSample(AudioCodec codec);

