// The bit-reversal permutation that puts a transform's input in the order
// its butterfly stages expect.
#include "dsp/bit_reverse.h"

#include "dsp/fft_tables.h"

namespace dsp {

void BitReversePermute(FftComplex* buffer, std::int32_t order) noexcept {
  const std::int32_t size = PowerOfTwo(order);
  std::int32_t reversed = 0;
  for (std::int32_t i = 0;; ++i) {
    if (reversed > i) {
      const FftComplex held = buffer[i];
      buffer[i] = buffer[reversed];
      buffer[reversed] = held;
    }
    if (i + 1 == size) {
      break;
    }
    // Add one to the reversed counter from its top bit down.
    std::int32_t bit = order - 1;
    while (bit >= 0 && (reversed & PowerOfTwo(bit)) != 0) {
      reversed -= PowerOfTwo(bit);
      --bit;
    }
    reversed += PowerOfTwo(bit);
  }
}

}  // namespace dsp
