// The audio of an item's call, a stream for each leg: a capture's legs
// each from its RTP stream (a leg that sent nothing has none), a file's
// channels (two of a stereo file unless --mix), or the built-in signal,
// each the stretch --start and --duration ask for. A file's legs are
// made here, when its channels are known.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/spectrum-render/render_item.h"
#include "apps/spectrum-render/render_options.h"
#include "media/audio/audio_stream.h"
#include "media/call/call.h"
#include "media/rtp/capture_audio.h"

class CallAudio {
 public:
  // Opens the item's audio into *call, its legs stretched as the options
  // ask; false with a one-line reason when a stream cannot be opened.
  bool Open(const RenderItem& item, const RenderOptions& options, Call* call, std::string* error);

  // A leg of audio the caller keeps, in *call.
  void Add(AudioStream* audio, Call* call);

  // The leg's audio; null when it has none.
  AudioStream* Of(std::size_t leg) const { return legs_[leg].audio; }
  // The stream of the first leg that has audio; null when no leg has.
  const AudioStream* First() const;
  std::size_t legs() const { return legs_.size(); }

  // Once every leg's audio is read: each stream finished, and each RTP
  // leg given the timeline of its playout, fitted to the stretch read.
  void Finish(Call* call);

 private:
  struct LegStreams {
    AudioStream* audio = nullptr;
    const RtpAudioStream* rtp = nullptr;  // an RTP leg's stream, under the stretch taken of it
  };

  bool OpenCapture(const std::string& path, Call* call, std::string* error);
  void OpenFile(const RenderItem& item, const RenderOptions& options, Call* call, std::string* error);

  AudioStreams streams_;
  std::vector<LegStreams> legs_;
};
