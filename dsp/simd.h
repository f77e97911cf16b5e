// Which vector instructions the build may use without asking the
// processor: SSE2 is part of every x86-64 processor (and of the 32-bit
// Windows build, which asks for it). Wider sets are used only after a run-
// time check (see dsp/fft_stages.cpp).
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#define SPECTRUM_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define SPECTRUM_HAVE_SSE2 0
#endif
