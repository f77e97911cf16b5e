#include "media/audio/audio_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "media/audio/resampler.h"
#include "media/audio/sample_reader.h"

namespace {

// A 16-bit sample from a value in 16-bit units: rounded, held at full
// scale; a float file's NaN is silence.
std::int16_t ToSample(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  const double rounded = std::nearbyint(value);
  if (rounded >= 32767.0) {
    return 32767;
  }
  if (rounded <= -32768.0) {
    return -32768;
  }
  return static_cast<std::int16_t>(rounded);
}

void AppendLittleEndian(const std::vector<double>& samples, std::vector<std::uint8_t>* bytes) {
  for (double value : samples) {
    const auto bits = static_cast<std::uint16_t>(ToSample(value));
    bytes->push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bytes->push_back(static_cast<std::uint8_t>(bits >> 8));
  }
}

void AppendLittleEndian(const std::int16_t* samples, std::size_t count, std::size_t stride,
                        std::vector<std::uint8_t>* bytes) {
  const std::size_t at = bytes->size();
  bytes->resize(at + 2 * count);
  std::uint8_t* out = bytes->data() + at;
  for (std::size_t i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint16_t>(samples[i * stride]);
    out[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
}

// One reader's channels decoded to 16-bit bytes, each channel (resampled
// when asked) into a queue of its own from which its stream takes. The
// channels are decoded together, a block at a time, so a stream read
// ahead of the others leaves the others only what they have not taken.
// Where the reader's samples are shorts and the rate stays, they go to
// bytes as they are; otherwise (and always when `plain`) through doubles,
// rounded, which gives the same bytes for shorts.
class DecodedChannels {
 public:
  DecodedChannels(std::unique_ptr<SampleReader> reader, bool keepRate, bool plain)
      : reader_(std::move(reader)), queues_(static_cast<std::size_t>(reader_->channels())) {
    rate_ = keepRate ? reader_->sampleRate() : kTelephoneRate;
    if (rate_ != reader_->sampleRate()) {
      for (std::size_t channel = 0; channel < queues_.size(); ++channel) {
        resamplers_.push_back(std::make_unique<Resampler>(reader_->sampleRate(), rate_));
      }
    }
    shorts_ = !plain && resamplers_.empty() && reader_->readsShorts();
  }

  bool ok() const {
    return std::all_of(resamplers_.begin(), resamplers_.end(), [](const auto& r) { return r->ok(); });
  }
  int channels() const { return static_cast<int>(queues_.size()); }
  int analysedRate() const { return rate_; }
  const SampleReader& reader() const { return *reader_; }

  // Replaces *bytes with the next of the channel's audio, `samples`
  // samples or what is left at the end; false when none is left.
  bool Take(int channel, std::size_t samples, std::vector<std::uint8_t>* bytes) {
    Queue& queue = queues_[static_cast<std::size_t>(channel)];
    const std::size_t want = 2 * samples;
    while (queue.bytes.size() - queue.next < want && !ended_) {
      Decode(samples);
    }
    const std::size_t take = std::min(want, queue.bytes.size() - queue.next);
    bytes->assign(queue.bytes.begin() + static_cast<long>(queue.next),
                  queue.bytes.begin() + static_cast<long>(queue.next + take));
    queue.next += take;
    if (queue.next > queue.bytes.size() / 2) {
      queue.bytes.erase(queue.bytes.begin(), queue.bytes.begin() + static_cast<long>(queue.next));
      queue.next = 0;
    }
    return take > 0;
  }

 private:
  struct Queue {
    std::vector<std::uint8_t> bytes;
    std::size_t next = 0;
  };

  // One block more into every queue; at the end, the converters' tails.
  void Decode(std::size_t frames) {
    if (shorts_) {
      if (!reader_->ReadShorts(frames, &shorts_read_)) {
        ended_ = true;
        return;
      }
      const std::size_t count = shorts_read_.size() / queues_.size();
      for (std::size_t channel = 0; channel < queues_.size(); ++channel) {
        AppendLittleEndian(shorts_read_.data() + channel, count, queues_.size(), &queues_[channel].bytes);
      }
      return;
    }
    const bool more = reader_->Read(frames, &decoded_);
    ended_ = !more;
    for (std::size_t channel = 0; channel < queues_.size(); ++channel) {
      const std::vector<double>* samples = more ? &Channel(channel) : nullptr;
      if (!resamplers_.empty()) {
        if (more) {
          resamplers_[channel]->Process(*samples, &converted_);
        } else if (reader_->error().empty()) {
          resamplers_[channel]->Flush(&converted_);
        } else {
          converted_.clear();
        }
        samples = &converted_;
      } else if (!more) {
        continue;
      }
      AppendLittleEndian(*samples, &queues_[channel].bytes);
    }
  }

  // The channel's samples of the block just read: the block itself when
  // there is one channel.
  const std::vector<double>& Channel(std::size_t channel) {
    const std::size_t stride = queues_.size();
    if (stride == 1) {
      return decoded_;
    }
    channel_.resize(decoded_.size() / stride);
    for (std::size_t i = 0; i < channel_.size(); ++i) {
      channel_[i] = decoded_[i * stride + channel];
    }
    return channel_;
  }

  std::unique_ptr<SampleReader> reader_;
  std::vector<std::unique_ptr<Resampler>> resamplers_;
  std::vector<Queue> queues_;
  std::vector<double> decoded_;
  std::vector<double> channel_;
  std::vector<double> converted_;
  std::vector<std::int16_t> shorts_read_;
  int rate_ = kTelephoneRate;
  bool shorts_ = false;
  bool ended_ = false;
};

// Decoded samples, resampled when asked, as 16-bit bytes: one channel of
// the decoded ones (the only one of a mono or mixed input).
class LinearStream : public AudioStream {
 public:
  LinearStream(std::shared_ptr<DecodedChannels> channels, int channel)
      : channels_(std::move(channels)), channel_(channel) {
    sourceRate_ = channels_->reader().sampleRate();
    analysedRate_ = channels_->analysedRate();
    description_ = channels_->reader().description();
    codec_ = channels_->reader().codec();
  }

  bool Read(std::size_t samples, std::vector<std::uint8_t>* bytes) override {
    return channels_->Take(channel_, samples, bytes);
  }

  std::string error() const override { return channels_->reader().error(); }
  std::string warning() const override { return channels_->reader().warning(); }
  std::uint64_t bytesRead() const override { return channels_->reader().bytesRead(); }
  std::uint64_t bytesTotal() const override { return channels_->reader().bytesTotal(); }

 private:
  std::shared_ptr<DecodedChannels> channels_;
  int channel_;
};

// Raw bytes already in one of the analyzer's two forms, passed through as
// they are: mu-law, or 16-bit little-endian at the analysed rate (half a
// sample at the end of a read waits for the next).
class RawBytesStream : public AudioStream {
 public:
  // format is Ulaw or S16le.
  RawBytesStream(std::FILE* file, bool ownsFile, RawFormat format, int rate, std::uint64_t total)
      : file_(file), ownsFile_(ownsFile), total_(total) {
    companded_ = format == RawFormat::Ulaw;
    codec_ = RawFormatCodec(format);
    sourceRate_ = rate;
    analysedRate_ = rate;
    description_ = RawFormatDescription(format, rate);
  }
  ~RawBytesStream() override {
    if (ownsFile_) {
      std::fclose(file_);
    }
  }
  RawBytesStream(const RawBytesStream&) = delete;
  RawBytesStream& operator=(const RawBytesStream&) = delete;

  bool Read(std::size_t samples, std::vector<std::uint8_t>* bytes) override {
    const std::size_t width = companded_ ? 1 : 2;
    bytes->resize(carry_.size() + samples * width);
    std::copy(carry_.begin(), carry_.end(), bytes->begin());
    const std::size_t got = std::fread(bytes->data() + carry_.size(), 1, samples * width, file_);
    read_ += got;
    const std::size_t held = carry_.size() + got;
    carry_.clear();
    if (std::ferror(file_) != 0) {
      error_ = std::strerror(errno);
      bytes->clear();
      return false;
    }
    if (held % width != 0) {
      carry_.push_back((*bytes)[held - 1]);
    }
    bytes->resize(held - held % width);  // a read falls short only at the end
    return !bytes->empty();
  }

  std::string error() const override { return error_; }
  std::uint64_t bytesRead() const override { return read_; }
  std::uint64_t bytesTotal() const override { return total_; }

 private:
  std::FILE* file_;
  bool ownsFile_;
  std::uint64_t total_;
  std::uint64_t read_ = 0;
  std::vector<std::uint8_t> carry_;
  std::string error_;
};

class MemoryStream : public AudioStream {
 public:
  MemoryStream(std::vector<std::uint8_t> bytes, bool companded, int rate, std::string description, AudioCodec codec)
      : bytes_(std::move(bytes)) {
    companded_ = companded;
    codec_ = codec;
    sourceRate_ = rate;
    analysedRate_ = rate;
    description_ = std::move(description);
  }

  bool Read(std::size_t samples, std::vector<std::uint8_t>* bytes) override {
    const std::size_t want = samples * (companded_ ? 1 : 2);
    const std::size_t take = std::min(want, bytes_.size() - next_);
    bytes->assign(bytes_.begin() + static_cast<long>(next_), bytes_.begin() + static_cast<long>(next_ + take));
    next_ += take;
    return take > 0;
  }
  std::uint64_t bytesRead() const override { return next_; }
  std::uint64_t bytesTotal() const override { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// The file to read raw samples from, with the system's reason when there
// is none; standard input for "-".
std::FILE* OpenRawFile(const std::string& path, std::uint64_t* size, std::string* error) {
  if (path == "-") {
    *size = 0;
    return stdin;
  }
  struct stat status = {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    *error = std::strerror(EISDIR);
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return nullptr;
  }
  *size = static_cast<std::uint64_t>(status.st_size);
  return file;
}

// Whether the file can be opened at all, with the system's reason.
bool Readable(const std::string& path, std::string* error) {
  if (path == "-") {
    return true;
  }
  std::uint64_t size = 0;
  std::FILE* file = OpenRawFile(path, &size, error);
  if (file == nullptr) {
    return false;
  }
  std::fclose(file);
  return true;
}

// Whether the path names a stream rather than a file: standard input, a
// named pipe, a device or a socket. A stream is opened once and read from
// the front: looking into it first would take its first bytes away.
bool IsStream(const std::string& path) {
  struct stat status = {};
  return path == "-" ||
         (stat(path.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) ||
                                               S_ISSOCK(status.st_mode)));
}

// A stream of each of the reader's channels; none with the reason when
// its rate cannot be converted.
AudioStreams LinearStreams(std::unique_ptr<SampleReader> reader, const InputRequest& request, std::string* error) {
  const auto channels = std::make_shared<DecodedChannels>(std::move(reader), request.keepRate, request.plainDecoding);
  AudioStreams streams;
  if (!channels->ok()) {
    *error = "cannot convert its sample rate";
    return streams;
  }
  for (int channel = 0; channel < channels->channels(); ++channel) {
    streams.push_back(std::make_unique<LinearStream>(channels, channel));
  }
  return streams;
}

AudioStreams OpenStreams(const InputRequest& request, bool splitStereo, std::string* error) {
  AudioStreams none;
  const bool streamed = IsStream(request.path);
  if (!streamed && !Readable(request.path, error)) {
    return none;
  }
  RawFormat format = request.format;
  if (format != RawFormat::None) {
    if (!streamed && IsSoundFile(request.path)) {
      *error = std::string("is a sound file with a header; --format ") + RawFormatName(format) +
               " is for headerless audio only";
      return none;
    }
  } else if (streamed) {
    // Only the name can tell a stream's form; libsndfile reads the rest.
    format = request.path == "-" ? RawFormat::None : RawFormatOfPath(request.path);
  } else if (!IsSoundFile(request.path)) {
    format = RawFormatOfPath(request.path);
  }
  if (format == RawFormat::None) {
    std::unique_ptr<SampleReader> reader = OpenSoundFileReader(request.path, error, splitStereo);
    return reader ? LinearStreams(std::move(reader), request, error) : std::move(none);
  }
  std::uint64_t size = 0;
  std::FILE* file = OpenRawFile(request.path, &size, error);
  if (file == nullptr) {
    return none;
  }
  const bool ownsFile = file != stdin;
  const bool atItsRate = request.rate == kTelephoneRate || request.keepRate;
  if ((format == RawFormat::Ulaw || format == RawFormat::S16le) && atItsRate) {
    none.push_back(std::make_unique<RawBytesStream>(file, ownsFile, format, request.rate, size));
    return none;
  }
  return LinearStreams(OpenRawReader(file, ownsFile, format, request.rate, size), request, error);
}

}  // namespace

std::unique_ptr<AudioStream> OpenAudioStream(const InputRequest& request, std::string* error) {
  AudioStreams streams = OpenStreams(request, false, error);
  return streams.empty() ? nullptr : std::move(streams.front());
}

AudioStreams OpenAudioLegs(const InputRequest& request, std::string* error) {
  return OpenStreams(request, true, error);
}

std::unique_ptr<AudioStream> MemoryAudioStream(std::vector<std::uint8_t> bytes, bool companded, int rate,
                                               std::string description) {
  return MemoryAudioStream(std::move(bytes), companded, rate, std::move(description),
                           companded ? AudioCodec::MuLaw : AudioCodec::Linear16);
}

std::unique_ptr<AudioStream> MemoryAudioStream(std::vector<std::uint8_t> bytes, bool companded, int rate,
                                               std::string description, AudioCodec codec) {
  return std::make_unique<MemoryStream>(std::move(bytes), companded, rate, std::move(description), codec);
}
