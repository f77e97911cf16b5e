#include "dsp/log_scale.h"

#include <cmath>

namespace {
constexpr double kE = 2.718281828459045;
}  // namespace

double LogScale(double x) noexcept { return std::log(x + kE) - 1.0; }
