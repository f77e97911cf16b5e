#include "apps/spectrum-view/view_source.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "spectrum_analyzer.h"
#include "media/audio/g711.h"

namespace {

using Clock = std::chrono::steady_clock;

// Blocks a queue holds: about five seconds of 160-sample blocks.
constexpr std::size_t kQueueBlocks = 256;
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
    const auto bits = static_cast<std::uint16_t>(ExpandMuLaw(byte));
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
  // Wakes the reader from its waits (a block's time, a pause) when told to
  // stop or to go on.
  std::mutex mutex;
  std::condition_variable told;

  void Set(std::atomic<bool>& flag, bool value) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      flag.store(value);
    }
    told.notify_all();
  }
  // Sleeps until `until`, or until told to stop.
  void SleepUntil(Clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex);
    told.wait_until(lock, until, [this] { return stop.load(); });
  }
  // Waits while paused and not told to stop.
  void WaitWhilePaused() {
    std::unique_lock<std::mutex> lock(mutex);
    told.wait(lock, [this] { return stop.load() || !paused.load(); });
  }
};

// Waits until a block may go out: `delivered` seconds of audio have gone
// out since `origin`. A live stream that fell behind its time goes on from
// now instead of catching up in a burst.
void WaitForItsTime(StreamShared& shared, double delivered, Clock::time_point* origin) {
  const StreamDelivery& delivery = shared.delivery;
  const auto due = *origin + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(delivered / delivery.speed));
  if (!delivery.live) {
    shared.SleepUntil(due);
    return;
  }
  const Clock::time_point now = Clock::now();
  const auto lead = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kLiveLead));
  if (now > due) {
    *origin += now - due;
  } else if (due - now > lead) {
    shared.SleepUntil(due - lead);
  }
}

// Reads the stream block by block, each going out at its time (above).
// While paused a file stands still, and a live stream's audio goes by at
// its pace, unshown. A file delivered a frame at a time holds the blocks
// before the one that completes a frame (queuing their sound as they are
// read) and hands them on with it at its time: each frame reaches the
// analyzer when it would block by block, and the reader and the feeder
// wake once a frame instead of once a block.
class StreamReader {
 public:
  explicit StreamReader(StreamShared& shared)
      : shared_(shared), stream_(*shared.stream), delivery_(shared.delivery), companded_(stream_.companded()),
        sampleBytes_(companded_ ? 1 : 2),
        blockBytes_(delivery_.blockBytes > 0 ? delivery_.blockBytes : 160 * sampleBytes_),
        frameSamples_(delivery_.live ? 0 : delivery_.frameSamples) {}

  void Run() {
    origin_ = Clock::now();
    std::vector<std::uint8_t> block;
    while (!shared_.stop.load() && Next(&block)) {
      if (!Deliver(std::move(block))) {
        return;  // stopped, or the queue closed
      }
    }
    const std::string error = stream_.error();
    if (!error.empty()) {
      HandOnHeld();
      shared_.queue->Close(error);
      return;
    }
    if (shared_.stop.load() || !Release()) {
      return;
    }
    const std::string warning = stream_.warning();
    shared_.queue->Close(warning.empty() ? "" : "warning: " + warning);
  }

 private:
  // The next block, read as needed; false at the stream's end or on an
  // error (which the stream then tells).
  bool Next(std::vector<std::uint8_t>* block) {
    while (more_ && pending_.size() < blockBytes_) {
      more_ = stream_.Read(blockBytes_ / sampleBytes_, &read_);
      if (!more_ && !stream_.error().empty()) {
        return false;
      }
      pending_.insert(pending_.end(), read_.begin(), read_.end());
    }
    if (pending_.empty()) {
      return false;
    }
    const auto size = static_cast<long>(std::min(blockBytes_, pending_.size()));
    block->assign(pending_.begin(), pending_.begin() + size);
    pending_.erase(pending_.begin(), pending_.begin() + size);
    return true;
  }

  // False when stopped or the queue closed.
  bool Deliver(std::vector<std::uint8_t> block) {
    if (!delivery_.live && shared_.paused.load()) {
      const Clock::time_point pausedAt = Clock::now();
      shared_.WaitWhilePaused();
      origin_ += Clock::now() - pausedAt;
      if (shared_.stop.load()) {
        return false;
      }
    }
    const double start = delivered_;
    const std::size_t samples = block.size() / sampleBytes_;
    delivered_ += static_cast<double>(samples) / stream_.analysedRate();
    if (frameSamples_ > 0) {
      return Hold(std::move(block), start, samples);
    }
    WaitForItsTime(shared_, start, &origin_);
    if (shared_.stop.load()) {
      return false;
    }
    if (delivery_.live && shared_.paused.load()) {
      return true;  // live audio goes by while paused
    }
    Play(block);
    return shared_.queue->Push(AudioBlock{std::move(block), companded_}, true);
  }

  // Keeps a file's block, which begins `start` seconds in, until the block
  // that completes a frame; that one releases them all.
  bool Hold(std::vector<std::uint8_t> block, double start, std::size_t samples) {
    Play(block);  // ahead of its time by less than a frame
    const bool completes = (taken_ + samples) / frameSamples_ > taken_ / frameSamples_;
    taken_ += samples;
    held_.push_back(AudioBlock{std::move(block), companded_});
    heldStart_ = start;
    return !completes || Release();
  }

  // Waits for the time of the last block held, then hands every held block
  // on; false when stopped or the queue closed.
  bool Release() {
    if (held_.empty()) {
      return true;
    }
    WaitForItsTime(shared_, heldStart_, &origin_);
    return !shared_.stop.load() && HandOnHeld();
  }

  bool HandOnHeld() {
    for (; !held_.empty(); held_.pop_front()) {
      if (!shared_.queue->Push(std::move(held_.front()), true)) {
        return false;
      }
    }
    return true;
  }

  void Play(const std::vector<std::uint8_t>& block) const {
    if (delivery_.playback != 0) {
      const std::vector<std::uint8_t> linear = AsLinear(block, companded_);
      SDL_QueueAudio(delivery_.playback, linear.data(), static_cast<Uint32>(linear.size()));
    }
  }

  StreamShared& shared_;
  AudioStream& stream_;
  const StreamDelivery& delivery_;
  const bool companded_;
  const std::size_t sampleBytes_;
  const std::size_t blockBytes_;
  const std::size_t frameSamples_;  // 0: block by block
  std::vector<std::uint8_t> read_;
  std::vector<std::uint8_t> pending_;  // read, not yet in a block
  bool more_ = true;
  Clock::time_point origin_;
  double delivered_ = 0.0;  // seconds of audio
  std::uint64_t taken_ = 0;  // samples in blocks so far
  std::deque<AudioBlock> held_;
  double heldStart_ = 0.0;  // where the last block held begins, in seconds
};

void ReadStream(const std::shared_ptr<StreamShared>& shared) { StreamReader(*shared).Run(); }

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
    shared_->Set(shared_->stop, true);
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
    shared_->Set(shared_->paused, paused);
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
