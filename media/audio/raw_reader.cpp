// Raw inputs: 16-bit little-endian samples, or companded bytes of either
// law expanded to 16-bit, read from a file or a pipe.
#include <cerrno>
#include <cstring>

#include "spectrum_analyzer.h"
#include "media/audio/g711.h"
#include "media/audio/sample_reader.h"

namespace {

class RawReader : public SampleReader {
 public:
  RawReader(std::FILE* file, bool ownsFile, RawFormat format, int rate, std::uint64_t bytesTotal)
      : file_(file), ownsFile_(ownsFile), format_(format) {
    sampleRate_ = rate;
    bytesTotal_ = bytesTotal;
    description_ = RawFormatDescription(format, rate);
    codec_ = RawFormatCodec(format);
  }
  ~RawReader() override {
    if (ownsFile_) {
      std::fclose(file_);
    }
  }
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;

  bool Read(std::size_t count, std::vector<double>* out) override {
    out->clear();
    const std::size_t samples = Fill(count);
    for (std::size_t i = 0; i < samples; ++i) {
      out->push_back(SampleAt(i));
    }
    return !out->empty();
  }

  // Every raw form is 16 bits or fewer.
  bool readsShorts() const override { return true; }

  bool ReadShorts(std::size_t count, std::vector<std::int16_t>* out) override {
    const std::size_t samples = Fill(count);
    out->resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
      (*out)[i] = static_cast<std::int16_t>(SampleAt(i));
    }
    return !out->empty();
  }

 private:
  // Reads up to `count` samples' bytes into bytes_; the whole samples
  // there are (none on a read error, which error() then gives).
  std::size_t Fill(std::size_t count) {
    const std::size_t width = format_ == RawFormat::S16le ? 2 : 1;
    bytes_.resize(count * width + carry_.size());
    std::copy(carry_.begin(), carry_.end(), bytes_.begin());
    const std::size_t got = std::fread(bytes_.data() + carry_.size(), 1, count * width, file_);
    bytesRead_ += got;
    const std::size_t held = carry_.size() + got;
    carry_.clear();
    if (std::ferror(file_) != 0) {
      error_ = std::strerror(errno);
      return 0;
    }
    if (held % width != 0) {
      carry_.push_back(bytes_[held - 1]);  // half a sample waits for the next read
    }
    return held / width;
  }

  int SampleAt(std::size_t i) const {
    switch (format_) {
      case RawFormat::S16le:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8)));
      case RawFormat::Ulaw:
        return ExpandMuLaw(bytes_[i]);
      case RawFormat::Alaw:
      case RawFormat::None:
        break;
    }
    return ExpandALaw(bytes_[i]);
  }

  std::FILE* file_;
  bool ownsFile_;
  RawFormat format_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> carry_;
};

}  // namespace

std::unique_ptr<SampleReader> OpenRawReader(std::FILE* file, bool ownsFile, RawFormat format, int rate,
                                            std::uint64_t bytesTotal) {
  return std::make_unique<RawReader>(file, ownsFile, format, rate, bytesTotal);
}
