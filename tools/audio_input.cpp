/*
 * Loads a whole audio file into an AudioInput, as raw companded bytes or as 16-bit little-endian
 * mono samples. ReadAudioFile clears the result, checks that the path opens and then either copies
 * the bytes unchanged or hands over to ReadSoundFile, which decodes through libsndfile in blocks
 * and mixes the channels. Each step that fails writes one reason to the error string and returns
 * false. The input may be partly filled by then, so use it only after true.
 */
#include "tools/audio_input.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// Only the last extension goes: "a/b.tar.wav" gives "b.tar". A name whose only dot comes first,
// such as ".wav", stays whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A file that cannot be opened for reading, with the system's reason.
bool Readable(const std::string& path, std::string* error) {
  // Opened and closed again only to get errno's reason before either reader starts.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  std::fclose(file);
  return true;
}

// Lets unique_ptr close the handle on each early return of ReadSoundFile.
struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// libsndfile fills in what a short file holds and notes in its log that the
// header promised more: "data : 16000 (should be 7956)".
bool Truncated(SNDFILE* file, std::string* error) {
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    long long promised = 0;
    long long held = 0;
    // Both numbers must be converted, so an ordinary "data : 16000" line, which yields one, is
    // passed over. With the pair 16000 and 7956 the header promised more than is there, and the
    // file is refused.
    if (std::sscanf(line.c_str(), "data : %lld (should be %lld)", &promised, &held) == 2 && promised > held) {
      *error = "truncated: the header promises " + std::to_string(promised) + " bytes of audio, the file holds " +
               std::to_string(held);
      return true;
    }
  }
  return false;
}

// The mask keeps the container type and drops the sample encoding, so the lookup yields the name
// of the container.
std::string FormatName(int format) {
  SF_FORMAT_INFO info = {};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) {
    return info.name;
  }
  return "audio";
}

// Low byte first on any machine, as AudioInput expects: -2 is 0xFFFE and is stored as FE, FF.
void AppendSample(std::vector<std::uint8_t>& bytes, std::int16_t sample) {
  const auto bits = static_cast<std::uint16_t>(sample);
  bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
}

bool ReadSoundFile(const std::string& path, AudioInput* input, std::string* error) {
  SF_INFO info = {};
  std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) {
    *error = sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    *error = "no audio channels";
    return false;
  }
  if (Truncated(file.get(), error)) {
    return false;
  }
  const int channels = info.channels;
  // libsndfile counts in frames, one sample per channel, so 4096 frames need 4096 * channels
  // values.
  std::vector<short> block(static_cast<std::size_t>(4096) * static_cast<std::size_t>(channels));
  for (;;) {
    const sf_count_t frames = sf_readf_short(file.get(), block.data(), 4096);
    if (frames <= 0) {
      break;
    }
    for (sf_count_t frame = 0; frame < frames; ++frame) {
      long sum = 0;
      for (int channel = 0; channel < channels; ++channel) {
        sum += block[static_cast<std::size_t>(frame * channels + channel)];
      }
      // The mean of 16-bit samples always fits 16 bits again, so the cast loses nothing. lround
      // rounds halves away from zero: 100 and -301 sum to -201, and -100.5 becomes -101.
      AppendSample(input->bytes, static_cast<std::int16_t>(std::lround(static_cast<double>(sum) / channels)));
    }
  }
  // A read of zero frames ends the loop both at the end of the file and on an error; only this
  // check tells them apart.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    *error = sf_strerror(file.get());
    return false;
  }
  if (input->bytes.empty()) {
    *error = "contains no audio";
    return false;
  }
  input->sampleRate = info.samplerate;
  input->description = FormatName(info.format) + ", " + std::to_string(info.samplerate) + " Hz, " +
                       std::to_string(channels) + (channels == 1 ? " channel" : " channels mixed to mono");
  return true;
}

}  // namespace

// The comparison is case-sensitive, so ".UL" does not count. A dot in a directory name does no
// harm: "a.ul/b" yields ".ul/b", which matches neither.
bool HasCompandedExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (path.substr(dot) == ".ul" || path.substr(dot) == ".ulaw");
}

bool ReadAudioFile(const std::string& path, bool companded, AudioInput* input, std::string* error) {
  *input = AudioInput{};
  input->name = BaseName(path);
  if (!Readable(path, error)) {
    return false;
  }
  if (!companded) {
    return ReadSoundFile(path, input, error);
  }
  std::ifstream file(path, std::ios::binary);
  input->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    *error = "read error";
    return false;
  }
  if (input->bytes.empty()) {
    *error = "contains no audio";
    return false;
  }
  // Raw bytes carry no header, so the rate is fixed here. The samples stay companded, and the flag
  // tells the consumer how to read them.
  input->companded = true;
  input->sampleRate = 8000;
  input->description = "raw companded telephone audio, taken as 8000 Hz";
  return true;
}
