#include "apps/view/view_source.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "spectrum_analyzer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Blocks a queue holds: about five seconds of 160-sample blocks.
constexpr std::size_t kQueueBlocks = 256;
// How often a paused or stopping reader looks again.
constexpr auto kPoll = std::chrono::milliseconds(10);
// How long Stop waits for a reader before leaving it to finish alone.
constexpr auto kStopWait = std::chrono::milliseconds(300);

// The 16-bit samples a block stands for, for playback.
std::vector<std::uint8_t> AsLinear(const std::vector<std::uint8_t>& block, bool companded) {
  if (!companded) {
    return block;
  }
  std::vector<std::uint8_t> linear;
  linear.reserve(block.size() * 2);
  for (const std::uint8_t byte : block) {
    const auto bits = static_cast<std::uint16_t>(ExpandCompandedSpectrumAnalyzerSample(byte));
    linear.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    linear.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return linear;
}

// What the reading thread shares with its owner; it outlives the owner
// when a read of standard input is still waiting at the end.
struct StreamShared {
  std::unique_ptr<AudioStream> stream;
  std::shared_ptr<BlockQueue> queue;
  StreamDelivery delivery;
  std::atomic<bool> stop{false};
  std::atomic<bool> paused{false};
};

// Waits until a block may go out: `delivered` seconds of audio have gone
// out since `origin`. A live stream that fell behind its time goes on from
// now instead of catching up in a burst.
// Sleeps until `until`, or until the reader is told to stop, looking every
// kPoll: a large block's time may be a minute long.
void SleepUntil(Clock::time_point until, const std::atomic<bool>& stop) {
  while (!stop.load() && Clock::now() < until) {
    std::this_thread::sleep_until(std::min(until, Clock::now() + kPoll));
  }
}

void WaitForItsTime(const StreamDelivery& delivery, double delivered, Clock::time_point* origin,
                    const std::atomic<bool>& stop) {
  const auto due = *origin + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(delivered / delivery.speed));
  if (!delivery.live) {
    SleepUntil(due, stop);
    return;
  }
  const Clock::time_point now = Clock::now();
  const auto lead = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kLiveLead));
  if (now > due) {
    *origin += now - due;
  } else if (due - now > lead) {
    SleepUntil(due - lead, stop);
  }
}

// Reads the stream block by block, each going out at its time (above).
// While paused a file stands still, and a live stream's audio goes by at
// its pace, unshown.
void ReadStream(const std::shared_ptr<StreamShared>& shared) {
  AudioStream& stream = *shared->stream;
  const StreamDelivery& delivery = shared->delivery;
  const bool companded = stream.companded();
  const std::size_t sampleBytes = companded ? 1 : 2;
  const std::size_t blockBytes = delivery.blockBytes > 0 ? delivery.blockBytes : 160 * sampleBytes;
  std::vector<std::uint8_t> read;
  std::vector<std::uint8_t> pending;
  Clock::time_point origin = Clock::now();
  double delivered = 0.0;  // seconds of audio
  bool more = true;
  while (!shared->stop.load() && (more || !pending.empty())) {
    if (more && pending.size() < blockBytes) {
      more = stream.Read(blockBytes / sampleBytes, &read);
      if (!more && !stream.error().empty()) {
        shared->queue->Close(stream.error());
        return;
      }
      pending.insert(pending.end(), read.begin(), read.end());
      continue;
    }
    if (shared->paused.load() && !delivery.live) {
      const Clock::time_point pausedAt = Clock::now();
      while (shared->paused.load() && !shared->stop.load()) {
        std::this_thread::sleep_for(kPoll);
      }
      origin += Clock::now() - pausedAt;
      continue;
    }
    const std::size_t size = std::min(blockBytes, pending.size());
    std::vector<std::uint8_t> block(pending.begin(), pending.begin() + static_cast<long>(size));
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(size));
    WaitForItsTime(delivery, delivered, &origin, shared->stop);
    if (shared->stop.load()) {
      return;
    }
    delivered += static_cast<double>(size / sampleBytes) / stream.analysedRate();
    if (delivery.live && shared->paused.load()) {
      continue;  // live audio goes by while paused
    }
    if (delivery.playback != 0) {
      const std::vector<std::uint8_t> linear = AsLinear(block, companded);
      SDL_QueueAudio(delivery.playback, linear.data(), static_cast<Uint32>(linear.size()));
    }
    if (!shared->queue->Push(AudioBlock{std::move(block), companded}, true)) {
      return;
    }
  }
  const std::string warning = stream.warning();
  shared->queue->Close(warning.empty() ? "" : "warning: " + warning);
}

class StreamViewSource : public ViewSource {
 public:
  StreamViewSource(std::unique_ptr<AudioStream> stream, const StreamDelivery& delivery)
      : shared_(std::make_shared<StreamShared>()) {
    rate_ = stream->analysedRate();
    live_ = delivery.live;
    description_ = stream->description();
    queue_ = std::make_shared<BlockQueue>(kQueueBlocks);
    shared_->stream = std::move(stream);
    shared_->queue = queue_;
    shared_->delivery = delivery;
  }
  ~StreamViewSource() override { Stop(); }

  void Start() override {
    std::packaged_task<void()> task([shared = shared_] { ReadStream(shared); });
    finished_ = task.get_future();
    reader_ = std::thread(std::move(task));
  }

  void Stop() override {
    shared_->stop.store(true);
    queue_->Close();
    if (!reader_.joinable()) {
      return;
    }
    // A read of standard input may wait for bytes that never come: such a
    // reader is left to end with the process.
    if (finished_.wait_for(kStopWait) == std::future_status::ready) {
      reader_.join();
    } else {
      reader_.detach();
    }
    if (shared_->delivery.playback != 0) {
      SDL_ClearQueuedAudio(shared_->delivery.playback);
    }
  }

  void SetPaused(bool paused) override {
    shared_->paused.store(paused);
    if (shared_->delivery.playback != 0) {
      SDL_PauseAudioDevice(shared_->delivery.playback, paused ? 1 : 0);
    }
  }

 private:
  std::shared_ptr<StreamShared> shared_;
  std::thread reader_;
  std::future<void> finished_;
};

class CaptureViewSource : public ViewSource {
 public:
  CaptureViewSource() {
    rate_ = kTelephoneRate;
    live_ = true;
    queue_ = std::make_shared<BlockQueue>(kQueueBlocks);
  }
  ~CaptureViewSource() override { Stop(); }

  bool Open(const std::string& name, std::string* error) {
    SDL_AudioSpec wanted{};
    wanted.freq = kTelephoneRate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = 256;
    wanted.callback = &CaptureViewSource::Captured;
    wanted.userdata = queue_.get();
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(name == "default" ? nullptr : name.c_str(), 1, &wanted, &got, 0);
    if (device_ == 0) {
      *error = "cannot open capture device '" + name + "': " + SDL_GetError();
      return false;
    }
    description_ = "capture device " + name;
    return true;
  }

  void Start() override { SDL_PauseAudioDevice(device_, 0); }

  void Stop() override {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);  // waits for a callback that runs
      device_ = 0;
    }
    queue_->Close();
  }

  void SetPaused(bool paused) override {
    if (device_ != 0) {
      SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
  }

 private:
  // On the sound system's thread: hands the block on, dropping the oldest
  // rather than waiting when the feeder is behind.
  static void SDLCALL Captured(void* queue, Uint8* bytes, int length) {
    static_cast<BlockQueue*>(queue)->Push(AudioBlock{std::vector<std::uint8_t>(bytes, bytes + length), false}, false);
  }

  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<ViewSource> StreamSource(std::unique_ptr<AudioStream> stream, const StreamDelivery& delivery) {
  return std::make_unique<StreamViewSource>(std::move(stream), delivery);
}

std::vector<std::string> CaptureDeviceNames() {
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) {
      names.emplace_back(name);
    }
  }
  return names;
}

std::unique_ptr<ViewSource> CaptureSource(const std::string& device, std::string* error) {
  const std::vector<std::string> names = CaptureDeviceNames();
  if (names.empty()) {
    *error = "no capture device";
    return nullptr;
  }
  if (device != "default" && std::find(names.begin(), names.end(), device) == names.end()) {
    *error = "no capture device named '" + device + "' (see --list-devices)";
    return nullptr;
  }
  auto source = std::make_unique<CaptureViewSource>();
  if (!source->Open(device, error)) {
    return nullptr;
  }
  return source;
}

SDL_AudioDeviceID OpenPlayback(int rate, std::string* error) {
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 1;
  wanted.samples = 512;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    *error = SDL_GetError();
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}
