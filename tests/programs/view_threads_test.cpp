// spectrum-view's feed and render loop without a display: a source's
// thread delivering blocks, the one feeder thread calling into the
// analyzer, and the test's own thread as the UI, copying the views under
// the window system's lock, and in the second case filling and resizing
// the windows too. Built under ThreadSanitizer by the test run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/signals.h"
#include "apps/common/frame_clock.h"
#include "apps/spectrum-view/live_clock.h"
#include "apps/spectrum-view/painted_frames.h"
#include "apps/spectrum-view/view_feeder.h"
#include "apps/spectrum-view/view_source.h"
#include "apps/spectrum-view/view_window.h"

namespace {

using testing_support::kFrame;

// The longest any feeding here may take, on however busy a machine.
constexpr std::chrono::seconds kBound{60};

// A bound on a loop that waits for another thread: passed() once the
// bound is over, so a feeding that never ends fails the test, not hangs it.
class Deadline {
 public:
  Deadline() : until_(std::chrono::steady_clock::now() + kBound) {}
  bool passed() const { return std::chrono::steady_clock::now() >= until_; }

 private:
  const std::chrono::steady_clock::time_point until_;
};

// Sets the process-wide counter to the clock for the test, and the real
// counter back after it: the analyzers here come from the fixed create
// call, which have no tick source of their own.
class ClockInstalled {
 public:
  explicit ClockInstalled(FrameClock* clock) { SetTickCountSource(FrameClock::Read, clock); }
  ~ClockInstalled() { SetTickCountSource(nullptr, nullptr); }
  ClockInstalled(const ClockInstalled&) = delete;
  ClockInstalled& operator=(const ClockInstalled&) = delete;
};

// Three seconds of a tone that wanders, with noise, as 16-bit bytes.
std::vector<std::uint8_t> Audio() {
  std::vector<std::int16_t> samples = testing_support::Noise(24000, 7);
  for (int i = 0; i < 24000; ++i) {
    const double tone = 9000.0 * std::sin(2 * M_PI * (300.0 + i / 10.0) * i / 8000.0);
    samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(tone + samples[static_cast<std::size_t>(i)] / 8);
  }
  return testing_support::LittleEndianBytes(samples);
}

struct Views {
  SurfaceWindowHandle spectrum = CreateSurfaceWindow(200, 100);
  SurfaceWindowHandle level = CreateSurfaceWindow(200, 60);
  SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzer(1, spectrum, level);
  ~Views() {
    DestroySpectrumAnalyzer(analyzer);
    DestroySurfaceWindow(spectrum);
    DestroySurfaceWindow(level);
  }
};

// The views after feeding the audio on this thread alone, in the blocks
// the source delivers, on its audio time.
std::vector<ViewFrame> FedAlone(const std::vector<std::uint8_t>& audio) {
  Views views;
  FrameClock clock{kFrame, 8000.0};
  const ClockInstalled installed(&clock);
  for (std::size_t at = 0; at < audio.size(); at += 320) {
    UpdateSpectrumAnalyzer(views.analyzer, audio.data() + at, static_cast<std::int32_t>(std::min<std::size_t>(320, audio.size() - at)), 0);
  }
  std::vector<ViewFrame> frames(2);
  CopyView(views.spectrum, &frames[0]);
  CopyView(views.level, &frames[1]);
  return frames;
}

class FeedingOnItsOwnThread : public testing::TestWithParam<std::size_t> {};

// A file's stream at 64 times its speed, on its audio time, delivered
// block by block or a frame at a time, while the UI takes the views after
// each painted frame from the feeder (which waits for it, so every take is
// made mid-feed however the threads are scheduled) and copies the windows
// as fast as it can: every frame is fed and every painted one handed
// over, and the views end exactly as when fed on one thread.
TEST_P(FeedingOnItsOwnThread, WhileTheUiCopiesChangesNothing) {
  const std::vector<std::uint8_t> audio = Audio();
  const std::uint64_t frames = audio.size() / 2 / kFrame;
  Views views;
  FrameClock clock{kFrame, 8000.0};
  const ClockInstalled installed(&clock);
  StreamDelivery delivery;
  delivery.speed = 64;
  delivery.frameSamples = GetParam();
  std::unique_ptr<ViewSource> source =
      StreamSource(MemoryAudioStream(audio, false, 8000, "tone"), delivery);
  PaintedFrames painted(views.spectrum, views.level, 1);
  Feeder feeder(views.analyzer, &source->queue(), kFrame, &painted);
  feeder.Start();
  source->Start();
  ViewFrame spectrum;
  ViewFrame level;
  std::uint64_t taken = 0;
  PaintedFrame frame;
  const Deadline deadline;
  for (bool ended = false; !ended;) {
    ASSERT_FALSE(deadline.passed()) << "the feeding ended";
    ended = feeder.status().ended;
    while (painted.Take(&frame)) {
      EXPECT_EQ(++taken, frame.number) << "painted frames in order, none left out";
      ASSERT_EQ(frame.spectrum.pixels.size(), static_cast<std::size_t>(frame.spectrum.width) * frame.spectrum.height);
    }
    ASSERT_TRUE(CopyView(views.spectrum, &spectrum));
    ASSERT_TRUE(CopyView(views.level, &level));
    ASSERT_EQ(spectrum.pixels.size(), static_cast<std::size_t>(spectrum.width) * spectrum.height);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  source->Stop();
  feeder.Stop();
  EXPECT_EQ(frames, feeder.status().framesAnalysed);
  EXPECT_EQ(feeder.status().framesPainted, taken);
  EXPECT_GT(taken, 10u);
  const std::vector<ViewFrame> alone = FedAlone(audio);
  CopyView(views.spectrum, &spectrum);
  CopyView(views.level, &level);
  EXPECT_TRUE(alone[0].pixels == spectrum.pixels);
  EXPECT_TRUE(alone[1].pixels == level.pixels);
  EXPECT_TRUE(alone[0].pixels == frame.spectrum.pixels) << "the last frame handed over is the views at the end";
}

INSTANTIATE_TEST_SUITE_P(Deliveries, FeedingOnItsOwnThread, testing::Values(0, kFrame),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                           return std::string(param.param == 0 ? "BlockByBlock" : "FrameAtATime");
                         });

// 16-bit blocks of 160 samples, from `first` on, numbered in their bytes.
AudioBlock Block(int first) {
  AudioBlock block;
  for (int i = 0; i < 160; ++i) {
    block.bytes.push_back(static_cast<std::uint8_t>(first + i));
    block.bytes.push_back(0);
  }
  return block;
}

// A TakeAll on a thread of its own, which the test waits for with a
// generous bound; a take still waiting then is let go through its stop.
class Taking {
 public:
  Taking(BlockQueue& queue, std::size_t samples)
      : queue_(queue), done_(std::async(std::launch::async, [this, samples] {
          return queue_.TakeAll(&blocks_, samples, stop_);
        })) {}
  ~Taking() {
    if (done_.valid()) {
      Ended();
    }
  }
  // Whether the take returned by itself, and what it returned.
  bool Ended(bool* took = nullptr) {
    const bool ended = done_.wait_for(kBound) == std::future_status::ready;
    if (!ended) {
      stop_.store(true);
      queue_.Wake();
    }
    const bool result = done_.get();
    if (took != nullptr) {
      *took = result;
    }
    return ended;
  }
  const std::deque<AudioBlock>& blocks() const { return blocks_; }

 private:
  BlockQueue& queue_;
  std::atomic<bool> stop_{false};
  std::deque<AudioBlock> blocks_;
  std::future<bool> done_;
};

// The feeder's takes: every block queued once a frame's worth is there; a
// full queue is taken whatever was asked (its writer waits for room, so
// waiting on would never end); a closed queue is taken as it is and then
// reads as ended; a take told to stop returns with nothing.
TEST(ViewThreads, TakesAreAFramesWorthOrAllThereIsAtTheEnd) {
  BlockQueue queue(4);
  for (const int first : {0, 160, 64}) {
    queue.Push(Block(first), true);
  }
  {
    Taking take(queue, 400);
    bool took = false;
    ASSERT_TRUE(take.Ended(&took));
    EXPECT_TRUE(took);
    ASSERT_EQ(3u, take.blocks().size()) << "480 samples queued for 400 asked: all of them";
    EXPECT_EQ(160, take.blocks()[1].bytes[0]) << "in order";
  }
  for (int i = 0; i < 4; ++i) {
    queue.Push(Block(i), true);
  }
  {
    Taking take(queue, 100000);
    bool took = false;
    ASSERT_TRUE(take.Ended(&took)) << "a full queue is taken";
    EXPECT_TRUE(took);
    EXPECT_EQ(4u, take.blocks().size());
  }
  queue.Push(Block(7), true);
  queue.Close();
  {
    Taking take(queue, 100000);
    bool took = false;
    ASSERT_TRUE(take.Ended(&took)) << "a closed queue is taken";
    EXPECT_TRUE(took);
    EXPECT_EQ(1u, take.blocks().size());
  }
  EXPECT_TRUE(queue.ended());
  Taking last(queue, 1);
  bool took = true;
  ASSERT_TRUE(last.Ended(&took));
  EXPECT_FALSE(took) << "closed and empty: nothing";

  BlockQueue open(16);
  std::atomic<bool> stop{true};
  std::deque<AudioBlock> blocks;
  EXPECT_FALSE(open.TakeAll(&blocks, 1, stop)) << "told to stop: nothing";
}

// Blocks pushed one at a time, 8-bit and 16-bit: a take before the end
// never holds fewer samples than it asked for (a byte of 16-bit audio is
// half a sample), and the takes together hold every block in order.
TEST(ViewThreads, ATakeBeforeTheEndHoldsTheSamplesAskedFor) {
  for (const bool companded : {false, true}) {
    BlockQueue queue(64);
    std::thread writer([&] {
      for (int i = 0; i < 40; ++i) {
        AudioBlock block = Block(i);
        if (companded) {
          block.bytes.resize(160);
        }
        block.companded = companded;
        block.bytes[0] = static_cast<std::uint8_t>(i);
        queue.Push(std::move(block), true);
      }
      queue.Close();
    });
    std::atomic<bool> stop{false};
    std::deque<AudioBlock> blocks;
    std::vector<std::size_t> samples;
    std::vector<int> order;
    while (queue.TakeAll(&blocks, 500, stop)) {
      std::size_t taken = 0;
      for (const AudioBlock& block : blocks) {
        taken += block.bytes.size() / (companded ? 1 : 2);
        order.push_back(block.bytes[0]);
      }
      samples.push_back(taken);
    }
    writer.join();
    ASSERT_FALSE(samples.empty());
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
      EXPECT_GE(samples[i], 500u) << (companded ? "8-bit" : "16-bit") << ", take " << i;
    }
    ASSERT_EQ(40u, order.size());
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(i, order[static_cast<std::size_t>(i)]);
    }
  }
}

// The feeder tells of every frame analysed, in order, each once, with the
// status already saying so, and once more when the feeding ended: what
// wakes the viewer's window to draw, and to quit at the end.
TEST(ViewThreads, TheFeederTellsOfEveryFrameAndOfTheEnd) {
  const std::vector<std::uint8_t> audio = Audio();
  Views views;
  FrameClock clock{kFrame, 8000.0};
  const ClockInstalled installed(&clock);
  BlockQueue queue(1024);
  for (std::size_t at = 0; at < audio.size(); at += 320) {
    queue.Push(AudioBlock{std::vector<std::uint8_t>(audio.begin() + static_cast<long>(at),
                                                    audio.begin() + static_cast<long>(std::min(audio.size(), at + 320))),
                          false},
               true);
  }
  queue.Close();
  Feeder feeder(views.analyzer, &queue, kFrame);
  std::vector<FeedStatus> told;  // on the feeder's thread only, read after Stop
  feeder.OnChange([&] { told.push_back(feeder.status()); });
  feeder.Start();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return feeder.status().ended; }, kBound));
  feeder.Stop();
  const std::uint64_t frames = audio.size() / 2 / kFrame;
  ASSERT_EQ(frames + 1, told.size());
  for (std::uint64_t i = 0; i < frames; ++i) {
    EXPECT_EQ(i + 1, told[i].framesAnalysed);
    EXPECT_FALSE(told[i].ended);
  }
  EXPECT_TRUE(told.back().ended);
  EXPECT_EQ(frames, told.back().framesAnalysed);
}

// A live source on the real clock: blocks pushed from a callback thread
// that never waits, the feeder, and a UI that copies, fills and resizes
// the windows between the analyzer's paints, and pauses the source.
TEST(ViewThreads, ALiveSourceWithAUiThatFillsAndResizes) {
  const std::vector<std::uint8_t> audio = Audio();
  Views views;
  StreamDelivery delivery;
  delivery.speed = 16;  // on the real clock, as a live source runs
  std::unique_ptr<ViewSource> source = StreamSource(MemoryAudioStream(audio, false, 8000, "live"), delivery);
  BlockQueue captured(64);
  Feeder pipeFeeder(views.analyzer, &source->queue(), kFrame);
  std::atomic<bool> stop{false};
  std::thread callback([&] {
    // As the sound system's capture callback: pushes without waiting.
    for (std::size_t at = 0; at < audio.size() && !stop.load(); at += 512) {
      captured.Push(AudioBlock{std::vector<std::uint8_t>(audio.begin() + static_cast<long>(at),
                                                         audio.begin() + static_cast<long>(std::min(audio.size(), at + 512))),
                               false},
                    false);
    }
    captured.Close();
  });
  pipeFeeder.Start();
  source->Start();
  ViewFrame frame;
  const Deadline deadline;
  for (int round = 0; !pipeFeeder.status().ended && !deadline.passed(); ++round) {
    EXPECT_TRUE(CopyView(views.spectrum, &frame));
    EXPECT_EQ(frame.pixels.size(), static_cast<std::size_t>(frame.width) * frame.height);
    FillSurfaceWindow(views.level, 0x123456);
    ResizeSurfaceWindow(views.spectrum, 200 + round % 7, 100 + round % 5);
    source->SetPaused(round >= 30 && round < 40);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(pipeFeeder.status().ended) << "the pipe's feeding ended";
  source->SetPaused(false);
  source->Stop();
  pipeFeeder.Stop();
  // The callback's blocks, fed by a second feeder once the first is done
  // (one feeder at a time calls into the analyzer).
  Feeder captureFeeder(views.analyzer, &captured, kFrame);
  captureFeeder.Start();
  while (!captureFeeder.status().ended && !deadline.passed()) {
    EXPECT_TRUE(CopyView(views.level, &frame));
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_TRUE(captureFeeder.status().ended) << "the callback's feeding ended";
  captureFeeder.Stop();
  stop.store(true);
  callback.join();
  EXPECT_GT(pipeFeeder.status().framesAnalysed, 0u);
  EXPECT_GT(captureFeeder.status().framesAnalysed, 0u);
}

// The live clock's ticks for frames ending at these times on the real
// clock: the real time while frames come at least a millisecond apart, one
// tick on from the last while they come faster (a backlog fed at once),
// and the real time again once it has caught up, across the 32-bit wrap
// too; the tick the analyzer reads is the real clock's.
TEST(LiveClock, EachFrameHasATickOfItsOwn) {
  struct Step {
    std::uint32_t now;
    std::uint32_t tick;
  };
  const std::vector<std::vector<Step>> runs{
      {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {64, 64}, {64, 65}, {66, 66}, {65, 67}, {200, 200}},
      {{0xFFFFFFFE, 0xFFFFFFFE}, {0xFFFFFFFE, 0xFFFFFFFF}, {0xFFFFFFFF, 0}, {0, 1}, {5, 5}}};
  for (const std::vector<Step>& steps : runs) {
    LiveClock clock;
    for (const Step& step : steps) {
      EXPECT_EQ(step.tick, clock.Next(step.now)) << "at " << step.now;
    }
  }
  LiveClock fresh;
  const std::uint32_t before = LiveClock::Now();
  const std::uint32_t tick = LiveClock::Read(&fresh);
  const std::uint32_t after = LiveClock::Now();
  EXPECT_LE(static_cast<std::int32_t>(before - tick), 0) << "the analyzer's first tick is the real time";
  EXPECT_LE(static_cast<std::int32_t>(tick - after), 0);
}

// A backlog of three seconds of audio, queued before the feeder starts
// and fed at once by it to an analyzer on the live clock: every frame from
// the tenth on is painted (on the bare millisecond counter the frames
// fed within one millisecond would be drawn as one).
TEST(LiveClock, ABacklogFedAtOnceIsPaintedFrameByFrame) {
  const std::vector<std::uint8_t> audio = Audio();
  const SurfaceWindowHandle spectrum = CreateSurfaceWindow(200, 100);
  const SurfaceWindowHandle level = CreateSurfaceWindow(200, 60);
  SpectrumAnalyzerSettings defaults{};
  ASSERT_EQ(SPECTRUM_ANALYZER_OK, GetDefaultSpectrumAnalyzerSettings(&defaults));
  defaults.frameLength = kFrame;
  LiveClock clock;
  const SpectrumAnalyzerSettings settings = OnLiveClock(defaults, &clock);
  SpectrumAnalyzer* analyzer = CreateSpectrumAnalyzerWithSettings(&settings, spectrum, level, nullptr);
  ASSERT_NE(nullptr, analyzer);
  BlockQueue queue(1024);
  for (std::size_t at = 0; at < audio.size(); at += 320) {
    queue.Push(AudioBlock{std::vector<std::uint8_t>(audio.begin() + static_cast<long>(at),
                                                    audio.begin() + static_cast<long>(std::min(audio.size(), at + 320))),
                          false},
               true);
  }
  queue.Close();
  Feeder feeder(analyzer, &queue, kFrame);
  feeder.Start();
  const bool ended = testing_support::WaitUntil([&] { return feeder.status().ended; }, kBound);
  feeder.Stop();
  EXPECT_TRUE(ended);
  const std::uint64_t frames = audio.size() / 2 / kFrame;
  EXPECT_EQ(frames, feeder.status().framesAnalysed);
  EXPECT_EQ(frames - 9, feeder.status().framesPainted) << "every frame from the tenth on";
  DestroySpectrumAnalyzer(analyzer);
  DestroySurfaceWindow(spectrum);
  DestroySurfaceWindow(level);
}

}  // namespace
