#include "media/audio/audio_codec.h"

std::int32_t CodecLargestSample(AudioCodec codec) {
  switch (codec) {
    case AudioCodec::MuLaw:
    case AudioCodec::Mixed:
      return 32124;
    case AudioCodec::ALaw:
      return 32256;
    case AudioCodec::Linear16:
      break;
  }
  return 32767;
}

std::int32_t CodecSilenceSample(AudioCodec codec) {
  return codec == AudioCodec::ALaw || codec == AudioCodec::Mixed ? 8 : 0;
}
