// The built-in demonstration signal: 8 kHz telephone audio, generated in
// code, that shows every feature of the two views.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// About seven seconds: silence, a rising tone, bursts of noise, a stretch
// that clips, speech-like bursts, and two tones at once.
std::vector<std::int16_t> DemoSamples();

// The demonstration in one of the analyzer's two input forms.
struct DemoInput {
  std::string name;
  std::string description;
  bool companded;
  std::vector<std::uint8_t> bytes;
};

// The demonstration in both input forms: 16-bit, then companded.
std::vector<DemoInput> DemoInputs();
