// Where spectrum-view's audio comes from, one source at a time: a stream
// (a file played in real time, or standard input as it arrives) read on a
// thread of its own, or a capture device whose blocks arrive on the sound
// system's thread. Either way the blocks go into a BlockQueue, in the
// analyzer's form, for the one thread that feeds the analyzer.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "media/audio/audio_stream.h"
#include "apps/spectrum-view/block_queue.h"

class ViewSource {
 public:
  virtual ~ViewSource() = default;

  // Starts delivering into the queue, which stays open until the source
  // ends or is stopped.
  virtual void Start() = 0;
  // Stops delivering and closes the queue; returns at once even when a
  // read is still waiting for input.
  virtual void Stop() = 0;
  // While paused, no audio is taken in: a file stands still, a live
  // source's audio is let go.
  virtual void SetPaused(bool paused) = 0;

  BlockQueue& queue() { return *queue_; }
  int rate() const { return rate_; }
  // Live sources run on the real clock, files on their own audio time.
  bool live() const { return live_; }
  const std::string& description() const { return description_; }
  // What the status line says of the source beside its description (a
  // network stream's loss and jitter, say); may be called from any thread.
  virtual std::string status() const { return ""; }

 protected:
  std::shared_ptr<BlockQueue> queue_;
  int rate_ = kTelephoneRate;
  bool live_ = true;
  std::string description_;
};

// How a stream is delivered. Either way a block goes out no sooner than
// its audio's time (divided by speed) since the first: a file is played,
// not dumped. A live stream (standard input) runs on the real clock and is
// never held back when it arrives late or in bursts of up to kLiveLead
// ahead of its time: a pipe that runs ahead (a file through cat) is played
// at its audio's pace, one from a recorder goes on as it arrives.
struct StreamDelivery {
  std::size_t blockBytes = 0;  // 0: 160 samples' worth
  bool live = false;           // arrives as it is made, on the real clock; else a file on its own audio time
  double speed = 1.0;
  SDL_AudioDeviceID playback = 0;  // where a file is played too; 0: nowhere
  // A file's blocks go out a frame of this many samples at a time, at the
  // time of the block that completes it (its views change only then); 0:
  // block by block.
  std::size_t frameSamples = 0;
};

// How far ahead of its audio's time a live stream may arrive before it is
// held back, in seconds.
constexpr double kLiveLead = 0.25;

std::unique_ptr<ViewSource> StreamSource(std::unique_ptr<AudioStream> stream, const StreamDelivery& delivery);

// A capture device by name ("default": the system's own) at the telephone
// rate in 16-bit samples. Null with the reason when there is none.
std::unique_ptr<ViewSource> CaptureSource(const std::string& device, std::string* error);

// The capture devices the sound system knows.
std::vector<std::string> CaptureDeviceNames();

// Opens the default output device for 16-bit mono audio at `rate`; 0 with
// the reason when there is none.
SDL_AudioDeviceID OpenPlayback(int rate, std::string* error);
