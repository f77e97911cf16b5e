// The built-in demonstration signal: 8 kHz telephone audio, generated in
// code, that shows every feature of the two views.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/audio_input.h"

// About seven seconds: silence, a rising tone, bursts of noise, a stretch
// that clips, speech-like bursts, and two tones at once.
std::vector<std::int16_t> DemoSamples();

// The demonstration in both input forms: 16-bit, then companded.
std::vector<AudioInput> DemoInputs();
