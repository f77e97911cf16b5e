// A G.711 stream of a capture read back as the analyzer's audio, in order
// and in time, from the frames the scan noted for it or by going through
// the whole capture again.
#pragma once

#include <memory>
#include <string>

#include "media/audio/audio_stream.h"
#include "media/rtp/capture_stream.h"

#include "media/rtp/rtp_timeline.h"

// A stream's audio as its playout gave it, and what the playout did.
class RtpAudioStream : public AudioStream {
 public:
  // The timeline of what was played out: whole once the audio has ended
  // or Finish was called, empty before.
  virtual const RtpTimeline& timeline() const = 0;
};

// The audio of one G.711 stream of the capture in the stream's output
// form, at 8000 Hz, placed by RTP time (silence for missing packets and
// comfort noise), read from the file as it is consumed. Streams of a
// placed scan may be read at once from several threads, each stream from
// one.
std::unique_ptr<RtpAudioStream> CaptureAudioStream(const std::string& path, const CaptureStream& stream,
                                                   std::string* error);
