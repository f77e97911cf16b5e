#include "media/rtp/capture_streams.h"

#include <optional>

#include "media/capture/frame_scan.h"
#include "media/rtp/capture_observer.h"
#include "media/rtp/rtp_stream_finder.h"

namespace {

// Scans the open capture: the observer is handed each frame before the
// streams are looked for in it.
void FindStreams(FrameScan& frames, CaptureScan* scan, CaptureObserver* observer) {
  std::optional<ObservedFrames> observed;
  if (observer != nullptr) {
    frames.Add(observed.emplace(*observer));
  }
  RtpStreamFinder finder(frames.index(), observer);
  frames.Add(finder);
  frames.Run();
  scan->frames = frames.counts().frames;
  scan->notUdp = frames.counts().notUdp;
  scan->malformed = frames.counts().malformed;
  scan->fragments = frames.counts().fragments;
  scan->warning = frames.warning();
  finder.Finish(scan);
}

}  // namespace

bool ScanCapture(const std::string& path, CaptureScan* scan, std::string* error, CaptureObserver* observer,
                 CaptureReading reading) {
  *scan = CaptureScan{};
  FrameScan frames;
  if (!frames.Open(path, error, reading)) {
    return false;
  }
  FindStreams(frames, scan, observer);
  return true;
}

bool ScanCaptureFile(std::FILE* file, CaptureScan* scan, std::string* error, CaptureObserver* observer) {
  *scan = CaptureScan{};
  FrameScan frames;
  if (!frames.Open(file, error)) {
    return false;
  }
  FindStreams(frames, scan, observer);
  return true;
}
