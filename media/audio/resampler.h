// A streaming sample-rate converter for one channel, in libsoxr's high
// quality: blocks in at one rate, blocks out at another, the tail flushed
// at the end.
#pragma once

#include <vector>

struct soxr;

class Resampler {
 public:
  // Null-like (ok() false) when libsoxr cannot make the converter.
  Resampler(double inputRate, double outputRate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  bool ok() const { return converter_ != nullptr; }

  // Converts a block; *out receives what is ready (replacing its contents).
  void Process(const std::vector<double>& in, std::vector<double>* out);
  // What the converter still holds, once the input has ended.
  void Flush(std::vector<double>* out);

 private:
  void Run(const double* in, std::size_t count, std::vector<double>* out);

  soxr* converter_ = nullptr;
  double ratio_;
};
