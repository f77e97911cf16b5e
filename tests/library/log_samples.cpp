// Prints inputs and the library's natural logarithm of each, in hex, one
// pair a line, for tests/library/check_log_rounding.py to hold against mpmath: a
// spread over [e, e + 2^31] (where LogScale takes it), the same range
// spread by magnitude, the 2 x 10^6 doubles nearest e, and doubles of every
// magnitude.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsp/natural_log.h"

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 200000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::uint64_t state = 88172645463325252ull ^ (seed * 0x9E3779B97F4A7C15ull);
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const double e = 2.718281828459045;
  for (long i = 0; i < count; ++i) {
    const std::uint64_t r = next();
    const double unit = static_cast<double>(r >> 11) * 0x1p-53;
    double x = 0.0;
    std::uint64_t bits = 0;
    switch (i % 4) {
      case 0:
        x = e + unit * 2147483648.0;
        break;
      case 1:
        x = e * std::exp2(unit * 29.6);
        break;
      case 2:
        std::memcpy(&bits, &e, sizeof bits);
        bits += r % 2000001;
        bits -= 1000000;
        std::memcpy(&x, &bits, sizeof x);
        break;
      default:
        bits = (r & 0x7FFFFFFFFFFFFFFFull) % 0x7FF0000000000000ull;
        std::memcpy(&x, &bits, sizeof x);
        x = x == 0.0 ? 1.0 : x;
        break;
    }
    std::printf("%a %a\n", x, dsp::NaturalLog(x));
  }
  return 0;
}
