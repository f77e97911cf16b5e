#include "dsp/log_scale.h"

#include "dsp/natural_log.h"

namespace {
constexpr double kE = 2.718281828459045;
}  // namespace

double LogScale(double x) noexcept { return dsp::NaturalLog(x + kE) - 1.0; }
