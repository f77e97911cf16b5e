// The inputs a run's paths stand for: a file stands for itself, a folder
// for the recordings and captures anywhere under it, in a stable order.
#pragma once

#include <string>
#include <vector>

// Whether spectrum-render reads the file: a capture (pcap or pcapng by
// its first bytes), a file libsndfile recognises by its header (WAV, AIFF,
// AU, FLAC, Ogg, ...), or raw audio by its extension (.ul, .al, .raw, ...).
bool IsRecognisedInput(const std::string& path);

// Each path in order, a folder replaced by the recognised files under it:
// its entries sorted by name (bytes, not locale), each subfolder walked
// where it sorts, names beginning with a dot left out (another run's
// temporary pictures), a folder reached twice (a symbolic link back up)
// walked once. A folder that holds no recognised file, or that cannot be
// read, gives a complaint and nothing in the list.
struct WalkComplaint {
  std::string path;
  std::string reason;
};
std::vector<std::string> WalkInputs(const std::vector<std::string>& paths, std::vector<WalkComplaint>* complaints);
