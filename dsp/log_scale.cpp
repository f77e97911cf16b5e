/*
 * Shifts by e, takes the logarithm and subtracts 1, singly or over arrays.
 */
#include "dsp/log_scale.h"

#include "dsp/natural_log.h"

namespace {
constexpr double kE = 2.718281828459045;
}  // namespace

double LogScale(double x) noexcept { return dsp::NaturalLog(x + kE) - 1.0; }

void LogScales(const double* x, double* out, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    out[i] = x[i] + kE;
  }
  // In place: x is not read after the first loop.
  dsp::NaturalLogs(out, out, count);
  for (int i = 0; i < count; ++i) {
    out[i] -= 1.0;
  }
}
