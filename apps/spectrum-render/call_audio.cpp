/*
 * Fills two lists in step: call->legs describes the legs and legs_ holds their audio, so index i
 * means the same leg in both. Open takes a capture's legs from the item's call, or makes legs from
 * a file's channels. The opened streams are owned by streams_, while legs_ only points at them.
 * The timelines are filled in by Finish, which must get the same call, after the audio has been
 * read.
 */
#include "apps/spectrum-render/call_audio.h"

#include <algorithm>

#include "media/audio/audio_excerpt.h"

bool CallAudio::OpenCapture(const std::string& path, Call* call, std::string* error) {
  for (const Leg& leg : call->legs) {
    // Added before the test below, so a leg without audio still takes its place. With a silent leg
    // 0 and a G.711 leg 1, legs_ has two entries, streams_ has one, and First returns leg 1's
    // audio.
    LegStreams& opened = legs_.emplace_back();
    if (!leg.g711()) {
      continue;  // it sent nothing, or nothing the report can play
    }
    std::unique_ptr<RtpAudioStream> audio = CaptureAudioStream(path, *leg.stream, error);
    if (!audio) {
      return false;
    }
    // Taken before the move below, which leaves audio null.
    opened.rtp = audio.get();
    streams_.push_back(AudioExcerpt(std::move(audio), leg.skipped, leg.kept));
    opened.audio = streams_.back().get();
  }
  return true;
}

void CallAudio::OpenFile(const RenderItem& item, const RenderOptions& options, Call* call, std::string* error) {
  if (item.demo) {
    streams_.push_back(MemoryAudioStream(item.demoBytes, item.demoCompanded, kTelephoneRate, item.demoDescription));
  } else if (options.mix) {
    std::unique_ptr<AudioStream> stream = OpenAudioStream(item.request, error);
    if (stream) {
      streams_.push_back(std::move(stream));
    }
  } else {
    streams_ = OpenAudioLegs(item.request, error);
  }
  static const char* const kChannels[] = {"left", "right"};
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    Leg leg;
    leg.side = static_cast<int>(i);
    // kChannels has two names, so it is indexed only when there are exactly two streams; otherwise
    // the legs go unnamed.
    leg.name = streams_.size() == 2 ? kChannels[i] : "";
    call->legs.push_back(leg);
  }
  *call = StretchOf(std::move(*call), options.start, options.duration);
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (!item.demo) {
      const Leg& leg = call->legs[i];
      streams_[i] = AudioExcerpt(std::move(streams_[i]), leg.skipped, leg.kept);
    }
    // Taken after the excerpt has replaced the stream, so that readers get the cut audio.
    legs_.emplace_back().audio = streams_[i].get();
  }
}

bool CallAudio::Open(const RenderItem& item, const RenderOptions& options, Call* call, std::string* error) {
  if (item.call) {
    *call = StretchOf(*item.call, options.start, options.duration);
    return OpenCapture(item.path, call, error);
  }
  *call = Call{};
  OpenFile(item, options, call, error);
  return !legs_.empty();
}

void CallAudio::Add(AudioStream* audio, Call* call) {
  call->legs.emplace_back();
  // Not put into streams_, so the caller must keep the stream alive while this object is used.
  legs_.emplace_back().audio = audio;
}

const AudioStream* CallAudio::First() const {
  const auto first = std::find_if(legs_.begin(), legs_.end(), [](const LegStreams& leg) { return leg.audio != nullptr; });
  return first == legs_.end() ? nullptr : first->audio;
}

void CallAudio::Finish(Call* call) {
  for (std::size_t i = 0; i < legs_.size(); ++i) {
    Leg& leg = call->legs[i];
    if (legs_[i].audio != nullptr) {
      legs_[i].audio->Finish();
    }
    if (legs_[i].rtp != nullptr && leg.receive) {
      leg.receive->timeline = legs_[i].rtp->timeline();
      // The timeline is cut by the same skipped and kept as the audio, so the two cover the same
      // stretch.
      FitTimeline(&leg.receive->timeline, leg.skipped, leg.kept);
    }
  }
}
