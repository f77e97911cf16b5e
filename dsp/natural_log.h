// The natural logarithm, correctly rounded, in plain IEEE double
// arithmetic (no x87 unit, no fused multiply-add, no long double), so that
// every build on every machine gives the same bits: the C runtimes' own
// logarithms differ in the last place on some inputs.
#pragma once

namespace dsp {

// ln x, the double nearest to it. ln 0 = -inf; ln of a negative number or
// NaN is NaN; ln inf = inf.
double NaturalLog(double x) noexcept;

// out[i] = NaturalLog(x[i]) for i < count, the same bits, two at a time
// where the processor has vectors of two doubles. out may be x.
void NaturalLogs(const double* x, double* out, int count) noexcept;

// The same through the slow, accurate path alone (for tests).
double NaturalLogAccurate(double x) noexcept;

}  // namespace dsp
