// A fuzz target for the tools' input decoding: the bytes become a file
// (in memory), opened as the tools open their inputs, as a sound file
// libsndfile knows or in a raw form, at its own rate or resampled, and read
// to the end; and the same file read as a packet capture. No input may
// crash a reader, read out of bounds, or give samples the stream did not
// promise.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/audio/audio_stream.h"
#include "media/rtp/capture_audio.h"
#include "media/rtp/capture_streams.h"
#include "tests/fuzz/memory_file.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "input_fuzzer: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  InputRequest request;
  const RawFormat formats[] = {RawFormat::None, RawFormat::S16le, RawFormat::Ulaw, RawFormat::Alaw};
  request.format = formats[in.ConsumeIntegralInRange(0, 3)];
  request.rate = in.ConsumeBool() ? 8000 : in.ConsumeIntegralInRange(1000, 96000);
  request.keepRate = in.ConsumeBool();
  const std::size_t block = in.ConsumeIntegralInRange<std::size_t>(1, 5000);
  const MemoryFile file(in.ConsumeRemainingBytes<std::uint8_t>(), "input");
  request.path = file.path();
  if (!request.path.empty()) {
    std::string error;
    const std::unique_ptr<AudioStream> stream = OpenAudioStream(request, &error);
    if (stream) {
      std::vector<std::uint8_t> bytes;
      std::uint64_t total = 0;
      // Far beyond what the bytes can hold, even resampled from 1 Hz.
      while (stream->Read(block, &bytes) && total < (std::uint64_t{1} << 28)) {
        Require(stream->companded() || bytes.size() % 2 == 0, "half a 16-bit sample");
        total += bytes.size();
      }
      Require(stream->analysedRate() > 0, "no rate");
    } else {
      Require(!error.empty(), "an input refused without a reason");
    }
    CaptureScan scan;
    if (ScanCapture(request.path, &scan, &error)) {
      for (const CaptureStream& found : scan.streams) {
        if (found.g711()) {
          const std::unique_ptr<AudioStream> audio = CaptureAudioStream(request.path, found, &error);
          std::vector<std::uint8_t> bytes;
          while (audio && audio->Read(block, &bytes)) {
          }
        }
      }
    }
  }
  return 0;
}
