#include "media/audio/resampler.h"

#include <soxr.h>

#include <cmath>

Resampler::Resampler(double inputRate, double outputRate) : ratio_(outputRate / inputRate) {
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  converter_ = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, nullptr);
  if (error != nullptr) {
    converter_ = nullptr;
  }
}

Resampler::~Resampler() {
  if (converter_ != nullptr) {
    soxr_delete(converter_);
  }
}

void Resampler::Run(const double* in, std::size_t count, std::vector<double>* out) {
  out->clear();
  std::size_t consumed = 0;
  do {
    // Room for what this much input can give, plus the converter's latency.
    std::vector<double> room(static_cast<std::size_t>(std::ceil((count - consumed) * ratio_)) + 1024);
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(converter_, in == nullptr ? nullptr : in + consumed, in == nullptr ? 0 : count - consumed, &used,
                 room.data(), room.size(), &made);
    out->insert(out->end(), room.begin(), room.begin() + static_cast<long>(made));
    consumed += used;
    if (made == 0 && (in == nullptr || used == 0)) {
      break;  // flushed, or nothing more to take
    }
  } while (in != nullptr ? consumed < count : true);
}

void Resampler::Process(const std::vector<double>& in, std::vector<double>* out) {
  if (in.empty()) {
    out->clear();
    return;
  }
  Run(in.data(), in.size(), out);
}

void Resampler::Flush(std::vector<double>* out) { Run(nullptr, 0, out); }
