// The logarithmic display scale: LogScale(x) = ln(x + e) - 1, in double
// precision, so that LogScale(0) = 0 and the mapping is increasing.
#pragma once

double LogScale(double x) noexcept;

// out[i] = LogScale(x[i]) for i < count, the same bits, worked out
// together. out may be x.
void LogScales(const double* x, double* out, int count) noexcept;
