// The command line of spectrum-view.
#pragma once

#include <string>

#include "apps/common/common_options.h"

struct ViewOptions : CommonOptions {
  int zoom = 2;          // library pixels per screen pixel, each way
  bool mute = false;     // a file is not played on the output device
  double speed = 1.0;    // of a file: audio seconds per real second
  std::string device;    // a capture device; "default" for the system's own
  bool listDevices = false;
  std::string rtp;        // receive RTP on [ADDR:]PORT
  int jitterMs = 60;      // of RTP: how long packets are held for late ones
  std::string framesOut;  // headless: the window after every painted frame
  double exitAfter = 0.0;  // seconds; 0: run until the window is closed
  bool exitAtEnd = false;  // quit when the source ends
};

// Parses argv into options. On a usage error returns false and sets
// *error to a one-line message that names the option and what it accepts.
bool ParseViewOptions(int argc, char** argv, ViewOptions* options, std::string* error);

// The --help text.
std::string ViewUsage();
